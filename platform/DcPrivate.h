// The drawing context's Qt side, shared by its sources: the surface as a QImage with a painter on
// it, and the clip as a region. Included only by platform/Dc*.cpp.
#pragma once

#include "platform/Dc.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRegion>

struct CDC::Impl {
    // The surface's own memory as an image (no copy) and a painter on it, active while the
    // surface has pixels.
    DrawSurface surface;
    QImage image;
    QPainter painter;
    QRegion base; // the base area within the surface
    QRegion clip; // the base area less the excluded rectangles

    explicit Impl(const DrawSurface& surface);

    bool IsActive() const { return painter.isActive(); }
    // Hands the clip to the painter, switching clipping off when it is the whole surface.
    void ApplyClip();
    // A solid fill of rc under the clip with the mix mode: the colour, or the colour XOR each pixel.
    void Fill(const QRect& rc, const QColor& color, int nRop);
    // The XOR fill, by hand (DcXor.cpp).
    void XorFill(const QRect& rc, std::uint32_t color);
};

// A colour reference (0x00BBGGRR) as Qt's colour.
inline QColor AfxQColor(COLORREF cr) {
    return QColor(static_cast<int>(cr & 0xFFu), static_cast<int>((cr >> 8) & 0xFFu),
                  static_cast<int>((cr >> 16) & 0xFFu));
}

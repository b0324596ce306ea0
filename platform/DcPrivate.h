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
    QImage image;
    QPainter painter;
    QRegion base; // the base area within the surface
    QRegion clip; // the base area less the excluded rectangles

    explicit Impl(const DrawSurface& surface);

    bool IsActive() const { return painter.isActive(); }
    // Hands the clip to the painter, switching clipping off when it is the whole surface.
    void ApplyClip();
    // Solid fills and copies under the mix mode: the pen's colour XOR the pixel, or the colour.
    void SetMix(int nRop);
};

// A colour reference (0x00BBGGRR) as Qt's colour.
inline QColor AfxQColor(COLORREF cr) {
    return QColor(static_cast<int>(cr & 0xFFu), static_cast<int>((cr >> 8) & 0xFFu),
                  static_cast<int>((cr >> 16) & 0xFFu));
}

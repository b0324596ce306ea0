// Text for the drawing context: glyphs rendered by Qt into a mask, then laid onto the surface under the clip.
#include "platform/Dc.h"

#include "platform/WndPrivate.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>

#include <algorithm>

namespace {

std::uint32_t ToSurfacePixel(COLORREF cr) {
    return ((cr & 0xFFu) << 16) | (cr & 0xFF00u) | ((cr >> 16) & 0xFFu);
}

// Mixes one channel of the text colour over the pixel by the glyph's coverage (0 to 255).
std::uint32_t Blend(std::uint32_t under, std::uint32_t over, int coverage) {
    std::uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int u = static_cast<int>((under >> shift) & 0xFFu);
        const int o = static_cast<int>((over >> shift) & 0xFFu);
        out |= static_cast<std::uint32_t>((o * coverage + u * (255 - coverage) + 127) / 255) << shift;
    }
    return out;
}

} // namespace

BOOL CDC::TextOut(int x, int y, std::string_view text) {
    // Fonts need the windowing system; without it there is nothing to measure or draw with.
    if (m_surface.bits == nullptr || QGuiApplication::instance() == nullptr)
        return FALSE;
    AfxInstallFontSubstitutions();

    QFont font(QString::fromStdString(m_pFont->m_strFaceName));
    font.setPixelSize(std::max(1, m_pFont->m_nPixelHeight > 0 ? m_pFont->m_nPixelHeight : 16));
    // Small screen text is drawn without smoothing, so every pixel is the text or the background colour.
    font.setStyleStrategy(QFont::NoAntialias);
    const QFontMetrics metrics(font);
    const QString qtext = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    const int ascent = metrics.ascent();
    const QRect cell(x, y, metrics.horizontalAdvance(qtext), metrics.height());

    auto pixelAt = [&](int px, int py) -> std::uint32_t& {
        return m_surface.bits[static_cast<std::ptrdiff_t>(py) * m_surface.pitch + px];
    };
    const QRect surfaceRect(0, 0, m_surface.width, m_surface.height);

    if (m_nBkMode == OPAQUE) {
        const std::uint32_t bk = ToSurfacePixel(m_crBk);
        const QRect fill = cell.intersected(surfaceRect);
        for (int py = fill.top(); py <= fill.bottom(); ++py)
            for (int px = fill.left(); px <= fill.right(); ++px)
                if (IsVisible(px, py))
                    pixelAt(px, py) = bk;
    }

    // Glyphs may reach outside the cell (overhangs); only the part on the surface is rendered.
    const QRect inked =
        metrics.boundingRect(qtext).translated(x, y + ascent).united(cell).intersected(surfaceRect);
    if (inked.isEmpty() || qtext.isEmpty())
        return TRUE;
    // The mask is white ink on black in its own image, so Qt never writes the surface's unused top byte.
    QImage mask(inked.size(), QImage::Format_RGB32);
    mask.fill(Qt::black);
    {
        QPainter painter(&mask);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.translate(-inked.left(), -inked.top());
        painter.drawText(x, y + ascent, qtext);
    }
    const std::uint32_t ink = ToSurfacePixel(m_crText);
    for (int my = 0; my < mask.height(); ++my) {
        const auto* row = reinterpret_cast<const QRgb*>(mask.constScanLine(my));
        for (int mx = 0; mx < mask.width(); ++mx) {
            const int coverage = qGreen(row[mx]);
            const int px = inked.left() + mx;
            const int py = inked.top() + my;
            if (coverage == 0 || !IsVisible(px, py))
                continue;
            std::uint32_t& pixel = pixelAt(px, py);
            pixel = coverage == 255 ? ink : Blend(pixel & 0x00FFFFFFu, ink, coverage);
        }
    }
    return TRUE;
}

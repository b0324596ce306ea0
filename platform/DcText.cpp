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

std::uint32_t& PixelAt(const DrawSurface& surface, int x, int y) {
    return surface.bits[static_cast<std::ptrdiff_t>(y) * surface.pitch + x];
}

QFont TextFont(const CFont& font) {
    QFont result(QString::fromStdString(font.m_strFaceName));
    result.setPixelSize(std::max(1, font.m_nPixelHeight > 0 ? font.m_nPixelHeight : 16));
    // Small screen text is drawn without smoothing, so every pixel is the text or the background colour.
    result.setStyleStrategy(QFont::NoAntialias);
    return result;
}

// Fills the text cell with the background colour, under the clip.
void FillCell(const CDC& dc, const QRect& cell, std::uint32_t bk) {
    const DrawSurface& surface = dc.Surface();
    const QRect fill = cell.intersected(QRect(0, 0, surface.width, surface.height));
    for (int py = fill.top(); py <= fill.bottom(); ++py)
        for (int px = fill.left(); px <= fill.right(); ++px)
            if (dc.IsVisible(px, py))
                PixelAt(surface, px, py) = bk;
}

// The glyphs as white ink on black in an image of their own covering `inked`, so that Qt never
// writes the surface's unused top byte.
QImage RenderMask(const QFont& font, const QString& text, const QRect& inked, QPoint baseline) {
    QImage mask(inked.size(), QImage::Format_RGB32);
    mask.fill(Qt::black);
    QPainter painter(&mask);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.translate(-inked.left(), -inked.top());
    painter.drawText(baseline, text);
    return mask;
}

// Lays the ink onto the surface by the mask's coverage, under the clip.
void LayInk(const CDC& dc, const QImage& mask, QPoint origin, std::uint32_t ink) {
    const DrawSurface& surface = dc.Surface();
    for (int my = 0; my < mask.height(); ++my) {
        const auto* row = reinterpret_cast<const QRgb*>(mask.constScanLine(my));
        for (int mx = 0; mx < mask.width(); ++mx) {
            const int coverage = qGreen(row[mx]);
            const int px = origin.x() + mx;
            const int py = origin.y() + my;
            if (coverage == 0 || !dc.IsVisible(px, py))
                continue;
            std::uint32_t& pixel = PixelAt(surface, px, py);
            pixel = coverage == 255 ? ink : Blend(pixel & 0x00FFFFFFu, ink, coverage);
        }
    }
}

} // namespace

BOOL CDC::TextOut(int x, int y, std::string_view text) {
    // Fonts need the windowing system; without it there is nothing to measure or draw with.
    if (m_surface.bits == nullptr || QGuiApplication::instance() == nullptr)
        return FALSE;
    AfxInstallFontSubstitutions();
    const QFont font = TextFont(*m_pFont);
    const QFontMetrics metrics(font);
    const QString qtext = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    const QRect cell(x, y, metrics.horizontalAdvance(qtext), metrics.height());
    if (m_nBkMode == OPAQUE)
        FillCell(*this, cell, AfxSurfaceColor(m_crBk));

    // Glyphs may reach outside the cell (overhangs); only the part on the surface is rendered.
    const QPoint baseline(x, y + metrics.ascent());
    const QRect inked = metrics.boundingRect(qtext).translated(baseline).united(cell).intersected(
        QRect(0, 0, m_surface.width, m_surface.height));
    if (inked.isEmpty() || qtext.isEmpty())
        return TRUE;
    LayInk(*this, RenderMask(font, qtext, inked, baseline), inked.topLeft(), AfxSurfaceColor(m_crText));
    return TRUE;
}

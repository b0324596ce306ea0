// Text for the drawing context: Qt's glyphs drawn by the context's painter, without smoothing.
#include "platform/DcPrivate.h"

#include "platform/WndPrivate.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QString>

#include <algorithm>

namespace {

QFont TextFont(const CFont& font) {
    QFont result(QString::fromStdString(font.m_strFaceName));
    result.setPixelSize(std::max(1, font.m_nPixelHeight > 0 ? font.m_nPixelHeight : 16));
    // Small screen text is drawn without smoothing, so every pixel is the text or the background colour.
    result.setStyleStrategy(QFont::NoAntialias);
    return result;
}

} // namespace

BOOL CDC::TextOut(int x, int y, std::string_view text) {
    // Fonts need the windowing system; without it there is nothing to measure or draw with.
    if (!m_pImpl->IsActive() || QGuiApplication::instance() == nullptr)
        return FALSE;
    AfxInstallFontSubstitutions();
    const QFont font = TextFont(*m_pFont);
    const QFontMetrics metrics(font);
    const QString qtext = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    QPainter& painter = m_pImpl->painter;
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.fillRect(QRect(x, y, metrics.horizontalAdvance(qtext), metrics.height()), AfxQColor(m_crBk));
    if (qtext.isEmpty())
        return TRUE;
    painter.setFont(font);
    painter.setPen(AfxQColor(m_crText));
    // Glyphs may reach outside the cell (overhangs); the clip alone limits them.
    painter.drawText(QPoint(x, y + metrics.ascent()), qtext);
    return TRUE;
}

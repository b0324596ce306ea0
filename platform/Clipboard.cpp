// The clipboard's text through the toolkit's clipboard.
#include "platform/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

BOOL AfxSetClipboardText(const char* lpszText) {
    // QGuiApplication::clipboard() needs a live application object, so without one the pointer is
    // null and the call reports failure.
    QClipboard* pClipboard = QGuiApplication::instance() != nullptr ? QGuiApplication::clipboard() : nullptr;
    if (pClipboard == nullptr)
        return FALSE;
    // A null text counts as empty and still replaces what was there.
    pClipboard->setText(QString::fromUtf8(lpszText != nullptr ? lpszText : ""));
    return TRUE;
}

std::string AfxGetClipboardText() {
    QClipboard* pClipboard = QGuiApplication::instance() != nullptr ? QGuiApplication::clipboard() : nullptr;
    return pClipboard != nullptr ? pClipboard->text().toStdString() : std::string();
}

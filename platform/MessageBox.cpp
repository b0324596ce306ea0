// Message boxes: modal, over the innermost dialog or the main window, with the application's title.
#include "platform/App.h"
#include "platform/Dialog.h"
#include "platform/WndPrivate.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace {
// Shows a modal message box with a single OK button, or hands the call to an installed hook whose
// return value becomes the answer. The overload taking a string id loads its text and forwards to
// the text overload, so both reach the hook. Without a hook, the result is IDOK.
std::function<int(const char*, const char*, UINT)> g_messageBoxHook;

const char* MessageBoxCaption() {
    const char* pszCaption = nullptr;
    if (CWinApp* pApp = AfxGetApp())
        pszCaption = pApp->m_pszAppName;
    if (pszCaption == nullptr)
        pszCaption = AfxLoadString(AFX_IDS_APP_TITLE);
    return pszCaption != nullptr ? pszCaption : "";
}

QMessageBox::Icon MessageBoxIcon(UINT nType) {
    // Only bits 4 to 7 choose the icon: 0x14 masks to 0x10 and gives Critical.
    switch (nType & 0xF0) {
    case MB_ICONEXCLAMATION:
        return QMessageBox::Warning;
    case 0x10:
        return QMessageBox::Critical;
    case 0x40:
        return QMessageBox::Information;
    case 0x20:
        return QMessageBox::Question;
    default:
        return QMessageBox::NoIcon;
    }
}
} // namespace

int AfxMessageBox(const char* lpszText, UINT nType) {
    const char* pszCaption = MessageBoxCaption();
    if (g_messageBoxHook) {
        // The copy keeps the callable alive if the hook replaces or clears itself while running.
        const auto hook = g_messageBoxHook;
        return hook(lpszText, pszCaption, nType);
    }
    // Qt widgets need an application object, so without one nothing is shown.
    if (QCoreApplication::instance() == nullptr)
        return IDOK;
    QWidget* pParent = AfxInnermostDialog();
    if (pParent == nullptr)
        pParent = AfxGetNativeWindow(AfxGetMainWnd());
    QMessageBox box(MessageBoxIcon(nType), QString::fromUtf8(pszCaption),
                    QString::fromUtf8(lpszText != nullptr ? lpszText : ""), QMessageBox::Ok, pParent);
    box.exec();
    return IDOK;
}

int AfxMessageBox(UINT nIDPrompt, UINT nType) {
    const char* pszText = AfxLoadString(nIDPrompt);
    return AfxMessageBox(pszText != nullptr ? pszText : "", nType);
}

void AfxSetMessageBoxHook(std::function<int(const char* text, const char* caption, UINT type)> hook) {
    g_messageBoxHook = std::move(hook);
}

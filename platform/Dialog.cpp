// CDialog: the modal loop over its owner, data exchange passes and the controls' accessors.
#include "platform/Dialog.h"

#include "platform/App.h"
#include "platform/WndPrivate.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QDialog>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <vector>

// The state of one running modal dialog.
struct CDialog::DialogState {
    QDialog* pWidget = nullptr;
    std::vector<AfxDlgControl> controls;
    // Set only while RunModalLoop has its loop on the stack; null tells EndDialog that there is no
    // loop to exit yet.
    QEventLoop* pLoop = nullptr;
    // Kept apart from pLoop so that an EndDialog made before the loop starts, for instance in
    // OnInitDialog, is not lost.
    bool bEnded = false;
};

namespace {
// What a failed exchange throws; UpdateData catches it.
struct DataExchangeFailure {};

std::function<void(CDialog&)> g_modalHook;

// The dialogs whose modal loops are running, innermost last.
std::vector<std::pair<const CDialog*, CDialog::DialogState*>> g_running;

// The state lives on DoModal's stack, so the pointer is good only until DoModal removes its entry.
// Null means the dialog is not running.
CDialog::DialogState* StateOf(const CDialog* pDlg) {
    for (auto& [p, pState] : g_running) {
        if (p == pDlg)
            return pState;
    }
    return nullptr;
}

// Gives null both for an unknown id and for a dialog that is not running, which is why the
// accessors below do nothing or return an empty or zero result in either case.
const AfxDlgControl* FindControl(const CDialog* pDlg, int nID) {
    const CDialog::DialogState* pState = StateOf(pDlg);
    if (pState == nullptr)
        return nullptr;
    for (const AfxDlgControl& control : pState->controls) {
        if (control.id == nID)
            return &control;
    }
    return nullptr;
}

// Takes the first enabled control, in the order AfxBuildDialog listed them, whose policy is
// exactly StrongFocus; click-only or tab-only controls are passed over.
QWidget* FirstTabStop(const CDialog::DialogState& state) {
    for (const AfxDlgControl& control : state.controls) {
        if (control.pWidget->focusPolicy() == Qt::StrongFocus && control.pWidget->isEnabled())
            return control.pWidget;
    }
    return nullptr;
}

// The owner is disabled for the whole modal loop (its timers and painting go on), and the dialog
// stands centred over it.
void PlaceOverOwner(QDialog* pWidget, QWidget* pOwnerWidget) {
    // Asking for the id forces the native window into being; before that windowHandle may be null
    // and the transient parent could not be set.
    pWidget->winId();
    if (pWidget->windowHandle() != nullptr && pOwnerWidget->windowHandle() != nullptr)
        pWidget->windowHandle()->setTransientParent(pOwnerWidget->windowHandle());
    pOwnerWidget->setEnabled(false);
    const QPoint centre = pOwnerWidget->geometry().center();
    // For an owner centred at x = 500 and a dialog 300 wide, the left edge lands at 500 - 150 =
    // 350.
    pWidget->move(centre.x() - pWidget->width() / 2, centre.y() - pWidget->height() / 2);
}
} // namespace

QWidget* AfxInnermostDialog() {
    return !g_running.empty() ? g_running.back().second->pWidget : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Data exchange

void CDataExchange::Fail() {
    // The throw unwinds through DoDataExchange to UpdateData, so exchanges after the failing one
    // are skipped, while members stored before it keep their new values.
    throw DataExchangeFailure{};
}

// ---------------------------------------------------------------------------------------------
// CDialog

IMPLEMENT_DYNAMIC(CDialog, CWnd)

// clang-format off
BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, OnOK)
    ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()
// clang-format on

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {}

CDialog::~CDialog() = default;

// Builds the widget, registers the state, lets OnInitDialog fill the controls, runs the loop and
// then undoes it all in turn. The widget is gone on return, so results must have reached the
// members by then, as OnOK does through UpdateData.
INT_PTR CDialog::DoModal() {
    const DialogTemplate* pTemplate = AfxFindDialog(m_nIDTemplate);
    if (pTemplate == nullptr || QCoreApplication::instance() == nullptr)
        return -1;
    CWnd* pOwner = m_pParentWnd != nullptr ? m_pParentWnd : AfxGetMainWnd();
    // The owner may go away during the modal loop (the program closing); the pointer tells.
    const QPointer<QWidget> pOwnerWidget = AfxGetNativeWindow(pOwner);

    DialogState state;
    state.pWidget = AfxBuildDialog(this, *pTemplate, state.controls);
    m_pImpl->text = pTemplate->caption != nullptr ? pTemplate->caption : "";
    // Must come before OnInitDialog: the control accessors find their widgets through this list,
    // and a data exchange without the entry would silently do nothing.
    g_running.emplace_back(this, &state);
    m_nModalResult = -1;
    state.pWidget->setWindowModality(Qt::ApplicationModal);
    // Remembered so that an owner already disabled, say by another dialog's loop, is not enabled
    // too early at the end.
    const bool bOwnerWasEnabled = pOwnerWidget != nullptr && pOwnerWidget->isEnabled();
    if (pOwnerWidget != nullptr)
        PlaceOverOwner(state.pWidget, pOwnerWidget);

    // A FALSE return leaves the focus wherever OnInitDialog put it.
    if (OnInitDialog()) {
        if (QWidget* pFirst = FirstTabStop(state))
            pFirst->setFocus(Qt::TabFocusReason);
    }
    // If OnInitDialog already ended the dialog, it is never shown and the result given to
    // EndDialog is returned.
    if (!state.bEnded)
        RunModalLoop(state);

    // Done before the dialog is hidden, so that an enabled window is there to take over the
    // activation.
    if (pOwnerWidget != nullptr && bOwnerWasEnabled)
        pOwnerWidget->setEnabled(true);
    state.pWidget->hide();
    // The entry goes before the widget is deleted, so no lookup can reach the dead controls.
    g_running.erase(std::find_if(g_running.begin(), g_running.end(),
                                 [this](const auto& entry) { return entry.first == this; }));
    delete state.pWidget;
    if (pOwnerWidget != nullptr) {
        pOwnerWidget->activateWindow();
        AfxRestoreFocus(pOwnerWidget);
    }
    return m_nModalResult;
}

void CDialog::RunModalLoop(DialogState& state) {
    state.pWidget->show();
    state.pWidget->activateWindow();
    // The zero timer fires once events are processed, so the hook normally runs inside the loop
    // below; with the widget as context, the call is dropped if the widget is destroyed first.
    QTimer::singleShot(0, state.pWidget, [this] {
        if (g_modalHook) {
            // Calls a copy, so the hook may replace or clear itself through SetModalHook while it
            // is running.
            const std::function<void(CDialog&)> hook = g_modalHook;
            hook(*this);
        }
    });
    QEventLoop loop;
    state.pLoop = &loop;
    // Checked again because showing and activating can run handlers, and an EndDialog made before
    // pLoop was set had no loop to stop.
    if (!state.bEnded)
        loop.exec(QEventLoop::DialogExec);
    state.pLoop = nullptr;
    // The loop also ends when the program quits; a dialog nobody confirmed counts as cancelled.
    if (!state.bEnded)
        m_nModalResult = IDCANCEL;
}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

// A refused exchange leaves the dialog open with its result unchanged, so the user can correct the
// text and try again.
void CDialog::OnOK() {
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

// Skips the exchange, so edits in the controls do not reach the members.
void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

void CDialog::DoDataExchange(CDataExchange* /*pDX*/) {}

// Only the failure thrown by Fail becomes FALSE; any other exception passes on to the caller.
BOOL CDialog::UpdateData(BOOL bSaveAndValidate) {
    CDataExchange dx(this, bSaveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (const DataExchangeFailure&) {
        return FALSE;
    }
    return TRUE;
}

// Destroys nothing itself: it records the result and asks the loop to exit, and DoModal cleans up
// once control returns there. Until then a handler can still read the controls, and a second call
// replaces the result.
void CDialog::EndDialog(int nResult) {
    m_nModalResult = nResult;
    if (DialogState* pState = StateOf(this)) {
        pState->bEnded = true;
        if (pState->pLoop != nullptr)
            pState->pLoop->exit(0);
    }
}

std::string CDialog::GetDlgItemText(int nID) const {
    const AfxDlgControl* pControl = FindControl(this, nID);
    if (pControl == nullptr)
        return std::string();
    if (auto* pEdit = qobject_cast<QLineEdit*>(pControl->pWidget))
        return pEdit->text().toStdString();
    if (auto* pButton = qobject_cast<QAbstractButton*>(pControl->pWidget))
        return pButton->text().toStdString();
    if (auto* pLabel = qobject_cast<QLabel*>(pControl->pWidget))
        return pLabel->text().toStdString();
    return std::string();
}

void CDialog::SetDlgItemText(int nID, const char* lpszString) {
    const AfxDlgControl* pControl = FindControl(this, nID);
    if (pControl == nullptr)
        return;
    const QString text = QString::fromUtf8(lpszString != nullptr ? lpszString : "");
    if (auto* pEdit = qobject_cast<QLineEdit*>(pControl->pWidget)) {
        pEdit->setText(text);
        // Setting the text leaves the cursor at its end; moving it home shows the beginning of a
        // text longer than the edit.
        pEdit->setCursorPosition(0);
    } else if (auto* pButton = qobject_cast<QAbstractButton*>(pControl->pWidget)) {
        pButton->setText(text);
    } else if (auto* pLabel = qobject_cast<QLabel*>(pControl->pWidget)) {
        pLabel->setText(text);
    }
}

UINT CDialog::IsDlgButtonChecked(int nID) const {
    const AfxDlgControl* pControl = FindControl(this, nID);
    const auto* pButton = pControl != nullptr ? qobject_cast<QAbstractButton*>(pControl->pWidget) : nullptr;
    return pButton != nullptr && pButton->isChecked() ? 1 : 0;
}

// DDX_Radio relies on the clearing case. Going from button 0 to button 2, it first clears 0,
// leaving the group briefly with none checked, and then checks 2.
void CDialog::CheckDlgButton(int nID, UINT nCheck) {
    const AfxDlgControl* pControl = FindControl(this, nID);
    auto* pButton = pControl != nullptr ? qobject_cast<QAbstractButton*>(pControl->pWidget) : nullptr;
    if (pButton == nullptr || !pButton->isCheckable() || pButton->isChecked() == (nCheck != 0))
        return;
    // An exclusive group keeps one button checked; clearing the checked one needs it relaxed.
    if (nCheck == 0 && pControl->pGroup != nullptr) {
        pControl->pGroup->setExclusive(false);
        pButton->setChecked(false);
        pControl->pGroup->setExclusive(true);
    } else {
        pButton->setChecked(nCheck != 0);
    }
}

int CDialog::GetFocusedControlId() const {
    const DialogState* pState = StateOf(this);
    if (pState == nullptr)
        return 0;
    // This is the dialog's own record of its focused child, so it can name a control even while
    // another window is active.
    const QWidget* pFocus = pState->pWidget->focusWidget();
    for (const AfxDlgControl& control : pState->controls) {
        if (control.pWidget == pFocus)
            return control.id;
    }
    return 0;
}

void CDialog::SelectEditText(int nID) {
    const AfxDlgControl* pControl = FindControl(this, nID);
    auto* pEdit = pControl != nullptr ? qobject_cast<QLineEdit*>(pControl->pWidget) : nullptr;
    if (pEdit == nullptr)
        return;
    pEdit->setFocus(Qt::OtherFocusReason);
    pEdit->selectAll();
}

// With "2." selected in "12.5" this gives 1 and 3, the end being one past the last selected
// character. Without a selection both are the cursor position, and for anything but an edit both
// are 0.
void CDialog::GetEditSel(int nID, int* pStart, int* pEnd) const {
    *pStart = *pEnd = 0;
    const AfxDlgControl* pControl = FindControl(this, nID);
    const auto* pEdit = pControl != nullptr ? qobject_cast<QLineEdit*>(pControl->pWidget) : nullptr;
    if (pEdit == nullptr)
        return;
    if (pEdit->hasSelectedText()) {
        *pStart = pEdit->selectionStart();
        *pEnd = pEdit->selectionEnd();
    } else {
        *pStart = *pEnd = pEdit->cursorPosition();
    }
}

// Qt ignores the click on a disabled button. Handlers run before this returns, so the dialog may
// already have ended by then.
void CDialog::ClickButton(int nID) {
    const AfxDlgControl* pControl = FindControl(this, nID);
    if (auto* pButton = pControl != nullptr ? qobject_cast<QAbstractButton*>(pControl->pWidget) : nullptr)
        pButton->click();
}

void CDialog::SetModalHook(std::function<void(CDialog&)> hook) {
    g_modalHook = std::move(hook);
}

// Modal dialogs built from templates over Qt widgets, their control accessors and message boxes.
#include "platform/Dialog.h"

#include "platform/App.h"
#include "platform/Resources.h"
#include "platform/WndPrivate.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstring>
#include <vector>

// Defined by the window code; declared in each file that uses them because they take Qt types.
// The native top-level window that holds pWnd (for parenting dialogs and message boxes), or null.
QWidget* AfxGetNativeWindow(const CWnd* pWnd);
// Gives the window the keyboard focus, as activating it does, unless it or one of its children
// already holds it; does nothing for other widgets and for disabled windows.
void AfxRestoreFocus(QWidget* pNativeWindow);

namespace {
// What a failed exchange throws; UpdateData catches it.
struct DataExchangeFailure {};

std::function<void(CDialog&)> g_modalHook;
std::function<int(const char*, const char*, UINT)> g_messageBoxHook;

// The dialog's widget: the keys and the close box become the commands IDOK and IDCANCEL.
class DialogWidget : public QDialog {
public:
    explicit DialogWidget(CDialog* pDlg) : m_pDlg(pDlg) {}

    void RouteCommand(int nID) { m_pDlg->OnCmdMsg(static_cast<UINT>(nID), CN_COMMAND, nullptr, nullptr); }

    QPushButton* m_pDefault = nullptr;

protected:
    void keyPressEvent(QKeyEvent* pEvent) override {
        const int key = pEvent->key();
        if (key == Qt::Key_Escape && pEvent->modifiers() == Qt::NoModifier) {
            RouteCommand(IDCANCEL);
            return;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // A focused push button takes Enter, as it does on the classic desktop; else the
            // default button does, else the dialog's OK.
            if (auto* pFocused = qobject_cast<QPushButton*>(focusWidget()); pFocused != nullptr) {
                pFocused->click();
            } else if (m_pDefault != nullptr) {
                m_pDefault->click();
            } else {
                RouteCommand(IDOK);
            }
            return;
        }
        QDialog::keyPressEvent(pEvent);
    }
    void closeEvent(QCloseEvent* pEvent) override {
        pEvent->ignore();
        RouteCommand(IDCANCEL);
    }
    void reject() override { RouteCommand(IDCANCEL); }
    void accept() override { RouteCommand(IDOK); }

private:
    CDialog* m_pDlg;
};

struct Control {
    int id;
    DlgCtrlKind kind;
    QWidget* pWidget;
    QButtonGroup* pGroup; // radio buttons: the buttons of their group
};

struct DialogState {
    DialogWidget* pWidget = nullptr;
    std::vector<Control> controls;
    QEventLoop* pLoop = nullptr;
    bool bEnded = false;
};

// The dialogs whose modal loops are running, innermost last.
std::vector<std::pair<const CDialog*, DialogState*>> g_running;

DialogState* StateOf(const CDialog* pDlg) {
    for (auto& [p, pState] : g_running) {
        if (p == pDlg)
            return pState;
    }
    return nullptr;
}

const Control* FindControl(const CDialog* pDlg, int nID) {
    const DialogState* pState = StateOf(pDlg);
    if (pState == nullptr)
        return nullptr;
    for (const Control& control : pState->controls) {
        if (control.id == nID)
            return &control;
    }
    return nullptr;
}

// The rounding of the classic MulDiv, for dialog units.
int MulDiv(int nNumber, int nNumerator, int nDenominator) {
    const long long p = static_cast<long long>(nNumber) * nNumerator;
    const long long half = nDenominator / 2;
    return static_cast<int>(p >= 0 ? (p + half) / nDenominator : -((-p + half) / nDenominator));
}

// A static's text: '&' marks a mnemonic and "&&" stands for itself, unless prefixes are off.
QString StaticText(const char* text, DWORD marks) {
    const QString source = QString::fromUtf8(text != nullptr ? text : "");
    if ((marks & DCS_NOPREFIX) != 0)
        return source;
    QString result;
    for (qsizetype i = 0; i < source.size(); ++i) {
        if (source[i] == u'&' && i + 1 < source.size())
            ++i;
        else if (source[i] == u'&')
            continue;
        result += source[i];
    }
    return result;
}

QPixmap IconPixmap(UINT iconId, int nSize) {
    const IconTemplate* pIcon = AfxFindIcon(iconId);
    if (pIcon == nullptr || pIcon->render == nullptr)
        return QPixmap();
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(nSize) * nSize);
    pIcon->render(pixels.data(), nSize);
    QImage image(nSize, nSize, QImage::Format_ARGB32);
    for (int row = 0; row < nSize; ++row)
        std::memcpy(image.scanLine(row), pixels.data() + static_cast<std::size_t>(row) * nSize,
                    static_cast<std::size_t>(nSize) * 4);
    return QPixmap::fromImage(image);
}

// The control of one template entry, without its position. Radio buttons join pGroup, which
// a group mark has cleared; the first radio button of a group creates it.
QWidget* MakeControl(const DialogControlTemplate& c, DialogWidget* pDialog, QButtonGroup*& pGroup) {
    const QString text = QString::fromUtf8(c.text != nullptr ? c.text : "");
    switch (c.kind) {
    case DlgCtrlKind::PushButton:
    case DlgCtrlKind::DefPushButton: {
        auto* pButton = new QPushButton(text, pDialog);
        pButton->setAutoDefault(false); // Enter is the dialog's to handle
        if (c.kind == DlgCtrlKind::DefPushButton) {
            pButton->setDefault(true);
            pDialog->m_pDefault = pButton;
        }
        const int nID = c.id;
        QObject::connect(pButton, &QPushButton::clicked, pDialog, [pDialog, nID] {
            if (nID > 0)
                pDialog->RouteCommand(nID);
        });
        return pButton;
    }
    case DlgCtrlKind::Edit:
        return new QLineEdit(text, pDialog);
    case DlgCtrlKind::Static: {
        auto* pLabel = new QLabel(StaticText(c.text, c.marks), pDialog);
        pLabel->setTextFormat(Qt::PlainText);
        pLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        pLabel->setWordWrap(true);
        return pLabel;
    }
    case DlgCtrlKind::StaticIcon: {
        auto* pLabel = new QLabel(pDialog);
        pLabel->setPixmap(IconPixmap(c.iconId, 32));
        return pLabel;
    }
    case DlgCtrlKind::AutoRadioButton: {
        auto* pRadio = new QRadioButton(text, pDialog);
        if (pGroup == nullptr) {
            pGroup = new QButtonGroup(pDialog);
            pGroup->setExclusive(true);
        }
        pGroup->addButton(pRadio);
        return pRadio;
    }
    case DlgCtrlKind::AutoCheckBox:
        return new QCheckBox(text, pDialog);
    }
    return new QWidget(pDialog);
}

// Builds the dialog's widget with every control of the template at its converted position.
void BuildDialog(CDialog* pDlg, const DialogTemplate& tmpl, DialogState& state) {
    auto* pWidget = new DialogWidget(pDlg);
    state.pWidget = pWidget;
    AfxInstallFontSubstitutions();
    QFont font(QString::fromUtf8(tmpl.fontFace != nullptr ? tmpl.fontFace : ""));
    // Point sizes on the classic 96-dpi screen, so that layout and text keep their proportions.
    font.setPixelSize(MulDiv(tmpl.pointSize, 96, 72));
    pWidget->setFont(font);

    // Dialog units: a quarter of the average width of the Latin letters, an eighth of the height.
    const QFontMetrics metrics(font);
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const int nAverage = (metrics.horizontalAdvance(letters) / 26 + 1) / 2;
    const int nHeight = metrics.height();
    const auto px = [&](int x) { return MulDiv(x, nAverage, 4); };
    const auto py = [&](int y) { return MulDiv(y, nHeight, 8); };

    pWidget->setWindowTitle(QString::fromUtf8(tmpl.caption != nullptr ? tmpl.caption : ""));
    pWidget->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                            Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    pWidget->setFixedSize(px(tmpl.cx), py(tmpl.cy));

    QButtonGroup* pGroup = nullptr;
    QWidget* pPreviousTabStop = nullptr;
    for (const DialogControlTemplate& c : tmpl.controls) {
        if ((c.marks & DCS_GROUP) != 0)
            pGroup = nullptr; // a group mark begins the next group of radio buttons
        QWidget* pControl = MakeControl(c, pWidget, pGroup);
        if (c.kind == DlgCtrlKind::StaticIcon)
            pControl->setGeometry(px(c.x), py(c.y), 32, 32); // an icon shows at its own size
        else
            pControl->setGeometry(px(c.x), py(c.y), px(c.cx), py(c.cy));
        if (c.kind == DlgCtrlKind::Static || c.kind == DlgCtrlKind::StaticIcon) {
            pControl->setFocusPolicy(Qt::NoFocus);
        } else if ((c.marks & DCS_TABSTOP) != 0) {
            // Tab visits the tab stops in template order.
            pControl->setFocusPolicy(Qt::StrongFocus);
            if (pPreviousTabStop != nullptr)
                QWidget::setTabOrder(pPreviousTabStop, pControl);
            pPreviousTabStop = pControl;
        } else {
            pControl->setFocusPolicy(Qt::ClickFocus); // Tab passes it over
        }
        state.controls.push_back(
            {c.id, c.kind, pControl, c.kind == DlgCtrlKind::AutoRadioButton ? pGroup : nullptr});
    }
}

QWidget* FirstTabStop(const DialogState& state) {
    for (const Control& control : state.controls) {
        if (control.pWidget->focusPolicy() == Qt::StrongFocus && control.pWidget->isEnabled())
            return control.pWidget;
    }
    return nullptr;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Data exchange

void CDataExchange::Fail() {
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

INT_PTR CDialog::DoModal() {
    const DialogTemplate* pTemplate = AfxFindDialog(m_nIDTemplate);
    if (pTemplate == nullptr || QCoreApplication::instance() == nullptr)
        return -1;
    CWnd* pOwner = m_pParentWnd != nullptr ? m_pParentWnd : AfxGetMainWnd();
    // The owner may go away during the modal loop (the program closing); the pointer tells.
    const QPointer<QWidget> pOwnerWidget = AfxGetNativeWindow(pOwner);

    DialogState state;
    BuildDialog(this, *pTemplate, state);
    SetWindowText(pTemplate->caption);
    g_running.emplace_back(this, &state);
    m_nModalResult = -1;
    DialogWidget* pWidget = state.pWidget;
    pWidget->setWindowModality(Qt::ApplicationModal);

    // The owner is disabled for the whole modal loop; its timers and painting go on.
    const bool bOwnerWasEnabled = pOwnerWidget != nullptr && pOwnerWidget->isEnabled();
    if (pOwnerWidget != nullptr) {
        pWidget->winId();
        if (pWidget->windowHandle() != nullptr && pOwnerWidget->windowHandle() != nullptr)
            pWidget->windowHandle()->setTransientParent(pOwnerWidget->windowHandle());
        pOwnerWidget->setEnabled(false);
        const QPoint centre = pOwnerWidget->geometry().center();
        pWidget->move(centre.x() - pWidget->width() / 2, centre.y() - pWidget->height() / 2);
    }

    if (OnInitDialog()) {
        if (QWidget* pFirst = FirstTabStop(state))
            pFirst->setFocus(Qt::TabFocusReason);
    }
    if (!state.bEnded) {
        pWidget->show();
        pWidget->activateWindow();
        QTimer::singleShot(0, pWidget, [this] {
            if (g_modalHook) {
                const std::function<void(CDialog&)> hook = g_modalHook;
                hook(*this);
            }
        });
        QEventLoop loop;
        state.pLoop = &loop;
        if (!state.bEnded)
            loop.exec(QEventLoop::DialogExec);
        state.pLoop = nullptr;
        // The loop also ends when the program quits; a dialog nobody confirmed counts as cancelled.
        if (!state.bEnded)
            m_nModalResult = IDCANCEL;
    }

    if (pOwnerWidget != nullptr && bOwnerWasEnabled)
        pOwnerWidget->setEnabled(true);
    pWidget->hide();
    g_running.erase(std::find_if(g_running.begin(), g_running.end(),
                                 [this](const auto& entry) { return entry.first == this; }));
    delete pWidget;
    if (pOwnerWidget != nullptr) {
        pOwnerWidget->activateWindow();
        AfxRestoreFocus(pOwnerWidget);
    }
    return m_nModalResult;
}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

void CDialog::DoDataExchange(CDataExchange* /*pDX*/) {}

BOOL CDialog::UpdateData(BOOL bSaveAndValidate) {
    CDataExchange dx(this, bSaveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (const DataExchangeFailure&) {
        return FALSE;
    }
    return TRUE;
}

void CDialog::EndDialog(int nResult) {
    m_nModalResult = nResult;
    if (DialogState* pState = StateOf(this)) {
        pState->bEnded = true;
        if (pState->pLoop != nullptr)
            pState->pLoop->exit(0);
    }
}

std::string CDialog::GetDlgItemText(int nID) const {
    const Control* pControl = FindControl(this, nID);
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
    const Control* pControl = FindControl(this, nID);
    if (pControl == nullptr)
        return;
    const QString text = QString::fromUtf8(lpszString != nullptr ? lpszString : "");
    if (auto* pEdit = qobject_cast<QLineEdit*>(pControl->pWidget)) {
        pEdit->setText(text);
        pEdit->setCursorPosition(0);
    } else if (auto* pButton = qobject_cast<QAbstractButton*>(pControl->pWidget)) {
        pButton->setText(text);
    } else if (auto* pLabel = qobject_cast<QLabel*>(pControl->pWidget)) {
        pLabel->setText(text);
    }
}

UINT CDialog::IsDlgButtonChecked(int nID) const {
    const Control* pControl = FindControl(this, nID);
    const auto* pButton = pControl != nullptr ? qobject_cast<QAbstractButton*>(pControl->pWidget) : nullptr;
    return pButton != nullptr && pButton->isChecked() ? 1 : 0;
}

void CDialog::CheckDlgButton(int nID, UINT nCheck) {
    const Control* pControl = FindControl(this, nID);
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
    const QWidget* pFocus = pState->pWidget->focusWidget();
    for (const Control& control : pState->controls) {
        if (control.pWidget == pFocus)
            return control.id;
    }
    return 0;
}

void CDialog::SelectEditText(int nID) {
    const Control* pControl = FindControl(this, nID);
    auto* pEdit = pControl != nullptr ? qobject_cast<QLineEdit*>(pControl->pWidget) : nullptr;
    if (pEdit == nullptr)
        return;
    pEdit->setFocus(Qt::OtherFocusReason);
    pEdit->selectAll();
}

void CDialog::GetEditSel(int nID, int* pStart, int* pEnd) const {
    *pStart = *pEnd = 0;
    const Control* pControl = FindControl(this, nID);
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

void CDialog::ClickButton(int nID) {
    const Control* pControl = FindControl(this, nID);
    if (auto* pButton = pControl != nullptr ? qobject_cast<QAbstractButton*>(pControl->pWidget) : nullptr)
        pButton->click();
}

void CDialog::SetModalHook(std::function<void(CDialog&)> hook) {
    g_modalHook = std::move(hook);
}

// ---------------------------------------------------------------------------------------------
// Message boxes

int AfxMessageBox(const char* lpszText, UINT nType) {
    const char* pszCaption = nullptr;
    if (CWinApp* pApp = AfxGetApp())
        pszCaption = pApp->m_pszAppName;
    if (pszCaption == nullptr)
        pszCaption = AfxLoadString(AFX_IDS_APP_TITLE);
    if (pszCaption == nullptr)
        pszCaption = "";
    if (g_messageBoxHook) {
        const auto hook = g_messageBoxHook;
        return hook(lpszText, pszCaption, nType);
    }
    if (QCoreApplication::instance() == nullptr)
        return IDOK;
    QWidget* pParent =
        !g_running.empty() ? g_running.back().second->pWidget : AfxGetNativeWindow(AfxGetMainWnd());
    const QMessageBox::Icon icon = (nType & 0xF0) == MB_ICONEXCLAMATION ? QMessageBox::Warning
                                   : (nType & 0xF0) == 0x10             ? QMessageBox::Critical
                                   : (nType & 0xF0) == 0x40             ? QMessageBox::Information
                                   : (nType & 0xF0) == 0x20             ? QMessageBox::Question
                                                                        : QMessageBox::NoIcon;
    QMessageBox box(icon, QString::fromUtf8(pszCaption),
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

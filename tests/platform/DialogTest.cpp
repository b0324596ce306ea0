// Modal dialogs from templates: data exchange, refused text, keys, focus, radio groups, the owner.
#include "platform/Dialog.h"
#include "platform/App.h"
#include "platform/Resources.h"
#include "platform/Wnd.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Runs modal dialogs built from an in-memory template and checks what they show, store and return.
// The fixture swaps in the resource set below and records message boxes instead of showing them. A
// test installs a modal hook and then calls DoModal, which hands the running dialog to the hook;
// the hook edits controls, presses keys or clicks buttons until the dialog ends. The members of
// the dialog object are checked after DoModal has returned, since they show what the data exchange
// stored.
constexpr UINT kIdDialog = 900;
constexpr int IDC_VALUE = 1001;
constexpr int IDC_A = 1002;
constexpr int IDC_B = 1003;
constexpr int IDC_C = 1004;
constexpr int IDC_FLAG = 1005;
constexpr int IDC_OTHER_GROUP = 1006;
constexpr int IDC_OTHER_BUTTON = 1010;

// A check box inside the radio group, and a second group right after it.
constexpr DialogControlTemplate kControls[] = {
    {DlgCtrlKind::Static, -1, "&Value", 5, 5, 40, 10, DCS_LEFT},
    {DlgCtrlKind::Edit, IDC_VALUE, "", 50, 5, 60, 12, DCS_TABSTOP | DCS_AUTOHSCROLL | DCS_STATICEDGE},
    {DlgCtrlKind::DefPushButton, IDOK, "OK", 120, 5, 50, 14, DCS_TABSTOP},
    {DlgCtrlKind::PushButton, IDCANCEL, "Cancel", 120, 22, 50, 14, DCS_TABSTOP},
    {DlgCtrlKind::PushButton, IDC_OTHER_BUTTON, "Other", 120, 39, 50, 14, DCS_TABSTOP},
    {DlgCtrlKind::AutoRadioButton, IDC_A, "A", 5, 25, 30, 10, DCS_GROUP},
    {DlgCtrlKind::AutoCheckBox, IDC_FLAG, "Flag", 5, 35, 30, 10, DCS_TABSTOP},
    {DlgCtrlKind::AutoRadioButton, IDC_B, "B", 5, 45, 30, 10, 0},
    {DlgCtrlKind::AutoRadioButton, IDC_C, "C", 5, 55, 30, 10, 0},
    {DlgCtrlKind::AutoRadioButton, IDC_OTHER_GROUP, "D", 60, 25, 30, 10, DCS_GROUP},
};
constexpr DialogTemplate kDialogs[] = {
    {kIdDialog, "Test Dialog", 180, 70, "ＭＳ Ｐゴシック", 9, 0x80C800C0, kControls}};
// The title becomes the caption of the warning box and the second string its text when an edit's
// content is not a number.
constexpr StringEntry kStrings[] = {{AFX_IDS_APP_TITLE, "Quadralume"},
                                    {AFX_IDP_PARSE_REAL, "数字を入力してください。"}};
const ResourceSet kResources = {{}, {}, kDialogs, kStrings, {}};

// The initial member values are what the controls show first, so a test can tell a cancelled
// dialog by their being unchanged.
class CTestDlg : public CDialog {
public:
    explicit CTestDlg(UINT nID = kIdDialog, CWnd* pParent = nullptr) : CDialog(nID, pParent) {}
    double m_value = 0.5;
    int m_nRadio = 1;
    int m_bFlag = 1;

    // One function serves both directions: it fills the controls when the dialog opens and reads
    // them back on OK. The text comes first, so a refused number is met before the radio index and
    // the flag are read.
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Text(pDX, IDC_VALUE, m_value);
        DDX_Radio(pDX, IDC_A, m_nRadio);
        DDX_Check(pDX, IDC_FLAG, m_bFlag);
    }
};

// Counts paint messages, which shows whether an owner window still paints while a modal dialog
// runs.
class CPaintCounter : public CWnd {
public:
    int m_nPaints = 0;
    void OnPaint() { ++m_nPaints; }
    DECLARE_MESSAGE_MAP()
};

// clang-format off
BEGIN_MESSAGE_MAP(CPaintCounter, CWnd)
    ON_WM_PAINT()
END_MESSAGE_MAP()
// clang-format on

struct Box {
    std::string text;
    std::string caption;
    UINT type;
};

class DialogTest : public ::testing::Test {
protected:
    // The current resource set is saved before it is replaced, so that TearDown can put it back.
    // The message box hook answers IDOK at once, so a warning never waits for a user.
    void SetUp() override {
        m_pSaved = AfxGetResourceSet();
        AfxSetResourceSet(&kResources);
        m_pApp = std::make_unique<CWinApp>();
        AfxSetMessageBoxHook([this](const char* text, const char* caption, UINT type) {
            m_boxes.push_back({text, caption, type});
            return IDOK;
        });
    }
    // Both hooks are global and may hold references to the fixture or to a test's locals, so they
    // are cleared before those go away. The application object is destroyed while the test
    // resources are still installed.
    void TearDown() override {
        CDialog::SetModalHook(nullptr);
        AfxSetMessageBoxHook(nullptr);
        m_pApp.reset();
        AfxSetResourceSet(m_pSaved);
    }

    // Presses a key in the running dialog as the keyboard would: at the control with the focus.
    static void PressKey(int key) {
        QWidget* pDialog = QApplication::activeModalWidget();
        ASSERT_NE(pDialog, nullptr);
        QWidget* pTarget = pDialog->focusWidget() != nullptr ? pDialog->focusWidget() : pDialog;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        // sendEvent delivers the key synchronously, so its effect on focus or on the dialog can be
        // checked on the next line.
        QApplication::sendEvent(pTarget, &press);
    }

    const ResourceSet* m_pSaved = nullptr;
    std::unique_ptr<CWinApp> m_pApp;
    std::vector<Box> m_boxes;
};

TEST_F(DialogTest, ExchangesDataBothWays) {
    CTestDlg dlg;
    CDialog::SetModalHook([](CDialog& d) {
        EXPECT_EQ(d.GetDlgItemText(IDC_VALUE), "0.5");
        EXPECT_EQ(d.IsDlgButtonChecked(IDC_A), 0u);
        EXPECT_EQ(d.IsDlgButtonChecked(IDC_B), 1u) << "index 1 passes over the check box";
        EXPECT_EQ(d.IsDlgButtonChecked(IDC_FLAG), 1u);
        EXPECT_EQ(d.GetFocusedControlId(), IDC_VALUE) << "the first tab stop";
        EXPECT_EQ(d.GetWindowText(), "Test Dialog");
        // The blank and the tab around the number are accepted, and -2.25 is stored.
        d.SetDlgItemText(IDC_VALUE, " -2.25\t");
        d.ClickButton(IDC_C);
        d.ClickButton(IDC_OTHER_GROUP); // another group: C stays checked
        EXPECT_EQ(d.IsDlgButtonChecked(IDC_C), 1u);
        EXPECT_EQ(d.IsDlgButtonChecked(IDC_B), 0u);
        d.ClickButton(IDC_FLAG);
        d.ClickButton(IDC_OTHER_BUTTON); // ends nothing
        d.ClickButton(IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_value, -2.25);
    // The radio buttons from IDC_A on count as A 0, B 1 and C 2; the check box between A and B
    // takes no index.
    EXPECT_EQ(dlg.m_nRadio, 2);
    EXPECT_EQ(dlg.m_bFlag, 0);
    EXPECT_TRUE(m_boxes.empty());
}

// An index outside the group, such as -1 or 7, checks no button, and a group with none checked
// reads back as -1. So 7 does not survive the round trip, while 0 and 2 do.
TEST_F(DialogTest, RadioIndexMapsTemplateOrderAndNoneIsMinusOne) {
    const struct {
        int stored;
        int checkedId; // 0: none
        int readBack;
    } cases[] = {{-1, 0, -1}, {0, IDC_A, 0}, {2, IDC_C, 2}, {7, 0, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        CTestDlg dlg;
        dlg.m_nRadio = c.stored;
        CDialog::SetModalHook([&c](CDialog& d) {
            for (const int id : {IDC_A, IDC_B, IDC_C})
                EXPECT_EQ(d.IsDlgButtonChecked(id), id == c.checkedId ? 1u : 0u) << id;
            d.ClickButton(IDOK);
        });
        EXPECT_EQ(dlg.DoModal(), IDOK);
        EXPECT_EQ(dlg.m_nRadio, c.readBack);
    }
}

TEST_F(DialogTest, RefusedTextWarnsSelectsItAndKeepsTheDialogOpen) {
    CTestDlg dlg;
    CDialog::SetModalHook([this](CDialog& d) {
        d.SetDlgItemText(IDC_VALUE, "0.25x");
        d.ClickButton(IDC_B);
        d.ClickButton(IDOK);
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(m_boxes[0].text, "数字を入力してください。");
        EXPECT_EQ(m_boxes[0].caption, "Quadralume");
        EXPECT_EQ(m_boxes[0].type, MB_ICONEXCLAMATION | MB_OK);
        int nStart = -1, nEnd = -1;
        d.GetEditSel(IDC_VALUE, &nStart, &nEnd);
        EXPECT_EQ(nStart, 0);
        // The selection covers the whole refused text: "0.25x" has 5 characters, so it runs from 0
        // to 5.
        EXPECT_EQ(nEnd, 5);
        EXPECT_EQ(d.GetFocusedControlId(), IDC_VALUE);
        d.ClickButton(IDCANCEL); // the dialog is still there to be cancelled
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.m_value, 0.5);
    EXPECT_EQ(dlg.m_nRadio, 1) << "nothing is stored after a refused text";
}

TEST_F(DialogTest, KeysAndCloseBoxEndTheDialog) {
    enum class Action { Escape, EnterInEdit, EnterOnCancel, CloseBox };
    const struct {
        Action action;
        INT_PTR result;
    } cases[] = {{Action::Escape, IDCANCEL},
                 {Action::EnterInEdit, IDOK},
                 {Action::EnterOnCancel, IDCANCEL},
                 {Action::CloseBox, IDCANCEL}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.action));
        CTestDlg dlg;
        CDialog::SetModalHook([&c](CDialog& d) {
            // The new text differs from the initial 0.5, so the stored value tells whether the
            // dialog ended by OK (3.0) or was cancelled (0.5).
            d.SetDlgItemText(IDC_VALUE, "3");
            switch (c.action) {
            case Action::Escape:
                PressKey(Qt::Key_Escape);
                break;
            case Action::EnterInEdit:
                PressKey(Qt::Key_Return);
                break;
            case Action::EnterOnCancel:
                // Focus starts in the edit, and Tab follows the template's order to OK and then to
                // Cancel. Enter there must press the focused Cancel button, not the default OK.
                PressKey(Qt::Key_Tab);
                EXPECT_EQ(d.GetFocusedControlId(), IDOK);
                PressKey(Qt::Key_Tab);
                EXPECT_EQ(d.GetFocusedControlId(), IDCANCEL);
                PressKey(Qt::Key_Enter);
                break;
            case Action::CloseBox:
                QApplication::activeModalWidget()->close();
                break;
            }
        });
        EXPECT_EQ(dlg.DoModal(), c.result);
        EXPECT_EQ(dlg.m_value, c.result == IDOK ? 3.0 : 0.5);
    }
}

TEST_F(DialogTest, OwnerIsDisabledWhilePaintingGoesOn) {
    CPaintCounter owner;
    ASSERT_TRUE(owner.Create(nullptr, "Owner", WS_OVERLAPPEDWINDOW, CRect(0, 0, 200, 100), nullptr, 0));
    owner.ShowWindow(SW_SHOW);
    // Lets the owner's first events be handled before the dialog opens.
    AfxPumpEvents(5);
    QWidget* pOwner = nullptr;
    // The Qt widget behind the owner is found by its window title, which must therefore be unique
    // among the top-level widgets.
    for (QWidget* pWidget : QApplication::topLevelWidgets())
        if (pWidget->windowTitle() == QStringLiteral("Owner"))
            pOwner = pWidget;
    ASSERT_NE(pOwner, nullptr);

    CTestDlg dlg(kIdDialog, &owner);
    // Both start at values that fail the checks below, so a hook or queued call that never ran is
    // noticed.
    int nPaintsInLoop = -1;
    bool bEnabledInLoop = true;
    CDialog::SetModalHook([&](CDialog& d) {
        bEnabledInLoop = pOwner->isEnabled();
        // Drops the paints counted so far, so that only the one asked for by Invalidate is left to
        // count.
        owner.m_nPaints = 0;
        owner.Invalidate();
        // Queued after the paint the invalidation asked for.
        QMetaObject::invokeMethod(
            qApp,
            [&] {
                // Runs from the modal loop after the hook has returned. The references stay valid
                // because DoModal is still running, and the click on Cancel is what lets it
                // return.
                nPaintsInLoop = owner.m_nPaints;
                d.ClickButton(IDCANCEL);
            },
            Qt::QueuedConnection);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_FALSE(bEnabledInLoop);
    EXPECT_EQ(nPaintsInLoop, 1);
    EXPECT_TRUE(pOwner->isEnabled());
}

// No template has this id, so DoModal returns -1 without a dialog to run, and no hook is needed to
// close one.
TEST_F(DialogTest, MissingTemplateGivesMinusOne) {
    CTestDlg dlg(12345);
    EXPECT_EQ(dlg.DoModal(), -1);
}

} // namespace

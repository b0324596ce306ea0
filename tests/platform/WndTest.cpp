// Windows over Qt: command routing and menu states, invalidation and painting, the pane, the mouse.
#include "platform/Wnd.h"
#include "platform/App.h"
#include "platform/Dc.h"
#include "platform/Dialog.h"
#include "platform/Resources.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QShortcut>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

// One id names the frame's menu, accelerators, title string and icon, so LoadFrame(kIdFrame) finds
// them all in kTestResources. The command ids below differ by who has a map entry for them: the
// pane, the frame, the application, two of these, or nobody. The routing tests rely on that split.
constexpr UINT kIdFrame = 300;
constexpr UINT ID_CHILD_CMD = 40001;
constexpr UINT ID_FRAME_CMD = 40002;
constexpr UINT ID_APP_CMD = 40003;
constexpr UINT ID_SHARED_CMD = 40004; // handled by the child and by the application
constexpr UINT ID_CHECKED = 40005;
constexpr UINT ID_UNCHECKED = 40006;
// Must stay out of the message maps: the menu test expects its item greyed because nothing handles
// it.
constexpr UINT ID_NO_HANDLER = 40007;
constexpr UINT ID_ACCEL_ONLY = 40008;

constexpr MenuItemTemplate kSubMenu[] = {{"&Deep", ID_APP_CMD, {}}};
// The menu test reads these items by position: 3 is the checked one, 4 the unchecked one, 5 has no
// handler and 6 is the submenu. A new or moved item needs the same change in its expected table,
// its indexes and its counts of 7.
constexpr MenuItemTemplate kTestMenu[] = {
    {"&Child", ID_CHILD_CMD, {}}, {"&Frame", ID_FRAME_CMD, {}},     {"&Shared", ID_SHARED_CMD, {}},
    {"Chec&ked", ID_CHECKED, {}}, {"&Unchecked", ID_UNCHECKED, {}}, {"&None", ID_NO_HANDLER, {}},
    {"Su&bmenu", 0, kSubMenu},
};
constexpr MenuItemTemplate kBar[] = {{"&Test", 0, kTestMenu}};
constexpr MenuTemplate kMenus[] = {{kIdFrame, kBar}};
// One entry for each modifier, all with a command that nobody handles. The accelerator test
// expects exactly three shortcuts and looks for these key combinations.
constexpr AccelEntry kAccelEntries[] = {{FVIRTKEY | FCONTROL, 'C', ID_ACCEL_ONLY},
                                        {FVIRTKEY | FALT, VK_BACK, ID_ACCEL_ONLY},
                                        {FVIRTKEY | FSHIFT, VK_F6, ID_ACCEL_ONLY}};
constexpr AccelTemplate kAccels[] = {{kIdFrame, kAccelEntries}};
// TopLevel finds the frame's widget by this title, so Open fails if the frame string and the title
// it searches for differ.
constexpr StringEntry kStrings[] = {{kIdFrame, "Test Frame"}, {AFX_IDS_APP_TITLE, "Quadralume"}};
// Writes size * size pixels, so the caller's buffer must hold that many. The top byte 0xFF makes
// the grey opaque.
void RenderGrey(std::uint32_t* argb, int size) {
    std::fill(argb, argb + size * size, 0xFF808080u);
}
constexpr IconTemplate kIcons[] = {{kIdFrame, &RenderGrey}};
constexpr UINT kIdDialog = 301;
constexpr DialogControlTemplate kDialogControls[] = {
    {DlgCtrlKind::DefPushButton, IDOK, "OK", 10, 10, 50, 14, DCS_TABSTOP}};
constexpr DialogTemplate kDialogs[] = {{kIdDialog, "Box", 80, 40, "Arial", 9, 0x80C800C0, kDialogControls}};
// The members are filled by position: menus, accelerators, dialogs, strings, icons. Open hands out
// the address of this object, which is why it is static and not built inside the fixture.
const ResourceSet kTestResources = {kMenus, kAccels, kDialogs, kStrings, kIcons};

class CTestApp : public CWinApp {
public:
    int m_nApp = 0;
    int m_nShared = 0;
    void OnAppCmd() { ++m_nApp; }
    void OnShared() { ++m_nShared; }
    // Empty on purpose: a command entry is enough for the menu item to be enabled, and the check
    // mark comes from the update handlers below.
    void OnChecked() {}
    void OnUnchecked() {}
    void OnUpdateChecked(CCmdUI* pCmdUI) { pCmdUI->SetCheck(1); }
    void OnUpdateUnchecked(CCmdUI* pCmdUI) { pCmdUI->SetCheck(0); }
    DECLARE_MESSAGE_MAP()
};

// clang-format off
BEGIN_MESSAGE_MAP(CTestApp, CWinApp)
    ON_COMMAND(ID_APP_CMD, OnAppCmd)
    ON_COMMAND(ID_SHARED_CMD, OnShared)
    ON_COMMAND(ID_CHECKED, OnChecked)
    ON_COMMAND(ID_UNCHECKED, OnUnchecked)
    ON_UPDATE_COMMAND_UI(ID_CHECKED, OnUpdateChecked)
    ON_UPDATE_COMMAND_UI(ID_UNCHECKED, OnUpdateUnchecked)
END_MESSAGE_MAP()
// clang-format on

struct MouseEvent {
    UINT message;
    CPoint point;
    // Lets a test compare the whole recorded sequence at once, so a missing, extra or reordered
    // message fails as well as a wrong point.
    friend bool operator==(const MouseEvent&, const MouseEvent&) = default;
};

class CTestChild : public CWnd {
public:
    // Read once, in PreCreateWindow, so it has to be set before the frame is loaded. A later
    // change has no effect on the window.
    UINT m_nClassStyle = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    int m_nPaints = 0;
    int m_nChildCmd = 0;
    int m_nShared = 0;
    CSize m_lastSize;
    std::vector<MouseEvent> m_mouse;

    // Registers a window class with the style under test and does not call the base version. Mouse
    // tests use this to switch double clicks on or off.
    BOOL PreCreateWindow(CREATESTRUCT& cs) override {
        cs.lpszClass = AfxRegisterWndClass(m_nClassStyle, LoadCursor(nullptr, IDC_ARROW));
        return TRUE;
    }
    void OnPaint() {
        CPaintDC dc(this);
        ++m_nPaints;
        // A single red pixel at the origin marks where the pane begins. Tests look for it in the
        // pane's own surface and in the composed window; the pixels beside it must not be red.
        dc.SetPixelV(0, 0, RGB(255, 0, 0));
    }
    void OnSize(UINT, int cx, int cy) { m_lastSize = CSize(cx, cy); }
    void OnLButtonDown(UINT, CPoint pt) { m_mouse.push_back({WM_LBUTTONDOWN, pt}); }
    void OnLButtonUp(UINT, CPoint pt) { m_mouse.push_back({WM_LBUTTONUP, pt}); }
    void OnLButtonDblClk(UINT, CPoint pt) { m_mouse.push_back({WM_LBUTTONDBLCLK, pt}); }
    void OnMouseMove(UINT, CPoint pt) { m_mouse.push_back({WM_MOUSEMOVE, pt}); }
    void OnChildCmd() { ++m_nChildCmd; }
    void OnShared() { ++m_nShared; }
    DECLARE_MESSAGE_MAP()
};

// clang-format off
BEGIN_MESSAGE_MAP(CTestChild, CWnd)
    ON_WM_PAINT()
    ON_WM_SIZE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    AFX_MAP_ENTRY(MsgKind::Window, WM_LBUTTONDBLCLK, self->OnLButtonDblClk(a.nFlags, a.point))
    ON_COMMAND(ID_CHILD_CMD, OnChildCmd)
    ON_COMMAND(ID_SHARED_CMD, OnShared)
END_MESSAGE_MAP()
// clang-format on

class CTestFrame : public CFrameWnd {
public:
    // A member, not a pointer: the pane object lives exactly as long as the frame object, so
    // View() must not be used once the frame has deleted itself.
    CTestChild m_wndView;
    bool m_bClipChildren = false;
    int m_nFrameCmd = 0;
    CRect m_rcChildAtCreate{-1, -1, -1, -1};

    // The base class fills in its defaults first and may refuse; the extra style is added to them
    // afterwards. m_bClipChildren therefore counts only if set before LoadFrame.
    BOOL PreCreateWindow(CREATESTRUCT& cs) override {
        if (!CFrameWnd::PreCreateWindow(cs))
            return FALSE;
        if (m_bClipChildren)
            cs.style |= WS_CLIPCHILDREN;
        return TRUE;
    }
    // Offers each command to the pane before the frame's own routing. TRUE ends the search, so
    // ID_SHARED_CMD stops at the pane and the application's handler for it is not reached.
    // ID_APP_CMD is refused by the pane and goes on through the base class to the application.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override {
        if (m_wndView.OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
            return TRUE;
        return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    }
    // Returning -1 refuses the creation, whether the base class or the pane failed. The pane is
    // created with an empty rectangle because the frame's layout sizes it later; its client area
    // is recorded at once, before that layout can change it.
    int OnCreate(const CREATESTRUCT* lpCreateStruct) {
        if (CFrameWnd::OnCreate(lpCreateStruct) == -1)
            return -1;
        if (!m_wndView.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this,
                              AFX_IDW_PANE_FIRST))
            return -1;
        m_wndView.GetClientRect(&m_rcChildAtCreate);
        return 0;
    }
    // The frame hands the focus on to the pane, so activating the frame ends with the pane as the
    // focus window.
    void OnSetFocus(CWnd*) { m_wndView.SetFocus(); }
    void OnFrameCmd() { ++m_nFrameCmd; }
    DECLARE_MESSAGE_MAP()
};

// clang-format off
BEGIN_MESSAGE_MAP(CTestFrame, CFrameWnd)
    ON_WM_CREATE()
    ON_WM_SETFOCUS()
    ON_COMMAND(ID_FRAME_CMD, OnFrameCmd)
END_MESSAGE_MAP()
// clang-format on

QWidget* TopLevel(const char* title) {
    // Hidden widgets are skipped, so a frame that has been closed is not found even if its widget
    // still exists. Without a match the result is nullptr.
    for (QWidget* pWidget : QApplication::topLevelWidgets()) {
        if (pWidget->isVisible() && pWidget->windowTitle() == QString::fromUtf8(title))
            return pWidget;
    }
    return nullptr;
}

class WndTest : public ::testing::Test {
protected:
    void SetUp() override { Open(false, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW); }
    void TearDown() override { Close(); }

    // The order matters. The resources must be in place before LoadFrame looks them up, and the
    // two style choices must be set before it creates the windows. Pumping events lets the first
    // layout and paint finish before the test starts. Each Open needs a Close before the next one,
    // or m_pSaved would hold the test's own resource set.
    void Open(bool bClipChildren, UINT nChildClassStyle) {
        m_pSaved = AfxGetResourceSet();
        AfxSetResourceSet(&kTestResources);
        m_pApp = std::make_unique<CTestApp>();
        m_pFrame = new CTestFrame;
        m_pFrame->m_bClipChildren = bClipChildren;
        m_pFrame->m_wndView.m_nClassStyle = nChildClassStyle;
        m_pApp->m_pMainWnd = m_pFrame;
        ASSERT_TRUE(m_pFrame->LoadFrame(kIdFrame));
        m_pFrame->ShowWindow(SW_SHOW);
        m_pFrame->UpdateWindow();
        AfxPumpEvents(10);
        m_pWidget = TopLevel("Test Frame");
        ASSERT_NE(m_pWidget, nullptr);
    }
    void Close() {
        // The main window pointer is null once the frame has been destroyed, as after the exit
        // command. The check lets TearDown run after such a test without touching the deleted
        // frame.
        if (m_pApp && m_pApp->m_pMainWnd != nullptr)
            m_pApp->m_pMainWnd->DestroyWindow();
        // Lets the events left by the destruction run while the application object still exists.
        AfxPumpEvents(1);
        m_pApp.reset();
        AfxSetResourceSet(m_pSaved);
    }

    CTestChild& View() { return m_pFrame->m_wndView; }
    // The client area excludes the menu bar, so the difference in height is the bar's. With a
    // widget 272 high and a client area of 250 the result is 22. Tests add it to turn a pane y
    // into a widget y.
    int MenuBarHeight() const {
        CRect rc;
        m_pFrame->GetClientRect(&rc);
        return m_pWidget->height() - rc.Height();
    }
    // Returns the colour without its top byte, or 0xFFFFFFFF if there is no surface or the point
    // lies past its right or bottom edge. A masked colour is at most 0xFFFFFF, so the two cannot
    // be confused. The pitch counts pixels, not bytes: with a pitch of 120, point (5, 6) is
    // element 6 * 120 + 5 = 725. Coordinates must not be negative.
    std::uint32_t SurfacePixel(CWnd& wnd, int x, int y) {
        int w = 0, h = 0, pitch = 0;
        const std::uint32_t* bits = wnd.GetSurfaceBits(&w, &h, &pitch);
        return bits != nullptr && x < w && y < h ? bits[y * pitch + x] & 0xFFFFFFu : 0xFFFFFFFFu;
    }
    // Delivers the event synchronously, so its effects can be checked on return. As in Qt's own
    // events, a move names no button of its own, and buttons is the state after the event:
    // Qt::NoButton for a release of the last button.
    void SendMouse(QWidget* pTarget, QEvent::Type type, QPoint local, Qt::MouseButtons buttons) {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(local), QPointF(pTarget->mapToGlobal(local)), button, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(pTarget, &event);
    }

    const ResourceSet* m_pSaved = nullptr;
    std::unique_ptr<CTestApp> m_pApp;
    // Dangles after Close until the next Open assigns it.
    CTestFrame* m_pFrame = nullptr; // deletes itself when its window is destroyed
    QWidget* m_pWidget = nullptr;
};

TEST_F(WndTest, CommandsGoToTheChildThenTheFrameThenTheApplication) {
    m_pFrame->SendCommand(ID_CHILD_CMD);
    m_pFrame->SendCommand(ID_FRAME_CMD);
    m_pFrame->SendCommand(ID_APP_CMD);
    m_pFrame->SendCommand(ID_SHARED_CMD);
    m_pFrame->SendCommand(ID_NO_HANDLER);
    EXPECT_EQ(View().m_nChildCmd, 1);
    EXPECT_EQ(m_pFrame->m_nFrameCmd, 1);
    EXPECT_EQ(m_pApp->m_nApp, 1);
    EXPECT_EQ(View().m_nShared, 1) << "the child is offered a command first";
    EXPECT_EQ(m_pApp->m_nShared, 0);
}

TEST_F(WndTest, MenuShowsCheckMarksAndDisablesItemsWithoutHandler) {
    const std::vector<CFrameWnd::MenuItemState> menu = m_pFrame->GetMenuState();
    ASSERT_EQ(menu.size(), 1u);
    EXPECT_EQ(menu[0].text, "&Test");
    const auto& items = menu[0].children;
    ASSERT_EQ(items.size(), 7u);
    // Covers the six plain items in menu order; the submenu at index 6 has no command of its own
    // and is checked separately.
    const struct {
        UINT id;
        bool checked;
        bool enabled;
    } expected[] = {{ID_CHILD_CMD, false, true}, {ID_FRAME_CMD, false, true}, {ID_SHARED_CMD, false, true},
                    {ID_CHECKED, true, true},    {ID_UNCHECKED, false, true}, {ID_NO_HANDLER, false, false}};
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(items[i].text);
        EXPECT_EQ(items[i].id, expected[i].id);
        EXPECT_EQ(items[i].checked, expected[i].checked);
        EXPECT_EQ(items[i].enabled, expected[i].enabled);
    }
    ASSERT_EQ(items[6].children.size(), 1u);
    EXPECT_EQ(items[6].children[0].id, ID_APP_CMD);
    EXPECT_TRUE(items[6].children[0].enabled);

    // The real popup gets the same states when it is about to open, and its items route commands.
    QMenuBar* pBar = m_pWidget->findChild<QMenuBar*>();
    ASSERT_NE(pBar, nullptr);
    ASSERT_EQ(pBar->actions().size(), 1);
    QMenu* pPopup = pBar->actions()[0]->menu();
    ASSERT_NE(pPopup, nullptr);
    EXPECT_EQ(pPopup->title(), QStringLiteral("&Test"));
    // Emits the signal by hand, which updates the item states without opening a popup on the
    // screen.
    pPopup->aboutToShow();
    const QList<QAction*> actions = pPopup->actions();
    ASSERT_EQ(actions.size(), 7);
    EXPECT_TRUE(actions[3]->isChecked());
    EXPECT_FALSE(actions[4]->isChecked());
    EXPECT_FALSE(actions[5]->isEnabled());
    EXPECT_TRUE(actions[0]->isEnabled());
    // Item 1 is ID_FRAME_CMD. The fixture builds a new frame for each test, so the counter goes
    // from 0 to 1.
    actions[1]->trigger();
    EXPECT_EQ(m_pFrame->m_nFrameCmd, 1);
}

TEST_F(WndTest, AcceleratorsRouteTheirCommandsAndDoNothingWithoutHandler) {
    const QList<QShortcut*> shortcuts = m_pWidget->findChildren<QShortcut*>();
    ASSERT_EQ(shortcuts.size(), 3);
    QList<QKeySequence> keys;
    for (QShortcut* pShortcut : shortcuts) {
        keys.push_back(pShortcut->key());
        pShortcut->activated(); // reaches no handler: nothing happens
    }
    EXPECT_TRUE(keys.contains(QKeySequence(Qt::CTRL | Qt::Key_C)));
    EXPECT_TRUE(keys.contains(QKeySequence(Qt::ALT | Qt::Key_Backspace)));
    EXPECT_TRUE(keys.contains(QKeySequence(Qt::SHIFT | Qt::Key_F6)));
    EXPECT_EQ(m_pApp->m_nApp + View().m_nChildCmd + m_pFrame->m_nFrameCmd, 0);
    EXPECT_EQ(AfxGetMainWnd(), m_pFrame);
}

TEST_F(WndTest, CaptionIsTheTitleAndFocusEndsOnThePane) {
    EXPECT_EQ(m_pWidget->windowTitle(), QStringLiteral("Test Frame"));
    EXPECT_FALSE(m_pWidget->windowIcon().isNull());
    EXPECT_EQ(CWnd::GetFocus(), &View());
    EXPECT_EQ(View().GetClassStyle(), CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW);
}

class CRefusingFrame : public CFrameWnd {
public:
    // Static, because the object is already gone when the test reads the count.
    static inline int s_nDeleted = 0;
    ~CRefusingFrame() override { ++s_nDeleted; }
    int OnCreate(const CREATESTRUCT*) { return -1; }
    DECLARE_MESSAGE_MAP()
};

// clang-format off
BEGIN_MESSAGE_MAP(CRefusingFrame, CFrameWnd)
    ON_WM_CREATE()
END_MESSAGE_MAP()
// clang-format on

TEST_F(WndTest, RefusedCreationDeletesTheFrame) {
    CRefusingFrame::s_nDeleted = 0;
    auto* pFrame = new CRefusingFrame;
    // The frame deletes itself when its creation is refused, so the test must neither delete
    // pFrame nor use it after this call.
    EXPECT_FALSE(pFrame->LoadFrame(kIdFrame));
    EXPECT_EQ(CRefusingFrame::s_nDeleted, 1);
    EXPECT_EQ(AfxGetMainWnd(), m_pFrame) << "another frame leaves the main window alone";
}

TEST_F(WndTest, ModalDialogDisablesTheFrameAndGivesTheFocusBack) {
    // Starts as true so that the check below also fails if the hook never runs.
    bool bFrameEnabled = true;
    CDialog::SetModalHook([&](CDialog& dlg) {
        bFrameEnabled = m_pWidget->isEnabled();
        dlg.ClickButton(IDOK);
    });
    CDialog dlg(kIdDialog);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // The hook holds references to this test's locals, so it must be removed before they go out of
    // scope.
    CDialog::SetModalHook(nullptr);
    EXPECT_FALSE(bFrameEnabled);
    EXPECT_TRUE(m_pWidget->isEnabled());
    EXPECT_EQ(CWnd::GetFocus(), &View());
}

TEST_F(WndTest, PaneCoversTheClientAreaBelowTheMenuBar) {
    EXPECT_TRUE(m_pFrame->m_rcChildAtCreate.IsRectEmpty()) << "the pane starts empty until the first layout";
    // The size given here is that of the client area: the menu bar comes on top of the 300 rows,
    // and the pane fills all of them.
    m_pFrame->MoveWindow(0, 0, 500, 300);
    CRect rcFrame, rcView;
    m_pFrame->GetClientRect(&rcFrame);
    View().GetClientRect(&rcView);
    EXPECT_EQ(rcFrame, CRect(0, 0, 500, 300));
    EXPECT_EQ(rcView, rcFrame);
    EXPECT_EQ(View().m_lastSize, CSize(500, 300));
    AfxPumpEvents(10);

    // The pane paints red at its pixel (0, 0): that must be the first pixel below the menu bar.
    const int nInset = MenuBarHeight();
    ASSERT_GT(nInset, 0);
    const QImage screen = m_pWidget->grab().toImage();
    EXPECT_EQ(screen.pixel(0, nInset) & 0xFFFFFFu, 0xFF0000u);
    // The row above and the column to the right must not be red, so the pane can be neither
    // shifted nor scaled.
    EXPECT_NE(screen.pixel(0, nInset - 1) & 0xFFFFFFu, 0xFF0000u);
    EXPECT_NE(screen.pixel(1, nInset) & 0xFFFFFFu, 0xFF0000u);

    // The user resizing the window: the pane follows and is repainted whole.
    View().m_nPaints = 0;
    // This resizes the whole widget, menu bar included, so the bar's height is added to leave a
    // client area of 400 by 250.
    m_pWidget->resize(400, 250 + nInset);
    AfxPumpEvents(10);
    View().GetClientRect(&rcView);
    EXPECT_EQ(rcView, CRect(0, 0, 400, 250));
    EXPECT_EQ(View().m_lastSize, CSize(400, 250));
    EXPECT_EQ(View().m_nPaints, 1);
}

TEST_F(WndTest, PixelsReachABackingStoreWithAlphaOpaque) {
    // Wayland's backing store keeps an alpha channel; the surfaces leave their top byte 0, and
    // those pixels must still arrive opaque, or the compositor shows the desktop through them.
    m_pFrame->MoveWindow(0, 0, 120, 80);
    AfxPumpEvents(10);
    const int nInset = MenuBarHeight();
    QImage screen(m_pWidget->size(), QImage::Format_ARGB32_Premultiplied);
    // Starts with alpha 0 everywhere, so a pixel that is not drawn, or is copied with its top byte
    // 0, shows up in the count below.
    screen.fill(Qt::transparent);
    m_pWidget->render(&screen);
    EXPECT_EQ(screen.pixel(0, nInset), 0xFFFF0000u) << "the pane's red pixel";
    EXPECT_EQ(screen.pixel(1, nInset), 0xFF000000u) << "the rest of the pane, black";
    int nTransparent = 0;
    for (int y = nInset; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x)
            nTransparent += qAlpha(screen.pixel(x, y)) != 255 ? 1 : 0;
    EXPECT_EQ(nTransparent, 0);
}

TEST_F(WndTest, SeveralInvalidationsGiveOnePaint) {
    // Finishes paints still pending from the start, so that the count holds only what this test
    // causes.
    AfxPumpEvents(5);
    View().m_nPaints = 0;
    // This frame lacks WS_CLIPCHILDREN, so invalidating it covers the pane too. All three requests
    // merge into one update region, which the single paint then clears.
    m_pFrame->Invalidate();
    View().Invalidate();
    m_pFrame->InvalidateRect(nullptr, TRUE);
    CRect rcClient, rcUpdate;
    View().GetClientRect(&rcClient);
    EXPECT_TRUE(View().GetUpdateRect(&rcUpdate));
    EXPECT_EQ(rcUpdate, rcClient);
    AfxPumpEvents(10);
    EXPECT_EQ(View().m_nPaints, 1);
    EXPECT_FALSE(View().GetUpdateRect(&rcUpdate));
    EXPECT_TRUE(rcUpdate.IsRectEmpty());
    EXPECT_EQ(SurfacePixel(View(), 0, 0), 0xFF0000u);
    AfxPumpEvents(10);
    EXPECT_EQ(View().m_nPaints, 1) << "no paint without an invalidation";
}

TEST_F(WndTest, FrameThatClipsChildrenDoesNotRepaintThem) {
    // The style is read only at creation, so the fixture's frame is replaced by a new one.
    // TearDown closes the second.
    Close();
    Open(true, CS_DBLCLKS);
    View().m_nPaints = 0;
    m_pFrame->Invalidate();
    AfxPumpEvents(10);
    EXPECT_EQ(View().m_nPaints, 0);
}

TEST_F(WndTest, DrawingThroughGetDcShowsWithoutPaint) {
    AfxPumpEvents(5);
    View().m_nPaints = 0;
    CDC* pDC = View().GetDC();
    ASSERT_NE(pDC, nullptr);
    // Goes straight into the pane's surface. Both the surface and the grabbed window show the
    // pixel while the paint count stays 0, so composing the window copies the surface and does not
    // call OnPaint.
    pDC->SetPixelV(5, 6, RGB(0, 255, 0));
    View().ReleaseDC(pDC);
    AfxPumpEvents(10);
    EXPECT_EQ(View().m_nPaints, 0);
    EXPECT_EQ(SurfacePixel(View(), 5, 6), 0x00FF00u);
    const QImage screen = m_pWidget->grab().toImage();
    EXPECT_EQ(screen.pixel(5, 6 + MenuBarHeight()) & 0xFFFFFFu, 0x00FF00u);
    EXPECT_EQ(View().m_nPaints, 0);
}

TEST_F(WndTest, SecondPressOfADoubleClickArrivesAsItsOwnMessage) {
    const struct {
        UINT classStyle;
        UINT secondPress;
    } cases[] = {{CS_DBLCLKS, WM_LBUTTONDBLCLK}, {0, WM_LBUTTONDOWN}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.classStyle);
        Close();
        Open(false, c.classStyle);
        // A point 10 pixels below the menu bar lies in the pane, so this finds the Qt widget that
        // receives its mouse events.
        QWidget* pChild = m_pWidget->childAt(10, MenuBarHeight() + 10);
        ASSERT_NE(pChild, nullptr);
        const QPoint at(7, 8);
        SendMouse(pChild, QEvent::MouseButtonPress, at, Qt::LeftButton);
        SendMouse(pChild, QEvent::MouseButtonRelease, at, Qt::NoButton);
        // Qt reports the second press of a double click as its own event type in place of a press.
        // With CS_DBLCLKS it becomes WM_LBUTTONDBLCLK; without that style the pane gets a second
        // WM_LBUTTONDOWN.
        SendMouse(pChild, QEvent::MouseButtonDblClick, at, Qt::LeftButton);
        SendMouse(pChild, QEvent::MouseButtonRelease, at, Qt::NoButton);
        const std::vector<MouseEvent> expected = {{WM_LBUTTONDOWN, {7, 8}},
                                                  {WM_LBUTTONUP, {7, 8}},
                                                  {c.secondPress, {7, 8}},
                                                  {WM_LBUTTONUP, {7, 8}}};
        EXPECT_EQ(View().m_mouse, expected);
    }
}

TEST_F(WndTest, MouseOutsideTheWindowArrivesOnlyWhileCaptured) {
    QWidget* pChild = m_pWidget->childAt(10, MenuBarHeight() + 10);
    ASSERT_NE(pChild, nullptr);
    SendMouse(pChild, QEvent::MouseButtonPress, QPoint(3, 3), Qt::LeftButton);
    // Dropped although the button is held: only SetCapture opens the pane to points outside it.
    // The same move sent again after SetCapture is recorded, so the final list has one move, with
    // its negative coordinates kept.
    SendMouse(pChild, QEvent::MouseMove, QPoint(-5, -7), Qt::LeftButton);
    EXPECT_EQ(View().m_mouse.size(), 1u) << "without the capture the pane hears nothing outside itself";
    View().SetCapture();
    EXPECT_EQ(CWnd::GetCapture(), &View());
    SendMouse(pChild, QEvent::MouseMove, QPoint(-5, -7), Qt::LeftButton);
    SendMouse(pChild, QEvent::MouseButtonRelease, QPoint(-6, -8), Qt::NoButton);
    ReleaseCapture();
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
    const std::vector<MouseEvent> expected = {
        {WM_LBUTTONDOWN, {3, 3}}, {WM_MOUSEMOVE, {-5, -7}}, {WM_LBUTTONUP, {-6, -8}}};
    EXPECT_EQ(View().m_mouse, expected);
}

TEST_F(WndTest, ExitCommandAndCloseBoxDestroyTheFrame) {
    m_pFrame->SendCommand(ID_APP_EXIT);
    // The frame is destroyed within SendCommand and clears the application's pointer to it. From
    // here on m_pFrame must not be used until Open assigns a new one.
    EXPECT_EQ(m_pApp->m_pMainWnd, nullptr);
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    AfxPumpEvents(1);
    EXPECT_EQ(TopLevel("Test Frame"), nullptr);

    // Restores the resource set and drops the application even though its window is already gone;
    // Open then starts afresh for the close box.
    Close();
    Open(false, CS_DBLCLKS);
    m_pWidget->close();
    EXPECT_EQ(m_pApp->m_pMainWnd, nullptr);
}

TEST(WndWithoutWindowTest, KeepsTheSizeItWasGiven) {
    CWnd wnd;
    CRect rc;
    wnd.GetClientRect(&rc);
    EXPECT_EQ(rc, CRect());
    // With no window behind it the object itself remembers the rectangle. The client area starts
    // at (0, 0), so the position (3, 4) drops out and only the size 120 by 80 remains.
    wnd.MoveWindow(3, 4, 120, 80);
    wnd.GetClientRect(&rc);
    EXPECT_EQ(rc, CRect(0, 0, 120, 80));
    wnd.Invalidate(); // nothing to do, nothing happens
    int w = 0, h = 0, pitch = 0;
    // A surface, a handle and a device context need a real window, so each of these calls gives
    // nullptr.
    EXPECT_EQ(wnd.GetSurfaceBits(&w, &h, &pitch), nullptr);
    EXPECT_EQ(wnd.GetSafeHwnd(), nullptr);
    EXPECT_EQ(wnd.GetDC(), nullptr);
}

} // namespace

// The frame window: a top-level window with a menu bar, accelerators and an icon loaded from one
// resource id, and one pane kept at the size of its client area.
#include "platform/App.h"
#include "platform/WndPrivate.h"

#include <QAction>
#include <QIcon>
#include <QImage>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QShortcut>
#include <QWidget>

#include <span>

namespace {
QKeySequence KeyOf(const AccelEntry& entry) {
    int key = 0;
    if (entry.key >= 'A' && entry.key <= 'Z')
        key = Qt::Key_A + static_cast<int>(entry.key - 'A');
    else if (entry.key >= '0' && entry.key <= '9')
        key = Qt::Key_0 + static_cast<int>(entry.key - '0');
    else if (entry.key == VK_BACK)
        key = Qt::Key_Backspace;
    else if (entry.key == VK_INSERT)
        key = Qt::Key_Insert;
    else if (entry.key == VK_DELETE)
        key = Qt::Key_Delete;
    else if (entry.key >= 0x70 && entry.key <= 0x87) // F1 to F24
        key = Qt::Key_F1 + static_cast<int>(entry.key - 0x70);
    else
        return QKeySequence();
    if ((entry.fVirt & FCONTROL) != 0)
        key |= Qt::CTRL;
    if ((entry.fVirt & FSHIFT) != 0)
        key |= Qt::SHIFT;
    if ((entry.fVirt & FALT) != 0)
        key |= Qt::ALT;
    return QKeySequence(key);
}

// An item's state as its popup shows it: the update handler decides, and an item whose handler
// does not set the enabled state is enabled exactly when some target handles its command.
void QueryMenuItem(CFrameWnd* pFrame, UINT nID, bool& bEnabled, bool& bChecked) {
    CCmdUI ui;
    ui.m_nID = nID;
    const BOOL bUpdate = pFrame->OnCmdMsg(nID, CN_UPDATE_COMMAND_UI, &ui, nullptr);
    bEnabled = ui.m_bEnabled != FALSE;
    if (!bUpdate || !ui.m_bEnableChanged) {
        int nDummyInfo = 0;
        bEnabled = pFrame->OnCmdMsg(nID, CN_COMMAND, nullptr, &nDummyInfo) != FALSE;
    }
    bChecked = ui.m_bChecked != FALSE;
}

// Before the popup opens, every item of it takes the state its update handler gives.
void UpdateItemsOnShow(CFrameWnd* pFrame, QMenu* pMenu) {
    QObject::connect(pMenu, &QMenu::aboutToShow, pMenu, [pFrame, pMenu] {
        for (QAction* pAction : pMenu->actions()) {
            if (pAction->menu() != nullptr || pAction->isSeparator())
                continue;
            bool bEnabled = true, bChecked = false;
            QueryMenuItem(pFrame, pAction->data().toUInt(), bEnabled, bChecked);
            pAction->setEnabled(bEnabled);
            pAction->setCheckable(bChecked);
            pAction->setChecked(bChecked);
        }
    });
}

void AddMenuItems(CFrameWnd* pFrame, QMenu* pMenu, std::span<const MenuItemTemplate> items) {
    for (const MenuItemTemplate& item : items) {
        if (item.text == nullptr) {
            pMenu->addSeparator();
            continue;
        }
        const QString text = QString::fromUtf8(item.text);
        if (item.id == 0) {
            AddMenuItems(pFrame, pMenu->addMenu(text), item.popup);
            continue;
        }
        QAction* pAction = pMenu->addAction(text);
        pAction->setData(item.id);
        const UINT nID = item.id;
        QObject::connect(pAction, &QAction::triggered, pAction, [pFrame, nID] { pFrame->SendCommand(nID); });
    }
    UpdateItemsOnShow(pFrame, pMenu);
}

void AddMenuBar(CFrameWnd* pFrame) {
    CWnd::Impl& d = *pFrame->m_pImpl;
    auto* pBar = new QMenuBar(d.pWidget);
    pBar->setNativeMenuBar(false);
    for (const MenuItemTemplate& popup : d.pMenu->items)
        AddMenuItems(pFrame, pBar->addMenu(QString::fromUtf8(popup.text)), popup.popup);
    d.pMenuBar = pBar;
    d.nTopInset = pBar->sizeHint().height();
    pBar->show();
}

void AddAccelerators(CFrameWnd* pFrame) {
    CWnd::Impl& d = *pFrame->m_pImpl;
    for (const AccelEntry& entry : d.pAccel->entries) {
        const QKeySequence keys = KeyOf(entry);
        if (keys.isEmpty())
            continue;
        auto* pShortcut = new QShortcut(keys, d.pWidget);
        pShortcut->setContext(Qt::WindowShortcut);
        const UINT nID = entry.cmd;
        QObject::connect(pShortcut, &QShortcut::activated, pShortcut,
                         [pFrame, nID] { pFrame->SendCommand(nID); });
    }
}

// Every size up to the largest a scaled screen asks for, so the icon is drawn, never enlarged.
QIcon MakeIcon(const IconTemplate& icon) {
    QIcon result;
    for (const int nSize : {16, 24, 32, 48, 64, 96, 128, 256})
        result.addPixmap(QPixmap::fromImage(AfxIconImage(icon, nSize)));
    return result;
}

// What the frame's resources add to its widget before WM_CREATE.
void AddFrameResources(CFrameWnd* pFrame) {
    CWnd::Impl& d = *pFrame->m_pImpl;
    if (d.pMenu != nullptr)
        AddMenuBar(pFrame);
    if (d.pAccel != nullptr)
        AddAccelerators(pFrame);
    if (d.pIcon != nullptr && d.pIcon->render != nullptr)
        d.pWidget->setWindowIcon(MakeIcon(*d.pIcon));
}

std::vector<CFrameWnd::MenuItemState> MenuStateOf(CFrameWnd* pFrame,
                                                  std::span<const MenuItemTemplate> items) {
    std::vector<CFrameWnd::MenuItemState> result;
    for (const MenuItemTemplate& item : items) {
        CFrameWnd::MenuItemState state;
        if (item.text == nullptr) {
            state.separator = true;
            state.enabled = false;
            result.push_back(std::move(state));
            continue;
        }
        state.text = item.text;
        state.id = item.id;
        if (item.id == 0)
            state.children = MenuStateOf(pFrame, item.popup);
        else
            QueryMenuItem(pFrame, item.id, state.enabled, state.checked);
        result.push_back(std::move(state));
    }
    return result;
}
} // namespace

IMPLEMENT_DYNAMIC(CFrameWnd, CWnd)

// clang-format off
BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
    ON_WM_CREATE()
    // The pane follows every change of the frame's size.
    AFX_MAP_ENTRY(MsgKind::Window, WM_SIZE, self->RecalcLayout())
END_MESSAGE_MAP()
// clang-format on

CFrameWnd::CFrameWnd() = default;
CFrameWnd::~CFrameWnd() = default;

BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, void* pContext) {
    (void)pParentWnd; // a frame is always a top-level window here
    Impl& d = *m_pImpl;
    d.pMenu = AfxFindMenu(nIDResource);
    d.pAccel = AfxFindAccelerators(nIDResource);
    d.pIcon = AfxFindIcon(nIDResource);
    d.onNativeCreated = [this] { AddFrameResources(this); };
    const char* pszTitle = AfxLoadString(nIDResource);
    // The caption is the bare title: there is no document whose name could be added to it.
    return Create(nullptr, pszTitle != nullptr ? pszTitle : "", dwDefaultStyle, CRect(0, 0, 0, 0), nullptr, 0,
                  pContext);
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT& cs) {
    if (cs.lpszClass == nullptr)
        cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW);
    cs.dwExStyle |= WS_EX_CLIENTEDGE;
    return TRUE;
}

int CFrameWnd::OnCreate(const CREATESTRUCT* /*lpCreateStruct*/) {
    return 0;
}

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) {
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    CWinApp* pApp = AfxGetApp();
    return pApp != nullptr && pApp->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo) ? TRUE : FALSE;
}

void CFrameWnd::PostNcDestroy() {
    delete this;
}

void CFrameWnd::RecalcLayout() {
    const Impl& d = *m_pImpl;
    for (CWnd* pChild : std::vector<CWnd*>(d.children)) {
        if (pChild->GetDlgCtrlID() == AFX_IDW_PANE_FIRST)
            pChild->MoveWindow(0, 0, d.cx, d.cy, TRUE);
    }
}

void CFrameWnd::SendCommand(UINT nID) {
    OnCmdMsg(nID, CN_COMMAND, nullptr, nullptr);
}

std::vector<CFrameWnd::MenuItemState> CFrameWnd::GetMenuState() {
    const MenuTemplate* pMenu = m_pImpl->pMenu;
    return pMenu != nullptr ? MenuStateOf(this, pMenu->items) : std::vector<MenuItemState>{};
}

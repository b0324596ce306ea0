// The main frame: its window class, the child pane, focus hand-over and command routing.
#include "ui/MainFrame.h"

IMPLEMENT_DYNAMIC(CMainFrame, CFrameWnd)

// clang-format off
BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
    ON_WM_CREATE()
    ON_WM_SETFOCUS()
END_MESSAGE_MAP()
// clang-format on

CMainFrame::CMainFrame() = default;

CMainFrame::~CMainFrame() = default;

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs) {
    // The base call comes first, so the style edits below are made to whatever it has put into cs.
    if (!CFrameWnd::PreCreateWindow(cs))
        return FALSE;
    cs.style &= ~WS_CLIPCHILDREN;
    cs.dwExStyle &= ~WS_EX_CLIENTEDGE;
    cs.lpszClass = AfxRegisterWndClass(0);
    return TRUE;
}

int CMainFrame::OnCreate(const CREATESTRUCT* lpCreateStruct) {
    if (CFrameWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    // The empty rectangle is only a start: the frame's layout stretches the pane that has this ID
    // over its client area.
    const BOOL bCreated = m_wndView.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER,
                                           CRect(0, 0, 0, 0), this, AFX_IDW_PANE_FIRST, nullptr);
    // A result of -1 makes the creation of the frame fail too, so no frame stays open without its
    // pane.
    return bCreated ? 0 : -1;
}

void CMainFrame::OnSetFocus(CWnd* /*pOldWnd*/) {
    m_wndView.SetFocus();
}

BOOL CMainFrame::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) {
    // The pane gets each command first; what it handles never reaches the frame's own routing.
    if (m_wndView.OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

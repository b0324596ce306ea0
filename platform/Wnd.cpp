// CWnd: creation and destruction, message dispatch, attributes, geometry, focus and capture.
#include "platform/Wnd.h"

#include "platform/App.h"
#include "platform/WndPrivate.h"

#include <QMenuBar>
#include <QWidget>

#include <algorithm>

namespace {
// The system's choice of a top-level window's size, menu bar included.
constexpr int kDefaultWidth = 840;
constexpr int kDefaultHeight = 680;

CREATESTRUCT MakeCreateStruct(const char* lpszClassName, const char* lpszWindowName, DWORD dwStyle,
                              const CRect& rect, CWnd* pParentWnd, UINT nID, void* pContext) {
    CREATESTRUCT cs;
    cs.lpCreateParams = pContext;
    cs.hwndParent = pParentWnd;
    cs.nID = nID;
    cs.x = rect.left;
    cs.y = rect.top;
    cs.cx = rect.Width();
    cs.cy = rect.Height();
    cs.style = dwStyle;
    cs.lpszName = lpszWindowName;
    cs.lpszClass = lpszClassName;
    return cs;
}

// What PreCreateWindow settled, kept in the window's state.
void TakeCreateStruct(CWnd::Impl& d, const CREATESTRUCT& cs) {
    const AfxWndClass* pClass = AfxFindWndClass(cs.lpszClass);
    d.classStyle = pClass != nullptr ? pClass->style : 0;
    d.style = cs.style;
    d.nID = cs.nID;
    d.text = cs.lpszName != nullptr ? cs.lpszName : "";
    d.pParent = cs.hwndParent;
    d.bNeedsPaint = true; // a new window is wholly invalid
}

// Places a child's widget at a client position and size in device pixels; returns the size it
// gets, the nearest that the screen's ratio allows.
CSize SetChildGeometry(CWnd* pWnd, int x, int y, int cx, int cy) {
    const double k = AfxDeviceRatio(pWnd);
    pWnd->m_pImpl->pWidget->setGeometry(AfxToLogical(x, k), AfxToLogical(y, k) + AfxParentInset(pWnd),
                                        AfxToLogical(cx, k), AfxToLogical(cy, k));
    return CSize(AfxToDevice(AfxToLogical(cx, k), k), AfxToDevice(AfxToLogical(cy, k), k));
}

// The same for a top-level window, whose menu bar comes on top of the client area.
CSize SetTopLevelGeometry(CWnd* pWnd, int x, int y, int cx, int cy) {
    CWnd::Impl& d = *pWnd->m_pImpl;
    const double k = AfxDeviceRatio(pWnd);
    const int nWidth = AfxToLogical(cx, k);
    d.pWidget->setGeometry(AfxToLogical(x, k), AfxToLogical(y, k), nWidth, AfxToLogical(cy, k) + d.nTopInset);
    if (d.pMenuBar != nullptr)
        d.pMenuBar->setGeometry(0, 0, nWidth, d.nTopInset);
    return CSize(AfxToDevice(nWidth, k), AfxToDevice(AfxToLogical(cy, k), k));
}

void PlaceChild(CWnd* pWnd, const CREATESTRUCT& cs) {
    CWnd::Impl& d = *pWnd->m_pImpl;
    d.pParent->m_pImpl->children.push_back(pWnd);
    d.x = cs.x;
    d.y = cs.y;
    const CSize size = SetChildGeometry(pWnd, cs.x, cs.y, std::max(cs.cx, 0), std::max(cs.cy, 0));
    d.cx = size.cx;
    d.cy = size.cy;
}

// An empty rectangle leaves the size to the system; otherwise, as with MoveWindow, the size asked
// for is the client area's and the menu bar comes on top of it.
void PlaceTopLevel(CWnd* pWnd, const CREATESTRUCT& cs) {
    CWnd::Impl& d = *pWnd->m_pImpl;
    AfxWindows().topLevels.push_back(pWnd);
    d.pWidget->setWindowTitle(QString::fromStdString(d.text));
    if (cs.cx <= 0 || cs.cy <= 0) {
        const double k = AfxDeviceRatio(pWnd);
        d.pWidget->resize(kDefaultWidth, kDefaultHeight);
        if (d.pMenuBar != nullptr)
            d.pMenuBar->setGeometry(0, 0, kDefaultWidth, d.nTopInset);
        d.cx = AfxToDevice(kDefaultWidth, k);
        d.cy = AfxToDevice(std::max(kDefaultHeight - d.nTopInset, 0), k);
    } else {
        const CSize size = SetTopLevelGeometry(pWnd, cs.x, cs.y, cs.cx, cs.cy);
        d.cx = size.cx;
        d.cy = size.cy;
    }
}

void CreateNativeWidget(CWnd* pWnd, const CREATESTRUCT& cs) {
    CWnd::Impl& d = *pWnd->m_pImpl;
    QWidget* pParentWidget = d.pParent != nullptr ? d.pParent->m_pImpl->pWidget : nullptr;
    d.pWidget = AfxCreateNativeWidget(pWnd, pParentWidget);
    const AfxWndClass* pClass = AfxFindWndClass(cs.lpszClass);
    if (pClass != nullptr && pClass->cursor != nullptr)
        d.pWidget->setCursor(Qt::ArrowCursor);
    if (d.onNativeCreated)
        d.onNativeCreated();
    if (d.pParent != nullptr)
        PlaceChild(pWnd, cs);
    else
        PlaceTopLevel(pWnd, cs);
    d.surface.Resize(d.cx, d.cy);
}

void SendSize(CWnd* pWnd, int cx, int cy) {
    MsgArgs args;
    args.size = CSize(cx, cy);
    pWnd->WindowProc(WM_SIZE, args);
}

// WM_CREATE, then the first WM_SIZE with the size the window was created with; false when the
// window refused creation or went away meanwhile.
bool SendCreationMessages(CWnd* pWnd, CREATESTRUCT& cs) {
    CWnd::Impl& d = *pWnd->m_pImpl;
    const std::shared_ptr<bool> pAlive = d.pAlive;
    MsgArgs args;
    args.pCreate = &cs;
    if (pWnd->WindowProc(WM_CREATE, args) == -1) {
        if (*pAlive)
            pWnd->DestroyWindow();
        return false;
    }
    if (!*pAlive || d.pWidget == nullptr)
        return false;
    SendSize(pWnd, d.cx, d.cy);
    return *pAlive && d.pWidget != nullptr;
}
} // namespace

AfxWindowRegistry& AfxWindows() {
    static AfxWindowRegistry s_windows;
    return s_windows;
}

void AfxForgetWindow(CWnd* pWnd) {
    CWnd::Impl& d = *pWnd->m_pImpl;
    if (d.pParent != nullptr) {
        std::vector<CWnd*>& siblings = d.pParent->m_pImpl->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), pWnd), siblings.end());
    }
    AfxWindowRegistry& windows = AfxWindows();
    std::erase(windows.topLevels, pWnd);
    if (windows.pCapture == pWnd)
        windows.pCapture = nullptr;
    if (windows.pFocus == pWnd)
        windows.pFocus = nullptr;
}

void AfxApplyClientSize(CWnd* pWnd, int cx, int cy) {
    CWnd::Impl& d = *pWnd->m_pImpl;
    cx = std::max(cx, 0);
    cy = std::max(cy, 0);
    if (cx == d.cx && cy == d.cy)
        return;
    const bool bRedraw = ((d.classStyle & CS_HREDRAW) != 0 && cx != d.cx) ||
                         ((d.classStyle & CS_VREDRAW) != 0 && cy != d.cy) || cx > d.cx || cy > d.cy;
    d.cx = cx;
    d.cy = cy;
    d.surface.Resize(cx, cy);
    if (bRedraw)
        pWnd->InvalidateRect(nullptr, TRUE);
    SendSize(pWnd, cx, cy);
}

int AfxParentInset(const CWnd* pWnd) {
    const CWnd* pParent = pWnd->m_pImpl->pParent;
    return pParent != nullptr ? pParent->m_pImpl->nTopInset : 0;
}

void AfxSendSetFocus(CWnd* pWnd, CWnd* pPrevious) {
    MsgArgs args;
    args.pOtherWnd = pPrevious;
    pWnd->WindowProc(WM_SETFOCUS, args);
}

// ---------------------------------------------------------------------------------------------
// Creation and destruction

IMPLEMENT_DYNAMIC(CWnd, CObject) // CCmdTarget carries no run-time class of its own

// CWnd maps nothing itself: every message it does not find in a derived map gets Default.
const MsgMap* CWnd::GetMessageMap() const {
    return GetThisMessageMap();
}
const MsgMap* CWnd::GetThisMessageMap() {
    static const MsgMapEntry entries[] = {{MsgKind::End, 0, nullptr}};
    static const MsgMap messageMap = {&CCmdTarget::GetThisMessageMap, &entries[0]};
    return &messageMap;
}

CWnd::CWnd() : m_pImpl(std::make_unique<Impl>()) {}

CWnd::~CWnd() {
    if (m_pImpl->pWidget != nullptr)
        DestroyWindow(); // only CWnd's part is left, so no derived PostNcDestroy runs
    *m_pImpl->pAlive = false;
}

BOOL CWnd::PreCreateWindow(CREATESTRUCT& cs) {
    if (cs.lpszClass == nullptr)
        cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS);
    return TRUE;
}

BOOL CWnd::Create(const char* lpszClassName, const char* lpszWindowName, DWORD dwStyle, const CRect& rect,
                  CWnd* pParentWnd, UINT nID, void* pContext) {
    if (m_pImpl->pWidget != nullptr)
        return FALSE;
    CREATESTRUCT cs =
        MakeCreateStruct(lpszClassName, lpszWindowName, dwStyle, rect, pParentWnd, nID, pContext);
    // As the classic framework does, a refused creation ends with PostNcDestroy (a frame deletes
    // itself there).
    if (!PreCreateWindow(cs) || (cs.hwndParent != nullptr && cs.hwndParent->m_pImpl->pWidget == nullptr)) {
        PostNcDestroy();
        return FALSE;
    }
    TakeCreateStruct(*m_pImpl, cs);
    CreateNativeWidget(this, cs);
    if (!SendCreationMessages(this, cs))
        return FALSE;
    if ((m_pImpl->style & WS_VISIBLE) != 0) {
        if (m_pImpl->pParent != nullptr)
            m_pImpl->pWidget->show();
        else
            ShowWindow(SW_SHOW);
    }
    AfxSchedulePaint();
    return TRUE;
}

BOOL CWnd::DestroyWindow() {
    Impl& d = *m_pImpl;
    if (d.pWidget == nullptr)
        return FALSE;
    const std::shared_ptr<bool> pAlive = d.pAlive;
    MsgArgs args;
    WindowProc(WM_DESTROY, args);
    if (!*pAlive || d.pWidget == nullptr)
        return TRUE;
    const std::vector<CWnd*> children = d.children;
    for (CWnd* pChild : children)
        pChild->DestroyWindow();

    QWidget* pWidget = d.pWidget;
    d.pWidget = nullptr;
    AfxDetachNativeWidget(pWidget);
    pWidget->hide();
    // The widget may be in the middle of one of its own event handlers (the close box).
    pWidget->deleteLater();
    d.pMenuBar = nullptr;
    d.surface.Resize(0, 0);
    d.bNeedsPaint = false;
    AfxForgetWindow(this);
    d.pParent = nullptr;

    CWinApp* pApp = AfxGetApp();
    const bool bMain = pApp != nullptr && pApp->m_pMainWnd == this;
    if (bMain)
        pApp->m_pMainWnd = nullptr;
    PostNcDestroy(); // may delete this
    if (bMain)
        AfxOnMainWindowDestroyed();
    return TRUE;
}

void CWnd::PostNcDestroy() {}

// ---------------------------------------------------------------------------------------------
// Attributes and dispatch

HWND CWnd::GetSafeHwnd() const {
    return m_pImpl->pWidget != nullptr ? const_cast<CWnd*>(this) : nullptr;
}
UINT CWnd::GetDlgCtrlID() const {
    return m_pImpl->nID;
}
DWORD CWnd::GetStyle() const {
    return m_pImpl->style;
}
UINT CWnd::GetClassStyle() const {
    return m_pImpl->classStyle;
}

LRESULT CWnd::WindowProc(UINT message, MsgArgs& args) {
    Impl& d = *m_pImpl;
    args.message = message;
    MsgArgs* pPrevious = d.pCurrent;
    d.pCurrent = &args;
    const std::shared_ptr<bool> pAlive = d.pAlive;
    LRESULT result = 0;
    if (const MsgMapEntry* pEntry = FindMessageEntry(MsgKind::Window, message)) {
        pEntry->pfn(this, args);
        result = args.result;
    } else {
        result = Default();
    }
    if (*pAlive)
        d.pCurrent = pPrevious;
    return result;
}

LRESULT CWnd::Default() {
    const MsgArgs* pArgs = m_pImpl->pCurrent;
    if (pArgs != nullptr && pArgs->message == WM_CLOSE)
        DestroyWindow();
    return 0;
}

BOOL CWnd::ShowWindow(int nCmdShow) {
    Impl& d = *m_pImpl;
    if (d.pWidget == nullptr)
        return FALSE;
    (void)nCmdShow; // every caller shows the window
    const BOOL bWasVisible = d.pWidget->isVisible() ? TRUE : FALSE;
    d.pWidget->show();
    if (d.pParent == nullptr) {
        d.pWidget->activateWindow();
        AfxRestoreFocus(d.pWidget);
    }
    return bWasVisible;
}

std::string CWnd::GetWindowText() const {
    return m_pImpl->text;
}

// ---------------------------------------------------------------------------------------------
// Geometry

void CWnd::GetClientRect(CRect* lpRect) const {
    *lpRect = CRect(0, 0, m_pImpl->cx, m_pImpl->cy);
}

void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint) {
    Impl& d = *m_pImpl;
    nWidth = std::max(nWidth, 0);
    nHeight = std::max(nHeight, 0);
    if (d.pWidget == nullptr) {
        d.x = x;
        d.y = y;
        d.cx = nWidth;
        d.cy = nHeight;
        return;
    }
    // The size is the client area's, the nearest the screen's ratio allows.
    CSize size;
    if (d.pParent != nullptr) {
        d.x = x;
        d.y = y;
        size = SetChildGeometry(this, x, y, nWidth, nHeight);
    } else {
        size = SetTopLevelGeometry(this, x, y, nWidth, nHeight);
    }
    AfxApplyClientSize(this, size.cx, size.cy);
    if (bRepaint)
        AfxShowSurface(this);
}

// ---------------------------------------------------------------------------------------------
// Focus and capture

CWnd* CWnd::SetFocus() {
    AfxWindowRegistry& windows = AfxWindows();
    CWnd* pPrevious = windows.pFocus;
    if (m_pImpl->pWidget == nullptr)
        return pPrevious;
    windows.pFocus = this;
    m_pImpl->pWidget->setFocus(Qt::OtherFocusReason);
    if (pPrevious != this && windows.pFocus == this)
        AfxSendSetFocus(this, pPrevious);
    return pPrevious;
}

CWnd* CWnd::GetFocus() {
    return AfxWindows().pFocus;
}

CWnd* CWnd::SetCapture() {
    AfxWindowRegistry& windows = AfxWindows();
    CWnd* pPrevious = windows.pCapture;
    if (m_pImpl->pWidget != nullptr)
        windows.pCapture = this;
    return pPrevious;
}

CWnd* CWnd::GetCapture() {
    return AfxWindows().pCapture;
}

BOOL ReleaseCapture() {
    AfxWindows().pCapture = nullptr;
    return TRUE;
}

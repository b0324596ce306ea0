// Windows over Qt widgets, and the frame window with its menu bar, accelerators, icon and pane.
//
// Sections, in order: window classes and cursors; the native widget and the window's state;
// CWnd creation and destruction; geometry; painting, CPaintDC and GetDC; focus and capture; mouse
// and focus events; CFrameWnd.
#include "platform/Wnd.h"

#include "platform/App.h"
#include "platform/Dc.h"
#include "platform/Resources.h"
#include "platform/WndPrivate.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QIcon>
#include <QImage>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QResizeEvent>
#include <QShortcut>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>

// Defined below and used by the dialog code too; declared in each file because they take Qt types.
// The native top-level window that holds pWnd (for parenting dialogs and message boxes), or null.
QWidget* AfxGetNativeWindow(const CWnd* pWnd);
// Gives the window the keyboard focus, as activating it does, unless it or one of its children
// already holds it; does nothing for other widgets and for disabled windows.
void AfxRestoreFocus(QWidget* pNativeWindow);

// ---------------------------------------------------------------------------------------------
// Window classes and cursors

namespace {
struct WndClass {
    std::string name;
    UINT style;
    HCURSOR cursor;
    HBRUSH background;
    HICON icon;
};

// A deque keeps every name's address valid while more classes are registered.
std::deque<WndClass>& WndClasses() {
    static std::deque<WndClass> s_classes;
    return s_classes;
}

const WndClass* FindWndClass(const char* lpszName) {
    if (lpszName == nullptr)
        return nullptr;
    for (const WndClass& wc : WndClasses()) {
        if (wc.name == lpszName)
            return &wc;
    }
    return nullptr;
}

const int g_arrowCursor = IDC_ARROW;
} // namespace

HCURSOR LoadCursor(void* /*hInstance*/, int idCursor) {
    return idCursor == IDC_ARROW ? &g_arrowCursor : nullptr;
}

const char* AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon) {
    std::deque<WndClass>& classes = WndClasses();
    for (const WndClass& wc : classes) {
        if (wc.style == nClassStyle && wc.cursor == hCursor && wc.background == hbrBackground &&
            wc.icon == hIcon)
            return wc.name.c_str();
    }
    classes.push_back({"Afx:" + std::to_string(classes.size()) + ":" + std::to_string(nClassStyle),
                       nClassStyle, hCursor, hbrBackground, hIcon});
    return classes.back().name.c_str();
}

// ---------------------------------------------------------------------------------------------
// The native widget and the window's state

class AfxWndWidget;

struct CWnd::Impl {
    AfxWndWidget* pWidget = nullptr; // null while the window does not exist
    // Cleared when the CWnd object goes, so that code which may have deleted it can tell.
    std::shared_ptr<bool> pAlive = std::make_shared<bool>(true);
    CWnd* pParent = nullptr;
    std::vector<CWnd*> children;
    UINT nID = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    UINT classStyle = 0;
    std::string text;
    int x = 0, y = 0;   // client position in the parent's client area (children)
    int cx = 0, cy = 0; // client size
    QImage surface;     // the backing surface, cx x cy
    bool bNeedsPaint = false;
    bool bInPaintEvent = false;
    int nTopInset = 0;           // pixels above the client area inside the widget (the frame's menu bar)
    MsgArgs* pCurrent = nullptr; // the message being dispatched, for Default

    // Frame windows only.
    std::function<void()> onNativeCreated; // builds the menu bar and friends before WM_CREATE
    const MenuTemplate* pMenu = nullptr;
    const AccelTemplate* pAccel = nullptr;
    const IconTemplate* pIcon = nullptr;
    QMenuBar* pMenuBar = nullptr;
};

namespace {
CWnd* g_pFocus = nullptr;
CWnd* g_pCapture = nullptr;
std::vector<CWnd*> g_topLevels; // windows without a parent, in creation order
bool g_bPaintPosted = false;

void RouteMouse(CWnd* pWnd, QMouseEvent* pEvent, UINT message);
void OnNativeResize(CWnd* pWnd);
void PaintWindow(CWnd* pWnd);
void OnFocusIn(CWnd* pWnd);
void ForgetWindow(CWnd* pWnd);
} // namespace

namespace {
// The drawing code writes 0x00RRGGBB and leaves the top byte 0, which Qt reads as alpha. A backing
// store with an alpha channel (Wayland's) would keep such pixels transparent, and a compositor
// shows whatever lies behind the window there; the copy that goes to the screen is made opaque.
QImage OpaqueCopy(const QImage& surface, const QRect& rc) {
    QImage out(rc.size(), QImage::Format_RGB32);
    for (int row = 0; row < rc.height(); ++row) {
        const auto* pSrc =
            reinterpret_cast<const std::uint32_t*>(surface.constScanLine(rc.top() + row)) + rc.left();
        auto* pDst = reinterpret_cast<std::uint32_t*>(out.scanLine(row));
        for (int col = 0; col < rc.width(); ++col)
            pDst[col] = pSrc[col] | 0xFF000000u;
    }
    return out;
}
} // namespace

class AfxWndWidget : public QWidget {
public:
    AfxWndWidget(CWnd* pWnd, QWidget* pParent) : QWidget(pParent), m_pWnd(pWnd) {
        setMouseTracking(true);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::ClickFocus);
    }
    ~AfxWndWidget() override {
        // Normally the window lets go of the widget first; this covers Qt deleting it on its own
        // (its parent widget going, or the application object at exit).
        if (m_pWnd != nullptr) {
            CWnd::Impl& d = *m_pWnd->m_pImpl;
            d.pWidget = nullptr;
            d.pMenuBar = nullptr;
            d.surface = QImage();
            ForgetWindow(m_pWnd);
        }
    }

    CWnd* m_pWnd; // null once the window is destroyed

protected:
    void paintEvent(QPaintEvent* pEvent) override {
        if (m_pWnd == nullptr)
            return;
        CWnd::Impl& d = *m_pWnd->m_pImpl;
        if (d.bNeedsPaint) {
            const std::shared_ptr<bool> pAlive = d.pAlive;
            d.bInPaintEvent = true;
            PaintWindow(m_pWnd);
            if (!*pAlive)
                return;
            d.bInPaintEvent = false;
            if (m_pWnd == nullptr)
                return;
        }
        if (!d.surface.isNull()) {
            const QRect rcSurface = pEvent->rect().translated(0, -d.nTopInset).intersected(d.surface.rect());
            if (!rcSurface.isEmpty()) {
                QPainter painter(this);
                painter.drawImage(rcSurface.topLeft() + QPoint(0, d.nTopInset),
                                  OpaqueCopy(d.surface, rcSurface));
            }
        }
    }
    void resizeEvent(QResizeEvent*) override {
        if (m_pWnd != nullptr)
            OnNativeResize(m_pWnd);
    }
    void mousePressEvent(QMouseEvent* pEvent) override {
        if (pEvent->button() == Qt::LeftButton)
            RouteMouse(m_pWnd, pEvent, WM_LBUTTONDOWN);
    }
    void mouseDoubleClickEvent(QMouseEvent* pEvent) override {
        if (pEvent->button() == Qt::LeftButton)
            RouteMouse(m_pWnd, pEvent, WM_LBUTTONDBLCLK);
    }
    void mouseReleaseEvent(QMouseEvent* pEvent) override {
        if (pEvent->button() == Qt::LeftButton)
            RouteMouse(m_pWnd, pEvent, WM_LBUTTONUP);
    }
    void mouseMoveEvent(QMouseEvent* pEvent) override { RouteMouse(m_pWnd, pEvent, WM_MOUSEMOVE); }
    void focusInEvent(QFocusEvent*) override {
        if (m_pWnd != nullptr)
            OnFocusIn(m_pWnd);
    }
    void focusOutEvent(QFocusEvent*) override {
        if (m_pWnd != nullptr && g_pFocus == m_pWnd && QApplication::focusWidget() != this)
            g_pFocus = nullptr;
    }
    bool event(QEvent* pEvent) override {
        const bool bResult = QWidget::event(pEvent);
        // Activating a window gives it the keyboard focus unless one of its windows holds it.
        if (pEvent->type() == QEvent::WindowActivate && m_pWnd != nullptr && isWindow())
            AfxRestoreFocus(this);
        return bResult;
    }
    void closeEvent(QCloseEvent* pEvent) override {
        // The window decides: WM_CLOSE's default handling destroys it.
        pEvent->ignore();
        if (m_pWnd != nullptr) {
            MsgArgs args;
            m_pWnd->WindowProc(WM_CLOSE, args);
        }
    }
};

namespace {
QImage MakeSurface(int cx, int cy, const QImage* pOld) {
    if (cx <= 0 || cy <= 0)
        return QImage();
    QImage image(cx, cy, QImage::Format_RGB32);
    image.fill(0);
    if (pOld != nullptr && !pOld->isNull()) {
        const int nRows = std::min(cy, pOld->height());
        const int nBytes = std::min(cx, pOld->width()) * 4;
        for (int row = 0; row < nRows; ++row)
            std::memcpy(image.scanLine(row), pOld->constScanLine(row), static_cast<std::size_t>(nBytes));
    }
    return image;
}

DrawSurface SurfaceOf(CWnd* pWnd) {
    DrawSurface s;
    if (pWnd == nullptr)
        return s;
    QImage& image = pWnd->m_pImpl->surface;
    if (image.isNull())
        return s;
    s.bits = reinterpret_cast<std::uint32_t*>(image.bits());
    s.width = image.width();
    s.height = image.height();
    s.pitch = static_cast<int>(image.bytesPerLine() / 4);
    return s;
}

// Shows the surface as it now is.
void ShowSurface(CWnd* pWnd) {
    CWnd::Impl& d = *pWnd->m_pImpl;
    if (d.pWidget != nullptr && !d.bInPaintEvent)
        d.pWidget->update();
}

void PaintWindow(CWnd* pWnd) {
    pWnd->m_pImpl->bNeedsPaint = false;
    const std::shared_ptr<bool> pAlive = pWnd->m_pImpl->pAlive;
    MsgArgs args;
    pWnd->WindowProc(WM_PAINT, args);
    if (*pAlive)
        ShowSurface(pWnd);
}

// Parents first, as the screen is built from the back.
void PaintTree(CWnd* pWnd) {
    const std::shared_ptr<bool> pAlive = pWnd->m_pImpl->pAlive;
    if (pWnd->m_pImpl->pWidget == nullptr)
        return;
    if (pWnd->m_pImpl->bNeedsPaint)
        PaintWindow(pWnd);
    if (!*pAlive)
        return;
    std::vector<std::pair<CWnd*, std::shared_ptr<bool>>> children;
    for (CWnd* pChild : pWnd->m_pImpl->children)
        children.emplace_back(pChild, pChild->m_pImpl->pAlive);
    for (auto& [pChild, pChildAlive] : children) {
        if (*pChildAlive)
            PaintTree(pChild);
    }
}

void PaintAllPending() {
    std::vector<std::pair<CWnd*, std::shared_ptr<bool>>> windows;
    for (CWnd* pWnd : g_topLevels)
        windows.emplace_back(pWnd, pWnd->m_pImpl->pAlive);
    for (auto& [pWnd, pAlive] : windows) {
        if (*pAlive)
            PaintTree(pWnd);
    }
}

// One posted paint pass serves every invalidation made before it runs.
void SchedulePaint() {
    if (g_bPaintPosted || QCoreApplication::instance() == nullptr)
        return;
    g_bPaintPosted = true;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
            g_bPaintPosted = false;
            PaintAllPending();
        },
        Qt::QueuedConnection);
}

void MarkForPaint(CWnd* pWnd) {
    CWnd::Impl& d = *pWnd->m_pImpl;
    if (d.pWidget == nullptr)
        return;
    d.bNeedsPaint = true;
    if ((d.style & WS_CLIPCHILDREN) == 0) {
        for (CWnd* pChild : d.children)
            MarkForPaint(pChild);
    }
}

// The client size changed (by MoveWindow or by the user): new surface, redraw, WM_SIZE.
void ApplyClientSize(CWnd* pWnd, int cx, int cy) {
    CWnd::Impl& d = *pWnd->m_pImpl;
    cx = std::max(cx, 0);
    cy = std::max(cy, 0);
    if (cx == d.cx && cy == d.cy)
        return;
    const bool bRedraw = ((d.classStyle & CS_HREDRAW) != 0 && cx != d.cx) ||
                         ((d.classStyle & CS_VREDRAW) != 0 && cy != d.cy) || cx > d.cx || cy > d.cy;
    d.cx = cx;
    d.cy = cy;
    d.surface = MakeSurface(cx, cy, &d.surface);
    if (bRedraw)
        pWnd->InvalidateRect(nullptr, TRUE);
    MsgArgs args;
    args.size = CSize(cx, cy);
    args.lParam = static_cast<LPARAM>((cy & 0xFFFF) << 16 | (cx & 0xFFFF));
    pWnd->WindowProc(WM_SIZE, args);
}

void OnNativeResize(CWnd* pWnd) {
    CWnd::Impl& d = *pWnd->m_pImpl;
    QWidget* pWidget = static_cast<QWidget*>(d.pWidget);
    if (d.pMenuBar != nullptr)
        d.pMenuBar->setGeometry(0, 0, pWidget->width(), d.nTopInset);
    ApplyClientSize(pWnd, pWidget->width(), pWidget->height() - d.nTopInset);
}

int ParentInset(const CWnd* pWnd) {
    const CWnd* pParent = pWnd->m_pImpl->pParent;
    return pParent != nullptr ? pParent->m_pImpl->nTopInset : 0;
}

void ForgetWindow(CWnd* pWnd) {
    CWnd::Impl& d = *pWnd->m_pImpl;
    if (d.pParent != nullptr) {
        std::vector<CWnd*>& siblings = d.pParent->m_pImpl->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), pWnd), siblings.end());
    }
    g_topLevels.erase(std::remove(g_topLevels.begin(), g_topLevels.end(), pWnd), g_topLevels.end());
    if (g_pCapture == pWnd)
        g_pCapture = nullptr;
    if (g_pFocus == pWnd)
        g_pFocus = nullptr;
}
} // namespace

void AfxRestoreFocus(QWidget* pNativeWindow) {
    auto* pWidget = dynamic_cast<AfxWndWidget*>(pNativeWindow);
    if (pWidget == nullptr || pWidget->m_pWnd == nullptr || !pWidget->isEnabled())
        return;
    CWnd* pWnd = pWidget->m_pWnd;
    for (CWnd* p = g_pFocus; p != nullptr; p = p->m_pImpl->pParent) {
        if (p == pWnd)
            return;
    }
    pWnd->SetFocus();
}

QWidget* AfxGetNativeWindow(const CWnd* pWnd) {
    if (pWnd == nullptr || pWnd->m_pImpl->pWidget == nullptr)
        return nullptr;
    return static_cast<QWidget*>(pWnd->m_pImpl->pWidget)->window();
}

// ---------------------------------------------------------------------------------------------
// CWnd creation and destruction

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
    Impl& d = *m_pImpl;
    if (d.pWidget != nullptr)
        return FALSE;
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
    // As the classic framework does, a refused creation ends with PostNcDestroy (a frame deletes
    // itself there).
    if (!PreCreateWindow(cs) || (cs.hwndParent != nullptr && cs.hwndParent->m_pImpl->pWidget == nullptr)) {
        PostNcDestroy();
        return FALSE;
    }

    const WndClass* pClass = FindWndClass(cs.lpszClass);
    d.classStyle = pClass != nullptr ? pClass->style : 0;
    d.style = cs.style;
    d.exStyle = cs.dwExStyle;
    d.nID = cs.nID;
    d.text = cs.lpszName != nullptr ? cs.lpszName : "";
    d.pParent = cs.hwndParent;
    d.bNeedsPaint = true; // a new window is wholly invalid

    QWidget* pParentWidget =
        d.pParent != nullptr ? static_cast<QWidget*>(d.pParent->m_pImpl->pWidget) : nullptr;
    auto* pWidget = new AfxWndWidget(this, pParentWidget);
    d.pWidget = pWidget;
    if (pClass != nullptr && pClass->cursor != nullptr)
        pWidget->setCursor(Qt::ArrowCursor);
    if (d.onNativeCreated)
        d.onNativeCreated();

    if (d.pParent != nullptr) {
        d.pParent->m_pImpl->children.push_back(this);
        d.x = cs.x;
        d.y = cs.y;
        d.cx = std::max(cs.cx, 0);
        d.cy = std::max(cs.cy, 0);
        pWidget->setGeometry(d.x, d.y + ParentInset(this), d.cx, d.cy);
    } else {
        g_topLevels.push_back(this);
        pWidget->setWindowTitle(QString::fromStdString(d.text));
        if (rect.IsRectEmpty()) {
            // The system's choice of size, menu bar included.
            pWidget->resize(840, 680);
            d.cx = 840;
            d.cy = std::max(680 - d.nTopInset, 0);
        } else {
            // As with MoveWindow, the size asked for is the client area's.
            d.cx = std::max(cs.cx, 0);
            d.cy = std::max(cs.cy, 0);
            pWidget->setGeometry(cs.x, cs.y, d.cx, d.cy + d.nTopInset);
        }
        if (d.pMenuBar != nullptr)
            d.pMenuBar->setGeometry(0, 0, d.cx, d.nTopInset);
    }
    d.surface = MakeSurface(d.cx, d.cy, nullptr);

    const std::shared_ptr<bool> pAlive = d.pAlive;
    MsgArgs args;
    args.pCreate = &cs;
    if (WindowProc(WM_CREATE, args) == -1) {
        if (*pAlive)
            DestroyWindow();
        return FALSE;
    }
    if (!*pAlive || d.pWidget == nullptr)
        return FALSE;
    // The first WM_SIZE, with the size the window was created with.
    MsgArgs sizeArgs;
    sizeArgs.size = CSize(d.cx, d.cy);
    sizeArgs.lParam = static_cast<LPARAM>((d.cy & 0xFFFF) << 16 | (d.cx & 0xFFFF));
    WindowProc(WM_SIZE, sizeArgs);
    if (!*pAlive || d.pWidget == nullptr)
        return FALSE;
    if ((d.style & WS_VISIBLE) != 0) {
        if (d.pParent != nullptr)
            pWidget->show();
        else
            ShowWindow(SW_SHOW);
    }
    SchedulePaint();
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

    AfxWndWidget* pWidget = d.pWidget;
    d.pWidget = nullptr;
    pWidget->m_pWnd = nullptr;
    pWidget->hide();
    // The widget may be in the middle of one of its own event handlers (the close box).
    pWidget->deleteLater();
    d.pMenuBar = nullptr;
    d.surface = QImage();
    d.bNeedsPaint = false;
    ForgetWindow(this);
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

HWND CWnd::GetSafeHwnd() const {
    return m_pImpl->pWidget != nullptr ? const_cast<CWnd*>(this) : nullptr;
}
CWnd* CWnd::GetParent() const {
    return m_pImpl->pParent;
}
UINT CWnd::GetDlgCtrlID() const {
    return m_pImpl->nID;
}
DWORD CWnd::GetStyle() const {
    return m_pImpl->style;
}
DWORD CWnd::GetExStyle() const {
    return m_pImpl->exStyle;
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
    const BOOL bWasVisible = d.pWidget->isVisible() ? TRUE : FALSE;
    if (nCmdShow == SW_HIDE) {
        d.pWidget->hide();
        return bWasVisible;
    }
    d.pWidget->show();
    if (d.pParent == nullptr) {
        d.pWidget->activateWindow();
        AfxRestoreFocus(d.pWidget);
    }
    return bWasVisible;
}

void CWnd::UpdateWindow() {
    if (m_pImpl->pWidget != nullptr)
        PaintTree(this);
}

void CWnd::SetWindowText(const char* lpszString) {
    Impl& d = *m_pImpl;
    d.text = lpszString != nullptr ? lpszString : "";
    if (d.pWidget != nullptr && d.pParent == nullptr)
        d.pWidget->setWindowTitle(QString::fromStdString(d.text));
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
    if (d.pParent != nullptr) {
        d.x = x;
        d.y = y;
        d.pWidget->setGeometry(x, y + ParentInset(this), nWidth, nHeight);
        ApplyClientSize(this, nWidth, nHeight);
    } else {
        // The size is the client area's; the menu bar comes on top of it.
        d.pWidget->setGeometry(x, y, nWidth, nHeight + d.nTopInset);
        if (d.pMenuBar != nullptr)
            d.pMenuBar->setGeometry(0, 0, nWidth, d.nTopInset);
        ApplyClientSize(this, nWidth, nHeight);
    }
    if (bRepaint)
        ShowSurface(this);
}

// ---------------------------------------------------------------------------------------------
// Painting, CPaintDC and GetDC

void CWnd::InvalidateRect(const CRect* /*lpRect*/, BOOL /*bErase*/) {
    // The whole client area is repainted whatever the rectangle: the paint's base clip is all of it.
    if (m_pImpl->pWidget == nullptr)
        return;
    MarkForPaint(this);
    SchedulePaint();
}

BOOL CWnd::GetUpdateRect(CRect* lpRect, BOOL /*bErase*/) const {
    const bool bPending = m_pImpl->pWidget != nullptr && m_pImpl->bNeedsPaint;
    if (lpRect != nullptr)
        *lpRect = bPending ? CRect(0, 0, m_pImpl->cx, m_pImpl->cy) : CRect();
    return bPending ? TRUE : FALSE;
}

CDC* CWnd::GetDC() {
    if (m_pImpl->pWidget == nullptr)
        return nullptr;
    return new CDC(SurfaceOf(this));
}

int CWnd::ReleaseDC(CDC* pDC) {
    if (pDC == nullptr)
        return 0;
    delete pDC;
    ShowSurface(this);
    return 1;
}

const std::uint32_t* CWnd::GetSurfaceBits(int* pWidth, int* pHeight, int* pPitch) const {
    const QImage& image = m_pImpl->surface;
    if (image.isNull()) {
        *pWidth = *pHeight = *pPitch = 0;
        return nullptr;
    }
    *pWidth = image.width();
    *pHeight = image.height();
    *pPitch = static_cast<int>(image.bytesPerLine() / 4);
    return reinterpret_cast<const std::uint32_t*>(image.constBits());
}

CPaintDC::CPaintDC(CWnd* pWnd) : CDC(SurfaceOf(pWnd)), m_pWnd(pWnd) {
    // Beginning a paint validates the window; the update area is always the whole client area.
    pWnd->m_pImpl->bNeedsPaint = false;
    SetBaseClip(CRect(0, 0, m_surface.width, m_surface.height));
}

CPaintDC::~CPaintDC() {
    ShowSurface(m_pWnd);
}

// ---------------------------------------------------------------------------------------------
// Focus and capture

CWnd* CWnd::SetFocus() {
    CWnd* pPrevious = g_pFocus;
    if (m_pImpl->pWidget == nullptr)
        return pPrevious;
    g_pFocus = this;
    m_pImpl->pWidget->setFocus(Qt::OtherFocusReason);
    if (pPrevious != this && g_pFocus == this) {
        MsgArgs args;
        args.pOtherWnd = pPrevious;
        args.wParam = reinterpret_cast<WPARAM>(pPrevious);
        WindowProc(WM_SETFOCUS, args);
    }
    return pPrevious;
}

CWnd* CWnd::GetFocus() {
    return g_pFocus;
}

CWnd* CWnd::SetCapture() {
    CWnd* pPrevious = g_pCapture;
    if (m_pImpl->pWidget != nullptr)
        g_pCapture = this;
    return pPrevious;
}

CWnd* CWnd::GetCapture() {
    return g_pCapture;
}

BOOL ReleaseCapture() {
    g_pCapture = nullptr;
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Mouse and focus events

namespace {
void OnFocusIn(CWnd* pWnd) {
    if (g_pFocus == pWnd)
        return;
    CWnd* pPrevious = g_pFocus;
    g_pFocus = pWnd;
    MsgArgs args;
    args.pOtherWnd = pPrevious;
    args.wParam = reinterpret_cast<WPARAM>(pPrevious);
    pWnd->WindowProc(WM_SETFOCUS, args);
}

// Qt keeps sending the mouse to the widget a button was pressed on; the window only hears of the
// mouse outside its client area while it holds the capture, and the capture takes every message.
void RouteMouse(CWnd* pWnd, QMouseEvent* pEvent, UINT message) {
    if (pWnd == nullptr)
        return;
    CWnd* pTarget = pWnd;
    QPoint pos = pEvent->position().toPoint();
    if (g_pCapture != nullptr && g_pCapture != pWnd && g_pCapture->m_pImpl->pWidget != nullptr) {
        pTarget = g_pCapture;
        pos = static_cast<QWidget*>(pTarget->m_pImpl->pWidget)
                  ->mapFromGlobal(pEvent->globalPosition().toPoint());
    }
    const CWnd::Impl& d = *pTarget->m_pImpl;
    const CPoint point(pos.x(), pos.y() - d.nTopInset);
    if (g_pCapture == nullptr && !CRect(0, 0, d.cx, d.cy).PtInRect(point))
        return;
    if (message == WM_LBUTTONDBLCLK && (d.classStyle & CS_DBLCLKS) == 0)
        message = WM_LBUTTONDOWN;
    MsgArgs args;
    args.point = point;
    args.nFlags = (pEvent->buttons() & Qt::LeftButton) != 0 ? MK_LBUTTON : 0;
    args.wParam = args.nFlags;
    args.lParam = static_cast<LPARAM>((point.y & 0xFFFF) << 16 | (point.x & 0xFFFF));
    pTarget->WindowProc(message, args);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// CFrameWnd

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

QIcon MakeIcon(const IconTemplate& icon) {
    QIcon result;
    for (const int nSize : {16, 32, 48}) {
        QImage image(nSize, nSize, QImage::Format_ARGB32);
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(nSize) * nSize);
        icon.render(pixels.data(), nSize);
        for (int row = 0; row < nSize; ++row)
            std::memcpy(image.scanLine(row), pixels.data() + static_cast<std::size_t>(row) * nSize,
                        static_cast<std::size_t>(nSize) * 4);
        result.addPixmap(QPixmap::fromImage(image));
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
    d.onNativeCreated = [this] {
        Impl& frame = *m_pImpl;
        QWidget* pWidget = static_cast<QWidget*>(frame.pWidget);
        if (frame.pMenu != nullptr) {
            auto* pBar = new QMenuBar(pWidget);
            pBar->setNativeMenuBar(false);
            std::function<void(QMenu*, std::span<const MenuItemTemplate>)> addItems =
                [&](QMenu* pMenu, std::span<const MenuItemTemplate> items) {
                    for (const MenuItemTemplate& item : items) {
                        const QString text = QString::fromUtf8(item.text);
                        if (item.id == 0) {
                            addItems(pMenu->addMenu(text), item.popup);
                            continue;
                        }
                        QAction* pAction = pMenu->addAction(text);
                        pAction->setData(item.id);
                        const UINT nID = item.id;
                        QObject::connect(pAction, &QAction::triggered, pAction,
                                         [this, nID] { SendCommand(nID); });
                    }
                    QObject::connect(pMenu, &QMenu::aboutToShow, pMenu, [this, pMenu] {
                        for (QAction* pAction : pMenu->actions()) {
                            if (pAction->menu() != nullptr)
                                continue;
                            bool bEnabled = true, bChecked = false;
                            QueryMenuItem(this, pAction->data().toUInt(), bEnabled, bChecked);
                            pAction->setEnabled(bEnabled);
                            pAction->setCheckable(bChecked);
                            pAction->setChecked(bChecked);
                        }
                    });
                };
            for (const MenuItemTemplate& popup : frame.pMenu->items)
                addItems(pBar->addMenu(QString::fromUtf8(popup.text)), popup.popup);
            frame.pMenuBar = pBar;
            frame.nTopInset = pBar->sizeHint().height();
            pBar->show();
        }
        if (frame.pAccel != nullptr) {
            for (const AccelEntry& entry : frame.pAccel->entries) {
                const QKeySequence keys = KeyOf(entry);
                if (keys.isEmpty())
                    continue;
                auto* pShortcut = new QShortcut(keys, pWidget);
                pShortcut->setContext(Qt::WindowShortcut);
                const UINT nID = entry.cmd;
                QObject::connect(pShortcut, &QShortcut::activated, pShortcut,
                                 [this, nID] { SendCommand(nID); });
            }
        }
        if (frame.pIcon != nullptr && frame.pIcon->render != nullptr)
            pWidget->setWindowIcon(MakeIcon(*frame.pIcon));
    };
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
    std::function<std::vector<MenuItemState>(std::span<const MenuItemTemplate>)> build =
        [&](std::span<const MenuItemTemplate> items) {
            std::vector<MenuItemState> result;
            for (const MenuItemTemplate& item : items) {
                MenuItemState state;
                state.text = item.text;
                state.id = item.id;
                if (item.id == 0) {
                    state.children = build(item.popup);
                } else {
                    QueryMenuItem(this, item.id, state.enabled, state.checked);
                }
                result.push_back(std::move(state));
            }
            return result;
        };
    const MenuTemplate* pMenu = m_pImpl->pMenu;
    return pMenu != nullptr ? build(pMenu->items) : std::vector<MenuItemState>{};
}

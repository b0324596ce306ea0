// The native widget behind every window: it shows the backing surface and turns Qt's paint,
// resize, mouse, focus, activation and close events into the window's messages.
#include "platform/WndPrivate.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QImage>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QWidget>

#include <cmath>

namespace {
void OnFocusIn(CWnd* pWnd) {
    AfxWindowRegistry& windows = AfxWindows();
    if (windows.pFocus == pWnd)
        return;
    CWnd* pPrevious = windows.pFocus;
    windows.pFocus = pWnd;
    AfxSendSetFocus(pWnd, pPrevious);
}

// Qt keeps sending the mouse to the widget a button was pressed on; the window only hears of the
// mouse outside its client area while it holds the capture, and the capture takes every message.
void RouteMouse(CWnd* pWnd, QMouseEvent* pEvent, UINT message) {
    if (pWnd == nullptr)
        return;
    CWnd* pCapture = AfxWindows().pCapture;
    CWnd* pTarget = pWnd;
    if (pCapture != nullptr && pCapture != pWnd && pCapture->m_pImpl->pWidget != nullptr)
        pTarget = pCapture;
    // Positions are logical; the global one keeps the fraction that the device pixel under the
    // mouse gives, where the widget's own is rounded to whole logical pixels.
    const QPointF pos = pTarget->m_pImpl->pWidget->mapFromGlobal(pEvent->globalPosition());
    const CWnd::Impl& d = *pTarget->m_pImpl;
    const double k = AfxDeviceRatio(pTarget);
    const CPoint point(qRound(pos.x() * k), qRound(pos.y() * k) - AfxToDevice(d.nTopInset, k));
    if (pCapture == nullptr && !CRect(0, 0, d.cx, d.cy).PtInRect(point))
        return;
    if (message == WM_LBUTTONDBLCLK && (d.classStyle & CS_DBLCLKS) == 0)
        message = WM_LBUTTONDOWN;
    MsgArgs args;
    args.point = point;
    args.nFlags = (pEvent->buttons() & Qt::LeftButton) != 0 ? MK_LBUTTON : 0;
    pTarget->WindowProc(message, args);
}

void OnNativeResize(CWnd* pWnd) {
    CWnd::Impl& d = *pWnd->m_pImpl;
    QWidget* pWidget = d.pWidget;
    if (d.pMenuBar != nullptr)
        d.pMenuBar->setGeometry(0, 0, pWidget->width(), d.nTopInset);
    const double k = AfxDeviceRatio(pWnd);
    AfxApplyClientSize(pWnd, AfxToDevice(pWidget->width(), k),
                       AfxToDevice(pWidget->height() - d.nTopInset, k));
}

// The drawing code writes 0x00RRGGBB and leaves the top byte 0, which Qt reads as alpha. A backing
// store with an alpha channel (Wayland's) would keep such pixels transparent, and a compositor
// shows whatever lies behind the window there; the copy that goes to the screen is made opaque.
QImage OpaqueCopy(const AfxSurfaceBuffer& surface, const QRect& rc) {
    QImage out(rc.size(), QImage::Format_RGB32);
    for (int row = 0; row < rc.height(); ++row) {
        const std::uint32_t* pSrc =
            surface.pixels.data() + static_cast<std::ptrdiff_t>(rc.top() + row) * surface.width + rc.left();
        auto* pDst = reinterpret_cast<std::uint32_t*>(out.scanLine(row));
        for (int col = 0; col < rc.width(); ++col)
            pDst[col] = pSrc[col] | 0xFF000000u;
    }
    return out;
}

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
            d.surface.Resize(0, 0);
            AfxForgetWindow(m_pWnd);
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
            AfxPaintWindow(m_pWnd);
            if (!*pAlive)
                return;
            d.bInPaintEvent = false;
            if (m_pWnd == nullptr)
                return;
        }
        // The surface holds device pixels and reaches the screen one to one at any ratio: the
        // update area is widened to whole device pixels and the copy laid there at the ratio.
        const double k = AfxDeviceRatio(m_pWnd);
        const QRectF rcUpdate = QRectF(pEvent->rect()).translated(0, -d.nTopInset);
        const QRect rcSurface = QRect(QPoint(static_cast<int>(std::floor(rcUpdate.left() * k)),
                                             static_cast<int>(std::floor(rcUpdate.top() * k))),
                                      QPoint(static_cast<int>(std::ceil(rcUpdate.right() * k)) - 1,
                                             static_cast<int>(std::ceil(rcUpdate.bottom() * k)) - 1))
                                    .intersected(QRect(0, 0, d.surface.width, d.surface.height));
        if (!rcSurface.isEmpty()) {
            QImage copy = OpaqueCopy(d.surface, rcSurface);
            copy.setDevicePixelRatio(k);
            QPainter painter(this);
            painter.drawImage(QPointF(rcSurface.left() / k, rcSurface.top() / k + d.nTopInset), copy);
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
        AfxWindowRegistry& windows = AfxWindows();
        if (m_pWnd != nullptr && windows.pFocus == m_pWnd && QApplication::focusWidget() != this)
            windows.pFocus = nullptr;
    }
    bool event(QEvent* pEvent) override {
        const bool bResult = QWidget::event(pEvent);
        // Activating a window gives it the keyboard focus unless one of its windows holds it.
        if (pEvent->type() == QEvent::WindowActivate && m_pWnd != nullptr && isWindow())
            AfxRestoreFocus(this);
        // On a screen of another ratio the same logical size is another client size in device pixels.
        if (pEvent->type() == QEvent::ScreenChangeInternal && m_pWnd != nullptr)
            OnNativeResize(m_pWnd);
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
} // namespace

double AfxDeviceRatio(const CWnd* pWnd) {
    if (pWnd != nullptr && pWnd->m_pImpl->pWidget != nullptr)
        return pWnd->m_pImpl->pWidget->devicePixelRatio();
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr)
        return qApp->devicePixelRatio();
    return 1.0;
}

int AfxToDevice(int nLogical, double k) {
    return qRound(nLogical * k);
}

int AfxToLogical(int nDevice, double k) {
    return qRound(nDevice / k);
}

UINT GetDpiForWindow(const CWnd* pWnd) {
    return static_cast<UINT>(qRound(USER_DEFAULT_SCREEN_DPI * AfxDeviceRatio(pWnd)));
}

QWidget* AfxCreateNativeWidget(CWnd* pWnd, QWidget* pParent) {
    return new AfxWndWidget(pWnd, pParent);
}

void AfxDetachNativeWidget(QWidget* pWidget) {
    if (auto* pNative = dynamic_cast<AfxWndWidget*>(pWidget))
        pNative->m_pWnd = nullptr;
}

void AfxRestoreFocus(QWidget* pNativeWindow) {
    auto* pWidget = dynamic_cast<AfxWndWidget*>(pNativeWindow);
    if (pWidget == nullptr || pWidget->m_pWnd == nullptr || !pWidget->isEnabled())
        return;
    CWnd* pWnd = pWidget->m_pWnd;
    for (CWnd* p = AfxWindows().pFocus; p != nullptr; p = p->m_pImpl->pParent) {
        if (p == pWnd)
            return;
    }
    pWnd->SetFocus();
}

QWidget* AfxGetNativeWindow(const CWnd* pWnd) {
    if (pWnd == nullptr || pWnd->m_pImpl->pWidget == nullptr)
        return nullptr;
    return pWnd->m_pImpl->pWidget->window();
}

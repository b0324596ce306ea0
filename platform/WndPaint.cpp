// Paint scheduling and the backing surface: invalidation, the posted paint pass that serves all
// pending invalidations, immediate updates, and the window's drawing contexts outside a paint.
#include "platform/WndPrivate.h"

#include <QCoreApplication>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace {
// True from the posting of a paint pass until that pass begins, so further invalidations in
// between add no second one.
bool g_bPaintPosted = false;

void PaintAllPending() {
    // The list is copied because a WM_PAINT handler may create or destroy windows and so change
    // topLevels. Each shared flag outlives its window and tells whether the pointer beside it may
    // still be used.
    std::vector<std::pair<CWnd*, std::shared_ptr<bool>>> windows;
    for (CWnd* pWnd : AfxWindows().topLevels)
        windows.emplace_back(pWnd, pWnd->m_pImpl->pAlive);
    for (auto& [pWnd, pAlive] : windows) {
        if (*pAlive)
            AfxPaintTree(pWnd);
    }
}
} // namespace

void AfxSurfaceBuffer::Resize(int cx, int cy) {
    if (cx <= 0 || cy <= 0) {
        pixels.clear();
        // Both sizes drop to 0 along with the pixels, so the next growth finds no old rows to
        // copy.
        width = height = 0;
        return;
    }
    std::vector<std::uint32_t> resized(static_cast<std::size_t>(cx) * static_cast<std::size_t>(cy), 0u);
    // Going from 4x3 to 6x2 copies 2 rows of 4 pixels: row 1 moves from offset 4 to offset 6, and
    // the last 2 pixels of each row stay 0.
    const int nRows = std::min(cy, height);
    const int nCols = std::min(cx, width);
    for (int row = 0; row < nRows; ++row)
        std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(row) * width, nCols,
                    resized.begin() + static_cast<std::ptrdiff_t>(row) * cx);
    pixels = std::move(resized);
    width = cx;
    height = cy;
}

// The result points into the pixel vector, so it must not be used after a Resize. Its pitch counts
// pixels, not bytes.
DrawSurface AfxSurfaceBuffer::Draw() {
    DrawSurface s;
    if (pixels.empty())
        return s;
    s.bits = pixels.data();
    s.width = width;
    s.height = height;
    s.pitch = width;
    return s;
}

DrawSurface AfxSurfaceOf(CWnd* pWnd) {
    return pWnd != nullptr ? pWnd->m_pImpl->surface.Draw() : DrawSurface{};
}

void AfxShowSurface(CWnd* pWnd) {
    CWnd::Impl& d = *pWnd->m_pImpl;
    // During a paint event the widget copies the surface to the screen once WM_PAINT returns, so
    // an update here would only ask for another paint event.
    if (d.pWidget != nullptr && !d.bInPaintEvent)
        d.pWidget->update();
}

void AfxPaintWindow(CWnd* pWnd) {
    // Cleared before the message goes out, so that an invalidation made by the handler itself is
    // kept for a later paint.
    pWnd->m_pImpl->bNeedsPaint = false;
    const std::shared_ptr<bool> pAlive = pWnd->m_pImpl->pAlive;
    MsgArgs args;
    pWnd->WindowProc(WM_PAINT, args);
    if (*pAlive)
        AfxShowSurface(pWnd);
}

// Parents first, as the screen is built from the back.
void AfxPaintTree(CWnd* pWnd) {
    const std::shared_ptr<bool> pAlive = pWnd->m_pImpl->pAlive;
    if (pWnd->m_pImpl->pWidget == nullptr)
        return;
    if (pWnd->m_pImpl->bNeedsPaint)
        AfxPaintWindow(pWnd);
    // The handler may have deleted pWnd, and its children can then no longer be read through it.
    if (!*pAlive)
        return;
    std::vector<std::pair<CWnd*, std::shared_ptr<bool>>> children;
    for (CWnd* pChild : pWnd->m_pImpl->children)
        children.emplace_back(pChild, pChild->m_pImpl->pAlive);
    for (auto& [pChild, pChildAlive] : children) {
        if (*pChildAlive)
            AfxPaintTree(pChild);
    }
}

void AfxSchedulePaint() {
    if (g_bPaintPosted || QCoreApplication::instance() == nullptr)
        return;
    g_bPaintPosted = true;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
            // Cleared before painting, so that a handler that invalidates a window gets a new pass
            // posted.
            g_bPaintPosted = false;
            PaintAllPending();
        },
        Qt::QueuedConnection);
}

void AfxMarkForPaint(CWnd* pWnd) {
    CWnd::Impl& d = *pWnd->m_pImpl;
    if (d.pWidget == nullptr)
        return;
    d.bNeedsPaint = true;
    // Without WS_CLIPCHILDREN the mark spreads to the children too, and on down until a window
    // that has the style.
    if ((d.style & WS_CLIPCHILDREN) == 0) {
        for (CWnd* pChild : d.children)
            AfxMarkForPaint(pChild);
    }
}

void CWnd::InvalidateRect(const CRect* /*lpRect*/, BOOL /*bErase*/) {
    // The whole client area is repainted whatever the rectangle: the paint's base clip is all of it.
    if (m_pImpl->pWidget == nullptr)
        return;
    AfxMarkForPaint(this);
    AfxSchedulePaint();
}

BOOL CWnd::GetUpdateRect(CRect* lpRect, BOOL /*bErase*/) const {
    const bool bPending = m_pImpl->pWidget != nullptr && m_pImpl->bNeedsPaint;
    if (lpRect != nullptr)
        *lpRect = bPending ? CRect(0, 0, m_pImpl->cx, m_pImpl->cy) : CRect();
    return bPending ? TRUE : FALSE;
}

void CWnd::UpdateWindow() {
    // Paints at once, without waiting for the posted pass, which later skips windows whose mark is
    // cleared here.
    if (m_pImpl->pWidget != nullptr)
        AfxPaintTree(this);
}

CDC* CWnd::GetDC() {
    if (m_pImpl->pWidget == nullptr)
        return nullptr;
    auto* pDC = new CDC(AfxSurfaceOf(this));
    pDC->SetLogPixels(static_cast<int>(GetDpiForWindow(this)));
    return pDC;
}

int CWnd::ReleaseDC(CDC* pDC) {
    if (pDC == nullptr)
        return 0;
    // The context must come from GetDC, which allocates it; what it drew is shown only now.
    delete pDC;
    AfxShowSurface(this);
    return 1;
}

const std::uint32_t* CWnd::GetSurfaceBits(int* pWidth, int* pHeight, int* pPitch) const {
    const AfxSurfaceBuffer& surface = m_pImpl->surface;
    if (surface.pixels.empty()) {
        *pWidth = *pHeight = *pPitch = 0;
        return nullptr;
    }
    *pWidth = surface.width;
    *pHeight = surface.height;
    *pPitch = surface.width;
    return surface.pixels.data();
}

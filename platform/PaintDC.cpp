// The drawing context of one paint: it begins by validating the window and shows the surface at its end.
#include "platform/WndPrivate.h"

CPaintDC::CPaintDC(CWnd* pWnd) : CDC(AfxSurfaceOf(pWnd)), m_pWnd(pWnd) {
    // Beginning a paint validates the window; the update area is always the whole client area.
    pWnd->m_pImpl->bNeedsPaint = false;
    SetBaseClip(CRect(0, 0, m_surface.width, m_surface.height));
    SetLogPixels(static_cast<int>(GetDpiForWindow(pWnd)));
}

CPaintDC::~CPaintDC() {
    AfxShowSurface(m_pWnd);
}

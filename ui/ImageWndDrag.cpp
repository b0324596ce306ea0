// The drag selection: the XOR rubber band and the mapping of its corners to the plane.
#include "ui/ImageWnd.h"

#include "app/FractalApp.h"
#include "platform/Dc.h"
#include "platform/Dialog.h"
#include "ui/Dialogs.h"
#include "ui/PaintLayout.h"

#include <utility>

void CImageWnd::OnLButtonDown(UINT /*nFlags*/, CPoint point) {
    if (m_bDragging == 0) {
        m_ptStart = point;
        m_bDragging = 1;
        SetCapture();
        TrackBand(kBandBegin, point);
    }
    Default();
}

void CImageWnd::OnMouseMove(UINT /*nFlags*/, CPoint point) {
    if (m_bDragging == 1)
        TrackBand(kBandMove, point);
    Default();
}

void CImageWnd::OnLButtonUp(UINT /*nFlags*/, CPoint point) {
    if (m_bDragging == 1) {
        m_bDragging = 0;
        ReleaseCapture();
        TrackBand(kBandEnd, point);
        if (point.x != m_ptStart.x || point.y != m_ptStart.y)
            RegionFromDrag(m_ptStart, point);
    }
    Default();
}

void CImageWnd::TrackBand(int nMode, CPoint point) {
    if (nMode == kBandMove || nMode == kBandEnd)
        DrawXorRect(m_rcBand);
    if (nMode == kBandBegin || nMode == kBandMove) {
        const CRect rc(m_ptStart.x, m_ptStart.y, point.x, point.y);
        DrawXorRect(rc);
        m_rcBand = rc;
    }
}

void CImageWnd::DrawXorRect(CRect rc) {
    CDC* pDC = GetDC();
    if (pDC == nullptr)
        return;
    pDC->SetROP2(R2_XORPEN);
    CGdiObject* pOldPen = pDC->SelectStockObject(WHITE_PEN);
    // One pixel wide on a 96-dpi screen; drawing the same band again restores every pixel.
    DrawOutline(*pDC, rc, Scaled(1));
    pDC->SelectObject(pOldPen);
    ReleaseDC(pDC);
}

void CImageWnd::RegionFromDrag(CPoint ptFrom, CPoint ptTo) {
    // With no pixels in a direction the scale would divide by zero or flip sign: nothing to map.
    if (m_nDispWidth <= 0 || m_nDispHeight <= 0)
        return;
    CRect rcClient;
    GetClientRect(&rcClient);
    const int cw = rcClient.Width();
    const int ch = rcClient.Height();
    const PaintLayout l = ComputePaintLayout(cw, ch, m_nDispWidth, m_nDispHeight, m_nMarginX, m_nMarginY);
    const int base = ch - m_nMarginY - l.oy;

    CFractalApp* pApp = GetFractalApp();
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    pApp->GetRegion(xMin, yMin, xMax, yMax);
    const double sx = (xMax - xMin) / m_nDispWidth;
    const double sy = (yMax - yMin) / m_nDispHeight;

    double x1 = xMin + sx * (ptFrom.x - l.left);
    double y1 = yMin + sy * (base - ptFrom.y);
    double x2 = xMin + sx * (ptTo.x - l.left);
    double y2 = yMin + sy * (base - ptTo.y);
    if (x1 > x2)
        std::swap(x1, x2);
    if (y2 > y1)
        std::swap(y1, y2);

    CRegionDlg dlg(nullptr);
    dlg.m_xStart = x1;
    dlg.m_yStart = y2;
    dlg.m_xEnd = x2;
    dlg.m_yEnd = y1;
    if (dlg.DoModal() != IDCANCEL) {
        pApp->SetRegion(dlg.m_xStart, dlg.m_yStart, dlg.m_xEnd, dlg.m_yEnd);
        pApp->OnCalcStart();
    }
}

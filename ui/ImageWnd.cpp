// The child window's class, message map and painting.
#include "ui/ImageWnd.h"

#include "app/FractalApp.h"
#include "platform/Dc.h"
#include "ui/PaintLayout.h"

// clang-format off
BEGIN_MESSAGE_MAP(CImageWnd, CWnd)
    ON_WM_PAINT()
    ON_WM_SIZE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()
// clang-format on

BOOL CImageWnd::PreCreateWindow(CREATESTRUCT& cs) {
    if (!CWnd::PreCreateWindow(cs))
        return FALSE;
    cs.style &= ~WS_BORDER;
    // No background brush: the paint covers every pixel itself, so erasing must paint nothing.
    cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, LoadCursor(nullptr, IDC_ARROW),
                                       nullptr, nullptr);
    return TRUE;
}

void CImageWnd::OnPaint() {
    CPaintDC dc(this);
    RefreshImages();

    dc.SelectClipRgn(nullptr);
    CRect rcClient;
    GetClientRect(&rcClient);
    const int cw = rcClient.Width();
    const int ch = rcClient.Height();
    const PaintLayout l = ComputePaintLayout(cw, ch, m_nDispWidth, m_nDispHeight, m_nMarginX, m_nMarginY);

    // Black everywhere but the image and its ring, so the image never flashes black.
    dc.ExcludeClipRect(l.left - 1, l.top - 1, l.right + 1, l.bottom + 1);
    CGdiObject* pOldBrush = dc.SelectStockObject(BLACK_BRUSH);
    dc.Rectangle(0, 0, cw, ch);
    dc.SelectObject(pOldBrush);
    dc.SelectClipRgn(nullptr);

    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = m_nDispWidth;
    bmi.bmiHeader.biHeight = m_nDispHeight;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    if (m_pDisplay != nullptr && m_nDispWidth > 0 && m_nDispHeight > 0) {
        dc.StretchDIBits(l.left, l.top, m_nDispWidth, m_nDispHeight, 0, 0, m_nDispWidth, m_nDispHeight,
                         m_pDisplay, &bmi, DIB_RGB_COLORS, SRCCOPY);
    }

    // The frame: a ring just outside the image, one pixel wide on a 96-dpi screen.
    const int nLine = Scaled(1);
    CGdiObject* pOldPen = dc.SelectStockObject(WHITE_PEN);
    DrawOutline(dc, CRect(l.left - 1, l.top - 1, l.right, l.bottom), nLine);
    dc.SelectObject(pOldPen);

    CFont font;
    font.CreatePointFont(70, "Arial", &dc);
    CGdiObject* pOldFont = dc.SelectObject(&font);
    dc.SetTextColor(RGB(255, 255, 255));
    dc.SetBkColor(RGB(0, 0, 0));
    const CFractalApp* pApp = GetFractalApp();
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    pApp->GetRegion(xMin, yMin, xMax, yMax);
    dc.TextOut(l.ox, l.oy, FormatRegionLabel(xMin, yMin, xMax, yMax, cw, ch));
    dc.SelectObject(pOldFont);
    font.DeleteObject();

    if (pApp->AreGuidesVisible()) {
        CPen pen;
        pen.CreatePen(PS_SOLID, nLine, RGB(255, 255, 255));
        pOldPen = dc.SelectObject(&pen);
        dc.SetROP2(R2_XORPEN);
        const int cx = (l.left + l.right) / 2;
        const int cy = (l.top + l.bottom) / 2;
        const int m = (l.right - l.left) < (l.bottom - l.top) ? (l.right - l.left) : (l.bottom - l.top);
        const int half = m / 2;
        for (int i = 0; i <= 10; ++i) {
            const int r = i * half / 10 + nLine;
            dc.Arc(cx - r, cy - r, cx + r, cy + r, 0, 0, 0, 0);
        }
        dc.SelectObject(pOldPen);
    }
}

int CImageWnd::Scaled(int n) const {
    return MulDiv(n, static_cast<int>(GetDpiForWindow(this)), static_cast<int>(USER_DEFAULT_SCREEN_DPI));
}

void CImageWnd::DrawOutline(CDC& dc, const CRect& rc, int nWidth) {
    // Each further path moves every edge away from the opposite one, so on a wider line the
    // paths lie side by side and no pixel is drawn twice.
    const int sx = rc.right >= rc.left ? 1 : -1;
    const int sy = rc.bottom >= rc.top ? 1 : -1;
    for (int t = 0; t < nWidth; ++t) {
        const CRect path(rc.left - sx * t, rc.top - sy * t, rc.right + sx * t, rc.bottom + sy * t);
        dc.MoveTo(path.left, path.top);
        dc.LineTo(path.right, path.top);
        dc.LineTo(path.right, path.bottom);
        dc.LineTo(path.left, path.bottom);
        dc.LineTo(path.left, path.top);
    }
}

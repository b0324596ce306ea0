// The drawing context on QPainter: stock objects, the clip, fills, axis-aligned lines and bitmap copies.
#include "platform/DcPrivate.h"

#include "platform/WndPrivate.h"

#include <algorithm>
#include <utility>

namespace {

// Region kinds that the clip operations return.
constexpr int kNullRegion = 1;
constexpr int kSimpleRegion = 2;
constexpr int kComplexRegion = 3;

struct StockObjects {
    CBrush whiteBrush, blackBrush;
    CPen whitePen, blackPen;
    CFont defaultFont;

    StockObjects() {
        whiteBrush.m_color = RGB(255, 255, 255);
        blackBrush.m_color = RGB(0, 0, 0);
        whitePen.m_color = RGB(255, 255, 255);
        blackPen.m_color = RGB(0, 0, 0);
        // The context's font until another is selected: the size of the classic system font.
        defaultFont.m_nPixelHeight = 16;
        defaultFont.m_strFaceName = "Arial";
    }
};

// Built on first use and shared by every context, so the pointers handed out stay valid until
// static destruction.
StockObjects& Stock() {
    static StockObjects s_stock;
    return s_stock;
}

// QRect's two-point constructor includes its second corner, hence the - 1: corners (10, 5) and (4,
// 8) cover x 4 to 9 and y 5 to 7. Equal x or equal y values give an empty rectangle.
QRect RectFromCorners(int x1, int y1, int x2, int y2) {
    // Right and bottom excluded, in whichever order the corners come.
    return QRect(QPoint(std::min(x1, x2), std::min(y1, y2)),
                 QPoint(std::max(x1, x2) - 1, std::max(y1, y2) - 1));
}

int RegionKind(const QRegion& region) {
    if (region.isEmpty())
        return kNullRegion;
    return region.rectCount() == 1 ? kSimpleRegion : kComplexRegion;
}

} // namespace

CDC::Impl::Impl(const DrawSurface& s) : surface(s) {
    if (surface.bits != nullptr && surface.width > 0 && surface.height > 0) {
        // The image wraps the surface's own memory without copying, so painting lands there
        // directly and the memory must outlive this object. The pitch counts 32-bit pixels while
        // QImage wants bytes, hence the factor 4.
        image = QImage(reinterpret_cast<uchar*>(surface.bits), surface.width, surface.height,
                       static_cast<qsizetype>(surface.pitch) * 4, QImage::Format_RGB32);
        painter.begin(&image);
    }
    base = QRegion(0, 0, surface.width, surface.height);
    clip = base;
}

void CDC::Impl::ApplyClip() {
    if (!IsActive())
        return;
    if (clip == QRegion(image.rect()))
        painter.setClipping(false);
    else
        painter.setClipRegion(clip);
}

void CDC::Impl::Fill(const QRect& rc, const QColor& color, int nRop) {
    if (nRop == R2_XORPEN) {
        XorFill(rc, color.rgb());
        return;
    }
    // The painter keeps its mode between calls, so it is set for each fill; Source overwrites the
    // pixels instead of blending.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rc, color);
}

// The objects are shared and stay owned here. An unknown index gives null, which SelectObject
// passes over without changing the context.
CGdiObject* GetStockObject(int fnObject) {
    StockObjects& stock = Stock();
    switch (fnObject) {
    case WHITE_BRUSH:
        return &stock.whiteBrush;
    case BLACK_BRUSH:
        return &stock.blackBrush;
    case WHITE_PEN:
        return &stock.whitePen;
    case BLACK_PEN:
        return &stock.blackPen;
    default:
        return nullptr;
    }
}

CFont::~CFont() = default;

BOOL CPen::CreatePen(int nPenStyle, int nWidth, COLORREF crColor) {
    if (nPenStyle != PS_SOLID || nWidth < 0)
        return FALSE;
    m_color = crColor;
    m_nWidth = std::max(nWidth, 1);
    return TRUE;
}

// A nonzero pixel height marks a font as created, so a second call is refused until DeleteObject
// resets it.
BOOL CFont::CreatePointFont(int nPointSize, const char* lpszFaceName, CDC* pDC) {
    if (m_nPixelHeight != 0 || nPointSize <= 0)
        return FALSE;
    // Tenths of a point at the context's dots per inch, rounded to the nearest pixel: 70 gives 9
    // at 96 dots per inch.
    const std::int64_t dpi = pDC != nullptr ? pDC->GetDeviceCaps(LOGPIXELSY) : 96;
    // 720 is 72 points per inch times ten, and 360 is half of it, for rounding: 70 * 96 + 360 =
    // 7080, and 7080 / 720 = 9. The product is 64-bit so that a large size cannot overflow it.
    m_nPixelHeight = static_cast<int>((static_cast<std::int64_t>(nPointSize) * dpi + 360) / 720);
    // Height 0 would read as no font, so tiny sizes are raised: size 1 at 96 dots per inch gives
    // 456 / 720 = 0.
    if (m_nPixelHeight == 0)
        m_nPixelHeight = 1;
    m_strFaceName = lpszFaceName != nullptr ? lpszFaceName : "";
    return TRUE;
}

BOOL CFont::DeleteObject() {
    if (m_nPixelHeight == 0)
        return FALSE;
    m_nPixelHeight = 0;
    m_strFaceName.clear();
    return TRUE;
}

// The context starts with usable stock objects, so drawing needs no selection first. It only
// points at what is selected; those objects must outlive their selection.
CDC::CDC(DrawSurface surface)
    : m_pImpl(std::make_unique<Impl>(surface)), m_surface(surface), m_pPen(GetStockObject(BLACK_PEN)),
      m_pBrush(GetStockObject(WHITE_BRUSH)), m_pFont(&Stock().defaultFont) {}

CDC::~CDC() = default;

int CDC::GetDeviceCaps(int nIndex) const {
    return nIndex == LOGPIXELSX || nIndex == LOGPIXELSY ? m_nLogPixels : 0;
}

void CDC::SetLogPixels(int nDotsPerInch) {
    if (nDotsPerInch > 0)
        m_nLogPixels = nDotsPerInch;
}

// Drops all exclusions but goes back to the base clip, which may be smaller than the surface.
int CDC::SelectClipRgn(std::nullptr_t) {
    m_pImpl->clip = m_pImpl->base;
    m_pImpl->ApplyClip();
    return RegionKind(m_pImpl->clip);
}

// Exclusions add up until the clip is reset. Cutting a hole from the middle of a rectangle leaves
// a complex region; cutting off a whole side leaves a simple one.
int CDC::ExcludeClipRect(int x1, int y1, int x2, int y2) {
    m_pImpl->clip -= RectFromCorners(x1, y1, x2, y2);
    m_pImpl->ApplyClip();
    return RegionKind(m_pImpl->clip);
}

// The base is cut to the surface, and later steps only shrink the clip. SetPixelV relies on this:
// it checks the clip alone before writing to memory.
void CDC::SetBaseClip(const CRect& rc) {
    // A new base starts a new clip: nothing excluded yet.
    m_pImpl->base = QRegion(RectFromCorners(rc.left, rc.top, rc.right, rc.bottom))
                        .intersected(QRect(0, 0, m_surface.width, m_surface.height));
    SelectClipRgn(nullptr);
}

CGdiObject* CDC::SelectStockObject(int nIndex) {
    return SelectObject(GetStockObject(nIndex));
}

// Returns the object replaced, for the caller to select again afterwards; null means that nothing
// was selected.
CGdiObject* CDC::SelectObject(CGdiObject* pObject) {
    if (pObject == nullptr)
        return nullptr;
    CGdiObject* pPrevious = nullptr;
    switch (pObject->m_kind) {
    case CGdiObject::Kind::Pen:
        pPrevious = std::exchange(m_pPen, pObject);
        break;
    case CGdiObject::Kind::Brush:
        pPrevious = std::exchange(m_pBrush, pObject);
        break;
    case CGdiObject::Kind::Font:
        if (auto* pFont = dynamic_cast<CFont*>(pObject))
            pPrevious = std::exchange(m_pFont, pFont);
        break;
    case CGdiObject::Kind::None:
        break;
    }
    return pPrevious;
}

// The result is the previous mode, or 0 for a refusal, which leaves the current mode in place.
int CDC::SetROP2(int nDrawMode) {
    // Only the two modes the program draws with exist; any other is refused.
    if (nDrawMode != R2_COPYPEN && nDrawMode != R2_XORPEN)
        return 0;
    return std::exchange(m_nRop, nDrawMode);
}

COLORREF CDC::SetTextColor(COLORREF crColor) {
    return std::exchange(m_crText, crColor);
}

COLORREF CDC::SetBkColor(COLORREF crColor) {
    return std::exchange(m_crBk, crColor);
}

bool CDC::IsVisible(int x, int y) const {
    return m_pImpl->IsActive() && m_pImpl->clip.contains(QPoint(x, y));
}

// Reads are bounded by the surface, not the clip, so excluded pixels can still be read. The top
// byte is masked off, so no real pixel equals the 0xFFFFFFFF returned outside.
std::uint32_t CDC::GetPixel32(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_surface.width || y >= m_surface.height || m_surface.bits == nullptr)
        return 0xFFFFFFFFu;
    return m_surface.bits[static_cast<std::ptrdiff_t>(y) * m_surface.pitch + x] & 0x00FFFFFFu;
}

// Writes to the surface directly, so the drawing mode has no effect here.
BOOL CDC::SetPixelV(int x, int y, COLORREF crColor) {
    if (!IsVisible(x, y))
        return FALSE;
    m_surface.bits[static_cast<std::ptrdiff_t>(y) * m_surface.pitch + x] = AfxSurfaceColor(crColor);
    return TRUE;
}

BOOL CDC::Rectangle(int x1, int y1, int x2, int y2) {
    if (!m_pImpl->IsActive())
        return FALSE;
    const QRect rc = RectFromCorners(x1, y1, x2, y2);
    if (rc.isEmpty())
        return TRUE;
    // The one-pixel outline covers the border pixels, each once, so that XOR outlines too can be
    // drawn twice to restore the picture; the brush fills what is inside.
    Impl& d = *m_pImpl;
    const QColor pen = AfxQColor(m_pPen->m_color);
    d.Fill(QRect(rc.left(), rc.top(), rc.width(), 1), pen, m_nRop);
    // In a rectangle one pixel high the bottom row is the top row, and a second XOR would undo the
    // first; the width test below guards the right column likewise. A 4 by 3 rectangle gets 4 + 4
    // + 1 + 1 outline pixels and 2 inside.
    if (rc.height() > 1)
        d.Fill(QRect(rc.left(), rc.bottom(), rc.width(), 1), pen, m_nRop);
    if (rc.height() > 2) {
        d.Fill(QRect(rc.left(), rc.top() + 1, 1, rc.height() - 2), pen, m_nRop);
        if (rc.width() > 1)
            d.Fill(QRect(rc.right(), rc.top() + 1, 1, rc.height() - 2), pen, m_nRop);
    }
    const QRect inside = rc.adjusted(1, 1, -1, -1);
    if (!inside.isEmpty())
        d.Fill(inside, AfxQColor(m_pBrush->m_color), m_nRop);
    return TRUE;
}

CPoint CDC::MoveTo(int x, int y) {
    return std::exchange(m_ptCurrent, CPoint(x, y));
}

BOOL CDC::LineTo(int x, int y) {
    // The position moves even when the line is then refused as slanted or nothing can be drawn.
    const CPoint from = std::exchange(m_ptCurrent, CPoint(x, y));
    if (from.x != x && from.y != y)
        return FALSE;
    if (!m_pImpl->IsActive())
        return TRUE;
    // From the start point up to, not including, the end point: one pixel thick along the axis.
    QRect line;
    // Going left or up, the rectangle starts one past the end point: from x = 10 to x = 4 it
    // covers 5 to 10, so the start is drawn and the end is not.
    if (from.y == y && from.x != x)
        line = x > from.x ? QRect(from.x, y, x - from.x, 1) : QRect(x + 1, y, from.x - x, 1);
    else if (from.x == x && from.y != y)
        line = y > from.y ? QRect(x, from.y, 1, y - from.y) : QRect(x, y + 1, 1, from.y - y);
    if (!line.isEmpty())
        m_pImpl->Fill(line, AfxQColor(m_pPen->m_color), m_nRop);
    return TRUE;
}

int CDC::StretchDIBits(int xDest, int yDest, int nDestWidth, int nDestHeight, int xSrc, int ySrc,
                       int nSrcWidth, int nSrcHeight, const void* lpBits, const BITMAPINFO* lpBitsInfo,
                       UINT iUsage, DWORD dwRop) {
    if (lpBits == nullptr || lpBitsInfo == nullptr || !m_pImpl->IsActive() || iUsage != DIB_RGB_COLORS ||
        dwRop != SRCCOPY)
        return 0;
    const BITMAPINFOHEADER& header = lpBitsInfo->bmiHeader;
    // Only uncompressed 32-bit bitmaps stored bottom line first pass; a negative height, which
    // marks top-down rows, is refused.
    if (header.biBitCount != 32 || header.biCompression != BI_RGB || header.biWidth <= 0 ||
        header.biHeight <= 0)
        return 0;
    // Despite the name, there is no scaling: both sizes must match.
    if (nDestWidth != nSrcWidth || nDestHeight != nSrcHeight || nSrcWidth <= 0 || nSrcHeight <= 0)
        return 0;
    // The source rectangle must lie within the bitmap; its rows count from the bottom line up.
    if (xSrc < 0 || ySrc < 0 || nSrcWidth > header.biWidth - xSrc || nSrcHeight > header.biHeight - ySrc)
        return 0;

    // Wraps the caller's bits without copying. Rows of 32-bit pixels need no padding, so a row is
    // exactly width * 4 bytes.
    const QImage bitmap(static_cast<const uchar*>(lpBits), header.biWidth, header.biHeight,
                        static_cast<qsizetype>(header.biWidth) * 4, QImage::Format_RGB32);
    QPainter& painter = m_pImpl->painter;
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // The bitmap's bottom line comes first in memory, so each screen row is a copy of its own.
    for (int row = 0; row < nSrcHeight; ++row) {
        // With ySrc = 0 and three rows, screen row 0 takes memory row 2 and screen row 2 takes
        // memory row 0.
        const int memoryRow = ySrc + nSrcHeight - 1 - row;
        painter.drawImage(QPoint(xDest, yDest + row), bitmap, QRect(xSrc, memoryRow, nSrcWidth, 1));
    }
    // Counts the rows handed to the painter, including those the clip hides.
    return nSrcHeight;
}

// The software drawing context: clipping, stock objects, rectangles, lines, circles and bitmap copies.
#include "platform/Dc.h"

#include "platform/WndPrivate.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <utility>

namespace {

// Region kinds that the clip operations return.
constexpr int kNullRegion = 1;
constexpr int kSimpleRegion = 2;
constexpr int kComplexRegion = 3;

// Boxes larger than this are refused by Arc: they could never be seen whole and would cost
// memory in proportion to their size.
constexpr std::int64_t kMaxCircleRadius = 1 << 18;
constexpr std::int64_t kMaxEllipseAxis = 1 << 14; // keeps the ellipse's decision terms in 64 bits
// A wide pen's ring is held point by point, so its radius and width are kept to screen sizes.
constexpr std::int64_t kMaxWideCircleRadius = 1 << 14;

CRect Normalized(int x1, int y1, int x2, int y2) {
    return CRect(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2));
}

CRect Intersect(const CRect& a, const CRect& b) {
    return CRect(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                 std::min(a.bottom, b.bottom));
}

// Splits one row of a box into the runs the clip lets through: the base area less the excluded
// rectangles. The buffer is kept between rows so a fill allocates once.
class SpanClipper {
public:
    SpanClipper(const DrawSurface& surface, const CRect& base, const std::vector<CRect>& excluded)
        : m_box(Intersect(base, CRect(0, 0, surface.width, surface.height))), m_excluded(excluded) {}

    const CRect& Box() const { return m_box; }

    template <class Fn> void ForEachSpan(int y, int x0, int x1, Fn&& fn) {
        if (y < m_box.top || y >= m_box.bottom)
            return;
        x0 = std::max(x0, m_box.left);
        x1 = std::min(x1, m_box.right);
        if (x0 >= x1)
            return;
        m_cuts.clear();
        for (const CRect& rc : m_excluded)
            if (y >= rc.top && y < rc.bottom && rc.left < x1 && rc.right > x0)
                m_cuts.emplace_back(rc.left, rc.right);
        std::sort(m_cuts.begin(), m_cuts.end());
        int cursor = x0;
        for (const auto& [cutLeft, cutRight] : m_cuts) {
            if (cutLeft > cursor)
                fn(cursor, std::min(cutLeft, x1));
            cursor = std::max(cursor, cutRight);
            if (cursor >= x1)
                return;
        }
        if (cursor < x1)
            fn(cursor, x1);
    }

private:
    CRect m_box;
    const std::vector<CRect>& m_excluded;
    std::vector<std::pair<int, int>> m_cuts;
};

// Fills [rc) with one colour under the mix mode, clipped.
void FillRect(const DrawSurface& surface, SpanClipper& clipper, const CRect& rc, std::uint32_t color,
              int rop) {
    const int top = std::max(rc.top, clipper.Box().top);
    const int bottom = std::min(rc.bottom, clipper.Box().bottom);
    for (int y = top; y < bottom; ++y) {
        std::uint32_t* row = surface.bits + static_cast<std::ptrdiff_t>(y) * surface.pitch;
        clipper.ForEachSpan(y, rc.left, rc.right, [&](int x0, int x1) {
            if (rop == R2_XORPEN) {
                for (int x = x0; x < x1; ++x)
                    row[x] ^= color;
            } else {
                std::fill(row + x0, row + x1, color);
            }
        });
    }
}

struct StockObjects {
    CBrush whiteBrush, blackBrush, nullBrush;
    CPen whitePen, blackPen, nullPen;
    CFont defaultFont;

    StockObjects() {
        whiteBrush.m_color = RGB(255, 255, 255);
        blackBrush.m_color = RGB(0, 0, 0);
        nullBrush.m_bNull = true;
        whitePen.m_color = RGB(255, 255, 255);
        blackPen.m_color = RGB(0, 0, 0);
        nullPen.m_bNull = true;
        // The context's font until another is selected: the size of the classic system font.
        defaultFont.m_nPixelHeight = 16;
        defaultFont.m_strFaceName = "Arial";
    }
};

StockObjects& Stock() {
    static StockObjects s_stock;
    return s_stock;
}

// The pixels of a midpoint circle of radius r about (cx, cy), each once.
void CirclePoints(std::int64_t cx, std::int64_t cy, std::int64_t r,
                  std::vector<std::pair<std::int64_t, std::int64_t>>& pts) {
    std::int64_t x = 0;
    std::int64_t y = r;
    std::int64_t d = 1 - r;
    while (x <= y) {
        for (const auto& [px, py] : {std::pair{x, y}, std::pair{y, x}}) {
            pts.emplace_back(cx + px, cy + py);
            pts.emplace_back(cx - px, cy + py);
            pts.emplace_back(cx + px, cy - py);
            pts.emplace_back(cx - px, cy - py);
        }
        if (d < 0) {
            d += 2 * x + 3;
        } else {
            d += 2 * (x - y) + 5;
            --y;
        }
        ++x;
    }
}

// The pixels of a midpoint ellipse with semi-axes a and b about (cx, cy); decision terms are
// scaled by 4 to stay in integers.
void EllipsePoints(std::int64_t cx, std::int64_t cy, std::int64_t a, std::int64_t b,
                   std::vector<std::pair<std::int64_t, std::int64_t>>& pts) {
    auto plot4 = [&](std::int64_t x, std::int64_t y) {
        pts.emplace_back(cx + x, cy + y);
        pts.emplace_back(cx - x, cy + y);
        pts.emplace_back(cx + x, cy - y);
        pts.emplace_back(cx - x, cy - y);
    };
    if (a == 0 || b == 0) {
        for (std::int64_t x = 0; x <= a; ++x)
            for (std::int64_t y = 0; y <= b; ++y)
                plot4(x, y);
        return;
    }
    const std::int64_t a2 = a * a;
    const std::int64_t b2 = b * b;
    std::int64_t x = 0;
    std::int64_t y = b;
    std::int64_t p = 4 * b2 - 4 * a2 * b + a2;
    while (b2 * x < a2 * y) {
        plot4(x, y);
        if (p < 0) {
            p += 4 * b2 * (2 * x + 3);
        } else {
            p += 4 * b2 * (2 * x + 3) - 8 * a2 * (y - 1);
            --y;
        }
        ++x;
    }
    p = b2 * (2 * x + 1) * (2 * x + 1) + 4 * a2 * (y - 1) * (y - 1) - 4 * a2 * b2;
    while (y >= 0) {
        plot4(x, y);
        if (p > 0) {
            p += 4 * a2 * (3 - 2 * y);
        } else {
            p += 8 * b2 * (x + 1) + 4 * a2 * (3 - 2 * y);
            ++x;
        }
        --y;
    }
}

// The largest x >= 0 with 4 x^2 + c < bound, or -1 when there is none; the square root only
// guesses, the integer tests decide.
std::int64_t MaxReach(std::int64_t c, std::int64_t bound) {
    if (c >= bound)
        return -1;
    auto x = static_cast<std::int64_t>(std::sqrt(static_cast<double>(bound - c) / 4.0));
    while (x > 0 && 4 * x * x + c >= bound)
        --x;
    while (4 * (x + 1) * (x + 1) + c < bound)
        ++x;
    return x;
}

// The pixels of a ring nWidth pixels wide centred on the circle of radius r about (cx, cy): those
// whose centres lie at a distance d with r - nWidth / 2 <= d < r + nWidth / 2, in doubled units
// so that every bound is an integer. Row by row, the ring is what the outer disc holds and the
// inner disc does not.
void RingPoints(std::int64_t cx, std::int64_t cy, std::int64_t r, std::int64_t nWidth,
                std::vector<std::pair<std::int64_t, std::int64_t>>& pts) {
    const std::int64_t inner = std::max<std::int64_t>(2 * r - nWidth, 0);
    const std::int64_t outer = 2 * r + nWidth;
    const std::int64_t reach = (outer + 1) / 2;
    for (std::int64_t dy = -reach; dy <= reach; ++dy) {
        const std::int64_t outerX = MaxReach(4 * dy * dy, outer * outer);
        const std::int64_t innerX = MaxReach(4 * dy * dy, inner * inner);
        for (std::int64_t dx = innerX + 1; dx <= outerX; ++dx) {
            pts.emplace_back(cx + dx, cy + dy);
            if (dx != 0)
                pts.emplace_back(cx - dx, cy + dy);
        }
    }
}

// The pixels of the whole ellipse with semi-axes a and b about (cx, cy), each once; a wide pen
// makes a circle a ring. False for a curve too large to draw.
bool CurvePoints(std::int64_t cx, std::int64_t cy, std::int64_t a, std::int64_t b, std::int64_t penWidth,
                 std::vector<std::pair<std::int64_t, std::int64_t>>& pts) {
    if (a == b && penWidth > 1) {
        if (a > kMaxWideCircleRadius || penWidth > kMaxWideCircleRadius)
            return false;
        RingPoints(cx, cy, a, penWidth, pts);
    } else if (a == b) {
        if (a > kMaxCircleRadius)
            return false;
        CirclePoints(cx, cy, a, pts);
    } else {
        if (a > kMaxEllipseAxis || b > kMaxEllipseAxis)
            return false;
        EllipsePoints(cx, cy, a, b, pts);
    }
    // The symmetric copies meet at the axes and diagonals; each pixel must be drawn only once so
    // that an XOR pen drawn twice restores it.
    std::sort(pts.begin(), pts.end());
    pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
    return true;
}

// The counter-clockwise angle on the screen (y grows downwards) of (x, y) about (cx, cy), in [0, 2 pi).
double ScreenAngle(double x, double y, double cx, double cy) {
    const double angle = std::atan2(cy - y, x - cx);
    return angle < 0 ? angle + 2 * std::numbers::pi : angle;
}

} // namespace

CGdiObject* GetStockObject(int fnObject) {
    StockObjects& stock = Stock();
    switch (fnObject) {
    case WHITE_BRUSH:
        return &stock.whiteBrush;
    case BLACK_BRUSH:
        return &stock.blackBrush;
    case NULL_BRUSH:
        return &stock.nullBrush;
    case WHITE_PEN:
        return &stock.whitePen;
    case BLACK_PEN:
        return &stock.blackPen;
    case NULL_PEN:
        return &stock.nullPen;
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

BOOL CFont::CreatePointFont(int nPointSize, const char* lpszFaceName, CDC* pDC) {
    if (m_nPixelHeight != 0 || nPointSize <= 0)
        return FALSE;
    // Tenths of a point at the context's dots per inch, rounded to the nearest pixel: 70 gives 9
    // at 96 dots per inch.
    const std::int64_t dpi = pDC != nullptr ? pDC->GetDeviceCaps(LOGPIXELSY) : 96;
    m_nPixelHeight = static_cast<int>((static_cast<std::int64_t>(nPointSize) * dpi + 360) / 720);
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

CDC::CDC(DrawSurface surface)
    : m_surface(surface), m_rcBase(0, 0, surface.width, surface.height), m_pPen(GetStockObject(BLACK_PEN)),
      m_pBrush(GetStockObject(WHITE_BRUSH)), m_pFont(&Stock().defaultFont) {}

CDC::~CDC() = default;

int CDC::GetDeviceCaps(int nIndex) const {
    return nIndex == LOGPIXELSX || nIndex == LOGPIXELSY ? m_nLogPixels : 0;
}

void CDC::SetLogPixels(int nDotsPerInch) {
    if (nDotsPerInch > 0)
        m_nLogPixels = nDotsPerInch;
}

int CDC::SelectClipRgn(std::nullptr_t) {
    m_excluded.clear();
    return Intersect(m_rcBase, CRect(0, 0, m_surface.width, m_surface.height)).IsRectEmpty() ? kNullRegion
                                                                                             : kSimpleRegion;
}

int CDC::ExcludeClipRect(int x1, int y1, int x2, int y2) {
    const CRect rc = Normalized(x1, y1, x2, y2);
    if (!rc.IsRectEmpty())
        m_excluded.push_back(rc);
    const CRect box = Intersect(m_rcBase, CRect(0, 0, m_surface.width, m_surface.height));
    if (box.IsRectEmpty())
        return kNullRegion;
    return m_excluded.empty() ? kSimpleRegion : kComplexRegion;
}

void CDC::SetBaseClip(const CRect& rc) {
    // A new base starts a new clip: nothing excluded yet.
    m_rcBase = rc;
    m_excluded.clear();
}

CGdiObject* CDC::SelectStockObject(int nIndex) {
    return SelectObject(GetStockObject(nIndex));
}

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

int CDC::SetBkMode(int nBkMode) {
    if (nBkMode != TRANSPARENT && nBkMode != OPAQUE)
        return 0;
    return std::exchange(m_nBkMode, nBkMode);
}

bool CDC::IsVisible(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_surface.width || y >= m_surface.height || m_surface.bits == nullptr)
        return false;
    if (!m_rcBase.PtInRect(CPoint(x, y)))
        return false;
    return std::none_of(m_excluded.begin(), m_excluded.end(),
                        [&](const CRect& rc) { return rc.PtInRect(CPoint(x, y)); });
}

std::uint32_t CDC::GetPixel32(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_surface.width || y >= m_surface.height || m_surface.bits == nullptr)
        return 0xFFFFFFFFu;
    return m_surface.bits[static_cast<std::ptrdiff_t>(y) * m_surface.pitch + x];
}

BOOL CDC::SetPixelV(int x, int y, COLORREF crColor) {
    if (!IsVisible(x, y))
        return FALSE;
    m_surface.bits[static_cast<std::ptrdiff_t>(y) * m_surface.pitch + x] = AfxSurfaceColor(crColor);
    return TRUE;
}

void CDC::PlotPen(int x, int y) {
    if (m_pPen == nullptr || m_pPen->m_bNull || !IsVisible(x, y))
        return;
    std::uint32_t& pixel = m_surface.bits[static_cast<std::ptrdiff_t>(y) * m_surface.pitch + x];
    const std::uint32_t color = AfxSurfaceColor(m_pPen->m_color);
    pixel = m_nRop == R2_XORPEN ? pixel ^ color : color;
}

BOOL CDC::Rectangle(int x1, int y1, int x2, int y2) {
    if (m_surface.bits == nullptr)
        return FALSE;
    const CRect rc = Normalized(x1, y1, x2, y2);
    if (rc.IsRectEmpty())
        return TRUE;
    SpanClipper clipper(m_surface, m_rcBase, m_excluded);
    const bool hasPen = m_pPen != nullptr && !m_pPen->m_bNull;
    const bool hasBrush = m_pBrush != nullptr && !m_pBrush->m_bNull;
    if (hasPen) {
        // The one-pixel outline covers the border pixels, each once; the brush fills what is inside.
        const std::uint32_t pen = AfxSurfaceColor(m_pPen->m_color);
        FillRect(m_surface, clipper, CRect(rc.left, rc.top, rc.right, rc.top + 1), pen, m_nRop);
        if (rc.Height() > 1)
            FillRect(m_surface, clipper, CRect(rc.left, rc.bottom - 1, rc.right, rc.bottom), pen, m_nRop);
        FillRect(m_surface, clipper, CRect(rc.left, rc.top + 1, rc.left + 1, rc.bottom - 1), pen, m_nRop);
        if (rc.Width() > 1)
            FillRect(m_surface, clipper, CRect(rc.right - 1, rc.top + 1, rc.right, rc.bottom - 1), pen,
                     m_nRop);
        if (hasBrush)
            FillRect(m_surface, clipper, CRect(rc.left + 1, rc.top + 1, rc.right - 1, rc.bottom - 1),
                     AfxSurfaceColor(m_pBrush->m_color), m_nRop);
    } else if (hasBrush) {
        // Without a pen the filled area is one pixel smaller each way, as the classic GDI does it.
        FillRect(m_surface, clipper, CRect(rc.left, rc.top, rc.right - 1, rc.bottom - 1),
                 AfxSurfaceColor(m_pBrush->m_color), m_nRop);
    }
    return TRUE;
}

CPoint CDC::MoveTo(int x, int y) {
    return std::exchange(m_ptCurrent, CPoint(x, y));
}

BOOL CDC::LineTo(int x, int y) {
    const CPoint from = std::exchange(m_ptCurrent, CPoint(x, y));
    if (m_pPen == nullptr || m_pPen->m_bNull || m_surface.bits == nullptr)
        return TRUE;
    const std::int64_t dx = static_cast<std::int64_t>(x) - from.x;
    const std::int64_t dy = static_cast<std::int64_t>(y) - from.y;
    const bool xMajor = std::llabs(dx) >= std::llabs(dy);
    const std::uint64_t major = static_cast<std::uint64_t>(std::llabs(xMajor ? dx : dy));
    const std::uint64_t minor = static_cast<std::uint64_t>(std::llabs(xMajor ? dy : dx));
    if (major == 0)
        return TRUE;
    const std::int64_t majorStep = (xMajor ? dx : dy) < 0 ? -1 : 1;
    const std::int64_t minorStep = (xMajor ? dy : dx) < 0 ? -1 : 1;
    const std::int64_t majorStart = xMajor ? from.x : from.y;
    const std::int64_t minorStart = xMajor ? from.y : from.x;

    // Only the steps whose major coordinate lies inside the clip box are walked, so a line that
    // reaches far off the surface costs no more than one across it.
    const CRect box = Intersect(m_rcBase, CRect(0, 0, m_surface.width, m_surface.height));
    if (box.IsRectEmpty())
        return TRUE;
    const std::int64_t lo = xMajor ? box.left : box.top;
    const std::int64_t hi = xMajor ? box.right : box.bottom;
    std::int64_t first = 0;
    std::int64_t last = static_cast<std::int64_t>(major); // one past the last step: the end point is left out
    if (majorStep > 0) {
        first = std::max(first, lo - majorStart);
        last = std::min(last, hi - majorStart);
    } else {
        first = std::max(first, majorStart - hi + 1);
        last = std::min(last, majorStart - lo + 1);
    }
    for (std::int64_t i = first; i < last; ++i) {
        // The minor offset is i * minor / major rounded to nearest, halves away from the start;
        // the product fits in 64 bits for any pair of int coordinates.
        const std::uint64_t product = static_cast<std::uint64_t>(i) * minor;
        const std::uint64_t offset = product / major + (2 * (product % major) >= major ? 1 : 0);
        const std::int64_t m = majorStart + majorStep * i;
        const std::int64_t n = minorStart + minorStep * static_cast<std::int64_t>(offset);
        const std::int64_t px = xMajor ? m : n;
        const std::int64_t py = xMajor ? n : m;
        if (py >= box.top && py < box.bottom && px >= box.left && px < box.right)
            PlotPen(static_cast<int>(px), static_cast<int>(py));
    }
    return TRUE;
}

BOOL CDC::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    if (m_surface.bits == nullptr)
        return FALSE;
    const std::int64_t left = std::min(x1, x2);
    const std::int64_t top = std::min(y1, y2);
    const std::int64_t width = static_cast<std::int64_t>(std::max(x1, x2)) - left;
    const std::int64_t height = static_cast<std::int64_t>(std::max(y1, y2)) - top;
    if (width == 0 || height == 0)
        return TRUE;
    // The curve is centred on the box's middle pixel (left + width / 2, top + height / 2) with
    // semi-axes width / 2 and height / 2; a square box of side 2r about (cx, cy) gives the
    // midpoint circle of radius r about (cx, cy), from cx - r to cx + r inclusive.
    const std::int64_t a = width / 2;
    const std::int64_t b = height / 2;
    const std::int64_t cx = left + a;
    const std::int64_t cy = top + b;
    std::vector<std::pair<std::int64_t, std::int64_t>> pts;
    if (!CurvePoints(cx, cy, a, b, m_pPen != nullptr ? m_pPen->m_nWidth : 1, pts))
        return FALSE;

    const bool whole = x3 == x4 && y3 == y4;
    const double startAngle = ScreenAngle(x3, y3, static_cast<double>(cx), static_cast<double>(cy));
    double sweep = ScreenAngle(x4, y4, static_cast<double>(cx), static_cast<double>(cy)) - startAngle;
    if (sweep < 0)
        sweep += 2 * std::numbers::pi;
    for (const auto& [px, py] : pts) {
        if (px < 0 || py < 0 || px >= m_surface.width || py >= m_surface.height)
            continue;
        if (!whole) {
            // A partial arc runs counter-clockwise on the screen from the start radial to the end radial.
            double angle = ScreenAngle(static_cast<double>(px), static_cast<double>(py),
                                       static_cast<double>(cx), static_cast<double>(cy)) -
                           startAngle;
            if (angle < 0)
                angle += 2 * std::numbers::pi;
            if (angle > sweep)
                continue;
        }
        PlotPen(static_cast<int>(px), static_cast<int>(py));
    }
    return TRUE;
}

namespace {
// The source and destination rectangles of a bitmap copy, with positive extents; a mirrored
// axis is read from its far end.
struct BlitRects {
    std::int64_t dx0, dy0, dw, dh; // destination
    std::int64_t sx0, sy0, sw, sh; // source, rows counted from the top of the source rectangle
    bool flipX = false, flipY = false;
};

// A negative extent mirrors, as in the classic call: the origin moves to the other end.
void Unmirror(std::int64_t& origin, std::int64_t& extent, bool& flip) {
    if (extent < 0) {
        origin += extent;
        extent = -extent;
        flip = !flip;
    }
}

BlitRects MakeBlitRects(int xDest, int yDest, int nDestWidth, int nDestHeight, int xSrc, int ySrc,
                        int nSrcWidth, int nSrcHeight) {
    BlitRects r{xDest, yDest, nDestWidth, nDestHeight, xSrc, ySrc, nSrcWidth, nSrcHeight};
    Unmirror(r.dx0, r.dw, r.flipX);
    Unmirror(r.dy0, r.dh, r.flipY);
    Unmirror(r.sx0, r.sw, r.flipX);
    Unmirror(r.sy0, r.sh, r.flipY);
    return r;
}

// Only 32-bit uncompressed pixels with a width and a height can be copied.
bool IsCopyableDib(const BITMAPINFOHEADER& header) {
    return header.biBitCount == 32 && header.biCompression == BI_RGB && header.biWidth > 0 &&
           header.biHeight != 0;
}

// Nearest neighbour: destination step i of n samples source step (2i + 1) * m / (2n), which is
// step i itself when the extents are equal.
std::int64_t NearestStep(std::int64_t i, std::int64_t m, std::int64_t n, bool flip) {
    const std::int64_t k = ((2 * i + 1) * m) / (2 * n);
    return flip ? m - 1 - k : k;
}

// Copies destination columns [x0, x1) of one row from the source line, top bytes cleared.
void CopySpan(const BlitRects& r, const std::uint32_t* line, std::int64_t dibWidth, std::uint32_t* out,
              int x0, int x1) {
    const bool bOneToOne = r.sw == r.dw && !r.flipX;
    for (std::int64_t x = x0; x < x1; ++x) {
        // The 1:1 copy of a window's image takes the source column at the same offset.
        const std::int64_t srcCol =
            r.sx0 + (bOneToOne ? x - r.dx0 : NearestStep(x - r.dx0, r.sw, r.dw, r.flipX));
        if (srcCol >= 0 && srcCol < dibWidth)
            out[x] = line[srcCol] & 0x00FFFFFFu;
    }
}
} // namespace

int CDC::StretchDIBits(int xDest, int yDest, int nDestWidth, int nDestHeight, int xSrc, int ySrc,
                       int nSrcWidth, int nSrcHeight, const void* lpBits, const BITMAPINFO* lpBitsInfo,
                       UINT iUsage, DWORD dwRop) {
    if (lpBits == nullptr || lpBitsInfo == nullptr || m_surface.bits == nullptr || iUsage != DIB_RGB_COLORS ||
        dwRop != SRCCOPY || !IsCopyableDib(lpBitsInfo->bmiHeader))
        return 0;
    if (nDestWidth == 0 || nDestHeight == 0 || nSrcWidth == 0 || nSrcHeight == 0)
        return 0;
    const BITMAPINFOHEADER& header = lpBitsInfo->bmiHeader;
    const std::int64_t dibWidth = header.biWidth;
    const bool bottomUp = header.biHeight > 0;
    const std::int64_t dibHeight = bottomUp ? header.biHeight : -static_cast<std::int64_t>(header.biHeight);
    const BlitRects r =
        MakeBlitRects(xDest, yDest, nDestWidth, nDestHeight, xSrc, ySrc, nSrcWidth, nSrcHeight);

    const auto* src = static_cast<const std::uint32_t*>(lpBits);
    SpanClipper clipper(m_surface, m_rcBase, m_excluded);
    const CRect& box = clipper.Box();
    const std::int64_t rowFirst = std::max<std::int64_t>(r.dy0, box.top);
    const std::int64_t rowLast = std::min<std::int64_t>(r.dy0 + r.dh, box.bottom);
    const std::int64_t colFirst = std::max<std::int64_t>(r.dx0, box.left);
    const std::int64_t colLast = std::min<std::int64_t>(r.dx0 + r.dw, box.right);
    if (colFirst >= colLast)
        return static_cast<int>(r.sh);
    for (std::int64_t y = rowFirst; y < rowLast; ++y) {
        // A bottom-up bitmap keeps the source rectangle's top line last in memory.
        const std::int64_t k = NearestStep(y - r.dy0, r.sh, r.dh, r.flipY);
        const std::int64_t srcRow = bottomUp ? r.sy0 + r.sh - 1 - k : r.sy0 + k;
        if (srcRow < 0 || srcRow >= dibHeight)
            continue;
        const std::uint32_t* line = src + srcRow * dibWidth;
        std::uint32_t* out = m_surface.bits + y * m_surface.pitch;
        clipper.ForEachSpan(static_cast<int>(y), static_cast<int>(colFirst), static_cast<int>(colLast),
                            [&](int x0, int x1) { CopySpan(r, line, dibWidth, out, x0, x1); });
    }
    return static_cast<int>(r.sh);
}

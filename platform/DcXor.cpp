// XOR drawing by hand: the guide circles, and the fills that lines and rectangles make under XOR.
//
// The picture window draws its guide circles and its rubber band with an XOR pen and erases them
// by drawing them again, so every pixel must be drawn exactly once. QPainter's outlines may paint a
// pixel twice where a curve turns, and such a pixel would vanish, so the circles and the rings of
// wide pens are plotted here point by point. QPainter's XOR fill is exact, but Qt hands a fill of
// many rows under a raster operation to worker threads of its own, whose hand-over the thread
// checker cannot follow; an XOR fill is no more than a loop over the clipped rectangles, so it is
// made here as well.
#include "platform/DcPrivate.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

using Points = std::vector<std::pair<std::int64_t, std::int64_t>>;

// Circles larger than these could never be seen whole and would cost memory in proportion to
// their size; a wide pen's ring is held point by point, so it is kept to screen sizes.
constexpr std::int64_t kMaxCircleRadius = 1 << 18;
constexpr std::int64_t kMaxWideCircleRadius = 1 << 14;

// The pixels of a midpoint circle of radius r about (cx, cy), with repeats where octants meet.
void CirclePoints(std::int64_t cx, std::int64_t cy, std::int64_t r, Points& pts) {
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
void RingPoints(std::int64_t cx, std::int64_t cy, std::int64_t r, std::int64_t nWidth, Points& pts) {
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

} // namespace

void CDC::Impl::XorFill(const QRect& rc, std::uint32_t color) {
    color &= 0x00FFFFFFu;
    for (const QRect& part : clip.intersected(rc)) {
        for (int y = part.top(); y <= part.bottom(); ++y) {
            std::uint32_t* row = surface.bits + static_cast<std::ptrdiff_t>(y) * surface.pitch;
            for (int x = part.left(); x <= part.right(); ++x)
                row[x] ^= color;
        }
    }
}

BOOL CDC::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    const std::int64_t left = std::min(x1, x2);
    const std::int64_t top = std::min(y1, y2);
    const std::int64_t side = static_cast<std::int64_t>(std::max(x1, x2)) - left;
    if (side != static_cast<std::int64_t>(std::max(y1, y2)) - top || x3 != x4 || y3 != y4)
        return FALSE;
    if (!m_pImpl->IsActive())
        return FALSE;
    if (side == 0)
        return TRUE;
    // A square box of side 2r about (cx, cy) gives the circle of radius r about (cx, cy), from
    // cx - r to cx + r inclusive.
    const std::int64_t r = side / 2;
    const std::int64_t cx = left + r;
    const std::int64_t cy = top + r;
    const std::int64_t nWidth = m_pPen->m_nWidth;
    Points pts;
    if (nWidth > 1) {
        if (r > kMaxWideCircleRadius || nWidth > kMaxWideCircleRadius)
            return FALSE;
        RingPoints(cx, cy, r, nWidth, pts);
    } else {
        if (r > kMaxCircleRadius)
            return FALSE;
        CirclePoints(cx, cy, r, pts);
    }
    std::sort(pts.begin(), pts.end());
    pts.erase(std::unique(pts.begin(), pts.end()), pts.end());

    const QColor pen = AfxQColor(m_pPen->m_color);
    const std::uint32_t color = pen.rgb() & 0x00FFFFFFu;
    for (const auto& [px, py] : pts) {
        if (px < 0 || py < 0 || px >= m_surface.width || py >= m_surface.height ||
            !m_pImpl->clip.contains(QPoint(static_cast<int>(px), static_cast<int>(py))))
            continue;
        std::uint32_t& pixel = m_surface.bits[py * m_surface.pitch + px];
        pixel = m_nRop == R2_XORPEN ? pixel ^ color : 0xFF000000u | color;
    }
    return TRUE;
}

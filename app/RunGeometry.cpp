// The shared arithmetic of a run; each formula is evaluated in exactly the order that fixes its bits.
#include "app/RunGeometry.h"

#include <tuple>
#include <utility>

namespace {

// The short side of the count image from its product (R / long) x short, truncated toward zero.
// A product that is not a number (a 0 x 0 or infinite region), negative, or beyond the long side
// cannot be converted to an int soundly, and such a side gets no points.
std::int32_t ShortSide(double product, std::int32_t nLong) {
    if (!(product >= 0.0 && product < static_cast<double>(nLong) + 1.0))
        return 0;
    return static_cast<std::int32_t>(product);
}

// The two ends of one axis, smaller first; equal ones (and NaN) keep their order.
std::pair<double, double> Ordered(double a, double b) {
    if (a > b)
        return {b, a};
    return {a, b};
}

} // namespace

PlaneRegion SortedRegion(double x1, double y1, double x2, double y2) {
    PlaneRegion region;
    std::tie(region.xMin, region.xMax) = Ordered(x1, x2);
    std::tie(region.yMin, region.yMax) = Ordered(y1, y2);
    return region;
}

CountImageSize CountImageSizeFor(const PlaneRegion& region, std::int32_t nResolution) {
    // A resolution below 0 would make the allocation size meaningless; it gives an empty image.
    const std::int32_t R = nResolution > 0 ? nResolution : 0;
    const double dx = region.xMax - region.xMin;
    const double dy = region.yMax - region.yMin;
    CountImageSize size;
    if (dx > dy) {
        size.width = R;
        size.height = ShortSide((R / dx) * dy, R);
    } else {
        size.height = R;
        size.width = ShortSide((R / dy) * dx, R);
    }
    return size;
}

BandColumns BandColumnsFor(const PlaneRegion& region, std::int32_t nWidth) {
    const double dx = region.xMax - region.xMin;
    const double W = nWidth;
    BandColumns columns;
    columns.x0 = region.xMin + 0.0 / W;
    columns.xExtent = (region.xMin + (W * dx) / W) - columns.x0;
    return columns;
}

BandRows BandRowsFor(const PlaneRegion& region, std::int32_t nHeight, std::int32_t k, std::int32_t nBands) {
    const double dy = region.yMax - region.yMin;
    const double H = nHeight;
    // k x H in 64 bits: the product outgrows an int for tall images split many ways.
    const std::int64_t nRunning = static_cast<std::int64_t>(k) * nHeight;
    BandRows rows;
    rows.first = static_cast<std::int32_t>(nRunning / nBands);
    rows.end = static_cast<std::int32_t>((nRunning + nHeight) / nBands);
    rows.y0 = region.yMin + (rows.first * dy) / H;
    rows.yExtent = (region.yMin + (rows.end * dy) / H) - rows.y0;
    return rows;
}

InversionCircle InversionCircleFor(const PlaneRegion& region, double ratio) {
    InversionCircle circle;
    circle.xCenter = (region.xMax + region.xMin) * 0.5;
    circle.yCenter = (region.yMax + region.yMin) * 0.5;
    const double w = region.xMax - region.xMin;
    const double h = region.yMax - region.yMin;
    const double shorter = w < h ? w : h;
    circle.r2 = (shorter * 0.5) * (shorter * 0.5) * ratio;
    return circle;
}

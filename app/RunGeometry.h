// The arithmetic of a run that both programs share: the sorted region, the count image's size,
// each band's rows and extents, and the circle of an inverted run.
#pragma once

#include <cstdint>

// A rectangle of the plane with xMin <= xMax and yMin <= yMax (unless a corner is not a number).
struct PlaneRegion {
    double xMin = -2.0;
    double yMin = -2.0;
    double xMax = 2.0;
    double yMax = 2.0;
};

// The region spanned by two corners given in either order.
PlaneRegion SortedRegion(double x1, double y1, double x2, double y2);

struct CountImageSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// The count image of a run over the region: the longer side gets nResolution points (the height
// when both are equal), the other its share, truncated. A resolution below 0 gives an empty image.
CountImageSize CountImageSizeFor(const PlaneRegion& region, std::int32_t nResolution);

// What every band of a run shares: the real coordinate of column 0 and the extent of all columns.
struct BandColumns {
    double x0 = 0.0;
    double xExtent = 0.0;
};

BandColumns BandColumnsFor(const PlaneRegion& region, std::int32_t nWidth);

// Band k of nBands: rows [first, end) of the count image, the imaginary coordinate of its first row
// and the extent of its rows.
struct BandRows {
    std::int32_t first = 0;
    std::int32_t end = 0;
    double y0 = 0.0;
    double yExtent = 0.0;
};

BandRows BandRowsFor(const PlaneRegion& region, std::int32_t nHeight, std::int32_t k, std::int32_t nBands);

// The circle of an inverted run: centred on the middle of the region, its squared radius the
// squared half of the shorter extent times the ratio (any ratio, zero and negative ones too).
struct InversionCircle {
    double xCenter = 0.0;
    double yCenter = 0.0;
    double r2 = 1.0;
};

InversionCircle InversionCircleFor(const PlaneRegion& region, double ratio);

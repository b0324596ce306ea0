// The plain escape-time loop on the worked points.
#include "engine/EscapeKernel.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// One point's stored value: a 1 x 1 band whose only sample is (x, y).
std::int32_t CountAt(double x, double y) {
    std::int32_t cell = 0;
    CalcBand band;
    band.pOut = &cell;
    band.nCols = 1;
    band.nRows = 1;
    band.x0 = x;
    band.y0 = y;
    band.dx = 1.0;
    band.dy = 1.0;
    std::atomic<std::int32_t> stop{0};
    ComputeBandReference(band, stop);
    return cell;
}

TEST(ReferenceKernel, WorkedPoints) {
    struct Case {
        double x, y;
        std::int32_t expected;
    };
    const Case cases[] = {
        {1.0, 0.0, 2},  {3.0, 0.0, 1},    {3.0, 1.0, 1},     {4.0, 0.0, 0}, {0.5, 0.0, 5}, {0.26, 0.0, 29},
        {-0.75, 0.1, 33}, {0.0, 1.1, 4}, {0.0, 0.0, 0},     {-2.0, 0.0, 0}, {0.0, 1.0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CountAt(c.x, c.y), c.expected) << c.x << " + " << c.y << "i";
}

} // namespace

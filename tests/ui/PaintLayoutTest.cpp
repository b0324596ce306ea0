// Layout of the picture in the window and the text of the coordinate label.
#include "ui/PaintLayout.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>

namespace {

TEST(PaintLayout, PlacesTheMarginBoxCentredWithTheSparePixelRightAndBelow) {
    struct Case {
        int cw, ch, dispW, dispH;
        PaintLayout expected;
    };
    const Case cases[] = {
        {840, 640, 800, 400, {840, 440, 0, 100, 20, 120, 820, 520}},
        {841, 641, 800, 400, {840, 440, 0, 100, 20, 120, 820, 520}},
        {840, 640, 300, 600, {340, 640, 250, 0, 270, 20, 570, 620}},
        {500, 30, 460, 460, {500, 500, 0, -235, 20, -215, 480, 245}},
    };
    for (const Case& c : cases) {
        const PaintLayout l = ComputePaintLayout(c.cw, c.ch, c.dispW, c.dispH, 20, 20);
        EXPECT_EQ(l.boxW, c.expected.boxW);
        EXPECT_EQ(l.boxH, c.expected.boxH);
        EXPECT_EQ(l.ox, c.expected.ox);
        EXPECT_EQ(l.oy, c.expected.oy);
        EXPECT_EQ(l.left, c.expected.left);
        EXPECT_EQ(l.top, c.expected.top);
        EXPECT_EQ(l.right, c.expected.right);
        EXPECT_EQ(l.bottom, c.expected.bottom);
    }
}

TEST(PaintLayout, LabelPrecisionFollowsTheExtentPerPixel) {
    struct Case {
        double extent;
        int size;
        int expected;
    };
    const Case cases[] = {
        {4.0, 840, 3},       {80.0, 800, 2},
        {1000.0, 800, 0},    {10000.0, 800, 0},
        {100000.0, 800, -1}, {0.0, 800, 0},
        {4.0, 0, 0},         {std::numeric_limits<double>::infinity(), 800, 0},
        {5e-324, 800, 0}, // the quotient underflows to zero: not finite
        {1e-300, 800, 303},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LabelPrecision(c.extent, c.size), c.expected) << c.extent << " over " << c.size;
}

TEST(PaintLayout, LabelTextHasTheCornersWithTheirPrecisions) {
    EXPECT_EQ(FormatRegionLabel(-2, -2, 2, 2, 840, 640), "( -2.000 , -2.000 )---( 2.000 , 2.000 )");
    // A negative precision counts as absent: six decimals.
    EXPECT_EQ(FormatRegionLabel(0, 0, 100000, 1, 800, 800),
              "( 0.000000 , 0.000 )---( 100000.000000 , 1.000 )");
    EXPECT_EQ(FormatRegionLabel(0.5, 0, 0.5, 1, 800, 800), "( 0 , 0.000 )---( 0 , 1.000 )");
}

TEST(PaintLayout, LabelTextHasNoLengthLimit) {
    // Extents near the smallest doubles ask for hundreds of decimals; huge coordinates for hundreds
    // of digits before the point.
    const std::string tiny = FormatRegionLabel(0, 0, 1e-300, 1e-300, 800, 600);
    char expected[400];
    std::snprintf(expected, sizeof expected, "%.*f", 303, 1e-300);
    EXPECT_NE(tiny.find(expected), std::string::npos);
    EXPECT_GT(tiny.size(), 4u * 300u);

    const double big = std::numeric_limits<double>::max();
    const std::string huge = FormatRegionLabel(-big, -big, big, big, 800, 600);
    EXPECT_GT(huge.size(), 4u * 309u);
    EXPECT_EQ(huge.rfind("( -1797693134862315", 0), 0u);
}

} // namespace

// The colour ramps: worked values, and a dense sweep against a plain evaluation of the stop tables.
#include "color/Palette.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

TEST(PaletteColor, WorkedValues) {
    struct Case {
        std::int32_t palette;
        double t;
        ColorValue expected;
    };
    const Case cases[] = {
        {PAL_BLUE, 0.3, 0x0011FF}, // an inner stop starts its own segment
        {PAL_MONO, 0.1, 0x191919}, // 25.5 truncates
        {PAL_MONO, 0.5, 0x7F7F7F},      {PAL_RED, 0.4, 0xFF7F00},
        {PAL_RED, 39 * 0.01, 0xFE7200}, // 255 x g + 255 x f = 254.99999999999997
        {PAL_NIGHT, 0.3, 0x212143},     // f = 0.4999999999999999
        {PAL_NIGHT, 0.45, 0x8890A1},    {PAL_NIGHT, 0.1, 0x000000},
        {PAL_NIGHT, 0.7, 0x000000},     {PAL_BLUE2, 0.65, 0xFFFF7F},
        {PAL_GREEN2, 0.6, 0xFF99FF},    {PAL_GREEN, 0.25, 0x00B82A},
        {PAL_BLUE, 0.99, 0xFAFDFF},     {PAL_BLUE, 1.0, 0x000000},
    };
    // PAL_NIGHT at 0.3 shows why the last bit matters: halfway to 0x444488 would be 34 and 68, but
    // with f just under a half they truncate to 33 and 67, giving 0x212143.
    for (const Case& c : cases)
        EXPECT_EQ(PaletteColor(c.palette, c.t), c.expected) << "palette " << c.palette << " t " << c.t;
}

// The ramp covers 0 up to but not including 1. At 1.0 the colour is black even for the four ramps
// whose last stop is white.
TEST(PaletteColor, BlackAtStartAndOutsideTheRamp) {
    for (std::int32_t p = 0; p < kPaletteCount; ++p) {
        for (double t : {0.0, 1.0, 1.5, -0.01})
            EXPECT_EQ(PaletteColor(p, t), 0x000000u) << "palette " << p << " t " << t;
    }
}

// -1 and 8 are the nearest indices on either side of the eight ramps; the extremes would expose a
// check that overflows.
TEST(PaletteColor, IndexOutsideTheRampsIsBlack) {
    for (std::int32_t p : {-1, 8, 1000, INT32_MIN, INT32_MAX})
        EXPECT_EQ(PaletteColor(p, 0.5), 0x000000u) << p;
}

// The stop tables written out again, evaluated by searching for the last stop at or below t.
struct Stop {
    // Positions rise strictly within a ramp, from 0.0 at the first stop to 1.0 at the last.
    // PlainRamp relies on both ends being there.
    double pos;
    std::uint32_t rgb;
};
// The outer index is the palette number, so the order of these lists must follow that of the
// palettes.
const std::vector<std::vector<Stop>> kStops = {
    {{0.0, 0x000000}, {0.3, 0x0011FF}, {0.5, 0x11BBFF}, {1.0, 0xFFFFFF}},
    {{0.0, 0x000000}, {0.3, 0xFF0000}, {0.5, 0xFFFF00}, {1.0, 0xFFFFFF}},
    {{0.0, 0x000000}, {0.3, 0x00DD33}, {0.5, 0xEEFF33}, {1.0, 0xFFFFFF}},
    {{0.0, 0x000000}, {0.3, 0x0000FF}, {0.5, 0xFF0000}, {0.6, 0xFFFF00}, {0.7, 0xFFFFFF}, {1.0, 0x000000}},
    {{0.0, 0x000000}, {0.3, 0xFF0000}, {0.5, 0xFF00FF}, {0.6, 0xFFFF00}, {0.7, 0xFFFFFF}, {1.0, 0x000000}},
    {{0.0, 0x000000}, {0.3, 0x00FF00}, {0.5, 0xFFFFFF}, {0.7, 0xFF33FF}, {0.85, 0xFF0000}, {1.0, 0x000000}},
    {{0.0, 0x000000}, {1.0, 0xFFFFFF}},
    {{0.0, 0x000000}, {0.2, 0x000000}, {0.4, 0x444488}, {0.5, 0xCCDDBB}, {0.6, 0x000000}, {1.0, 0x000000}},
};

std::uint32_t PlainRamp(const std::vector<Stop>& stops, double t) {
    // Written as a negated range test so that a NaN, for which both comparisons are false, also
    // gives black.
    if (!(t >= 0.0 && t < 1.0))
        return 0;
    // Starts at the last stop but one, so that stop k + 1 exists. The first stop at 0.0 ends the
    // search before k can pass below zero. In the fourth list, 0.55 steps back from 0.7 over 0.6
    // to 0.5.
    std::size_t k = stops.size() - 2;
    while (stops[k].pos > t)
        --k;
    const double f = (t - stops[k].pos) / (stops[k + 1].pos - stops[k].pos);
    const double g = 1.0 - f;
    std::uint32_t out = 0;
    for (int shift = 16; shift >= 0; shift -= 8) {
        const double a = (stops[k].rgb >> shift) & 0xFF;
        const double b = (stops[k + 1].rgb >> shift) & 0xFF;
        // The two products are formed separately and then added. A fused multiply-add could round
        // differently, and truncation can turn that last bit into a whole channel step.
        const double product1 = a * g;
        const double product2 = b * f;
        int v = static_cast<int>(product1 + product2);
        v = v < 0 ? 0 : (v > 255 ? 255 : v);
        out |= static_cast<std::uint32_t>(v) << shift;
    }
    return out;
}

TEST(PaletteColor, DenseSweepMatchesPlainEvaluation) {
    for (std::int32_t p = 0; p < kPaletteCount; ++p) {
        // The steps run from -0.01 to 1.01, so both black ends are swept along with the ramp.
        for (int k = -10; k <= 1010; ++k) {
            const double t = k * 0.001;
            // Equality is exact, so PaletteColor and PlainRamp must agree in rounding and
            // truncation as well as in their stops.
            ASSERT_EQ(PaletteColor(p, t), PlainRamp(kStops[static_cast<std::size_t>(p)], t))
                << "palette " << p << " t " << t;
        }
    }
}

} // namespace

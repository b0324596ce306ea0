// Smooth colours: the position in the ramp at its boundaries, the colour of points that never
// escape, and whole counts landing where the table puts them.
#include "color/SmoothColor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace {

constexpr std::int64_t kLargest = std::numeric_limits<std::int32_t>::max();

TEST(SmoothColor, PositionsInTheRamp) {
    struct Case {
        double mu;
        std::int64_t period;
        std::int32_t palette;
        int invert, reverse;
        ColorValue expected;
    };
    // t = frac(10 mu / P): PAL_MONO shows t as 255 t, truncated.
    const Case cases[] = {
        {50.0, 1000, PAL_MONO, 0, 0, 0x7F7F7F},
        {100.0, 1000, PAL_MONO, 0, 0, 0x000000},     // a whole run: t = 0
        {99.999999, 1000, PAL_MONO, 0, 0, 0xFEFEFE}, // just below the end of the ramp
        {-1e-17, 1000, PAL_MONO, 1, 0, 0xFFFFFFFF},  // 1 - 1e-19 rounds to 1: the next run's 0
        {-25.0, 1000, PAL_MONO, 0, 0, 0xBFBFBF},     // t = 0.75
        {0.25, 1, PAL_MONO, 0, 0, 0x7F7F7F},         // q = 2.5
        {25.0, 1000, PAL_MONO, 0, 1, 0xBFBFBF},      // reversed: 1 - 0.25
        {50.0, 1000, PAL_MONO, 1, 0, 0xFF808080},    // inverted: all 32 bits
        {30.0, 1000, PAL_BLUE, 0, 0, 0x0011FF},      // t = 0.3, an inner stop
        {kLargest, kLargest, PAL_MONO, 0, 0, 0x000000},
        {kLargest / 20.0, kLargest, PAL_MONO, 0, 0, 0x7F7F7F},
        {1e9 + 5.0, 100, PAL_MONO, 0, 0, 0x7F7F7F},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SmoothColor(c.mu, c.period, c.palette, c.invert, c.reverse), c.expected)
            << "mu " << c.mu << " period " << c.period << " palette " << c.palette << " invert " << c.invert
            << " reverse " << c.reverse;
}

TEST(SmoothColor, NeverEscapedAndZeroGetTheColourOfCountZero) {
    for (std::int32_t p = 0; p < kPaletteCount; ++p) {
        for (int invert = 0; invert <= 1; ++invert) {
            for (int reverse = 0; reverse <= 1; ++reverse) {
                ColorTable table{};
                FillColorTable(table, p, invert, reverse);
                for (double mu : {std::nan(""), HUGE_VAL, -HUGE_VAL, 0.0})
                    for (std::int64_t period : {1, 7, 1000})
                        ASSERT_EQ(SmoothColor(mu, period, p, invert, reverse), table[0])
                            << p << invert << reverse << " mu " << mu << " period " << period;
            }
        }
    }
}

// At a whole count the smooth colour is the table's, but for the last bit of t: at most one step
// of a channel apart.
TEST(SmoothColor, WholeCountsLandOnTheTable) {
    for (std::int32_t p = 0; p < kPaletteCount; ++p) {
        for (int invert = 0; invert <= 1; ++invert) {
            for (int reverse = 0; reverse <= 1; ++reverse) {
                ColorTable table{};
                FillColorTable(table, p, invert, reverse);
                for (std::int64_t period : {100, 1000}) {
                    for (int count = 0; count < 2000; ++count) {
                        const ColorValue smooth = SmoothColor(count, period, p, invert, reverse);
                        const ColorValue entry = table[static_cast<size_t>(ColorIndexOfCount(count, period))];
                        ASSERT_EQ(smooth >> 24, entry >> 24);
                        for (int shift : {16, 8, 0}) {
                            const int a = static_cast<int>((smooth >> shift) & 0xFF);
                            const int b = static_cast<int>((entry >> shift) & 0xFF);
                            ASSERT_LE(std::abs(a - b), 1) << p << invert << reverse << " count " << count
                                                          << " period " << period << " shift " << shift;
                        }
                    }
                }
            }
        }
    }
}

} // namespace

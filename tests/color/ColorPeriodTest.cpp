// The colour period: the table entry of a count, and the mapping of counts of any size through it.
#include "color/ColorTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace {

constexpr std::int32_t kLargest = std::numeric_limits<std::int32_t>::max();

TEST(ColorPeriod, EntryOfACount) {
    struct Case {
        // Three of the cases traced: 15 with period 7 leaves 1, and 1000 / 7 truncates to 142. The
        // largest count with period 1000 leaves 647, which is also its entry. 2147484 with the
        // largest period gives 2147484000 / 2147483647, so 1, the smallest count to reach that
        // entry.
        std::int32_t count, period, expected;
    };
    // (count mod P) x 1000 / P, truncated; the product exceeds 32 bits for large periods.
    const Case cases[] = {
        {0, 1000, 0},
        {999, 1000, 999},
        {1000, 1000, 0},
        {1999, 1000, 999},
        {kLargest - 1, 1000, 646},
        {kLargest, 1000, 647},
        {0, 1, 0},
        {12345, 1, 0},
        {kLargest, 1, 0},
        {1, 7, 142},
        {2, 7, 285},
        {3, 7, 428},
        {6, 7, 857},
        {7, 7, 0},
        {15, 7, 142},
        {150, 100, 500},
        {1, 3000, 0},
        {3, 3000, 1},
        {2999, 3000, 999},
        {1, kLargest, 0},
        {2147484, kLargest, 1},
        {kLargest - 1, kLargest, 999},
        {kLargest, kLargest, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColorIndexOfCount(c.count, c.period), c.expected) << c.count << " mod " << c.period;
}

// With a period of 1000 the multiplication and the division cancel, so nothing is lost to
// truncation.
TEST(ColorPeriod, DefaultPeriodGivesEveryCountItsOwnEntry) {
    for (std::int32_t count = 0; count < kColorTableSize; ++count)
        ASSERT_EQ(ColorIndexOfCount(count, kDefaultColorPeriod), count);
}

TEST(ColorPeriod, MappingFollowsTheRule) {
    ColorTable table{};
    // Each entry gets a different value, so a wrong index shows up as a wrong colour. The largest
    // addend, 999 x 7919 = 7911081, stays below 2^24 and leaves the top byte at 0xA5, which the
    // mapping must carry through as well.
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = static_cast<ColorValue>(0xA5000000u + i * 7919u);
    const std::vector<std::int32_t> counts = {
        0, 1, 2, 6, 7, 99, 100, 999, 1000, 1001, 65536, kLargest - 1, kLargest};
    std::vector<ColorValue> colors(counts.size());
    // Period 1 sends each count to entry 0. The largest period does so too for these counts,
    // except for kLargest - 1, which lands on 999.
    for (std::int32_t period : {1, 7, 1000, 4096, kLargest}) {
        MapCountsToColors(counts.data(), counts.size(), table, colors.data(), period);
        for (size_t k = 0; k < counts.size(); ++k)
            ASSERT_EQ(colors[k], table[static_cast<size_t>(ColorIndexOfCount(counts[k], period))])
                << "count " << counts[k] << " period " << period;
    }
    // The default period maps counts below 1000 as the plain mapping does.
    const std::vector<std::int32_t> small = {0, 1, 99, 100, 500, 999};
    // The overload without a period is given only counts that are themselves table indices.
    std::vector<ColorValue> plain(small.size());
    std::vector<ColorValue> periodic(small.size());
    MapCountsToColors(small.data(), small.size(), table, plain.data());
    MapCountsToColors(small.data(), small.size(), table, periodic.data(), kDefaultColorPeriod);
    EXPECT_EQ(periodic, plain);
}

} // namespace

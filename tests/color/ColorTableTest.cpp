// The colour table: worked entries, the period of 100 and the black (or inverted white) entries.
#include "color/ColorTable.h"

#include <gtest/gtest.h>

namespace {

ColorTable Filled(std::int32_t palette, int invert, int reverse) {
    ColorTable table{};
    FillColorTable(table, palette, invert, reverse);
    return table;
}

TEST(ColorTable, WorkedEntries) {
    struct Case {
        std::int32_t palette;
        int invert;
        int reverse;
        int index;
        // Worked from the ramps: PAL_MONO at entry 50 is 127.5, truncated to 0x7F, and inverting
        // all 32 bits gives 0xFF808080. Reversed, entry 1 is read at 0.99: 252.45 truncates to
        // 0xFC, whose inverse is 0x03.
        ColorValue expected;
    };
    const Case cases[] = {
        {PAL_BLUE2, 0, 0, 30, 0x0000FF},
        {PAL_BLUE2, 0, 0, 70, 0xFEFEFE}, // 70 x 0.01 is just past the stop
                                         // at 0.7
        {PAL_BLUE2, 0, 0, 170, 0xFEFEFE},
        {PAL_RED, 0, 1, 0, 0x000000},
        {PAL_RED, 0, 1, 1, 0xFFFFF9},
        {PAL_RED, 0, 1, 50, 0xFFFF00},
        {PAL_RED, 0, 1, 99, 0x080000},
        {PAL_MONO, 0, 0, 50, 0x7F7F7F},
        {PAL_MONO, 1, 0, 50, 0xFF808080},
        {PAL_MONO, 1, 0, 0, 0xFFFFFFFF},
        {PAL_MONO, 1, 1, 1, 0xFF030303},
    };
    for (const Case& c : cases) {
        const ColorTable table = Filled(c.palette, c.invert, c.reverse);
        EXPECT_EQ(table[static_cast<std::size_t>(c.index)], c.expected)
            << "palette " << c.palette << " invert " << c.invert << " reverse " << c.reverse << " entry "
            << c.index;
    }
}

// Entries 0, 100, 200 and so on sit at position 0, or at 1 when reversed. Both are black in every
// ramp, the second because a ramp ends just before 1.
TEST(ColorTable, PeriodAndBlackEntriesForEverySetting) {
    for (std::int32_t p = 0; p < kPaletteCount; ++p) {
        for (int invert = 0; invert <= 1; ++invert) {
            for (int reverse = 0; reverse <= 1; ++reverse) {
                const ColorTable table = Filled(p, invert, reverse);
                // Inversion flips the unused top byte too, so inverted black is 0xFFFFFFFF and not
                // 0x00FFFFFF.
                const ColorValue black = invert != 0 ? 0xFFFFFFFFu : 0x000000u;
                for (std::size_t i = 0; i < table.size(); ++i) {
                    if (i % 100 == 0) {
                        ASSERT_EQ(table[i], black) << p << invert << reverse << " entry " << i;
                    }
                    // The last 100 entries have no partner further on; they are compared only as
                    // the later half of a pair.
                    if (i + 100 < table.size()) {
                        ASSERT_EQ(table[i + 100], table[i]) << p << invert << reverse << " entry " << i;
                    }
                }
            }
        }
    }
}

TEST(ColorTable, EntriesAreTheRampAtHundredths) {
    for (std::int32_t p = 0; p < kPaletteCount; ++p) {
        const ColorTable plain = Filled(p, 0, 0);
        const ColorTable inverted = Filled(p, 1, 0);
        const ColorTable reversed = Filled(p, 0, 1);
        for (int i = 0; i < kColorTableSize; ++i) {
            // The position has to be this product and not i / 100.0, because the colours are
            // compared exactly. 70 x 0.01 comes out just above 0.7, where PAL_BLUE2 gives
            // 0xFEFEFE, while 0.7 itself would give 0xFFFFFF.
            const double t = (i % 100) * 0.01;
            const auto k = static_cast<std::size_t>(i);
            ASSERT_EQ(plain[k], PaletteColor(p, t)) << p << " entry " << i;
            ASSERT_EQ(inverted[k], ~PaletteColor(p, t)) << p << " entry " << i;
            // Reversal changes the position before the ramp is evaluated; it does not mirror
            // finished entries. Entry 0 is therefore read at 1.0 and stays black.
            ASSERT_EQ(reversed[k], PaletteColor(p, 1.0 - t)) << p << " entry " << i;
        }
    }
}

} // namespace

// The box filter from colour image to display image, called directly: block bounds, averages,
// enlargement, the placeholder, and the rows it asks for before it reads them.
#include "ui/BoxFilter.h"

#include "support/Counts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

// The display image the filter makes of src (srcW x srcH) at w x h.
std::vector<std::uint32_t> Filter(const std::vector<ColorValue>& src, int srcW, int srcH, int w, int h) {
    // The fill value is non-zero in every byte, so a pixel the filter leaves unwritten fails a
    // comparison instead of passing for black.
    std::vector<std::uint32_t> out(static_cast<size_t>(w) * h, 0xDEADBEEF);
    BoxFilter(src.data(), srcW, srcH, out.data(), w, h);
    return out;
}

TEST(BoxFilter, EqualSizeCopiesWithoutTheTopByte) {
    std::vector<ColorValue> src = RandomColors(300, 300, 7);
    // Index 12345 is row 41, column 45. Its top byte is set here so that at least one value proves
    // the masking, whatever the random fill holds.
    src[12345] = 0xFF102030;
    const std::vector<std::uint32_t> out = Filter(src, 300, 300, 300, 300);
    EXPECT_EQ(out[12345], 0x00102030u);
    for (size_t k = 0; k < src.size(); ++k)
        ASSERT_EQ(out[k], src[k] & 0x00FFFFFFu) << k;
}

TEST(BoxFilter, ReductionColumnBlocks) {
    // 1000 x 10 to 300 x 3; a lit source column shows only in the display column that takes it.
    struct Probe {
        int srcCol;
        int dispCol;
    };
    // Display column j takes the source columns from j x 1000 / 300 up to, but not including, (j +
    // 1) x 1000 / 300, both truncated. Column 0 takes 0 to 2, column 1 takes 3 to 5, column 2
    // takes 6 to 9, and column 299 takes 996 to 999. The probes sit on both sides of these bounds.
    const Probe probes[] = {{0, 0}, {2, 0},     {3, 1},     {5, 1},    {6, 2},
                            {9, 2}, {995, 298}, {996, 299}, {999, 299}};
    for (const Probe& p : probes) {
        std::vector<ColorValue> src(1000 * 10, 0);
        // Every source row is lit, so the result does not depend on the row blocks. Full red stays
        // visible after averaging with dark neighbours: 255 / 4 is still 63.
        for (int y = 0; y < 10; ++y)
            src[static_cast<size_t>(y) * 1000 + p.srcCol] = 0xFF0000;
        const std::vector<std::uint32_t> out = Filter(src, 1000, 10, 300, 3);
        for (int j = 0; j < 300; ++j) {
            const bool lit = out[static_cast<size_t>(j)] != 0;
            ASSERT_EQ(lit, j == p.dispCol) << "source column " << p.srcCol << ", display column " << j;
        }
    }
}

TEST(BoxFilter, EnlargementRepeatsSourcePixels) {
    // 300 x 30 to 800 x 80: each pixel is the one source value at (i x 30 / 80, j x 300 / 800).
    const std::vector<ColorValue> src = RandomColors(300, 30, 11);
    const std::vector<std::uint32_t> out = Filter(src, 300, 30, 800, 80);
    // Columns 0 to 2 share source column 0 because 2 x 300 / 800 truncates to 0, while 3 x 300 /
    // 800 = 1.125 moves on to column 1.
    EXPECT_EQ(out[0], src[0] & 0xFFFFFF);
    EXPECT_EQ(out[1], src[0] & 0xFFFFFF);
    EXPECT_EQ(out[2], src[0] & 0xFFFFFF);
    EXPECT_EQ(out[3], src[1] & 0xFFFFFF);
    for (int i = 0; i < 80; ++i) {
        for (int j = 0; j < 800; ++j)
            ASSERT_EQ(out[static_cast<size_t>(i) * 800 + j],
                      src[static_cast<size_t>(i * 30 / 80) * 300 + j * 300 / 800] & 0xFFFFFF)
                << i << "," << j;
    }
}

TEST(BoxFilter, BlockAveragesTruncate) {
    // 3 x 3 to 2 x 2: blocks of 1, 2, 2 and 4 values.
    std::vector<ColorValue> src(9, 0);
    // The channels must be summed apart. Halving the packed sum 0x03FD00 would give 0x01FE80, with
    // the lost half of green showing up as blue.
    src[1] = 0x01FF00;
    src[2] = 0x02FE00;
    src[3] = 0x000001;
    src[6] = 0x000002;
    src[4] = 0x0A0000;
    src[5] = 0x0B0000;
    src[7] = 0x0B0000;
    src[8] = 0x0B0000;
    // With 3 x 1 / 2 truncated to 1, the first row and column of blocks are one source pixel wide
    // and the second ones two. Hence out[1] averages src[1] and src[2], out[2] averages src[3] and
    // src[6], and out[3] takes the remaining four.
    const std::vector<std::uint32_t> out = Filter(src, 3, 3, 2, 2);
    EXPECT_EQ(out[0], 0x000000u);
    EXPECT_EQ(out[1], 0x01FE00u); // red (1 + 2) / 2, green (255 + 254) / 2
    EXPECT_EQ(out[2], 0x000001u); // blue (1 + 2) / 2
    EXPECT_EQ(out[3], 0x0A0000u); // red (10 + 11 + 11 + 11) / 4
}

TEST(BoxFilter, MatchesAPlainBoxFilter) {
    struct Case {
        int srcW, srcH, w, h;
        enum Fill { Random, AllMax, AllMaxButOne } fill; // the largest sums, and one short of a multiple
    };
    // The sizes cover reductions, enlargements, a whole image in one pixel, and near-equal sizes.
    // At 301 to 300 columns only the last display column takes two source columns, an easy place
    // for a bound to slip.
    const Case cases[] = {
        {1000, 1000, 300, 300, Case::Random},   {997, 613, 800, 491, Case::Random},
        {997, 613, 800, 491, Case::AllMax},     {997, 613, 800, 491, Case::AllMaxButOne},
        {123, 457, 161, 600, Case::Random},     {50, 70, 428, 600, Case::Random},
        {1000, 10, 300, 3, Case::Random},       {7, 1000, 4, 600, Case::Random},
        {1000, 7, 800, 5, Case::Random},        {301, 299, 300, 298, Case::Random},
        {299, 301, 298, 300, Case::Random},     {1999, 3, 800, 1, Case::Random},
        {1000, 1000, 1, 1, Case::Random},       {1000, 1000, 1, 1, Case::AllMax},
        {1000, 1000, 1, 1, Case::AllMaxButOne}, {1000, 1000, 2, 2, Case::AllMaxButOne},
        {1500, 1500, 1, 1, Case::Random},       {1500, 1500, 1, 1, Case::AllMaxButOne},
        {960, 960, 60, 60, Case::Random},       {960, 960, 60, 60, Case::AllMax},
        {1000, 1000, 60, 60, Case::Random},     {1000, 1000, 60, 60, Case::AllMax},
        {997, 613, 50, 30, Case::AllMaxButOne},
    };
    // The seed advances only for random fills, so each of those cases gets its own repeatable
    // image.
    unsigned seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.srcW << "x" << c.srcH << " to " << c.w << "x" << c.h << " fill " << c.fill);
        std::vector<ColorValue> src =
            c.fill == Case::Random
                ? RandomColors(c.srcW, c.srcH, seed++)
                : std::vector<ColorValue>(static_cast<size_t>(c.srcW) * c.srcH, 0xFFFFFFFF);
        // One value a step lower makes each channel's sum 255 x n - 1 in its block of n pixels,
        // which must truncate to 254. Over 1000 x 1000 pixels the true mean is 254.999999, so a
        // filter that rounds, or divides too coarsely, would give 255.
        if (c.fill == Case::AllMaxButOne)
            src[src.size() / 2] = 0xFFFEFEFE;
        const std::vector<std::uint32_t> expected = IndependentBoxFilter(src, c.srcW, c.srcH, c.w, c.h);
        const std::vector<std::uint32_t> actual = Filter(src, c.srcW, c.srcH, c.w, c.h);
        for (size_t k = 0; k < expected.size(); ++k)
            ASSERT_EQ(actual[k], expected[k]) << "row " << k / c.w << " column " << k % c.w;
    }
}

TEST(BoxFilter, PlaceholderWithoutAColourImageAndBlackWithoutPixels) {
    std::vector<std::uint32_t> out(300 * 300, 0xDEADBEEF);
    BoxFilter(nullptr, 0, 0, out.data(), 300, 300);
    // The placeholder is a board of 10-pixel squares, grey where row / 10 + col / 10 is odd: (15,
    // 5) gives 1 + 0, grey, and (299, 299) gives 29 + 29, black.
    auto at = [&](int row, int col) { return out[static_cast<size_t>(row) * 300 + col]; };
    EXPECT_EQ(at(0, 0), 0x000000u);
    EXPECT_EQ(at(0, 10), 0x404040u);
    EXPECT_EQ(at(10, 10), 0x000000u);
    EXPECT_EQ(at(15, 5), 0x404040u);
    EXPECT_EQ(at(9, 9), 0x000000u);
    EXPECT_EQ(at(299, 299), 0x000000u);

    // A non-null pointer with no pixels is a different case from a null one: the result is plain
    // black. The first pass starts from the placeholder's grey squares, so the black has to be
    // written.
    const ColorValue none = 0xFFFFFF;
    for (const auto& [srcW, srcH] : {std::pair{0, 0}, std::pair{5, 0}, std::pair{0, 5}}) {
        BoxFilter(&none, srcW, srcH, out.data(), 300, 300);
        EXPECT_EQ(out, std::vector<std::uint32_t>(300 * 300, 0u)) << srcW << " x " << srcH;
    }

    // No display pixels: nothing is written.
    std::uint32_t untouched = 0xDEADBEEF;
    BoxFilter(&none, 1, 1, &untouched, 0, 5);
    BoxFilter(&none, 1, 1, &untouched, 5, -1);
    EXPECT_EQ(untouched, 0xDEADBEEFu);
}

TEST(BoxFilter, AsksForSourceRowsBeforeReadingThem) {
    // Rows not yet asked for hold junk; the hook puts the real values in. A filter that read a row
    // before asking for it would show the junk.
    struct Case {
        int srcW, srcH, w, h;
    };
    const Case cases[] = {{1000, 1000, 300, 300}, {50, 70, 428, 600}, {1999, 3, 800, 1}, {7, 1000, 4, 600}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.srcW << "x" << c.srcH << " to " << c.w << "x" << c.h);
        const std::vector<ColorValue> real = RandomColors(c.srcW, c.srcH, 3);
        std::vector<ColorValue> src(real.size(), 0xFFFFFFFF);
        std::int32_t nReady = 0;
        bool bFell = false;
        std::vector<std::uint32_t> out(static_cast<size_t>(c.w) * c.h);
        // The argument y1 is the end of the rows needed, exclusive. In the 1999 x 3 case the
        // single display row covers all three source rows, so 3 must be asked for before anything
        // is read.
        BoxFilter(src.data(), c.srcW, c.srcH, out.data(), c.w, c.h, [&](std::int32_t y1) {
            // Requests may repeat, as when an enlargement uses one source row for several display
            // rows, but must not go back. The flag keeps a single fall on record.
            bFell = bFell || y1 < nReady;
            for (; nReady < y1; ++nReady)
                for (int x = 0; x < c.srcW; ++x) {
                    const size_t k = static_cast<size_t>(nReady) * c.srcW + x;
                    src[k] = real[k];
                }
        });
        EXPECT_FALSE(bFell);
        // The requests must end exactly at the image height, with no row left out and none asked
        // for beyond the last.
        EXPECT_EQ(nReady, c.srcH);
        EXPECT_EQ(out, IndependentBoxFilter(real, c.srcW, c.srcH, c.w, c.h));
    }
}

} // namespace

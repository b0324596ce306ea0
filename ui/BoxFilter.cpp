// The box filter that turns a colour image into the display image: integer block averages over
// source rows and columns, and the placeholder checkerboard while there is no colour image.
#include "ui/BoxFilter.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Exact truncating division of a channel sum by a block's value count n, without a divide per
// pixel. Sums never exceed 255 x n, so for n <= 2^20 the quotient is (sum x M) >> 52 with
// M = 2^52 / n + 1: the added error sum x (M - 2^52 / n) / 2^52 stays below 1 / n, too little to
// reach the next integer, and the product stays below 2^61. Larger blocks divide directly.
constexpr int kMagicShift = 52;
constexpr std::uint32_t kMaxMagicCount = 1u << 20;

std::uint64_t DivisionMagic(std::uint32_t n) {
    return ((std::uint64_t{1} << kMagicShift) / n) + 1;
}

std::uint32_t DivideByMagic(std::uint32_t sum, std::uint64_t magic) {
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(sum) * magic) >> kMagicShift);
}

// The source columns [start, end) of each display column, the same for every row. Widths differ
// by at most one, so a row of blocks needs only a divisor or two.
struct ColumnBlocks {
    std::vector<std::uint32_t> start;
    std::vector<std::uint32_t> end;
    std::uint32_t minWidth = 0;
    std::uint32_t maxWidth = 0;
};

ColumnBlocks MakeColumnBlocks(std::int32_t srcW, std::int32_t dispW) {
    ColumnBlocks blocks;
    blocks.start.resize(static_cast<std::size_t>(dispW));
    blocks.end.resize(static_cast<std::size_t>(dispW));
    blocks.minWidth = static_cast<std::uint32_t>(srcW);
    blocks.maxWidth = 1;
    for (std::int32_t j = 0; j < dispW; ++j) {
        const std::int32_t x0 = MulDivTrunc(j, srcW, dispW);
        std::int32_t x1 = MulDivTrunc(j + 1, srcW, dispW);
        if (x1 == x0)
            x1 = x0 + 1;
        const auto width = static_cast<std::uint32_t>(x1 - x0);
        blocks.start[static_cast<std::size_t>(j)] = static_cast<std::uint32_t>(x0);
        blocks.end[static_cast<std::size_t>(j)] = static_cast<std::uint32_t>(x1);
        blocks.minWidth = std::min(blocks.minWidth, width);
        blocks.maxWidth = std::max(blocks.maxWidth, width);
    }
    return blocks;
}

// Blocks of up to 257 values are summed two channels to a word: red and blue of a value as
// 0x00RR00BB, whose 16-bit fields cannot carry into each other (257 x 255 < 2^16), and green in
// place as 0x0000GG00.
constexpr std::uint32_t kMaxNarrowCount = 257;

// Each block's columns of the packed column sums added up and divided: minWidth columns and
// perhaps one more, which is masked in rather than looped over, so the inner loop runs the same
// number of times for every block. kWidth is minWidth when fixed at compile time, or 0.
template <std::uint32_t kWidth>
void SumNarrowBlocks(const std::uint32_t* pRB, const std::uint32_t* pG, const ColumnBlocks& blocks,
                     std::uint32_t minWidth, const std::uint64_t (&magic)[2], std::uint32_t* pOut) {
    const std::uint32_t width = kWidth != 0 ? kWidth : minWidth;
    const std::size_t n = blocks.start.size();
    for (std::size_t j = 0; j < n; ++j) {
        const std::uint32_t x0 = blocks.start[j];
        const std::uint32_t extra = blocks.end[j] - x0 - width;
        const std::uint32_t mask = 0u - extra;
        std::uint32_t rb = pRB[x0 + width] & mask;
        std::uint32_t g = pG[x0 + width] & mask;
        for (std::uint32_t k = 0; k < width; ++k) {
            rb += pRB[x0 + k];
            g += pG[x0 + k];
        }
        const std::uint64_t m = magic[extra];
        pOut[j] = (DivideByMagic(rb >> 16, m) << 16) | (DivideByMagic(g >> 8, m) << 8) |
                  DivideByMagic(rb & 0xFFFF, m);
    }
}

// One display row from the source rows [pFirst, pFirst + rows x srcW), narrow blocks: the column
// sums over the rows first, then each block's columns added up. The column arrays have srcW + 1
// entries, the last one 0, so that the masked read past a block at the right edge stays inside.
void ReduceNarrowRow(const ColorValue* pFirst, std::size_t srcW, std::uint32_t rows,
                     const ColumnBlocks& blocks, std::uint32_t* pRB, std::uint32_t* pG, std::uint32_t* pOut) {
    for (std::size_t x = 0; x < srcW; ++x) {
        pRB[x] = pFirst[x] & 0x00FF00FFu;
        pG[x] = pFirst[x] & 0x0000FF00u;
    }
    for (std::uint32_t y = 1; y < rows; ++y) {
        const ColorValue* pRow = pFirst + y * srcW;
        for (std::size_t x = 0; x < srcW; ++x) {
            pRB[x] += pRow[x] & 0x00FF00FFu;
            pG[x] += pRow[x] & 0x0000FF00u;
        }
    }
    pRB[srcW] = 0;
    pG[srcW] = 0;
    const std::uint32_t width = blocks.minWidth;
    const std::uint64_t magic[2] = {DivisionMagic(width * rows), DivisionMagic((width + 1) * rows)};
    // The common narrow widths get loops of a fixed length, which the compiler lays out flat.
    switch (width) {
    case 1:
        SumNarrowBlocks<1>(pRB, pG, blocks, width, magic, pOut);
        break;
    case 2:
        SumNarrowBlocks<2>(pRB, pG, blocks, width, magic, pOut);
        break;
    case 3:
        SumNarrowBlocks<3>(pRB, pG, blocks, width, magic, pOut);
        break;
    default:
        SumNarrowBlocks<0>(pRB, pG, blocks, width, magic, pOut);
        break;
    }
}

// The same for larger blocks: one 32-bit sum per channel (no block sum reaches 2^32), divided
// exactly by magic or, for the largest blocks, directly. Each of the three arrays has srcW + 1
// entries.
void ReduceWideRow(const ColorValue* pFirst, std::size_t srcW, std::uint32_t rows, const ColumnBlocks& blocks,
                   std::uint32_t* pR, std::uint32_t* pG, std::uint32_t* pB, std::uint32_t* pOut) {
    for (std::size_t x = 0; x < srcW; ++x) {
        const ColorValue v = pFirst[x];
        pR[x] = (v >> 16) & 0xFF;
        pG[x] = (v >> 8) & 0xFF;
        pB[x] = v & 0xFF;
    }
    for (std::uint32_t y = 1; y < rows; ++y) {
        const ColorValue* pRow = pFirst + y * srcW;
        for (std::size_t x = 0; x < srcW; ++x) {
            const ColorValue v = pRow[x];
            pR[x] += (v >> 16) & 0xFF;
            pG[x] += (v >> 8) & 0xFF;
            pB[x] += v & 0xFF;
        }
    }
    pR[srcW] = 0;
    pG[srcW] = 0;
    pB[srcW] = 0;
    const std::uint32_t width = blocks.minWidth;
    const bool useMagic = (width + 1) * rows <= kMaxMagicCount;
    const std::uint64_t magic[2] = {useMagic ? DivisionMagic(width * rows) : 0,
                                    useMagic ? DivisionMagic((width + 1) * rows) : 0};
    const std::size_t n = blocks.start.size();
    for (std::size_t j = 0; j < n; ++j) {
        const std::uint32_t x0 = blocks.start[j];
        const std::uint32_t extra = blocks.end[j] - x0 - width;
        const std::uint32_t mask = 0u - extra;
        std::uint32_t r = pR[x0 + width] & mask;
        std::uint32_t g = pG[x0 + width] & mask;
        std::uint32_t b = pB[x0 + width] & mask;
        for (std::uint32_t k = 0; k < width; ++k) {
            r += pR[x0 + k];
            g += pG[x0 + k];
            b += pB[x0 + k];
        }
        if (useMagic) {
            const std::uint64_t m = magic[extra];
            pOut[j] = (DivideByMagic(r, m) << 16) | (DivideByMagic(g, m) << 8) | DivideByMagic(b, m);
        } else {
            const std::uint32_t count = (width + extra) * rows;
            pOut[j] = ((r / count) << 16) | ((g / count) << 8) | (b / count);
        }
    }
}

} // namespace

void BoxFilter(const ColorValue* pColors, std::int32_t srcW, std::int32_t srcH, std::uint32_t* pDisplay,
               std::int32_t dispW, std::int32_t dispH, const SourceRowsNeeded& rowsNeeded,
               std::int32_t nSquare) {
    if (dispW <= 0 || dispH <= 0 || pDisplay == nullptr)
        return;
    const std::size_t rowPixels = static_cast<std::size_t>(dispW);

    if (pColors == nullptr) {
        // The placeholder: squares from the bottom-left corner, which is black.
        nSquare = nSquare > 0 ? nSquare : 1;
        for (std::int32_t i = 0; i < dispH; ++i) {
            std::uint32_t* pRow = pDisplay + static_cast<std::size_t>(i) * rowPixels;
            for (std::int32_t j = 0; j < dispW; ++j)
                pRow[j] = ((i / nSquare + j / nSquare) % 2) != 0 ? 0x404040u : 0x000000u;
        }
        return;
    }

    if (srcW <= 0 || srcH <= 0) {
        // Every block of a colour image without pixels is empty and averages to black.
        std::fill_n(pDisplay, rowPixels * static_cast<std::size_t>(dispH), 0u);
        return;
    }

    const ColumnBlocks blocks = MakeColumnBlocks(srcW, dispW);
    const std::size_t srcPixels = static_cast<std::size_t>(srcW);
    // Column sums of the current display row's source rows, srcW + 1 entries per array.
    std::vector<std::uint32_t> columnSums;
    std::int32_t prevY0 = -1;
    std::int32_t prevY1 = -1;
    for (std::int32_t i = 0; i < dispH; ++i) {
        const std::int32_t y0 = MulDivTrunc(i, srcH, dispH);
        std::int32_t y1 = MulDivTrunc(i + 1, srcH, dispH);
        if (y1 == y0)
            y1 = y0 + 1;
        if (rowsNeeded)
            rowsNeeded(y1);
        std::uint32_t* pOut = pDisplay + static_cast<std::size_t>(i) * rowPixels;
        if (y0 == prevY0 && y1 == prevY1) {
            // An enlarged image repeats source rows: the row below has exactly these blocks.
            std::memcpy(pOut, pOut - rowPixels, rowPixels * sizeof(std::uint32_t));
            continue;
        }
        prevY0 = y0;
        prevY1 = y1;
        const ColorValue* pFirst = pColors + static_cast<std::size_t>(y0) * srcPixels;
        const auto rows = static_cast<std::uint32_t>(y1 - y0);
        if (rows == 1 && blocks.maxWidth == 1) {
            // One source value per pixel: a copy without the top byte.
            for (std::size_t j = 0; j < rowPixels; ++j)
                pOut[j] = pFirst[blocks.start[j]] & 0x00FFFFFFu;
        } else if (blocks.maxWidth * rows <= kMaxNarrowCount) {
            columnSums.resize(2 * (srcPixels + 1));
            ReduceNarrowRow(pFirst, srcPixels, rows, blocks, columnSums.data(),
                            columnSums.data() + srcPixels + 1, pOut);
        } else {
            columnSums.resize(3 * (srcPixels + 1));
            ReduceWideRow(pFirst, srcPixels, rows, blocks, columnSums.data(),
                          columnSums.data() + srcPixels + 1, columnSums.data() + 2 * (srcPixels + 1), pOut);
        }
    }
}

// The two images a run writes, as PNG jobs over its count image.
#include "render/RenderRun.h"

#include "color/ColorTable.h"
#include "engine/WinThreadCalc.h"

#include <algorithm>

#ifndef QUADRALUME_VERSION
// Describes the two PNGs of a run without drawing them: each function returns a PngJob whose pack
// closure turns a stretch of one row's counts into bytes when it is called. PictureJob takes
// counts through a colour table to RGB, and CountsJob starts from that job and swaps in plain
// 16-bit grey. The closures hold a bare pointer to the count cells, so the cells must outlive the
// job.
#define QUADRALUME_VERSION "0"
#endif

std::string RenderSoftwareText() {
    return std::string("quadralume-render ") + QUADRALUME_VERSION;
}

PngJob PictureJob(const std::int32_t* pCounts, CountImageSize size, const RenderSettings& s, int nThreads) {
    ColorTable table;
    FillColorTable(table, s.nPalette, s.bInvertBrightness, s.bReverseOrder);
    const std::int64_t W = size.width;
    const std::int64_t H = size.height;
    PngJob job;
    job.format = PngFormat{static_cast<std::uint32_t>(W), static_cast<std::uint32_t>(H), 8, kPngColorRgb, 3};
    job.texts = SettingsToText(s);
    job.texts.emplace_back("Software", RenderSoftwareText());
    job.nThreads = nThreads;
    // Counts beyond the table's 1000 entries, or another period, go through the period's rule;
    // the default keeps the plain lookup it always had.
    const std::int32_t period = s.nColorPeriod;
    const bool bPeriod = period != kDefaultColorPeriod || s.nIterations > kColorTableSize;
    const bool bTopFirst = CountRowsFromTop(s);
    // The table is captured by value because the closure is called after this function's local one
    // is gone.
    job.pack = [table, pCounts, W, H, period, bPeriod, bTopFirst](std::int64_t row, std::int64_t x0,
                                                                  std::int64_t x1, std::uint8_t* pOut) {
        ColorValue colors[4096];
        // Cells may lie bottom row first: with H = 100, picture row 0 then reads cell row 99.
        const std::int32_t* pCells = pCounts + static_cast<std::size_t>((bTopFirst ? row : H - 1 - row) * W);
        for (std::int64_t x = x0; x < x1; x += 4096) {
            // Blocks of 4096 fit the fixed array on the stack; 10000 pixels go as 4096, 4096 and
            // 1808.
            const std::int64_t n = std::min<std::int64_t>(4096, x1 - x);
            if (bPeriod)
                MapCountsToColors(pCells + x, static_cast<std::size_t>(n), table, colors, period);
            else
                MapCountsToColors(pCells + x, static_cast<std::size_t>(n), table, colors);
            for (std::int64_t k = 0; k < n; ++k) {
                const ColorValue c = colors[k];
                *pOut++ = static_cast<std::uint8_t>(c >> 16);
                *pOut++ = static_cast<std::uint8_t>(c >> 8);
                *pOut++ = static_cast<std::uint8_t>(c);
            }
        }
    };
    return job;
}

PngJob CountsJob(const std::int32_t* pCounts, CountImageSize size, const RenderSettings& s, int nThreads) {
    // Texts and thread count carry over, so both files store the same settings.
    PngJob job = PictureJob(pCounts, size, s, nThreads);
    job.format.bitDepth = 16;
    job.format.colorType = kPngColorGrey;
    job.format.bytesPerPixel = 2;
    const std::int64_t W = size.width;
    const std::int64_t H = size.height;
    const bool bTopFirst = CountRowsFromTop(s);
    job.pack = [pCounts, W, H, bTopFirst](std::int64_t row, std::int64_t x0, std::int64_t x1,
                                          std::uint8_t* pOut) {
        const std::int32_t* pCells = pCounts + static_cast<std::size_t>((bTopFirst ? row : H - 1 - row) * W);
        for (std::int64_t x = x0; x < x1; ++x) {
            // The high byte goes first, as PNG stores 16-bit samples: 1000 becomes 3, 232. Bits
            // above the sixteenth are dropped, so counts must not exceed 65535.
            const std::int32_t count = LoadCell(pCells + x);
            *pOut++ = static_cast<std::uint8_t>(count >> 8);
            *pOut++ = static_cast<std::uint8_t>(count);
        }
    };
    return job;
}

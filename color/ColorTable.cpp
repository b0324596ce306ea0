// The 1000-entry colour table: the selected ramp run through once per 100 iteration counts.
#include "color/ColorTable.h"

#include <atomic>

void FillColorTable(ColorTable& table, std::int32_t palette, int invertBrightness, int reverseOrder) {
    for (int i = 0; i < kColorTableSize; ++i) {
        // A product with 0.01, not a quotient by 100: 70 x 0.01 lands just past the stop at 0.7.
        double t = static_cast<double>(i % 100) * 0.01;
        if (reverseOrder != 0)
            t = 1.0 - t;
        ColorValue color = PaletteColor(palette, t);
        if (invertBrightness != 0)
            color = ~color;
        table[static_cast<std::size_t>(i)] = color;
    }
}

namespace {

std::int32_t LoadCount(const std::int32_t* pCell) {
    return std::atomic_ref<std::int32_t>(*const_cast<std::int32_t*>(pCell)).load(std::memory_order_relaxed);
}

} // namespace

void MapCountsToColors(const std::int32_t* pCells, std::size_t n, const ColorTable& table, ColorValue* pOut) {
    const ColorValue* pTable = table.data();
    for (std::size_t k = 0; k < n; ++k)
        pOut[k] = pTable[LoadCount(pCells + k)];
}

void MapCountsToColors(const std::int32_t* pCells, std::size_t n, const ColorTable& table, ColorValue* pOut,
                       std::int32_t period) {
    const ColorValue* pTable = table.data();
    // The default period is a division by a constant, which the compiler turns into products.
    if (period == kDefaultColorPeriod) {
        for (std::size_t k = 0; k < n; ++k)
            pOut[k] = pTable[ColorIndexOfCount(LoadCount(pCells + k), kDefaultColorPeriod)];
        return;
    }
    for (std::size_t k = 0; k < n; ++k)
        pOut[k] = pTable[ColorIndexOfCount(LoadCount(pCells + k), period)];
}

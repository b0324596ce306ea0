// The table of one colour per iteration count, built from the three colour settings.
#pragma once

#include "color/Palette.h"

#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr int kColorTableSize = 1000;
using ColorTable = std::array<ColorValue, kColorTableSize>;

// Entry i is the ramp at (i mod 100) x 0.01 (1 minus that when reversed), all 32 bits complemented
// under brightness inversion.
void FillColorTable(ColorTable& table, std::int32_t palette, int invertBrightness, int reverseOrder);

// pOut[k] = table[pCells[k]] for k from 0 to n - 1. Every count must lie from 0 to 999. Each cell
// is read with one relaxed atomic load, since a run's workers may still be writing it.
void MapCountsToColors(const std::int32_t* pCells, std::size_t n, const ColorTable& table, ColorValue* pOut);

// The colour period that leaves every count from 0 to 999 its own entry.
inline constexpr std::int32_t kDefaultColorPeriod = kColorTableSize;

// The table entry of a count (0 or more) under the colour period P (1 to 2,147,483,647): the table
// is run through once every P counts, (count mod P) x 1000 / P with integer division. With
// P = 1000 a count from 0 to 999 is its own entry.
constexpr std::int32_t ColorIndexOfCount(std::int32_t count, std::int32_t period) {
    const auto p = static_cast<std::uint32_t>(period);
    const std::uint64_t phase = static_cast<std::uint32_t>(count) % p;
    return static_cast<std::int32_t>(phase * kColorTableSize / p);
}

// pOut[k] = table[ColorIndexOfCount(pCells[k], period)] for k from 0 to n - 1, for counts of any
// size, each cell read with one relaxed atomic load as above.
void MapCountsToColors(const std::int32_t* pCells, std::size_t n, const ColorTable& table, ColorValue* pOut,
                       std::int32_t period);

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

// The display image made from a colour image by an integer box filter, without any window.
#pragma once

#include "color/Palette.h"

#include <cstdint>
#include <functional>

// a x b / c in 64 bits, truncated toward zero: how fitting and the filter scale a size or a pixel
// index from one image to the other.
inline std::int32_t MulDivTrunc(std::int64_t a, std::int64_t b, std::int64_t c) {
    return static_cast<std::int32_t>(a * b / c);
}

// Told y1 before the filter reads the source rows below y1; y1 never falls from one call to the
// next, so a caller can make those rows ready just in time.
using SourceRowsNeeded = std::function<void(std::int32_t y1)>;

// Fills the dispW x dispH display image pDisplay, bottom-up rows of 0x00RRGGBB like the srcW x
// srcH colour image pColors: display row i averages source rows i x srcH / dispH up to (i + 1) x
// srcH / dispH (one row at least), and columns alike, each channel summed and divided with
// truncation. Without a colour image (pColors null) it is the placeholder, squares of nSquare
// pixels of 0x000000 and 0x404040 from a black bottom-left corner; a colour image without pixels gives black.
// Nothing is filled when either display size is 0 or less.
void BoxFilter(const ColorValue* pColors, std::int32_t srcW, std::int32_t srcH, std::uint32_t* pDisplay,
               std::int32_t dispW, std::int32_t dispH, const SourceRowsNeeded& rowsNeeded = nullptr,
               std::int32_t nSquare = 10);

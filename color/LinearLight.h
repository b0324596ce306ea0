// Averaging colours in linear light: the sRGB curve as a fixed-point table, and the mean of blocks
// of colours per channel brought back to 8 bits.
#pragma once

#include "color/Palette.h"

#include <cstdint>

// Linear light is kept in units of 2^-32: 0 is black and 2^32 full intensity, so the means of any
// block of colours are exact integers and come out the same on every machine.
inline constexpr int kLinearLightBits = 32;

// The linear light of an 8-bit sRGB channel value v, rounded to the nearest unit (halves up): with
// c = v / 255, c / 12.92 for v up to 10 and ((c + 0.055) / 1.055)^2.4 above.
std::uint64_t SrgbToLinear(std::uint8_t v);

// The 8-bit value whose linear light lies nearest to sum / n (n > 0, sum at most n x 2^32), the
// larger of two equally near ones.
std::uint8_t LinearMeanToSrgb(std::uint64_t sum, std::uint64_t n);

// Reduces k rows of k x width colours (pSubRows[0] to pSubRows[k - 1]) to one row of width: pOut[j]
// is the mean in linear light, per channel, of the k x k colours in columns j x k to j x k + k - 1
// of every row, brought back to 8 bits by LinearMeanToSrgb. Bits 24 to 31 of the inputs are
// ignored and those of the results are 0. k from 1 to 16; k = 1 gives each colour's low 24 bits.
void AverageLinear(const ColorValue* const* pSubRows, int k, int width, ColorValue* pOut);

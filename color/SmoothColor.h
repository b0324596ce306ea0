// The colour of a continuous escape value: the ramps evaluated between the table's steps.
#pragma once

#include "color/ColorTable.h"
#include "color/Palette.h"

#include <cstdint>

// The table runs through its ramp once every 100 entries, ten times over its 1000; a smooth value
// does the same over a colour period, so that at a whole count it lands where the table does.
inline constexpr int kRampsPerColorPeriod = kColorTableSize / 100;

// The colour of the smooth escape value mu under colour period P (1 to 2,147,483,647):
// q = (10 x mu) / P and t = q - floor(q), with a t that rounds to 1 taken as 0 (the start of the
// next run through the ramp); reversed order uses 1 - t; PaletteColor of the palette and t; under
// brightness inversion all 32 bits complemented, as in the table. A mu that is not finite (a point
// that never escapes) gets the colour of count 0, the table's entry 0 under the same settings.
ColorValue SmoothColor(double mu, std::int64_t period, std::int32_t palette, int invertBrightness,
                       int reverseOrder);

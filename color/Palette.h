// The eight colour ramps and their evaluation.
#pragma once

#include <cstdint>

// A colour value: 0xRRGGBB in the low 24 bits; the top byte is ignored by every consumer.
using ColorValue = std::uint32_t;

enum PaletteIndex : std::int32_t {
    PAL_BLUE = 0,
    PAL_RED = 1,
    PAL_GREEN = 2,
    PAL_BLUE2 = 3,
    PAL_RED2 = 4,
    PAL_GREEN2 = 5,
    PAL_MONO = 6,
    PAL_NIGHT = 7,
};

inline constexpr int kPaletteCount = 8;

// The colour of ramp `palette` at position t, top byte 0; black for t outside [0, 1) and for an
// index outside 0 to 7.
ColorValue PaletteColor(std::int32_t palette, double t);

// The escape-time computation of one band: z <- z^2 + c from z = 0, at most the band's budget of
// iterations (1000 unless it asks for another), escape when |z|^2 > 10, the escape iteration's
// index stored in the point's cell.
#pragma once

#include "engine/CalcBand.h"

#include <atomic>
#include <cstdint>

inline constexpr double kEscapeRadius2 = 10.0;

// The plain loop, rows outer and columns inner, one point at a time. It is the definition every
// faster kernel must reproduce bit for bit. A non-zero stop flag, read before every point, ends
// the band early; cells not reached keep their value.
void ComputeBandReference(const CalcBand& band, const std::atomic<std::int32_t>& stop);

// The kernel the workers run: the fastest one for this processor, with the same cells as the
// reference.
void ComputeBand(const CalcBand& band, const std::atomic<std::int32_t>& stop);

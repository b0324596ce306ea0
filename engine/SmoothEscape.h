// The continuous escape value of a point for smooth colouring, from its count and a few iterations
// past its escape.
#pragma once

#include <cstdint>

// Past the escape the orbit is followed until |z|^2 exceeds 2^40, which takes at most five more
// iterations for any point with |c|^2 <= 10; the limit on them only ends orbits whose arithmetic
// has run out of range.
inline constexpr double kSmoothRadius2 = 0x1p40;
inline constexpr int kSmoothMaxExtraSteps = 8;

// The smooth escape value mu of the point c = (x, y), as the engine iterates it (after any
// reflection), whose cell holds count k. The orbit is replayed with the plain loop's operations
// from z = 0 to the iteration after which |z|^2 > 10, which must be iteration k, so z is the value
// the count came from; then e more iterations (0 to kSmoothMaxExtraSteps) bring |z|^2 past
// kSmoothRadius2, and
//     mu = k + 1 + e - log2(ln(|z|^2) / ln 10),
// which is k + 1 - log2(ln|z| / ln sqrt(10)) with each extra iteration's doubling of ln|z| taken
// back, so mu moves continuously from one count to the next. NaN when the point does not escape
// at iteration k (a point that never escapes, whose cell holds 0, or a count that is not the
// point's) or when |z| overflows first.
double SmoothEscapeValue(double x, double y, std::int32_t count);

// The part of SmoothEscapeValue after the escape, for any engine that has found the escape its own
// way: z = (zr, zi) is the value after iteration count, the first with |z|^2 > 10, and c = (x, y)
// the point. The orbit goes on with the plain loop's operations until |z|^2 exceeds
// kSmoothRadius2, and mu follows by the rule above; NaN when |z| overflows first.
double SmoothEscapeTail(double zr, double zi, double x, double y, std::int32_t count);

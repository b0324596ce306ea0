// The reference orbit of a deep picture: z <- z^2 + c at the picture's centre in MPFR, kept as
// doubles for the pixel loops and, for pictures below the double range, as FloatExp too.
#pragma once

#include "engine/DeepNumber.h"

#include <mpfr.h>

#include <atomic>
#include <cstdint>
#include <vector>

// One point Z_m of the orbit as the pixel loops read it, three doubles side by side so that a
// vector lane gathers them with one index: the point rounded to doubles (subnormal or 0 where it
// is that small), and the squared validity radius of the two-iteration approximation that starts
// at m (0 where none may start; filled in by the tables).
struct DeepOrbitPoint {
    double zr = 0.0;
    double zi = 0.0;
    double r1sq = 0.0;
};

struct DeepOrbit {
    // Z_0 = 0 up to Z_M: M is the iteration budget, or the first index with |Z_M|^2 > 10 when
    // the reference escapes earlier.
    std::vector<DeepOrbitPoint> points;
    // The same points as FloatExp, exact to 53 bits however small; empty unless asked for.
    std::vector<ComplexExp> ext;
    std::int64_t nLast = 0; // M
};

// The bytes the orbit of a budget of nIterations needs at most (a reference that never escapes).
std::uint64_t DeepOrbitBytes(std::int64_t nIterations, bool bExtended);

// Computes the orbit of c = (cr, ci) at the precision of cr and ci for at most nIterations
// iterations. The stop flag is read every few thousand iterations; pDone, when given, receives
// the iterations made. False when stopped.
bool ComputeDeepOrbit(const mpfr_t cr, const mpfr_t ci, std::int64_t nIterations, bool bExtended,
                      const std::atomic<std::int32_t>& stop, std::atomic<std::int64_t>* pDone,
                      DeepOrbit& orbit);

// The value of x rounded once to 53 bits, whatever its exponent.
FloatExp ToFloatExp(const mpfr_t x);

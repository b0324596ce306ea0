// The bilinear approximation tables of a deep picture: blocks of 2, 4, 8, ... iterations of the
// perturbation that a pixel may skip in one step while its difference is small enough.
#pragma once

#include "engine/DeepNumber.h"
#include "engine/DeepReference.h"

#include <atomic>
#include <cstdint>
#include <vector>

// A block of L iterations from Z_m on maps a difference dz to A dz + B dc as long as |dz|^2 is
// below rsq. This is the form the double loop reads: B is kept as B * 2^-S, with S the picture's
// scale exponent, because the pixel's dc is kept as dc * 2^S (dc itself may lie below the double
// range while B dc does not). rsq is 0 where the block may not be used from a double difference.
struct DeepBlaDouble {
    double ar = 0.0, ai = 0.0;
    double br = 0.0, bi = 0.0;
    double rsq = 0.0;
};

// The same block in FloatExp, for pixels whose difference lies below the double loop's range.
struct DeepBlaExp {
    ComplexExp a;
    ComplexExp b;
    FloatExp rsq;
};

// Level l (from 0) holds the blocks of L = 2^(l+1) iterations that start at m = 1 + k L, for
// every k with m + L <= M: entry k of each vector.
struct DeepBlaLevel {
    std::vector<DeepBlaDouble> d;
    std::vector<DeepBlaExp> x; // empty unless the picture needs FloatExp blocks
};

struct DeepBlaTables {
    std::vector<DeepBlaLevel> levels;
};

// The shortest blocks a double pixel skips: 8 iterations (level 2). A skip costs the lanes a hand-
// over to the pixel machine, which a block of 2 or 4 iterations does not repay; FloatExp pixels,
// which never leave the pixel machine, skip blocks of any length.
inline constexpr size_t kFirstDoubleSkipLevel = 2;

// The relative size of the neglected square term that a block allows in each of its iterations:
// the error of a skip is of the order of the last bits of a double.
inline constexpr double kBlaEpsilon = 1.0 / 9007199254740992.0; // 2^-53

// The bytes the tables of an orbit of nLast + 1 points need at most; nLast = the iteration budget
// bounds every orbit of that budget.
std::uint64_t DeepBlaBytes(std::int64_t nLast, bool bExtended);

// Builds the tables for pixels whose |dc| is at most dcMax, and fills in orbit.points[m].r1sq with
// the squared radius of the block of level kFirstDoubleSkipLevel from m.
// The FloatExp blocks are kept when bExtended. False when stopped.
bool BuildDeepBla(DeepOrbit& orbit, const FloatExp& dcMax, std::int64_t nScale, bool bExtended,
                  const std::atomic<std::int32_t>& stop, std::atomic<std::int64_t>* pDone,
                  DeepBlaTables& tables);

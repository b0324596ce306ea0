// The bilinear approximation tables: single iterations, merged pairwise level by level.
//
// One iteration from Z_m is dz' = 2 Z_m dz + dz^2 + dc; dropping dz^2 leaves the linear map
// A = 2 Z_m, B = 1, whose error is below eps of the kept term 2 Z_m dz while |dz| < R = 2 eps |Z_m|.
// A block x followed by a block y is the block A = Ay Ax, B = Ay Bx + By, valid while |dz| < Rx
// and |Ax dz + Bx dc| < Ry, that is for |dz| < min(Rx, (Ry - |Bx| dcMax) / |Ax|). Inside a valid
// block every iteration's difference stays below 2 eps |Z_k|, so the pixel's |z_k| is at most
// (1 + 2 eps) |Z_k|: a block whose iterations pass a point with |Z_k|^2 > kNearEscape gets R = 0,
// so that no skip passes over an escape; the escape is tested after every skip.
#include "engine/DeepBla.h"

namespace {

// Above this |Z|^2 a pixel's orbit within (1 + 2 eps) of the reference's might pass 10.
constexpr double kNearEscape = 9.99;

// The FloatExp point Z_m.
ComplexExp PointOf(const DeepOrbit& orbit, std::int64_t m) {
    if (!orbit.ext.empty())
        return orbit.ext[static_cast<size_t>(m)];
    const DeepOrbitPoint& p = orbit.points[static_cast<size_t>(m)];
    return {ToFloatExp(p.zr), ToFloatExp(p.zi)};
}

// The block of the single iteration from Z_m; its rsq holds R itself until the level is finished.
DeepBlaExp SingleStep(const DeepOrbit& orbit, std::int64_t m) {
    const DeepOrbitPoint& p = orbit.points[static_cast<size_t>(m)];
    const ComplexExp z = PointOf(orbit, m);
    DeepBlaExp s;
    s.a = {Twice(z.re), Twice(z.im)};
    s.b = {ToFloatExp(1.0), FloatExp{}};
    if (p.zr * p.zr + p.zi * p.zi <= kNearEscape)
        s.rsq = Magnitude(s.a) * ToFloatExp(kBlaEpsilon);
    return s;
}

// x followed by y; rsq holds the radius R.
DeepBlaExp Merge(const DeepBlaExp& x, const DeepBlaExp& y, const FloatExp& dcMax) {
    DeepBlaExp z;
    z.a = y.a * x.a;
    z.b = y.a * x.b + y.b;
    const FloatExp ax = Magnitude(x.a);
    const FloatExp room = y.rsq - Magnitude(x.b) * dcMax;
    FloatExp r;
    if (room.m > 0.0 && ax.m != 0.0)
        r = room / ax;
    z.rsq = MinNonNegative(x.rsq, r);
    return z;
}

// The double form of a finished block; unusable (rsq 0) when a coefficient leaves the double range.
DeepBlaDouble DoubleForm(const DeepBlaExp& x, std::int64_t nScale) {
    DeepBlaDouble d;
    d.ar = ToDouble(x.a.re);
    d.ai = ToDouble(x.a.im);
    d.br = ToDouble(Scaled(x.b.re, -nScale));
    d.bi = ToDouble(Scaled(x.b.im, -nScale));
    const double rsq = ToDouble(x.rsq);
    const double inf = HUGE_VAL;
    const bool bFinite = d.ar > -inf && d.ar < inf && d.ai > -inf && d.ai < inf && d.br > -inf &&
                         d.br < inf && d.bi > -inf && d.bi < inf;
    d.rsq = bFinite ? rsq : 0.0;
    return d;
}

} // namespace

std::uint64_t DeepBlaBytes(std::int64_t nLast, bool bExtended) {
    std::uint64_t bytes = 0;
    const std::uint64_t perEntry = sizeof(DeepBlaDouble) + (bExtended ? sizeof(DeepBlaExp) : 0);
    for (std::int64_t length = 2; length <= nLast - 1; length *= 2)
        bytes += static_cast<std::uint64_t>((nLast - 1) / length) * perEntry;
    // While a level is built from the one below it, both are held in FloatExp form as well.
    const std::uint64_t nFirst = nLast >= 3 ? static_cast<std::uint64_t>((nLast - 1) / 2) : 0;
    return bytes + 2 * nFirst * sizeof(DeepBlaExp);
}

bool BuildDeepBla(DeepOrbit& orbit, const FloatExp& dcMax, std::int64_t nScale, bool bExtended,
                  const std::atomic<std::int32_t>& stop, std::atomic<std::int64_t>* pDone,
                  DeepBlaTables& tables) {
    tables.levels.clear();
    const std::int64_t nLast = orbit.nLast;
    std::vector<DeepBlaExp> below; // the level being merged, radii not yet squared
    std::int64_t nDone = 0;
    for (std::int64_t length = 2; length <= nLast - 1; length *= 2) {
        const size_t n = static_cast<size_t>((nLast - 1) / length);
        std::vector<DeepBlaExp> level(n);
        for (size_t k = 0; k < n; ++k) {
            const std::int64_t m = 1 + static_cast<std::int64_t>(k) * length;
            level[k] = length == 2 ? Merge(SingleStep(orbit, m), SingleStep(orbit, m + 1), dcMax)
                                   : Merge(below[2 * k], below[2 * k + 1], dcMax);
            if ((++nDone & 0xfff) == 0 && stop.load(std::memory_order_relaxed) != 0)
                return false;
        }
        below = std::move(level);
        DeepBlaLevel& out = tables.levels.emplace_back();
        out.d.resize(n);
        if (bExtended)
            out.x.resize(n);
        for (size_t k = 0; k < n; ++k) {
            DeepBlaExp squared = below[k];
            squared.rsq = below[k].rsq * below[k].rsq;
            out.d[k] = DoubleForm(squared, nScale);
            if (bExtended)
                out.x[k] = squared;
        }
        if (pDone)
            pDone->store(nDone, std::memory_order_relaxed);
    }
    for (DeepOrbitPoint& p : orbit.points)
        p.r1sq = 0.0;
    if (tables.levels.size() > kFirstDoubleSkipLevel) {
        const std::vector<DeepBlaDouble>& first = tables.levels[kFirstDoubleSkipLevel].d;
        const size_t length = size_t{2} << kFirstDoubleSkipLevel;
        for (size_t k = 0; k < first.size(); ++k)
            orbit.points[1 + length * k].r1sq = first[k].rsq;
    }
    return true;
}

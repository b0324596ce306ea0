// The reference orbit of a deep picture in MPFR.
#include "engine/DeepReference.h"

#include "engine/EscapeKernel.h"

#include <algorithm>

namespace {

// Iterations between two reads of the stop flag (and reports of progress): at the deepest
// precisions one iteration takes milliseconds, and a read costs next to nothing beside it.
constexpr std::int64_t kStopEvery = 16;

// The MPFR numbers of the iteration, freed in one place.
struct CMpfrRegisters {
    explicit CMpfrRegisters(mpfr_prec_t prec) {
        mpfr_inits2(prec, zr, zi, sr, si, t, static_cast<mpfr_ptr>(nullptr));
        mpfr_set_zero(zr, 1);
        mpfr_set_zero(zi, 1);
    }
    ~CMpfrRegisters() { mpfr_clears(zr, zi, sr, si, t, static_cast<mpfr_ptr>(nullptr)); }
    CMpfrRegisters(const CMpfrRegisters&) = delete;
    CMpfrRegisters& operator=(const CMpfrRegisters&) = delete;
    mpfr_t zr, zi, sr, si, t;
};

} // namespace

FloatExp ToFloatExp(const mpfr_t x) {
    if (mpfr_zero_p(x))
        return FloatExp{};
    long exponent = 0;
    const double m = mpfr_get_d_2exp(&exponent, x, MPFR_RNDN);
    return DeepNormalize(m, exponent);
}

std::uint64_t DeepOrbitBytes(std::int64_t nIterations, bool bExtended) {
    const std::uint64_t nPoints = static_cast<std::uint64_t>(nIterations) + 1;
    return nPoints * (sizeof(DeepOrbitPoint) + (bExtended ? sizeof(ComplexExp) : 0));
}

bool ComputeDeepOrbit(const mpfr_t cr, const mpfr_t ci, std::int64_t nIterations, bool bExtended,
                      const std::atomic<std::int32_t>& stop, std::atomic<std::int64_t>* pDone,
                      DeepOrbit& orbit) {
    orbit.points.clear();
    orbit.ext.clear();
    orbit.points.reserve(static_cast<size_t>(nIterations) + 1);
    if (bExtended)
        orbit.ext.reserve(static_cast<size_t>(nIterations) + 1);
    orbit.points.push_back(DeepOrbitPoint{});
    if (bExtended)
        orbit.ext.push_back(ComplexExp{});
    CMpfrRegisters r(std::max(mpfr_get_prec(cr), mpfr_get_prec(ci)));
    for (std::int64_t k = 1; k <= nIterations; ++k) {
        // z <- (zr^2 - zi^2 + cr) + (2 zr zi + ci) i, each operation correctly rounded.
        mpfr_mul(r.t, r.zr, r.zi, MPFR_RNDN);
        mpfr_sqr(r.sr, r.zr, MPFR_RNDN);
        mpfr_sqr(r.si, r.zi, MPFR_RNDN);
        mpfr_sub(r.zr, r.sr, r.si, MPFR_RNDN);
        mpfr_add(r.zr, r.zr, cr, MPFR_RNDN);
        mpfr_mul_2ui(r.zi, r.t, 1, MPFR_RNDN);
        mpfr_add(r.zi, r.zi, ci, MPFR_RNDN);
        const DeepOrbitPoint p{mpfr_get_d(r.zr, MPFR_RNDN), mpfr_get_d(r.zi, MPFR_RNDN), 0.0};
        orbit.points.push_back(p);
        if (bExtended)
            orbit.ext.push_back(ComplexExp{ToFloatExp(r.zr), ToFloatExp(r.zi)});
        // The orbit ends at its escape: no pixel is ever compared with a later point.
        if (p.zr * p.zr + p.zi * p.zi > kEscapeRadius2)
            break;
        if (k % kStopEvery == 0) {
            if (pDone)
                pDone->store(k, std::memory_order_relaxed);
            if (stop.load(std::memory_order_relaxed) != 0)
                return false;
        }
    }
    orbit.nLast = static_cast<std::int64_t>(orbit.points.size()) - 1;
    if (pDone)
        pDone->store(orbit.nLast, std::memory_order_relaxed);
    return true;
}

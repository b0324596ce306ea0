// The escape-time recurrence on one vector of lanes, per instruction set: the kernel and the
// ceiling benchmark both include it, so the benchmark times the kernel's own arithmetic.
//
// Included once per target by files that go through hwy/foreach_target.h; the guard below flips
// with HWY_TARGET_TOGGLE so that every target gets its own copy.
#if defined(QUADRALUME_ENGINE_ESCAPE_STEP_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef QUADRALUME_ENGINE_ESCAPE_STEP_INL_H_
#undef QUADRALUME_ENGINE_ESCAPE_STEP_INL_H_
#else
#define QUADRALUME_ENGINE_ESCAPE_STEP_INL_H_
#endif

#include <hwy/highway.h>

#include "engine/EscapeKernel.h"

HWY_BEFORE_NAMESPACE();
namespace quadralume_escape {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// One iteration, in the reference's order: nr = (zr*zr - zi*zi) + x, ni = (zi*zr)*2 + y, with the
// doubling as t + t, which is exactly t * 2.
template <class V> HWY_INLINE void Step(V& zr, V& zi, const V x, const V y) {
    const V r2 = hn::Mul(zr, zr);
    const V i2 = hn::Mul(zi, zi);
    const V t = hn::Mul(zi, zr);
    zr = hn::Add(hn::Sub(r2, i2), x);
    zi = hn::Add(hn::Add(t, t), y);
}

// The reference's escape quantity ni*ni + nr*nr of the state just computed.
template <class V> HWY_INLINE V Magnitude(const V zr, const V zi) {
    return hn::Add(hn::Mul(zi, zi), hn::Mul(zr, zr));
}

// Iterates a vector of lanes kSteps times with the test after every iteration and adds, per lane,
// the iterations that did not escape to count; returns whether some lane has not escaped after
// the last one. Once a finite point with |c|^2 <= 10 has escaped, |z| only grows
// (|z|^2 - |c| > |z| for |z|^2 > 10), up to infinity and NaN, which fail the test as well; so the
// count added is the index of the first escape, or kSteps for none. The squares of one iteration
// serve the test and the next step, which computes exactly what Step does.
template <int kSteps, class D, class V = hn::Vec<D>>
HWY_INLINE bool RunTested(D d, V& zr, V& zi, const V x, const V y, V& count) {
    const V ten = hn::Set(d, kEscapeRadius2);
    const V one = hn::Set(d, 1.0);
    V r2 = hn::Mul(zr, zr), i2 = hn::Mul(zi, zi);
    auto inside = hn::FirstN(d, 0);
    for (int u = 0; u < kSteps; ++u) {
        const V p = hn::Mul(zi, zr);
        zr = hn::Add(hn::Sub(r2, i2), x);
        zi = hn::Add(hn::Add(p, p), y);
        r2 = hn::Mul(zr, zr);
        i2 = hn::Mul(zi, zi);
        inside = hn::Le(hn::Add(i2, r2), ten);
        count = hn::Add(count, hn::IfThenElseZero(inside, one));
    }
    return !hn::AllFalse(d, inside);
}

// NOLINTNEXTLINE(google-readability-namespace-comments)
} // namespace HWY_NAMESPACE
} // namespace quadralume_escape
HWY_AFTER_NAMESPACE();

#endif // QUADRALUME_ENGINE_ESCAPE_STEP_INL_H_

// The SIMD lanes of deep pictures, one copy per instruction set through Highway.
//
// Each lane holds a pixel in the double phase whose next step is a plain one. All lanes make
// that step together: dz' = (2 Z_m + dz) dz + dc, then z = Z_{m+1} + dz', the escape test, and
// the rebasing to Z_0 when |z| < |dz'| (with kRebaseSlack) or the orbit ends, with Z gathered
// per lane by its own m. A lane whose pixel escaped, reached the budget, fell below the double
// range or reached a point where a skip may start raises an event: the pixel goes to
// AdvanceDeepPixel, which does what it would have done alone and hands it back (or finishes it,
// and the lane takes the next pixel), while the other lanes go on. The lanes thus only put
// pixels side by side; a pixel's operations and their order never depend on its lane.
//
// Blocks. Pixels that started or rebased together stand at the same m; while the live lanes of
// every vector do, the lanes run blocks of kBlock steps with Z broadcast from small tables and
// none of the tests but one comparison of |dz'|^2 with two bounds per step, which show that the
// step neither escapes, rebases, leaves the double range nor meets a skip (see FillTables). A
// block's steps up to the first one not so vouched for are kept, being exactly the steps the
// tested loop would have made. That one is made with all the tests too, still with Z broadcast,
// where the live lanes of each vector rebase all or none and none has an event (SharedStep);
// else by the tested loop, which also serves vectors whose lanes stand at different m.
//
// A parked lane holds NaN, which fails every test and raises no event; blocks leave it out.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/DeepKernel.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include "engine/CalcBand.h"
#include "engine/DeepKernel.h"
#include "engine/EscapeKernel.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

// The SVE targets run the NEON lanes, as the exact kernel does and for the same reasons: the
// lanes keep vectors in arrays, which sizeless SVE vectors cannot be.
#undef QUADRALUME_DEEP_VIA_NEON
#if HWY_TARGET == HWY_SVE || HWY_TARGET == HWY_SVE2 || HWY_TARGET == HWY_SVE_256 || HWY_TARGET == HWY_SVE2_128
#define QUADRALUME_DEEP_VIA_NEON 1
#else
#define QUADRALUME_DEEP_VIA_NEON 0
#endif

#if QUADRALUME_DEEP_VIA_NEON && (HWY_TARGETS & HWY_NEON)
namespace quadralume_deep {
namespace N_NEON {
void RunDeepLanesT(const DeepScene& scene, CDeepPixelSource& source, std::int32_t* pCounts,
                   const std::atomic<std::int32_t>& stop, DeepWork& work);
} // namespace N_NEON
} // namespace quadralume_deep
#endif

HWY_BEFORE_NAMESPACE();
namespace quadralume_deep {
namespace HWY_NAMESPACE {
#if QUADRALUME_DEEP_VIA_NEON

void RunDeepLanesT(const DeepScene& scene, CDeepPixelSource& source, std::int32_t* pCounts,
                   const std::atomic<std::int32_t>& stop, DeepWork& work) {
#if HWY_TARGETS & HWY_NEON
    N_NEON::RunDeepLanesT(scene, source, pCounts, stop, work);
#else
    DeepPixel p;
    while (source.Next(p)) {
        if (AdvanceDeepPixel(scene, p, false, stop, work) != DeepPixelState::kDone)
            return;
        StoreCell(pCounts + p.cell, p.count);
        CountDeepPixel(work);
    }
#endif
}

const char* TargetNameT() {
    static const std::string s_name = std::string("NEON, dispatched for ") + hwy::TargetName(HWY_TARGET);
    return s_name.c_str();
}

#else // QUADRALUME_DEEP_VIA_NEON

namespace hn = hwy::HWY_NAMESPACE;
using D = hn::ScalableTag<double>;
using DI = hn::RebindToSigned<D>;
using V = hn::Vec<D>;
using VI = hn::Vec<DI>;
using M = hn::Mask<D>;

// Vectors stepped side by side, to cover the latency of one step and of the gathers.
constexpr int kGroup = 4;
constexpr size_t kN = HWY_LANES(double);
constexpr size_t kL = kGroup * kN;
// Steps between two reads of the stop flag.
constexpr std::int64_t kRound = 256;
// Steps of one block of FastBlock.
constexpr int kBlock = 8;
static_assert(kBlock % kN == 0, "the tables of a block are filled a vector at a time");

// The lanes, lane l of vector g at g * kN + l: the difference, dc rounded to doubles, the current
// point Z_m and 3 m, the index of Z_m's first double in the orbit.
struct CDeepLanes {
    HWY_ALIGN double dzr[kL];
    HWY_ALIGN double dzi[kL];
    HWY_ALIGN double dcr[kL];
    HWY_ALIGN double dci[kL];
    HWY_ALIGN double zr[kL];
    HWY_ALIGN double zi[kL];
    HWY_ALIGN std::int64_t m3[kL];
    HWY_ALIGN std::int64_t n[kL]; // iterations made
};

// Per block, from the vectors' shared index m: 2 Z_{m+k} and the bounds of step k's result.
struct CTables {
    HWY_ALIGN double z2r[kBlock];
    HWY_ALIGN double z2i[kBlock];
    HWY_ALIGN double t[kBlock];
    HWY_ALIGN double l[kBlock];
};

// The differences of the last block before each of its steps and after its last.
struct CSnapshots {
    HWY_ALIGN double dzr[kBlock + 1][kL];
    HWY_ALIGN double dzi[kBlock + 1][kL];
};

class CDeepKernel {
public:
    CDeepKernel(const DeepScene& scene, CDeepPixelSource& source, std::int32_t* pCounts,
                const std::atomic<std::int32_t>& stop, DeepWork& work)
        : m_scene(scene), m_source(source), m_pCounts(pCounts), m_stop(stop), m_work(work) {
        HWY_ALIGN std::int64_t iota3[kN];
        for (size_t l = 0; l < kN; ++l)
            iota3[l] = static_cast<std::int64_t>(3 * l);
        m_iota3 = hn::Load(DI(), iota3);
    }

    void Run() {
        for (size_t l = 0; l < kL; ++l) {
            m_bLive[l] = false;
            Park(l);
            Refill(l);
        }
        // Without tables no lane can start a skip: their radii need not be gathered.
        if (m_scene.pBla)
            RunLanes<true>();
        else
            RunLanes<false>();
    }

private:
    // The state of one vector of lanes while they step: the difference, Z_m and 3 m.
    struct CGroup {
        // Written out so that GCC compiles it with this target's options: on aarch64 the implicit
        // one cannot inline the constructors of the vectors.
        CGroup() {}
        V dzr, dzi, zr, zi;
        VI m3;
    };

    // Steps all lanes together until a lane raises an event, a lane reaches its budget or kRound
    // steps are made, then hands the lanes with events to the pixel machine. The vectors' state
    // stays in registers between events. While every vector's live lanes share one m, whole
    // blocks of steps go through FastBlock; a step it cannot vouch for is made by Step.
    template <bool bSkips> void RunLanes() {
        const D d;
        CGroup groups[kGroup];
        while (m_nLive > 0 && !m_bStopped && m_stop.load(std::memory_order_relaxed) == 0) {
            std::int64_t nSteps = kRound;
            for (size_t l = 0; l < kL; ++l) {
                if (m_bLive[l])
                    nSteps = std::min(nSteps, m_scene.nIterations - m_lanes.n[l]);
            }
            LoadGroups(groups);
            M events[kGroup];
            for (int g = 0; g < kGroup; ++g)
                events[g] = hn::FirstN(d, 0);
            std::int64_t mg[kGroup];
            bool bShared = SharedIndex(groups, mg);
            std::int64_t t = 0;
            while (t < nSteps) {
                const int nBlock = static_cast<int>(std::min<std::int64_t>(kBlock, nSteps - t));
                if (bShared && FitsOrbit(mg)) {
                    bool bLeft = false;
                    t += FastBlock<bSkips>(groups, mg, nBlock, bLeft);
                    if (!bLeft)
                        continue;
                }
                ++t;
                M any = hn::FirstN(d, 0);
#pragma GCC unroll 8
                for (int g = 0; g < kGroup; ++g) {
                    events[g] = Step<bSkips>(g, groups[g]);
                    any = hn::Or(any, events[g]);
                }
                if (HWY_UNLIKELY(!hn::AllFalse(d, any)))
                    break;
                // A rebase may have split a vector; vectors that do not share m are looked at
                // again now and then, since pixels that rebase together share it once more.
                if (bShared || (t & 15) == 0)
                    bShared = SharedIndex(groups, mg);
            }
            StoreGroups(groups, events, t);
        }
    }

    void LoadGroups(CGroup (&groups)[kGroup]) {
        const D d;
        const DI di;
        for (int g = 0; g < kGroup; ++g) {
            groups[g].dzr = hn::Load(d, m_lanes.dzr + g * kN);
            groups[g].dzi = hn::Load(d, m_lanes.dzi + g * kN);
            groups[g].zr = hn::Load(d, m_lanes.zr + g * kN);
            groups[g].zi = hn::Load(d, m_lanes.zi + g * kN);
            groups[g].m3 = hn::Load(di, m_lanes.m3 + g * kN);
            m_live[g] = hn::Lt(hn::Load(d, m_liveLanes + g * kN), hn::Zero(d));
        }
    }

    // Stores the vectors' state after t steps and hands the lanes with events, or at their
    // budget, to the pixel machine.
    void StoreGroups(const CGroup (&groups)[kGroup], const M (&events)[kGroup], std::int64_t t) {
        const D d;
        const DI di;
        std::uint64_t bits = 0;
        for (int g = 0; g < kGroup; ++g) {
            hn::Store(groups[g].dzr, d, m_lanes.dzr + g * kN);
            hn::Store(groups[g].dzi, d, m_lanes.dzi + g * kN);
            hn::Store(groups[g].zr, d, m_lanes.zr + g * kN);
            hn::Store(groups[g].zi, d, m_lanes.zi + g * kN);
            hn::Store(groups[g].m3, di, m_lanes.m3 + g * kN);
            uint8_t b[8] = {0};
            hn::StoreMaskBits(d, events[g], b);
            bits |= static_cast<std::uint64_t>(b[0]) << (g * kN);
        }
        for (size_t l = 0; l < kL; ++l) {
            if (!m_bLive[l])
                continue;
            m_lanes.n[l] += t;
            if (((bits >> l) & 1) != 0 || m_lanes.n[l] == m_scene.nIterations)
                Handle(l);
        }
    }

    // Whether the live lanes of each vector share one orbit index; if so, mg holds it per vector
    // (a vector without live lanes takes its neighbour's, so that it shares the orbit tables).
    bool SharedIndex(const CGroup (&groups)[kGroup], std::int64_t (&mg)[kGroup]) {
        const DI di;
        HWY_ALIGN std::int64_t m3[kL];
        for (int g = 0; g < kGroup; ++g)
            hn::Store(groups[g].m3, di, m3 + g * kN);
        std::int64_t last = -1;
        for (int g = 0; g < kGroup; ++g) {
            std::int64_t m = -1;
            for (size_t l = g * kN; l < (g + 1) * kN; ++l) {
                if (!m_bLive[l])
                    continue;
                if (m >= 0 && m3[l] != m)
                    return false;
                m = m3[l];
            }
            mg[g] = m >= 0 ? m / 3 : last;
            last = mg[g];
        }
        for (int g = kGroup - 1; g >= 0; --g) {
            if (mg[g] < 0)
                mg[g] = g + 1 < kGroup ? mg[g + 1] : 0;
        }
        return true;
    }

    // Whether a block from every vector's index stays short of the orbit's last point.
    bool FitsOrbit(const std::int64_t (&mg)[kGroup]) const {
        for (int g = 0; g < kGroup; ++g) {
            if (mg[g] + kBlock >= m_scene.nLast)
                return false;
        }
        return true;
    }

    // Up to nBlock (at most kBlock) plain steps of every vector, all of whose live lanes stand at the orbit
    // index mg[g]. A step is the one Step makes (the same operations on the same values, with Z broadcast),
    // without its tests: a lane's step is vouched for when |dz'|^2 < T (then its pixel neither escapes nor
    // rebases, see FillTables) and |dz'|^2 >= L (it neither leaves for FloatExp nor may start a skip). The
    // steps before the first one not vouched for in some live lane are kept; that one is left to Step.
    // Returns the steps kept.
    template <bool bSkips>
    int FastBlock(CGroup (&groups)[kGroup], std::int64_t (&mg)[kGroup], int nBlock, bool& bLeft) {
        const D d;
        int table[kGroup];
        for (int g = 0; g < kGroup; ++g) {
            table[g] = g > 0 && mg[g] == mg[g - 1] ? table[g - 1] : g;
            if (table[g] == g)
                FillTables<bSkips>(m_tables[g], mg[g]);
        }
        M safe[kGroup];
        V low[kGroup];
        for (int g = 0; g < kGroup; ++g) {
            safe[g] = hn::FirstN(d, kN);
            low[g] = hn::Set(d, std::numeric_limits<double>::infinity());
            hn::Store(groups[g].dzr, d, m_snap.dzr[0] + g * kN);
            hn::Store(groups[g].dzi, d, m_snap.dzi[0] + g * kN);
        }
        for (int k = 0; k < nBlock; ++k) {
#pragma GCC unroll 8
            for (int g = 0; g < kGroup; ++g) {
                const CTables& b = m_tables[table[g]];
                CGroup& v = groups[g];
                const V dd = FastStep(v, b, k, g);
                safe[g] = hn::And(safe[g], hn::Lt(dd, hn::Set(d, b.t[k])));
                if (bSkips)
                    safe[g] = hn::And(safe[g], hn::Le(hn::Set(d, b.l[k]), dd));
                else
                    low[g] = hn::Min(low[g], dd);
                hn::Store(v.dzr, d, m_snap.dzr[k + 1] + g * kN);
                hn::Store(v.dzi, d, m_snap.dzi[k + 1] + g * kN);
            }
        }
        bool bAll = true;
        for (int g = 0; g < kGroup; ++g) {
            const M bad = hn::Or(hn::AndNot(safe[g], m_live[g]),
                                 hn::And(m_live[g], hn::Lt(low[g], hn::Set(d, kDoubleFloorSq))));
            bAll = bAll && hn::AllFalse(d, bad);
        }
        const int kept = bAll ? nBlock : FirstUnsafe(table, nBlock);
        for (int g = 0; g < kGroup; ++g) {
            if (kept < nBlock) {
                groups[g].dzr = hn::Load(d, m_snap.dzr[kept] + g * kN);
                groups[g].dzi = hn::Load(d, m_snap.dzi[kept] + g * kN);
            }
            mg[g] += kept;
        }
        bLeft = kept < nBlock && !SharedStep<bSkips>(groups, table, kept, mg);
        for (int g = 0; g < kGroup; ++g)
            SetIndex(groups[g], mg[g]);
        return kept < nBlock && !bLeft ? kept + 1 : kept;
    }

    // The step k of the last block, which it could not vouch for, made as Step makes it but with
    // Z broadcast, when no live lane has an event and the live lanes of each vector rebase all or
    // none (as pixels that share m mostly do, at the reference's period): true, with the vectors'
    // differences and indices after it. Otherwise false, and Step makes it.
    template <bool bSkips>
    bool SharedStep(CGroup (&groups)[kGroup], const int (&table)[kGroup], int k, std::int64_t (&mg)[kGroup]) {
        const D d;
        V dzr[kGroup], dzi[kGroup];
        bool bRebased[kGroup];
        for (int g = 0; g < kGroup; ++g) {
            CGroup v = groups[g];
            const V dd = FastStep(v, m_tables[table[g]], k, g);
            const DeepOrbitPoint& z1 = m_scene.pOrbit[mg[g] + 1];
            const V wr = hn::Add(hn::Set(d, z1.zr), v.dzr);
            const V wi = hn::Add(hn::Set(d, z1.zi), v.dzi);
            const V zz = hn::Add(hn::Mul(wr, wr), hn::Mul(wi, wi));
            const M escaped = hn::Gt(zz, hn::Set(d, kEscapeRadius2));
            const M rebase = hn::AndNot(escaped, hn::Lt(zz, hn::Mul(dd, hn::Set(d, kRebaseSlack))));
            M event = hn::Or(escaped, hn::Lt(hn::IfThenElse(rebase, zz, dd), hn::Set(d, kDoubleFloorSq)));
            if (bSkips)
                event = hn::Or(event, hn::AndNot(rebase, hn::Lt(dd, hn::Set(d, z1.r1sq))));
            const bool bNone = hn::AllFalse(d, hn::And(rebase, m_live[g]));
            if (!hn::AllFalse(d, hn::And(event, m_live[g])) ||
                (!bNone && !hn::AllFalse(d, hn::AndNot(rebase, m_live[g]))))
                return false;
            bRebased[g] = !bNone;
            dzr[g] = hn::IfThenElse(rebase, wr, v.dzr);
            dzi[g] = hn::IfThenElse(rebase, wi, v.dzi);
        }
        for (int g = 0; g < kGroup; ++g) {
            groups[g].dzr = dzr[g];
            groups[g].dzi = dzi[g];
            mg[g] = bRebased[g] ? 0 : mg[g] + 1;
        }
        return true;
    }

    // Step's arithmetic for vector g at step k of a block: dz' = (2 Z_m + dz) dz + dc, as
    // DeepPlainStep. Returns |dz'|^2 in Step's order.
    HWY_INLINE V FastStep(CGroup& v, const CTables& b, int k, int g) const {
        const D d;
        const V tr = hn::Add(hn::Set(d, b.z2r[k]), v.dzr);
        const V ti = hn::Add(hn::Set(d, b.z2i[k]), v.dzi);
        const V nr =
            hn::Add(hn::Sub(hn::Mul(tr, v.dzr), hn::Mul(ti, v.dzi)), hn::Load(d, m_lanes.dcr + g * kN));
        const V ni =
            hn::Add(hn::Add(hn::Mul(tr, v.dzi), hn::Mul(ti, v.dzr)), hn::Load(d, m_lanes.dci + g * kN));
        v.dzr = nr;
        v.dzi = ni;
        return hn::Add(hn::Mul(nr, nr), hn::Mul(ni, ni));
    }

    // The first step of the last block that was not vouched for in some live lane, from the
    // differences it kept, with the same tests.
    int FirstUnsafe(const int (&table)[kGroup], int nBlock) const {
        const D d;
        for (int k = 0; k < nBlock; ++k) {
            for (int g = 0; g < kGroup; ++g) {
                const CTables& b = m_tables[table[g]];
                const V nr = hn::Load(d, m_snap.dzr[k + 1] + g * kN);
                const V ni = hn::Load(d, m_snap.dzi[k + 1] + g * kN);
                const V dd = hn::Add(hn::Mul(nr, nr), hn::Mul(ni, ni));
                const M ok = hn::And(hn::Lt(dd, hn::Set(d, b.t[k])), hn::Le(hn::Set(d, b.l[k]), dd));
                if (!hn::AllFalse(d, hn::AndNot(ok, m_live[g])))
                    return k;
            }
        }
        return nBlock;
    }

    // The broadcast orbit point Z_m and its index, as Step reads them.
    void SetIndex(CGroup& v, std::int64_t m) const {
        const D d;
        const DI di;
        v.zr = hn::Set(d, m_scene.pOrbit[m].zr);
        v.zi = hn::Set(d, m_scene.pOrbit[m].zi);
        v.m3 = hn::Set(di, 3 * m);
    }

    // The tables of kBlock steps from Z_m: 2 Z for the step, and the bounds T and L of its
    // result. With A = |Z_{m+1}|^2 <= 4.45 and T = 0.2475 A (so |dz'| <= 0.4975 |Z_{m+1}|):
    // |z| >= 0.5025 |Z_{m+1}|, so |z|^2 > 1.01 |dz'|^2 by far more than the roundings of the
    // test, and |z| <= 1.4975 sqrt(4.45) < 3.159, so |z|^2 < 9.98; no escape, no rebase. Above
    // 4.45, T = 0 and Step makes every step. L is the double range's floor, or with skips the
    // larger of it and the point's squared skip radius.
    template <bool bSkips> void FillTables(CTables& b, std::int64_t m) const {
        const D d;
        const DI di;
        const double* const base = &m_scene.pOrbit[0].zr;
        for (int c = 0; c < kBlock; c += static_cast<int>(kN)) {
            const VI at = hn::Add(m_iota3, hn::Set(di, 3 * (m + c)));
            const V zr = hn::GatherIndex(d, base, at);
            const V zi = hn::GatherIndex(d, base + 1, at);
            hn::Store(hn::Add(zr, zr), d, b.z2r + c);
            hn::Store(hn::Add(zi, zi), d, b.z2i + c);
            const VI next = hn::Add(at, hn::Set(di, 3));
            const V nr = hn::GatherIndex(d, base, next);
            const V ni = hn::GatherIndex(d, base + 1, next);
            const V a = hn::Add(hn::Mul(nr, nr), hn::Mul(ni, ni));
            hn::Store(hn::IfThenElseZero(hn::Le(a, hn::Set(d, 4.45)), hn::Mul(a, hn::Set(d, 0.2475))), d,
                      b.t + c);
            V floor = hn::Set(d, kDoubleFloorSq);
            if (bSkips)
                floor = hn::Max(floor, hn::GatherIndex(d, base + 2, next));
            hn::Store(floor, d, b.l + c);
        }
    }

    // One plain double step of vector g; the lanes that need the pixel machine next: escaped,
    // below the double range, or where a skip may start.
    template <bool bSkips> HWY_INLINE M Step(int g, CGroup& v) {
        const D d;
        const DI di;
        const double* const base = &m_scene.pOrbit[0].zr;
        const V dcr = hn::Load(d, m_lanes.dcr + g * kN);
        const V dci = hn::Load(d, m_lanes.dci + g * kN);
        // dz' = (2 Z_m + dz) dz + dc, as DeepPlainStep.
        const V tr = hn::Add(hn::Add(v.zr, v.zr), v.dzr);
        const V ti = hn::Add(hn::Add(v.zi, v.zi), v.dzi);
        const V nr = hn::Add(hn::Sub(hn::Mul(tr, v.dzr), hn::Mul(ti, v.dzi)), dcr);
        const V ni = hn::Add(hn::Add(hn::Mul(tr, v.dzi), hn::Mul(ti, v.dzr)), dci);
        const VI next = hn::Add(v.m3, hn::Set(di, 3));
        const V zr1 = hn::GatherIndex(d, base, next);
        const V zi1 = hn::GatherIndex(d, base + 1, next);
        // z = Z_{m+1} + dz' and the tests of AfterDoubleStep, in its order.
        const V wr = hn::Add(zr1, nr);
        const V wi = hn::Add(zi1, ni);
        const V zz = hn::Add(hn::Mul(wr, wr), hn::Mul(wi, wi));
        const V dd = hn::Add(hn::Mul(nr, nr), hn::Mul(ni, ni));
        const M escaped = hn::Gt(zz, hn::Set(d, kEscapeRadius2));
        const M end = hn::RebindMask(d, hn::Eq(next, hn::Set(di, 3 * m_scene.nLast)));
        const M rebase = hn::AndNot(escaped, hn::Or(hn::Lt(zz, hn::Mul(dd, hn::Set(d, kRebaseSlack))), end));
        v.dzr = hn::IfThenElse(rebase, wr, nr);
        v.dzi = hn::IfThenElse(rebase, wi, ni);
        v.zr = hn::IfThenZeroElse(rebase, zr1);
        v.zi = hn::IfThenZeroElse(rebase, zi1);
        v.m3 = hn::IfThenZeroElse(hn::RebindMask(di, rebase), next);
        // What DoubleRound would do next: leave for FloatExp, or try a skip.
        const M low = hn::Lt(hn::IfThenElse(rebase, zz, dd), hn::Set(d, kDoubleFloorSq));
        M event = hn::Or(escaped, low);
        if (bSkips) {
            const V r1sq = hn::GatherIndex(d, base + 2, next);
            event = hn::Or(event, hn::AndNot(rebase, hn::Lt(dd, r1sq)));
        }
        return event;
    }

    // The pixel of lane l after its event, through the pixel machine.
    void Handle(size_t l) {
        DeepPixel& p = m_pixels[l];
        p.dzr = m_lanes.dzr[l];
        p.dzi = m_lanes.dzi[l];
        p.m = m_lanes.m3[l] / 3;
        p.n = m_lanes.n[l];
        m_work.nSteps += p.n - m_nEntered[l];
        Settle(l, ResumeDeepPixel(m_scene, p, true, m_stop, m_work));
    }

    // Gives lane l its pixel back when it is in the plain state, else stores a finished pixel's
    // count and takes new pixels until one is.
    void Settle(size_t l, DeepPixelState state) {
        DeepPixel& p = m_pixels[l];
        while (state == DeepPixelState::kDone) {
            StoreCell(m_pCounts + p.cell, p.count);
            CountDeepPixel(m_work);
            if (!m_source.Next(p)) {
                Park(l);
                return;
            }
            state = AdvanceDeepPixel(m_scene, p, true, m_stop, m_work);
        }
        if (state == DeepPixelState::kStopped) {
            m_bStopped = true;
            Park(l);
            return;
        }
        m_lanes.dzr[l] = p.dzr;
        m_lanes.dzi[l] = p.dzi;
        m_lanes.dcr[l] = p.dcr;
        m_lanes.dci[l] = p.dci;
        m_lanes.zr[l] = m_scene.pOrbit[p.m].zr;
        m_lanes.zi[l] = m_scene.pOrbit[p.m].zi;
        m_lanes.m3[l] = 3 * p.m;
        m_lanes.n[l] = p.n;
        m_nEntered[l] = p.n;
        m_liveLanes[l] = -1.0;
        if (!m_bLive[l]) {
            m_bLive[l] = true;
            ++m_nLive;
        }
    }

    void Refill(size_t l) {
        if (m_bStopped || !m_source.Next(m_pixels[l])) {
            Park(l);
            return;
        }
        Settle(l, AdvanceDeepPixel(m_scene, m_pixels[l], true, m_stop, m_work));
    }

    void Park(size_t l) {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        m_lanes.dzr[l] = m_lanes.dzi[l] = m_lanes.dcr[l] = m_lanes.dci[l] = nan;
        m_lanes.zr[l] = m_lanes.zi[l] = 0.0;
        m_lanes.m3[l] = 0;
        // Never equal to the budget: a parked lane raises no event.
        m_lanes.n[l] = std::numeric_limits<std::int64_t>::min() / 2;
        m_liveLanes[l] = 0.0;
        if (m_bLive[l]) {
            m_bLive[l] = false;
            --m_nLive;
        }
    }

    const DeepScene& m_scene;
    CDeepPixelSource& m_source;
    std::int32_t* m_pCounts;
    const std::atomic<std::int32_t>& m_stop;
    DeepWork& m_work;
    bool m_bStopped = false;
    CDeepLanes m_lanes;
    HWY_ALIGN double m_liveLanes[kL]; // -1 for a lane with a pixel, 0 for a parked one
    M m_live[kGroup];                 // the same as masks, while the lanes step
    VI m_iota3;                       // 3 l in lane l
    CTables m_tables[kGroup];
    CSnapshots m_snap;
    DeepPixel m_pixels[kL];
    bool m_bLive[kL];
    std::int64_t m_nEntered[kL]; // the lane's iterations when its pixel took it
    size_t m_nLive = 0;
};

void RunDeepLanesT(const DeepScene& scene, CDeepPixelSource& source, std::int32_t* pCounts,
                   const std::atomic<std::int32_t>& stop, DeepWork& work) {
    CDeepKernel kernel(scene, source, pCounts, stop, work);
    kernel.Run();
}

const char* TargetNameT() {
    return hwy::TargetName(HWY_TARGET);
}

#endif // QUADRALUME_DEEP_VIA_NEON
// NOLINTNEXTLINE(google-readability-namespace-comments)
} // namespace HWY_NAMESPACE
} // namespace quadralume_deep
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace quadralume_deep {
HWY_EXPORT(RunDeepLanesT);
HWY_EXPORT(TargetNameT);
} // namespace quadralume_deep

void RunDeepLanes(const DeepScene& scene, CDeepPixelSource& source, std::int32_t* pCounts,
                  const std::atomic<std::int32_t>& stop, DeepWork& work) {
    HWY_DYNAMIC_DISPATCH(quadralume_deep::RunDeepLanesT)(scene, source, pCounts, stop, work);
}

const char* DeepKernelTargetName() {
    return HWY_DYNAMIC_DISPATCH(quadralume_deep::TargetNameT)();
}
#endif

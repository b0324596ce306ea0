// The SIMD escape-time kernel: lanes with refill, exact interior shortcuts and blocked iteration.
//
// The algorithm. The band's points are taken in row-major order, as many at a time as there are
// lanes; a point is reflected if the band asks, a point that escapes at the first iteration is
// stored at once, and a point strictly inside the main cardioid or the period-2 disc is dropped (it
// never escapes). Where points tend to escape early, each new point first makes up to kFirst
// iterations tested one by one; the survivors wait in a queue. The main loop runs blocks of kBlock
// iterations on all lanes without a test, keeping the state every kSnap iterations; after a block,
// a lane that has escaped is rolled back to the last kept state that had not, and that stretch is
// replayed later one iteration at a time to find the exact escape index. Every few blocks
// the counts are brought up to date and each lane's state is compared bit for bit with a saved
// earlier state (an exact cycle repeats forever) and with the band's iteration budget. A lane whose
// point has finished takes the next waiting point. A budget no larger than kFirst is spent wholly in
// the first iterations, and a small one brings the bookkeeping round more often, so that points
// that never escape make few iterations past it.
//
// What keeps it bit-exact. Every point goes through exactly the operations of
// ComputeBandReference in the same order (no fused multiply-add: the build forbids contraction);
// lanes only put points side by side. Nothing is skipped unless its result is known: the interior
// test has a margin far wider than its rounding, a cycle is an exact repeat of the state, and
// values of a block after an escape (which may overflow) never decide a cell, since the replay
// starts from a state that had not escaped. Iterations past the budget may be made, but a count is
// stored only when it lies below the budget.
//
// Sections: the targets that run another target's kernel (SVE); the lane tests and masks; the
// kernel's state; the point supply (take a batch, test the first iteration, run the first
// iterations, queue the survivors); the lanes and their refill; the blocked main loop with the
// bookkeeping and the events; the replay; dispatch.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/EscapeKernelFast.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/aligned_allocator.h>
#include <hwy/highway.h>

#include "engine/EscapeKernel.h"
#include "engine/EscapeKernelFast.h"
#include "engine/EscapeStep-inl.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#ifndef QUADRALUME_ENGINE_FAST_ONCE
#define QUADRALUME_ENGINE_FAST_ONCE
namespace quadralume_fast {
// Set by tests only: the column table then comes from an allocator that has no memory left.
inline std::atomic<bool> g_bFailAllocations{false};
inline void* NoMemory(void* /*opaque*/, size_t /*bytes*/) {
    return nullptr;
}
} // namespace quadralume_fast
#endif

// The SVE targets run the NEON kernel, which every processor with SVE has: this kernel keeps
// vectors in arrays and structs, which sizeless SVE vectors cannot be, and reads a vector's mask
// as one byte and a batch's events as one word, while an SVE vector may hold up to 32 doubles.
// They stay in the dispatch table only because Highway 1.0.3 with GCC 12 fails to build a table
// that keeps NEON alone.
#undef QUADRALUME_FAST_VIA_NEON
#if HWY_TARGET == HWY_SVE || HWY_TARGET == HWY_SVE2 || HWY_TARGET == HWY_SVE_256 || HWY_TARGET == HWY_SVE2_128
#define QUADRALUME_FAST_VIA_NEON 1
#else
#define QUADRALUME_FAST_VIA_NEON 0
#endif

#if QUADRALUME_FAST_VIA_NEON && (HWY_TARGETS & HWY_NEON)
namespace quadralume_fast {
namespace N_NEON {
void ComputeBandFastT(const CalcBand& band, const std::atomic<std::int32_t>& stop);
} // namespace N_NEON
} // namespace quadralume_fast
#endif

HWY_BEFORE_NAMESPACE();
namespace quadralume_fast {
namespace HWY_NAMESPACE {
#if QUADRALUME_FAST_VIA_NEON

void ComputeBandFastT(const CalcBand& band, const std::atomic<std::int32_t>& stop) {
#if HWY_TARGETS & HWY_NEON
    N_NEON::ComputeBandFastT(band, stop);
#else
    ComputeBandReference(band, stop);
#endif
}

const char* TargetNameT() {
#if HWY_TARGETS & HWY_NEON
    static const std::string s_name = std::string("NEON, dispatched for ") + hwy::TargetName(HWY_TARGET);
#else
    static const std::string s_name =
        std::string("plain loop, dispatched for ") + hwy::TargetName(HWY_TARGET);
#endif
    return s_name.c_str();
}

#else // QUADRALUME_FAST_VIA_NEON

namespace hn = hwy::HWY_NAMESPACE;
using quadralume_escape::HWY_NAMESPACE::Magnitude;
using quadralume_escape::HWY_NAMESPACE::RunTested;
using quadralume_escape::HWY_NAMESPACE::Step;

using D = hn::ScalableTag<double>;
using V = hn::Vec<D>;
using M = hn::Mask<D>;

// Vectors iterated side by side: enough independent chains to cover the latency of one step.
constexpr int kGroup = 8;
// Iterations between two escape tests in the main loop, and the spacing of the states kept
// within a block so that a replay covers only kSnap iterations.
constexpr int kBlock = 32;
constexpr int kSnap = 4;
constexpr int kSnaps = kBlock / kSnap;
// Blocks between two updates of the iteration counts with the cycle detection and the budget: more
// often costs every lane the cycle check's comparisons, less often costs points at the budget more
// iterations past it. Budgets below kBookEvery * kBudgetShare blocks bring it round sooner.
constexpr int kBookEvery = 4;
constexpr int kBudgetShare = 4;
// Iterations a new point makes, tested one by one, before it takes a lane of the main loop, in
// parts of the band where points escape that early; they are made kChunk at a time.
constexpr int kFirst = 32;
constexpr int kChunk = 2;
constexpr size_t kN = HWY_LANES(double);
constexpr size_t kL = kGroup * kN;
static_assert(kN <= 8 && kL <= 64, "mask bits are read as one byte, events as one word");
static_assert(kBlock % kSnap == 0, "blocks split into whole replays");
static_assert(kFirst % kChunk == 0, "the first iterations split into whole chunks");

// ---- Lane tests and masks ----

// True for points strictly inside the main cardioid or the period-2 disc by a margin of about
// 1e-9, far more than the rounding of the test itself (a few 1e-16 relative), so no point on or
// near the boundary is decided here. False for NaN and infinite points.
HWY_INLINE M InsideCardioidOrBulb(const V x, const V y) {
    const D d;
    const V a = hn::Sub(x, hn::Set(d, 0.25));
    const V y2 = hn::Mul(y, y);
    const V q = hn::Add(hn::Mul(a, a), y2);
    const V lhs = hn::Add(hn::Mul(q, hn::Add(q, a)), hn::Mul(hn::Set(d, 1e-9), q));
    const M cardioid = hn::Lt(lhs, hn::Mul(hn::Set(d, 0.25), y2));
    const V b = hn::Add(x, hn::Set(d, 1.0));
    const M bulb = hn::Lt(hn::Add(hn::Mul(b, b), y2), hn::Set(d, 0.0625 * (1.0 - 2e-9)));
    return hn::Or(cardioid, bulb);
}

HWY_INLINE unsigned MaskBits(const M m) {
    const D d;
    uint8_t bits[8] = {0};
    hn::StoreMaskBits(d, m, bits);
    return bits[0];
}

// ---- The kernel's state ----

// The lanes of the main loop, lane l of vector g at g * kN + l. A parked lane iterates 0 forever
// and never raises an event.
struct CLanes {
    unsigned char bParked[kL];
    size_t nActive = 0;     // lanes not parked
    HWY_ALIGN double x[kL]; // the point
    HWY_ALIGN double y[kL];
    HWY_ALIGN double zr[kL]; // the state at the start of the next block
    HWY_ALIGN double zi[kL];
    // The iterations made, less kBlock for each block since the last bookkeeping.
    HWY_ALIGN double k[kL];
    // The saved state of the cycle detection and the count at which it is next replaced.
    HWY_ALIGN double savedR[kL];
    HWY_ALIGN double savedI[kL];
    HWY_ALIGN double nextSave[kL];
    std::int64_t cell[kL];
};

// The states of the last block every kSnap iterations, from its start (0) to its end (kSnaps).
struct CKeptStates {
    HWY_ALIGN double zr[kSnaps + 1][kL];
    HWY_ALIGN double zi[kSnaps + 1][kL];
};

// Per vector, the lanes of the last block that escaped, and those that escaped, cycled or
// reached the budget.
struct CEvents {
    unsigned escaped[kGroup] = {};
    unsigned any[kGroup] = {};
};

// The batch of points being taken when they are not one run of a row (or are reflected).
struct CBatch {
    HWY_ALIGN double x[kL];
    HWY_ALIGN double y[kL];
    std::int64_t cell[kL];
};

// Where the batch being taken comes from. In the common case a whole batch is consecutive cells
// of one row: its points are read straight from the column coordinates and its cells follow from
// the first one.
struct CBatchSource {
    size_t n = 0;                  // points in the batch, at most kL
    bool bRun = false;             // one run of a row
    double yRun = 0.0;             // the run's imaginary coordinate
    const double* pxRun = nullptr; // the run's first real coordinate
    std::int64_t cellRun = 0;      // the run's first cell
    bool bOwn = false;             // its points (after any reflection) are those in CBatch
    bool bInteriorTest = true;     // some point may lie inside the cardioid or the disc
};

// The batch's vectors that have points left after the first chunk: their state, count and the
// lanes that hold points, listed in kept; those still in their first iterations in active.
struct CBatchVectors {
    // Written out so that GCC compiles it with this target's options: on aarch64 the implicit one
    // cannot inline the constructors of the vectors.
    CBatchVectors() {}
    V zr[kGroup], zi[kGroup], x[kGroup], y[kGroup], count[kGroup];
    M go[kGroup];
    int kept[kGroup];
    int nKept = 0;
    int active[kGroup];
};

// Points that survived their first iterations, waiting for a lane, all with the same iterations.
struct CWaiting {
    double x[kL], y[kL], zr[kL], zi[kL];
    std::int64_t cell[kL];
    size_t head = 0;
    size_t count = 0;
    int nIterations = 0;
};

// Stretches to replay: the point, the kept state, its iteration count, the cell. One round of
// events adds at most kL to fewer than kL waiting.
struct CReplays {
    HWY_ALIGN double x[2 * kL];
    HWY_ALIGN double y[2 * kL];
    HWY_ALIGN double zr[2 * kL];
    HWY_ALIGN double zi[2 * kL];
    HWY_ALIGN double k[2 * kL];
    std::int64_t cell[2 * kL];
    size_t count = 0;
};

// Goes on with the first iterations of the vectors listed in active, from iteration tStart up to
// nSteps, a chunk at a time per vector; a vector whose lanes have all escaped drops out, so
// points that escape early cost little more than their own iterations.
HWY_INLINE void RunFirstIterations(CBatchVectors& v, int tStart, int nSteps) {
    const D d;
    int nActive = v.nKept;
    for (int t = tStart; t < nSteps && nActive > 0; t += kChunk) {
        int nKept = 0;
        for (int a = 0; a < nActive; ++a) {
            const int g = v.active[a];
            if (RunTested<kChunk>(d, v.zr[g], v.zi[g], v.x[g], v.y[g], v.count[g]))
                v.active[nKept++] = g;
        }
        nActive = nKept;
    }
}

// One band's computation. Lanes of the main loop hold points; as a lane's point finishes, the
// lane takes the next point of the band. xs holds the real coordinate of each column.
class CBandKernel {
public:
    CBandKernel(const CalcBand& band, const std::atomic<std::int32_t>& stop,
                hwy::AlignedFreeUniquePtr<double[]> xs)
        : m_band(band), m_stop(stop), m_xs(std::move(xs)), m_nBudget(band.nIterations),
          m_budget(band.nIterations),
          // The first iterations stop at the budget (in whole chunks) when it is that small.
          m_nFirst((std::min(kFirst, m_nBudget) + kChunk - 1) / kChunk * kChunk),
          // The bookkeeping comes round at least every kBudgetShare-th part of the budget.
          m_nBookEvery(std::clamp(m_nBudget / (kBudgetShare * kBlock), 1, kBookEvery)) {
        for (int j = 0; j < band.nCols; ++j)
            m_xs[j] = ColumnX(band, j);
        m_yRow = RowY(band, 0);
        std::fill(m_lanes.bParked, m_lanes.bParked + kL, static_cast<unsigned char>(1));
        std::fill(m_lanes.cell, m_lanes.cell + kL, std::int64_t{0});
    }

    void Run() {
        for (size_t l = 0; l < kL; ++l) {
            Park(l);
            Refill(l);
        }
        while (m_lanes.nActive > 0 && !m_bStopped) {
            RunBlocks();
            if (m_replays.count >= kL)
                FlushReplays();
        }
        // Points whose escape is already known get their exact value even after a stop.
        FlushReplays();
    }

private:
    // ---- Point supply ----

    // Takes up to kL new points in row-major order, stores those that escape at the first
    // iteration, drops those that never escape (inside the cardioid or the disc, or NaN), and
    // queues the rest for the lanes; in the first-iterations mode each point first makes its
    // first kFirst iterations here, tested one by one, and only the survivors are queued. False
    // when the band has no points left or the stop flag is set.
    bool TakePoints() {
        if (m_stop.load(std::memory_order_relaxed) != 0) {
            m_bStopped = true;
            return false;
        }
        const CBatchSource src = TakeBatch();
        if (src.n == 0)
            return false;
        const int nFirst = m_bFirstIterations ? m_nFirst : 0;
        CBatchVectors v;
        bool bEarly = false;
        int nKept = 0;
        for (int g = 0; g < kGroup; ++g) {
            if (StartVector(src, g, nFirst, v, bEarly)) {
                v.active[nKept] = g;
                v.kept[nKept++] = g;
            }
        }
        v.nKept = nKept;
        if (nFirst > 0)
            RunFirstIterations(v, kChunk, nFirst);
        QueueSurvivors(src, v, nFirst, bEarly);
        // Where no point escapes early, the first iterations are better spent in the lanes, unless
        // they are the whole budget.
        if (nFirst > 0 && !bEarly && m_nBudget > m_nFirst)
            m_bFirstIterations = false;
        m_waiting.nIterations = nFirst;
        return true;
    }

    // Takes the next batch of points: one run of a row when a whole batch fits, else the points
    // copied one by one into m_batch (unused places get 0). Decides whether its points need the
    // interior test.
    HWY_INLINE CBatchSource TakeBatch() {
        CBatchSource src;
        src.bRun = m_nRow < m_band.nRows && static_cast<size_t>(m_band.nCols - m_nCol) >= kL;
        src.yRun = m_yRow;
        src.pxRun = m_xs.get() + m_nCol;
        src.cellRun = m_nRowBase + m_nCol;
        size_t n = 0;
        if (src.bRun) {
            n = kL;
            Advance(static_cast<int>(kL));
        }
        while (n < kL && m_nRow < m_band.nRows) {
            const size_t take = std::min(kL - n, static_cast<size_t>(m_band.nCols - m_nCol));
            for (size_t t = 0; t < take; ++t) {
                m_batch.x[n + t] = m_xs[m_nCol + t];
                m_batch.y[n + t] = m_yRow;
                m_batch.cell[n + t] = m_nRowBase + m_nCol + static_cast<std::int64_t>(t);
            }
            n += take;
            Advance(static_cast<int>(take));
        }
        src.n = n;
        if (n == 0)
            return src;
        for (size_t l = n; l < kL; ++l) {
            m_batch.x[l] = 0.0;
            m_batch.y[l] = 0.0;
        }
        src.bOwn = !src.bRun || m_band.bInvert;
        // Every point of the cardioid and the disc has |y| <= 0.65 and -1.25 <= x <= 0.375; a
        // run of one row wholly outside that box needs no interior test. The column
        // coordinates are monotonic, so the run's ends bound it.
        if (!src.bOwn) {
            const double xa = src.pxRun[0];
            const double xb = src.pxRun[kL - 1];
            src.bInteriorTest =
                src.yRun * src.yRun < 0.4356 && std::max(xa, xb) > -1.3 && std::min(xa, xb) < 0.4;
        }
        return src;
    }

    // Starts vector g of the batch: reflects and tests its first iteration, then runs its first
    // chunk. Where all of its points escape within that chunk, their cells are stored while the
    // vector is still at hand and it is not kept; otherwise its state goes to v. True when kept.
    HWY_INLINE bool StartVector(const CBatchSource& src, int g, int nFirst, CBatchVectors& v, bool& bEarly) {
        const D d;
        const size_t first = g * hn::Lanes(d);
        V xg, yg;
        LoadPoints(src, first, xg, yg);
        const M gog = TestFirstIteration(src, first, xg, yg);
        // Lanes without a point to iterate get one that escapes at once and is never stored.
        xg = hn::IfThenElse(gog, xg, hn::Set(d, 4.0));
        yg = hn::IfThenElse(gog, yg, hn::Zero(d));
        V zrg = hn::Zero(d);
        V zig = hn::Zero(d);
        V cg = hn::Zero(d);
        if (nFirst > 0 && !RunTested<kChunk>(d, zrg, zig, xg, yg, cg)) {
            const unsigned bits = MaskBits(hn::And(gog, hn::Lt(cg, hn::Set(d, m_budget))));
            if (bits != 0) {
                bEarly = true;
                StoreEscaped(bits, src, first, cg);
            }
            return false;
        }
        v.x[g] = xg;
        v.y[g] = yg;
        v.zr[g] = zrg;
        v.zi[g] = zig;
        v.count[g] = cg;
        v.go[g] = gog;
        return true;
    }

    // The batch's points from first on, reflected in the circle when the band asks (the reflected
    // points are kept in m_batch for the queue).
    HWY_INLINE void LoadPoints(const CBatchSource& src, size_t first, V& xg, V& yg) {
        const D d;
        xg = hn::LoadU(d, (src.bRun ? src.pxRun : m_batch.x) + first);
        yg = src.bRun ? hn::Set(d, src.yRun) : hn::LoadU(d, m_batch.y + first);
        if (m_band.bInvert) {
            const V cx = hn::Set(d, m_band.cx);
            const V cy = hn::Set(d, m_band.cy);
            const V u = hn::Sub(xg, cx);
            const V v = hn::Sub(yg, cy);
            const V s = hn::Div(hn::Set(d, m_band.r2), hn::Add(hn::Mul(v, v), hn::Mul(u, u)));
            xg = hn::Add(hn::Mul(u, s), cx);
            yg = hn::Add(hn::Mul(s, v), cy);
            hn::StoreU(xg, d, m_batch.x + first);
            hn::StoreU(yg, d, m_batch.y + first);
        }
    }

    // The first iteration from z = 0 gives z = c exactly, so its test is |c|^2 > 10: points that
    // escape there store 0 now. Returns the lanes left to iterate: not escaped, not inside the
    // cardioid or the disc, and holding a point of the batch. A NaN point fails both tests: it
    // never escapes and is never stored.
    HWY_INLINE M TestFirstIteration(const CBatchSource& src, size_t first, const V xg, const V yg) {
        const D d;
        const V ten = hn::Set(d, kEscapeRadius2);
        const V m0 = Magnitude(xg, yg);
        M stay = hn::Le(m0, ten);
        M atOnce = hn::Gt(m0, ten);
        if (src.n < kL) {
            const M valid = hn::FirstN(d, src.n > first ? src.n - first : 0);
            stay = hn::And(valid, stay);
            atOnce = hn::And(valid, atOnce);
        }
        const M gog = src.bInteriorTest ? hn::AndNot(InsideCardioidOrBulb(xg, yg), stay) : stay;
        for (unsigned bits = MaskBits(atOnce); bits != 0; bits &= bits - 1)
            StoreCell(m_band.pOut + CellOf(src, first + static_cast<size_t>(__builtin_ctz(bits))), 0);
        return gog;
    }

    // Stores the points that escaped in their first iterations within the budget from their counts
    // and appends the survivors to the queue, each visiting only the lanes it concerns; when the
    // first iterations were the whole budget, no point is left to queue.
    HWY_INLINE void QueueSurvivors(const CBatchSource& src, const CBatchVectors& v, int nFirst,
                                   bool& bEarly) {
        const D d;
        const size_t N = hn::Lanes(d);
        size_t nQueued = 0;
        for (int a = 0; a < v.nKept; ++a) {
            const int g = v.kept[a];
            const size_t o = g * N;
            M queue = v.go[g];
            if (nFirst > 0) {
                const double limit = std::min(nFirst, m_nBudget);
                const M escaped = hn::And(v.go[g], hn::Lt(v.count[g], hn::Set(d, limit)));
                queue = m_nBudget > nFirst ? hn::AndNot(escaped, v.go[g]) : hn::FirstN(d, 0);
                const unsigned bits = MaskBits(escaped);
                if (bits != 0) {
                    bEarly = true;
                    StoreEscaped(bits, src, o, v.count[g]);
                }
            }
            if (hn::AllFalse(d, queue))
                continue;
            HWY_ALIGN double sr[kN];
            HWY_ALIGN double si[kN];
            hn::Store(v.zr[g], d, sr);
            hn::Store(v.zi[g], d, si);
            for (unsigned bits = MaskBits(queue); bits != 0; bits &= bits - 1) {
                const size_t l = static_cast<size_t>(__builtin_ctz(bits));
                m_waiting.x[nQueued] = src.bOwn ? m_batch.x[o + l] : src.pxRun[o + l];
                m_waiting.y[nQueued] = src.bOwn ? m_batch.y[o + l] : src.yRun;
                m_waiting.zr[nQueued] = sr[l];
                m_waiting.zi[nQueued] = si[l];
                m_waiting.cell[nQueued] = CellOf(src, o + l);
                ++nQueued;
            }
        }
        m_waiting.head = 0;
        m_waiting.count = nQueued;
    }

    // Stores the counts of the lanes in bits of the batch's points from o on.
    void StoreEscaped(unsigned bits, const CBatchSource& src, size_t o, const V count) {
        const hn::Rebind<std::int32_t, D> di;
        HWY_ALIGN std::int32_t c[kN];
        hn::StoreU(hn::DemoteTo(di, count), di, c);
        std::int32_t* const pOut = m_band.pOut;
        if (bits == (1u << hn::Lanes(D())) - 1 && src.bRun) {
            std::int32_t* const pCells = pOut + src.cellRun + static_cast<std::int64_t>(o);
#pragma GCC unroll 8
            for (size_t l = 0; l < kN; ++l)
                StoreCell(pCells + l, c[l]);
            return;
        }
        for (; bits != 0; bits &= bits - 1) {
            const size_t l = static_cast<size_t>(__builtin_ctz(bits));
            StoreCell(pOut + CellOf(src, o + l), c[l]);
        }
    }

    // The cell of the batch's point t.
    std::int64_t CellOf(const CBatchSource& src, size_t t) const {
        return src.bRun ? src.cellRun + static_cast<std::int64_t>(t) : m_batch.cell[t];
    }

    // Moves the next point to take on by nTaken columns of the current row.
    void Advance(int nTaken) {
        m_nCol += nTaken;
        if (m_nCol == m_band.nCols) {
            m_nCol = 0;
            ++m_nRow;
            m_nRowBase += m_band.nCols;
            m_yRow = RowY(m_band, m_nRow);
        }
    }

    // ---- Lanes ----

    // Gives lane l the next waiting point, or parks it when there is none (or the stop flag is set).
    void Refill(size_t l) {
        if (m_stop.load(std::memory_order_relaxed) != 0)
            m_bStopped = true;
        while (m_waiting.head == m_waiting.count && !m_bStopped) {
            if (!TakePoints())
                break;
        }
        if (m_bStopped || m_waiting.head == m_waiting.count) {
            Park(l);
            return;
        }
        const size_t q = m_waiting.head++;
        m_lanes.x[l] = m_waiting.x[q];
        m_lanes.y[l] = m_waiting.y[q];
        m_lanes.zr[l] = m_waiting.zr[q];
        m_lanes.zi[l] = m_waiting.zi[q];
        // Counts are brought up to date at the bookkeeping; until then a lane's count at the
        // start of the next block is lanes.k + m_nSince * kBlock.
        m_lanes.k[l] = m_waiting.nIterations - m_nSince * kBlock;
        // The saved state of the cycle detection is replaced at counts growing by half each
        // time, so the gaps outgrow a cycle of any length and it is found soon after it has
        // come round twice.
        m_lanes.savedR[l] = m_waiting.zr[q];
        m_lanes.savedI[l] = m_waiting.zi[q];
        m_lanes.nextSave[l] = m_waiting.nIterations + kBookEvery * kBlock;
        m_lanes.cell[l] = m_waiting.cell[q];
        if (m_lanes.bParked[l] != 0) {
            m_lanes.bParked[l] = 0;
            ++m_lanes.nActive;
        }
    }

    void Park(size_t l) {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        m_lanes.x[l] = m_lanes.y[l] = m_lanes.zr[l] = m_lanes.zi[l] = 0.0;
        m_lanes.k[l] = -std::numeric_limits<double>::infinity();
        m_lanes.savedR[l] = m_lanes.savedI[l] = m_lanes.nextSave[l] = nan;
        if (m_lanes.bParked[l] == 0) {
            m_lanes.bParked[l] = 1;
            --m_lanes.nActive;
        }
    }

    // ---- Main loop ----

    // Runs blocks of kBlock untested iterations on all lanes, keeping the state every kSnap
    // iterations, until after some block a lane has escaped (or, at the bookkeeping after every
    // few blocks, returned to its saved state or reached the budget); then hands those lanes
    // to HandleEvents.
    void RunBlocks() {
        const D d;
        const size_t N = hn::Lanes(d);
        const V ten = hn::Set(d, kEscapeRadius2);
        for (;;) {
            V zr[kGroup], zi[kGroup];
            for (int g = 0; g < kGroup; ++g) {
                zr[g] = hn::LoadU(d, m_lanes.zr + g * N);
                zi[g] = hn::LoadU(d, m_lanes.zi + g * N);
                hn::StoreU(zr[g], d, m_kept.zr[0] + g * N);
                hn::StoreU(zi[g], d, m_kept.zi[0] + g * N);
            }
            for (int s = 1; s <= kSnaps; ++s) {
                for (int b = 0; b < kSnap; ++b) {
#pragma GCC unroll 16
                    for (int g = 0; g < kGroup; ++g)
                        Step(zr[g], zi[g], hn::LoadU(d, m_lanes.x + g * N), hn::LoadU(d, m_lanes.y + g * N));
                }
                for (int g = 0; g < kGroup; ++g) {
                    hn::StoreU(zr[g], d, m_kept.zr[s] + g * N);
                    hn::StoreU(zi[g], d, m_kept.zi[s] + g * N);
                }
            }
            bool bEvent = false;
            for (int g = 0; g < kGroup; ++g) {
                hn::StoreU(zr[g], d, m_lanes.zr + g * N);
                hn::StoreU(zi[g], d, m_lanes.zi + g * N);
                const M escaped = hn::Not(hn::Le(Magnitude(zr[g], zi[g]), ten));
                m_events.escaped[g] = m_events.any[g] = MaskBits(escaped);
                bEvent |= m_events.any[g] != 0;
            }
            if (++m_nSince == m_nBookEvery)
                bEvent |= Bookkeeping(zr, zi);
            if (bEvent)
                break;
        }
        HandleEvents();
    }

    // Brings the lanes' iteration counts up to date and runs the cycle detection: a lane whose
    // state at any kept state of the last block equals its saved state bit for bit repeats it
    // forever (comparing every kSnap iterations finds short cycles of any length, not only those
    // dividing the bookkeeping interval); the saved state is replaced once the count reaches the
    // lane's next save point, which then grows by half. Lanes that cycled or reached the budget
    // become events.
    bool Bookkeeping(const V (&zr)[kGroup], const V (&zi)[kGroup]) {
        const D d;
        const size_t N = hn::Lanes(d);
        const V done = hn::Set(d, static_cast<double>(m_nBookEvery * kBlock));
        const V cap = hn::Set(d, m_budget);
        bool bEvent = false;
        for (int g = 0; g < kGroup; ++g) {
            const size_t o = g * N;
            const V k = hn::Add(hn::LoadU(d, m_lanes.k + o), done);
            const V sr = hn::LoadU(d, m_lanes.savedR + o);
            const V si = hn::LoadU(d, m_lanes.savedI + o);
            const V next = hn::LoadU(d, m_lanes.nextSave + o);
            // The real parts alone first: they rarely repeat without the imaginary parts.
            M candidate = hn::Eq(zr[g], sr);
            for (int s = 1; s < kSnaps; ++s)
                candidate = hn::Or(candidate, hn::Eq(hn::Load(d, m_kept.zr[s] + o), sr));
            M cycled = hn::FirstN(d, 0);
            if (!hn::AllFalse(d, candidate)) {
                cycled = hn::And(hn::Eq(zr[g], sr), hn::Eq(zi[g], si));
                for (int s = 1; s < kSnaps; ++s)
                    cycled = hn::Or(cycled, hn::And(hn::Eq(hn::Load(d, m_kept.zr[s] + o), sr),
                                                    hn::Eq(hn::Load(d, m_kept.zi[s] + o), si)));
            }
            const M ended = hn::Or(cycled, hn::Ge(k, cap));
            const M save = hn::Ge(k, next);
            hn::StoreU(hn::IfThenElse(save, zr[g], sr), d, m_lanes.savedR + o);
            hn::StoreU(hn::IfThenElse(save, zi[g], si), d, m_lanes.savedI + o);
            hn::StoreU(hn::IfThenElse(save, hn::Add(next, hn::Mul(next, hn::Set(d, 0.5))), next), d,
                       m_lanes.nextSave + o);
            hn::StoreU(k, d, m_lanes.k + o);
            const unsigned bits = MaskBits(ended);
            m_events.any[g] |= bits;
            bEvent |= bits != 0;
        }
        m_nSince = 0;
        return bEvent;
    }

    // Lanes that escaped inside the last block are queued for replay from the kept state just
    // before the escape; lanes that cycled or reached the budget keep their 0. Each of them takes a
    // new point.
    void HandleEvents() {
        const D d;
        const size_t N = hn::Lanes(d);
        const V ten = hn::Set(d, kEscapeRadius2);
        const V one = hn::Set(d, 1.0);
        // Per lane, the last kept state that has not escaped. An escape lasts, so that is the
        // number of kept states after the block's start that have not escaped; counting them
        // for a whole vector at once keeps the search free of dependent loads and branches.
        HWY_ALIGN double lastKept[kL];
        std::uint64_t events = 0;
        std::uint64_t escapes = 0;
        for (int g = 0; g < kGroup; ++g) {
            events |= static_cast<std::uint64_t>(m_events.any[g]) << (g * N);
            if (m_events.escaped[g] == 0)
                continue;
            escapes |= static_cast<std::uint64_t>(m_events.escaped[g]) << (g * N);
            const size_t o = g * N;
            V n = hn::Zero(d);
            for (int s = 1; s <= kSnaps; ++s) {
                const M kept =
                    hn::Le(Magnitude(hn::Load(d, m_kept.zr[s] + o), hn::Load(d, m_kept.zi[s] + o)), ten);
                n = hn::Add(n, hn::IfThenElseZero(kept, one));
            }
            hn::Store(n, d, lastKept + o);
        }
        // The iteration count at the start of the last block, less the lane's own lanes.k.
        const double kBlockStart = (m_nSince - 1) * kBlock;
        for (; events != 0; events &= events - 1) {
            const size_t l = static_cast<size_t>(__builtin_ctzll(events));
            if ((escapes >> l) & 1)
                QueueReplay(l, static_cast<int>(lastKept[l]), m_lanes.k[l] + kBlockStart);
            Refill(l);
        }
    }

    // Queues the stretch of lane l from its kept state s, the block having started at kStart.
    void QueueReplay(size_t l, int s, double kStart) {
        // A point that escapes in its first block, while new points go to the lanes directly,
        // shows that they should make their first iterations apart again.
        if (kStart == 0.0)
            m_bFirstIterations = true;
        const size_t r = m_replays.count++;
        m_replays.x[r] = m_lanes.x[l];
        m_replays.y[r] = m_lanes.y[l];
        m_replays.zr[r] = m_kept.zr[s][l];
        m_replays.zi[r] = m_kept.zi[s][l];
        m_replays.k[r] = kStart + s * kSnap;
        m_replays.cell[r] = m_lanes.cell[l];
    }

    // ---- Replay ----

    // Replays kSnap iterations from each kept state one by one and stores each point's exact
    // escape index (none when it lies at or past the budget).
    void FlushReplays() {
        const D d;
        const size_t N = hn::Lanes(d);
        CReplays& r = m_replays;
        for (size_t start = 0; start < r.count; start += kL) {
            const size_t n = std::min(kL, r.count - start);
            for (size_t l = n; l < kL; ++l) {
                r.x[start + l] = r.y[start + l] = r.zr[start + l] = r.zi[start + l] = 0.0;
                r.k[start + l] = 0.0;
            }
            for (int g = 0; g < kGroup; ++g) {
                const size_t o = start + g * N;
                V zr = hn::LoadU(d, r.zr + o);
                V zi = hn::LoadU(d, r.zi + o);
                V count = hn::Zero(d);
                (void)RunTested<kSnap>(d, zr, zi, hn::LoadU(d, r.x + o), hn::LoadU(d, r.y + o), count);
                HWY_ALIGN double c[kN];
                hn::StoreU(count, d, c);
                for (size_t l = 0; l < N && g * N + l < n; ++l) {
                    const size_t i = start + g * N + l;
                    const double k = r.k[i] + c[l];
                    if (c[l] < kSnap && k < m_budget)
                        StoreCell(m_band.pOut + r.cell[i], static_cast<std::int32_t>(k));
                }
            }
        }
        r.count = 0;
    }

    const CalcBand& m_band;
    const std::atomic<std::int32_t>& m_stop;
    bool m_bStopped = false;
    hwy::AlignedFreeUniquePtr<double[]> m_xs; // real coordinate of each column
    // The band's iteration budget, also as a double for the lanes' counts (exact up to 2^53).
    const int m_nBudget;
    const double m_budget;
    const int m_nFirst;     // the first iterations of a new point: kFirst, or the budget if smaller
    const int m_nBookEvery; // blocks between two bookkeepings

    // The next point to take: row, column, the row's first cell and its imaginary coordinate.
    int m_nRow = 0;
    int m_nCol = 0;
    std::int64_t m_nRowBase = 0;
    double m_yRow = 0.0;
    // Whether new points make their first iterations before they take a lane.
    bool m_bFirstIterations = true;
    CBatch m_batch;

    CLanes m_lanes;
    CKeptStates m_kept;
    CEvents m_events;
    int m_nSince = 0; // blocks run since the last bookkeeping
    CReplays m_replays;
    CWaiting m_waiting;
};

void ComputeBandFastT(const CalcBand& band, const std::atomic<std::int32_t>& stop) {
    if (band.nRows <= 0 || band.nCols <= 0 || band.nIterations <= 0)
        return;
    const bool bFail = g_bFailAllocations.load(std::memory_order_relaxed);
    hwy::AlignedFreeUniquePtr<double[]> xs = hwy::AllocateAligned<double>(
        static_cast<size_t>(band.nCols), bFail ? NoMemory : nullptr, nullptr, nullptr);
    // Without memory for the column table the plain loop, which needs none, gives the same cells.
    if (!xs) {
        ComputeBandReference(band, stop);
        return;
    }
    CBandKernel kernel(band, stop, std::move(xs));
    kernel.Run();
}

const char* TargetNameT() {
    return hwy::TargetName(HWY_TARGET);
}

#endif // QUADRALUME_FAST_VIA_NEON
// NOLINTNEXTLINE(google-readability-namespace-comments)
} // namespace HWY_NAMESPACE
} // namespace quadralume_fast
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace quadralume_fast {
HWY_EXPORT(ComputeBandFastT);
HWY_EXPORT(TargetNameT);
} // namespace quadralume_fast

void ComputeBandFast(const CalcBand& band, const std::atomic<std::int32_t>& stop) {
    HWY_DYNAMIC_DISPATCH(quadralume_fast::ComputeBandFastT)(band, stop);
}

const char* FastKernelTargetName() {
    return HWY_DYNAMIC_DISPATCH(quadralume_fast::TargetNameT)();
}

void FailFastKernelAllocationsForTest(bool bFail) {
    quadralume_fast::g_bFailAllocations.store(bFail, std::memory_order_relaxed);
}
#endif

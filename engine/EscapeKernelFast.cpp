// The SIMD escape-time kernel: lanes with refill, exact interior shortcuts and blocked iteration.
//
// Sections: the recurrence step, the interior test and the counted runs; the band's point supply
// (where points escape early, each new point's first iterations are tested one by one); the
// blocked main loop over lanes that are refilled as their points finish, with the bookkeeping of
// counts, cycles and the cap; the replay that finds the exact escape index inside a block;
// dispatch.
//
// Every point goes through exactly the operations of ComputeBandReference in the same order;
// lanes only put several points side by side. What the kernel skips, it skips only where the
// result is known: a point strictly inside the main cardioid or the period-2 disc (with a margin
// far wider than rounding) never escapes, and an orbit that returns bit for bit to an earlier
// state repeats forever. Blocks of iterations without a test are rolled back and replayed one
// iteration at a time when a lane escapes inside them, so overflowed values never decide a cell.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/EscapeKernelFast.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/aligned_allocator.h>
#include <hwy/highway.h>

#include "engine/EscapeKernel.h"
#include "engine/EscapeKernelFast.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>

HWY_BEFORE_NAMESPACE();
namespace quadralume_fast {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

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
// Blocks between two updates of the iteration counts with the cycle detection and the cap: more
// often costs every lane the cycle check's comparisons, less often costs points at the cap more
// iterations past it.
constexpr int kBookEvery = 4;
// Iterations a new point makes, tested one by one, before it takes a lane of the main loop, in
// parts of the band where points escape that early.
constexpr int kFirst = 32;
constexpr size_t kN = HWY_LANES(double);
constexpr size_t kL = kGroup * kN;
static_assert(kN <= 8 && kL <= 64, "mask bits are read as one byte, events as one word");
static_assert(kBlock % kSnap == 0 && kFirst < kMaxIterations, "blocks split into whole replays");

// One iteration, in the reference's order: nr = (zr*zr - zi*zi) + x, ni = (zi*zr)*2 + y, with the
// doubling as t + t, which is exactly t * 2.
HWY_INLINE void Step(V& zr, V& zi, const V x, const V y) {
    const V r2 = hn::Mul(zr, zr);
    const V i2 = hn::Mul(zi, zi);
    const V t = hn::Mul(zi, zr);
    zr = hn::Add(hn::Sub(r2, i2), x);
    zi = hn::Add(hn::Add(t, t), y);
}

// The reference's escape quantity ni*ni + nr*nr of the state just computed.
HWY_INLINE V Magnitude(const V zr, const V zi) {
    return hn::Add(hn::Mul(zi, zi), hn::Mul(zr, zr));
}

inline double Magnitude(double zr, double zi) {
    return zi * zi + zr * zr;
}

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

// Iterates a vector of lanes kSteps times with the test after every iteration and adds, per lane,
// the iterations that did not escape to count; returns whether some lane has not escaped after
// the last one. Once a finite point with |c|^2 <= 10 has escaped, |z| only grows
// (|z|^2 - |c| > |z| for |z|^2 > 10), up to infinity and NaN, which fail the test as well; so the
// count added is the index of the first escape, or kSteps for none.
template <int kSteps> HWY_INLINE bool RunTested(V& zr, V& zi, const V x, const V y, V& count) {
    const D d;
    const V ten = hn::Set(d, kEscapeRadius2);
    const V one = hn::Set(d, 1.0);
    V r2 = hn::Mul(zr, zr), i2 = hn::Mul(zi, zi);
    M inside = hn::FirstN(d, 0);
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

// New points make their first iterations kChunk at a time.
constexpr int kChunk = 2;
static_assert(kFirst % kChunk == 0, "the first iterations split into whole chunks");

// Goes on with the first iterations of the vectors listed in active, from iteration tStart up to
// nSteps, a chunk at a time per vector; a vector whose lanes have all escaped drops out, so
// points that escape early cost little more than their own iterations.
HWY_INLINE void RunFirstIterations(V (&zr)[kGroup], V (&zi)[kGroup], const V (&x)[kGroup],
                                   const V (&y)[kGroup], V (&count)[kGroup], int (&active)[kGroup],
                                   int nActive, int tStart, int nSteps) {
    for (int t = tStart; t < nSteps && nActive > 0; t += kChunk) {
        int nKept = 0;
        for (int a = 0; a < nActive; ++a) {
            const int g = active[a];
            if (RunTested<kChunk>(zr[g], zi[g], x[g], y[g], count[g]))
                active[nKept++] = g;
        }
        nActive = nKept;
    }
}

// One band's computation. Lanes of the main loop hold points; as a lane's point finishes, the
// lane takes the next point of the band.
class CBandKernel {
public:
    CBandKernel(const CalcBand& band, const std::atomic<std::int32_t>& stop) : m_band(band), m_stop(stop) {
        m_xs = hwy::AllocateAligned<double>(static_cast<size_t>(band.nCols));
        for (int j = 0; j < band.nCols; ++j)
            m_xs[j] = (static_cast<double>(j) / band.nCols) * band.dx + band.x0;
        m_yRow = RowY(0);
        std::fill(m_bParked, m_bParked + kL, static_cast<unsigned char>(1));
        std::fill(m_pcell, m_pcell + kL, std::int64_t{0});
    }

    void Run() {
        for (size_t l = 0; l < kL; ++l) {
            Park(l);
            Refill(l);
        }
        while (m_nActive > 0 && !m_bStopped) {
            RunBlocks();
            if (m_nReplays >= kL)
                FlushReplays();
        }
        // Points whose escape is already known get their exact value even after a stop.
        FlushReplays();
    }

private:
    double RowY(int i) const { return (static_cast<double>(i) / m_band.nRows) * m_band.dy + m_band.y0; }

    // ---- Point supply ----

    // Takes up to kL new points in row-major order and queues them for the lanes. Points that
    // escape at the first iteration are stored at once; points inside the cardioid or the disc,
    // or with a NaN coordinate, never escape and are dropped. In the first-iterations mode every
    // point makes its first kFirst iterations here, tested one by one, and only the survivors are
    // queued. False when the band has no points left or the stop flag is set.
    bool TakePoints() {
        if (m_stop.load(std::memory_order_relaxed) != 0) {
            m_bStopped = true;
            return false;
        }
        const D d;
        const size_t N = hn::Lanes(d);
        size_t n = 0;
        // The common case is a whole batch of consecutive cells of one row: its points are read
        // straight from the column coordinates and its cells follow from the first one.
        const bool bRun = m_nRow < m_band.nRows && static_cast<size_t>(m_band.nCols - m_nCol) >= kL;
        const double yRun = m_yRow;
        const double* const pxRun = m_xs.get() + m_nCol;
        const std::int64_t cellRun = m_nRowBase + m_nCol;
        if (bRun) {
            n = kL;
            Advance(static_cast<int>(kL));
        }
        while (n < kL && m_nRow < m_band.nRows) {
            const size_t take = std::min(kL - n, static_cast<size_t>(m_band.nCols - m_nCol));
            for (size_t t = 0; t < take; ++t) {
                m_px[n + t] = m_xs[m_nCol + t];
                m_py[n + t] = m_yRow;
                m_pcell[n + t] = m_nRowBase + m_nCol + static_cast<std::int64_t>(t);
            }
            n += take;
            Advance(static_cast<int>(take));
        }
        if (n == 0)
            return false;
        for (size_t l = n; l < kL; ++l) {
            m_px[l] = 0.0;
            m_py[l] = 0.0;
        }
        // Whether the batch's points (after any reflection) are those kept in m_px and m_py
        // rather than the row's own coordinates.
        const bool bOwn = !bRun || m_band.bInvert;
        // Every point of the cardioid and the disc has |y| <= 0.65 and -1.25 <= x <= 0.375; a
        // run of one row wholly outside that box needs no interior test. The column
        // coordinates are monotonic, so the run's ends bound it.
        bool bInteriorTest = true;
        if (!bOwn) {
            const double xa = pxRun[0];
            const double xb = pxRun[kL - 1];
            bInteriorTest = yRun * yRun < 0.4356 && std::max(xa, xb) > -1.3 && std::min(xa, xb) < 0.4;
        }

        const V ten = hn::Set(d, kEscapeRadius2);
        // Lanes without a point to iterate get one that escapes at once and is never stored.
        const V dummy = hn::Set(d, 4.0);
        const int nFirst = m_bFirstIterations ? kFirst : 0;
        V zr[kGroup], zi[kGroup], x[kGroup], y[kGroup], count[kGroup];
        M go[kGroup];
        // Vectors with points left after the first chunk (all of them without first
        // iterations), those of them still in their first iterations, and whether any point
        // escaped in its first iterations.
        int kept[kGroup];
        int nKept = 0;
        int active[kGroup];
        bool bEarly = false;
        for (int g = 0; g < kGroup; ++g) {
            const size_t first = g * N;
            V xg = hn::LoadU(d, (bRun ? pxRun : m_px) + first);
            V yg = bRun ? hn::Set(d, yRun) : hn::LoadU(d, m_py + first);
            if (m_band.bInvert) {
                const V cx = hn::Set(d, m_band.cx);
                const V cy = hn::Set(d, m_band.cy);
                const V u = hn::Sub(xg, cx);
                const V v = hn::Sub(yg, cy);
                const V s = hn::Div(hn::Set(d, m_band.r2), hn::Add(hn::Mul(v, v), hn::Mul(u, u)));
                xg = hn::Add(hn::Mul(u, s), cx);
                yg = hn::Add(hn::Mul(s, v), cy);
                hn::StoreU(xg, d, m_px + first);
                hn::StoreU(yg, d, m_py + first);
            }
            // The first iteration from z = 0 gives z = c exactly, so its test is |c|^2 > 10.
            const V m0 = Magnitude(xg, yg);
            // A NaN point fails both tests: it never escapes and is never stored.
            M stay = hn::Le(m0, ten);
            M atOnce = hn::Gt(m0, ten);
            if (n < kL) {
                const M valid = hn::FirstN(d, n > first ? n - first : 0);
                stay = hn::And(valid, stay);
                atOnce = hn::And(valid, atOnce);
            }
            const M gog = bInteriorTest ? hn::AndNot(InsideCardioidOrBulb(xg, yg), stay) : stay;
            for (unsigned bits = MaskBits(atOnce); bits != 0; bits &= bits - 1)
                StoreCell(
                    m_band.pOut + CellOf(bRun, cellRun, first + static_cast<size_t>(__builtin_ctz(bits))), 0);
            xg = hn::IfThenElse(gog, xg, dummy);
            yg = hn::IfThenElse(gog, yg, hn::Zero(d));
            V zrg = hn::Zero(d);
            V zig = hn::Zero(d);
            V cg = hn::Zero(d);
            // The first chunk right away: where most points escape within it, their cells are
            // stored while the vector is still at hand, and it is not kept.
            if (nFirst > 0 && !RunTested<kChunk>(zrg, zig, xg, yg, cg)) {
                const unsigned bits = MaskBits(gog);
                if (bits == 0)
                    continue;
                bEarly = true;
                StoreEscaped(bits, bRun, cellRun, first, cg);
                continue;
            }
            x[g] = xg;
            y[g] = yg;
            zr[g] = zrg;
            zi[g] = zig;
            count[g] = cg;
            go[g] = gog;
            active[nKept] = g;
            kept[nKept++] = g;
        }
        if (nFirst > 0)
            RunFirstIterations(zr, zi, x, y, count, active, nKept, kChunk, nFirst);

        // Points that escaped are stored from their counts and survivors appended to the queue,
        // each visiting only the lanes it concerns.
        size_t nQueued = 0;
        for (int a = 0; a < nKept; ++a) {
            const int g = kept[a];
            const size_t o = g * N;
            M queue = go[g];
            if (nFirst > 0) {
                const M escaped = hn::And(go[g], hn::Lt(count[g], hn::Set(d, nFirst)));
                queue = hn::AndNot(escaped, go[g]);
                const unsigned bits = MaskBits(escaped);
                if (bits != 0) {
                    bEarly = true;
                    StoreEscaped(bits, bRun, cellRun, o, count[g]);
                }
            }
            if (hn::AllFalse(d, queue))
                continue;
            HWY_ALIGN double sr[kN];
            HWY_ALIGN double si[kN];
            hn::Store(zr[g], d, sr);
            hn::Store(zi[g], d, si);
            for (unsigned bits = MaskBits(queue); bits != 0; bits &= bits - 1) {
                const size_t l = static_cast<size_t>(__builtin_ctz(bits));
                m_qx[nQueued] = bOwn ? m_px[o + l] : pxRun[o + l];
                m_qy[nQueued] = bOwn ? m_py[o + l] : yRun;
                m_qzr[nQueued] = sr[l];
                m_qzi[nQueued] = si[l];
                m_qcell[nQueued] = CellOf(bRun, cellRun, o + l);
                ++nQueued;
            }
        }
        m_nQueueHead = 0;
        m_nQueued = nQueued;
        // Where no point escapes early, the first iterations are better spent in the lanes.
        if (nFirst > 0 && !bEarly)
            m_bFirstIterations = false;
        m_nFirstOfQueue = nFirst;
        return true;
    }

    // Stores the counts of the lanes in bits of the batch's points from o on.
    void StoreEscaped(unsigned bits, bool bRun, std::int64_t cellRun, size_t o, const V count) {
        const hn::Rebind<std::int32_t, D> di;
        HWY_ALIGN std::int32_t c[kN];
        hn::StoreU(hn::DemoteTo(di, count), di, c);
        std::int32_t* const pOut = m_band.pOut;
        if (bits == (1u << hn::Lanes(D())) - 1 && bRun) {
            std::int32_t* const pCells = pOut + cellRun + static_cast<std::int64_t>(o);
#pragma GCC unroll 8
            for (size_t l = 0; l < kN; ++l)
                StoreCell(pCells + l, c[l]);
            return;
        }
        for (; bits != 0; bits &= bits - 1) {
            const size_t l = static_cast<size_t>(__builtin_ctz(bits));
            StoreCell(pOut + CellOf(bRun, cellRun, o + l), c[l]);
        }
    }

    // The cell of the batch's point t.
    std::int64_t CellOf(bool bRun, std::int64_t cellRun, size_t t) const {
        return bRun ? cellRun + static_cast<std::int64_t>(t) : m_pcell[t];
    }

    // Moves the next point to take on by nTaken columns of the current row.
    void Advance(int nTaken) {
        m_nCol += nTaken;
        if (m_nCol == m_band.nCols) {
            m_nCol = 0;
            ++m_nRow;
            m_nRowBase += m_band.nCols;
            m_yRow = RowY(m_nRow);
        }
    }

    // Gives lane l the next waiting point, or parks it when there is none (or the stop flag is set).
    void Refill(size_t l) {
        if (m_stop.load(std::memory_order_relaxed) != 0)
            m_bStopped = true;
        while (m_nQueueHead == m_nQueued && !m_bStopped) {
            if (!TakePoints())
                break;
        }
        if (m_bStopped || m_nQueueHead == m_nQueued) {
            Park(l);
            return;
        }
        const size_t q = m_nQueueHead++;
        m_lx[l] = m_qx[q];
        m_ly[l] = m_qy[q];
        m_lzr[l] = m_qzr[q];
        m_lzi[l] = m_qzi[q];
        // Counts are brought up to date at the bookkeeping; until then a lane's count at the
        // start of the next block is m_lk + m_nSince * kBlock.
        m_lk[l] = m_nFirstOfQueue - m_nSince * kBlock;
        // The saved state of the cycle detection is replaced at counts growing by half each
        // time, so the gaps outgrow a cycle of any length and it is found soon after it has
        // come round twice.
        m_lsr[l] = m_qzr[q];
        m_lsi[l] = m_qzi[q];
        m_lnext[l] = m_nFirstOfQueue + kBookEvery * kBlock;
        m_lcell[l] = m_qcell[q];
        if (m_bParked[l] != 0) {
            m_bParked[l] = 0;
            ++m_nActive;
        }
    }

    // A parked lane iterates 0 forever and never raises an event.
    void Park(size_t l) {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        m_lx[l] = m_ly[l] = m_lzr[l] = m_lzi[l] = 0.0;
        m_lk[l] = -std::numeric_limits<double>::infinity();
        m_lsr[l] = m_lsi[l] = m_lnext[l] = nan;
        if (m_bParked[l] == 0) {
            m_bParked[l] = 1;
            --m_nActive;
        }
    }

    // ---- Main loop ----

    // Runs blocks of kBlock untested iterations on all lanes, keeping the state every kSnap
    // iterations, until after some block a lane has escaped (or, at the bookkeeping after every
    // kBookEvery blocks, returned to its saved state or reached the cap); then hands those lanes
    // to HandleEvents.
    void RunBlocks() {
        const D d;
        const size_t N = hn::Lanes(d);
        const V ten = hn::Set(d, kEscapeRadius2);
        for (;;) {
            V zr[kGroup], zi[kGroup];
            for (int g = 0; g < kGroup; ++g) {
                zr[g] = hn::LoadU(d, m_lzr + g * N);
                zi[g] = hn::LoadU(d, m_lzi + g * N);
                hn::StoreU(zr[g], d, m_snapR[0] + g * N);
                hn::StoreU(zi[g], d, m_snapI[0] + g * N);
            }
            for (int s = 1; s <= kSnaps; ++s) {
                for (int b = 0; b < kSnap; ++b) {
#pragma GCC unroll 16
                    for (int g = 0; g < kGroup; ++g)
                        Step(zr[g], zi[g], hn::LoadU(d, m_lx + g * N), hn::LoadU(d, m_ly + g * N));
                }
                for (int g = 0; g < kGroup; ++g) {
                    hn::StoreU(zr[g], d, m_snapR[s] + g * N);
                    hn::StoreU(zi[g], d, m_snapI[s] + g * N);
                }
            }
            bool bEvent = false;
            for (int g = 0; g < kGroup; ++g) {
                hn::StoreU(zr[g], d, m_lzr + g * N);
                hn::StoreU(zi[g], d, m_lzi + g * N);
                const M escaped = hn::Not(hn::Le(Magnitude(zr[g], zi[g]), ten));
                m_escaped[g] = m_event[g] = MaskBits(escaped);
                bEvent |= m_event[g] != 0;
            }
            if (++m_nSince == kBookEvery)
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
    // lane's next save point, which then grows by half. Lanes that cycled or reached the cap
    // become events.
    bool Bookkeeping(const V (&zr)[kGroup], const V (&zi)[kGroup]) {
        const D d;
        const size_t N = hn::Lanes(d);
        const V done = hn::Set(d, static_cast<double>(kBookEvery * kBlock));
        const V cap = hn::Set(d, kMaxIterations);
        bool bEvent = false;
        for (int g = 0; g < kGroup; ++g) {
            const size_t o = g * N;
            const V k = hn::Add(hn::LoadU(d, m_lk + o), done);
            const V sr = hn::LoadU(d, m_lsr + o);
            const V si = hn::LoadU(d, m_lsi + o);
            const V next = hn::LoadU(d, m_lnext + o);
            // The real parts alone first: they rarely repeat without the imaginary parts.
            M candidate = hn::Eq(zr[g], sr);
            for (int s = 1; s < kSnaps; ++s)
                candidate = hn::Or(candidate, hn::Eq(hn::Load(d, m_snapR[s] + o), sr));
            M cycled = hn::FirstN(d, 0);
            if (!hn::AllFalse(d, candidate)) {
                cycled = hn::And(hn::Eq(zr[g], sr), hn::Eq(zi[g], si));
                for (int s = 1; s < kSnaps; ++s)
                    cycled = hn::Or(cycled, hn::And(hn::Eq(hn::Load(d, m_snapR[s] + o), sr),
                                                    hn::Eq(hn::Load(d, m_snapI[s] + o), si)));
            }
            const M ended = hn::Or(cycled, hn::Ge(k, cap));
            const M save = hn::Ge(k, next);
            hn::StoreU(hn::IfThenElse(save, zr[g], sr), d, m_lsr + o);
            hn::StoreU(hn::IfThenElse(save, zi[g], si), d, m_lsi + o);
            hn::StoreU(hn::IfThenElse(save, hn::Add(next, hn::Mul(next, hn::Set(d, 0.5))), next), d,
                       m_lnext + o);
            hn::StoreU(k, d, m_lk + o);
            const unsigned bits = MaskBits(ended);
            m_event[g] |= bits;
            bEvent |= bits != 0;
        }
        m_nSince = 0;
        return bEvent;
    }

    // Lanes that escaped inside the last block are queued for replay from the kept state just
    // before the escape; lanes that cycled or reached the cap keep their 0. Each of them takes a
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
            events |= static_cast<std::uint64_t>(m_event[g]) << (g * N);
            if (m_escaped[g] == 0)
                continue;
            escapes |= static_cast<std::uint64_t>(m_escaped[g]) << (g * N);
            const size_t o = g * N;
            V n = hn::Zero(d);
            for (int s = 1; s <= kSnaps; ++s) {
                const M kept =
                    hn::Le(Magnitude(hn::Load(d, m_snapR[s] + o), hn::Load(d, m_snapI[s] + o)), ten);
                n = hn::Add(n, hn::IfThenElseZero(kept, one));
            }
            hn::Store(n, d, lastKept + o);
        }
        // The iteration count at the start of the last block, less the lane's own m_lk.
        const double kBlockStart = (m_nSince - 1) * kBlock;
        for (; events != 0; events &= events - 1) {
            const size_t l = static_cast<size_t>(__builtin_ctzll(events));
            if ((escapes >> l) & 1) {
                const int s = static_cast<int>(lastKept[l]);
                const double kStart = m_lk[l] + kBlockStart;
                // A point that escapes in its first block, while new points go to the lanes
                // directly, shows that they should make their first iterations apart again.
                if (kStart == 0.0)
                    m_bFirstIterations = true;
                const size_t r = m_nReplays++;
                m_rx[r] = m_lx[l];
                m_ry[r] = m_ly[l];
                m_rzr[r] = m_snapR[s][l];
                m_rzi[r] = m_snapI[s][l];
                m_rk[r] = kStart + s * kSnap;
                m_rcell[r] = m_lcell[l];
            }
            Refill(l);
        }
    }

    // ---- Replay ----

    // Replays kSnap iterations from each kept state one by one and stores each point's exact
    // escape index (none when it lies at or past the cap).
    void FlushReplays() {
        const D d;
        const size_t N = hn::Lanes(d);
        for (size_t start = 0; start < m_nReplays; start += kL) {
            const size_t n = std::min(kL, m_nReplays - start);
            for (size_t l = n; l < kL; ++l) {
                m_rx[start + l] = m_ry[start + l] = m_rzr[start + l] = m_rzi[start + l] = 0.0;
                m_rk[start + l] = 0.0;
            }
            for (int g = 0; g < kGroup; ++g) {
                const size_t o = start + g * N;
                V zr = hn::LoadU(d, m_rzr + o);
                V zi = hn::LoadU(d, m_rzi + o);
                V count = hn::Zero(d);
                (void)RunTested<kSnap>(zr, zi, hn::LoadU(d, m_rx + o), hn::LoadU(d, m_ry + o), count);
                HWY_ALIGN double c[kN];
                hn::StoreU(count, d, c);
                for (size_t l = 0; l < N && g * N + l < n; ++l) {
                    const size_t r = start + g * N + l;
                    const double k = m_rk[r] + c[l];
                    if (c[l] < kSnap && k < kMaxIterations)
                        StoreCell(m_band.pOut + m_rcell[r], static_cast<std::int32_t>(k));
                }
            }
        }
        m_nReplays = 0;
    }

    const CalcBand& m_band;
    const std::atomic<std::int32_t>& m_stop;
    bool m_bStopped = false;
    hwy::AlignedFreeUniquePtr<double[]> m_xs; // real coordinate of each column

    // The next point to take: row, column, the row's first cell and its imaginary coordinate.
    int m_nRow = 0;
    int m_nCol = 0;
    std::int64_t m_nRowBase = 0;
    double m_yRow = 0.0;
    // Whether new points make their first iterations before they take a lane.
    bool m_bFirstIterations = true;

    // Points being taken.
    HWY_ALIGN double m_px[kL];
    HWY_ALIGN double m_py[kL];
    std::int64_t m_pcell[kL];

    // Lanes of the main loop: the point, the state, the iterations made, the saved state of the
    // cycle detection and the iteration count at which it is next replaced, the cell.
    HWY_ALIGN double m_lx[kL];
    HWY_ALIGN double m_ly[kL];
    HWY_ALIGN double m_lzr[kL];
    HWY_ALIGN double m_lzi[kL];
    HWY_ALIGN double m_lk[kL];
    HWY_ALIGN double m_lsr[kL];
    HWY_ALIGN double m_lsi[kL];
    HWY_ALIGN double m_lnext[kL];
    std::int64_t m_lcell[kL];
    // The states of the last block every kSnap iterations, from its start (0) to its end.
    HWY_ALIGN double m_snapR[kSnaps + 1][kL];
    HWY_ALIGN double m_snapI[kSnaps + 1][kL];
    unsigned char m_bParked[kL];
    size_t m_nActive = 0;
    unsigned m_event[kGroup] = {};   // lanes that escaped, cycled or reached the cap
    unsigned m_escaped[kGroup] = {}; // lanes that escaped
    // Blocks run since the last bookkeeping.
    int m_nSince = 0;

    // Stretches to replay: the point, the kept state, its iteration count, the cell. One round
    // of events adds at most kL to fewer than kL waiting.
    HWY_ALIGN double m_rx[2 * kL];
    HWY_ALIGN double m_ry[2 * kL];
    HWY_ALIGN double m_rzr[2 * kL];
    HWY_ALIGN double m_rzi[2 * kL];
    HWY_ALIGN double m_rk[2 * kL];
    std::int64_t m_rcell[2 * kL];
    size_t m_nReplays = 0;

    // Points waiting for a lane, all with the same number of iterations made.
    double m_qx[kL], m_qy[kL], m_qzr[kL], m_qzi[kL];
    std::int64_t m_qcell[kL];
    size_t m_nQueueHead = 0;
    size_t m_nQueued = 0;
    int m_nFirstOfQueue = 0;
};

void ComputeBandFastT(const CalcBand& band, const std::atomic<std::int32_t>& stop) {
    if (band.nRows <= 0 || band.nCols <= 0)
        return;
    CBandKernel kernel(band, stop);
    kernel.Run();
}

const char* TargetNameT() {
    return hwy::TargetName(HWY_TARGET);
}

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
#endif

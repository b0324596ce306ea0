// The per-pixel state machine of deep pictures and the tiles that hand out the pixels.
//
// Each step keeps z_n = Z_m + dz. The double step rounds as a double iteration of z would, but
// relative to |dz| instead of |z|: that is what lets doubles follow a pixel 1e-100 away from its
// reference. The FloatExp step rounds the same way at any depth. A skip replaces up to 2^k steps
// by the linear map of the tables, with a relative error of about 2^-53 per skipped iteration.
// Rebasing (z taken as the new dz against Z_0 = 0 when |z| < |dz|, or when the reference ends)
// keeps |dz| from growing past |z|, so the reference's own precision is never exceeded and no
// pixel needs a second reference.
#include "engine/DeepPixel.h"

#include "engine/EscapeKernel.h"

#include <algorithm>

namespace {

// Loop rounds of one pixel between two reads of the stop flag.
constexpr std::int64_t kStopEvery = 4096;

ComplexExp PointExt(const DeepScene& s, std::int64_t m) {
    if (s.pOrbitExt)
        return s.pOrbitExt[m];
    return {ToFloatExp(s.pOrbit[m].zr), ToFloatExp(s.pOrbit[m].zi)};
}

// After a double step or skip: the escape test (the count is decided here and nowhere else), the
// budget, then the rebasing. True when the pixel is done.
bool AfterDoubleStep(const DeepScene& s, DeepPixel& p) {
    const DeepOrbitPoint& z = s.pOrbit[p.m];
    const double wr = z.zr + p.dzr;
    const double wi = z.zi + p.dzi;
    const double zz = wr * wr + wi * wi;
    if (zz > kEscapeRadius2) {
        p.count = static_cast<std::int32_t>(p.n - 1);
        return true;
    }
    if (p.n == s.nIterations) {
        p.count = 0;
        return true;
    }
    const double dd = p.dzr * p.dzr + p.dzi * p.dzi;
    if (zz < dd * kRebaseSlack || p.m == s.nLast) {
        p.dzr = wr;
        p.dzi = wi;
        p.m = 0;
    }
    return false;
}

bool AfterExtStep(const DeepScene& s, DeepPixel& p) {
    const ComplexExp w = PointExt(s, p.m) + p.dzx;
    const FloatExp zz = NormSquared(w);
    if (LessNonNegative(ToFloatExp(kEscapeRadius2), zz)) {
        p.count = static_cast<std::int32_t>(p.n - 1);
        return true;
    }
    if (p.n == s.nIterations) {
        p.count = 0;
        return true;
    }
    if (LessNonNegative(zz, NormSquared(p.dzx) * ToFloatExp(kRebaseSlack)) || p.m == s.nLast) {
        p.dzx = w;
        p.m = 0;
    }
    return false;
}

// The longest block that may be skipped from Z_m with |dz|^2 = dd and nLeft iterations left
// (its level), or -1. Blocks start at m = 1 + k 2^(l+1), and a longer block from m is valid only
// where the shorter one is, so the search climbs until a level fails. A double pixel skips blocks
// of kFirstDoubleSkipLevel and up, a FloatExp pixel blocks of any level.
int FindSkip(const DeepScene& s, std::int64_t m, std::int64_t nLeft, double dd) {
    int best = -1;
    for (size_t l = kFirstDoubleSkipLevel; l < s.pBla->levels.size(); ++l) {
        const std::int64_t length = std::int64_t{2} << l;
        if (((m - 1) & (length - 1)) != 0 || length > nLeft)
            break;
        const size_t k = static_cast<size_t>((m - 1) >> (l + 1));
        const std::vector<DeepBlaDouble>& d = s.pBla->levels[l].d;
        if (k >= d.size() || !(dd < d[k].rsq))
            break;
        best = static_cast<int>(l);
    }
    return best;
}

int FindSkipExt(const DeepScene& s, std::int64_t m, std::int64_t nLeft, const FloatExp& dd) {
    if (!s.pBla || !s.bBlaExt || m < 1)
        return -1;
    int best = -1;
    for (size_t l = 0; l < s.pBla->levels.size(); ++l) {
        const std::int64_t length = std::int64_t{2} << l;
        if (((m - 1) & (length - 1)) != 0 || length > nLeft)
            break;
        const size_t k = static_cast<size_t>((m - 1) >> (l + 1));
        const std::vector<DeepBlaExp>& x = s.pBla->levels[l].x;
        if (k >= x.size() || !LessNonNegative(dd, x[k].rsq))
            break;
        best = static_cast<int>(l);
    }
    return best;
}

// One round in the double phase: a skip where the tables allow one, else a plain step (or, with
// bToPlain, the hand-over to the lanes: true). Sets bDone when the pixel has its count.
bool DoubleRound(const DeepScene& s, DeepPixel& p, bool bToPlain, DeepWork& work, bool& bDone) {
    const double dd = p.dzr * p.dzr + p.dzi * p.dzi;
    if (dd < kDoubleFloorSq) {
        p.dzx = {ToFloatExp(p.dzr), ToFloatExp(p.dzi)};
        p.bExt = true;
        return false;
    }
    const int level = dd < s.pOrbit[p.m].r1sq ? FindSkip(s, p.m, s.nIterations - p.n, dd) : -1;
    if (level >= 0) {
        const DeepBlaDouble& b = s.pBla->levels[level].d[static_cast<size_t>((p.m - 1) >> (level + 1))];
        const double nr = (b.ar * p.dzr - b.ai * p.dzi) + (b.br * p.dcsr - b.bi * p.dcsi);
        const double ni = (b.ar * p.dzi + b.ai * p.dzr) + (b.br * p.dcsi + b.bi * p.dcsr);
        p.dzr = nr;
        p.dzi = ni;
        const std::int64_t length = std::int64_t{2} << level;
        p.m += length;
        p.n += length;
        ++work.nSkips;
    } else {
        if (bToPlain)
            return true;
        const DeepOrbitPoint& z = s.pOrbit[p.m];
        DeepPlainStep(z.zr, z.zi, p.dzr, p.dzi, p.dcr, p.dci);
        ++p.m;
        ++p.n;
    }
    ++work.nSteps;
    bDone = AfterDoubleStep(s, p);
    return false;
}

// One round in the FloatExp phase: back to doubles once |dz| is large enough, else a skip or a
// FloatExp step.
void ExtRound(const DeepScene& s, DeepPixel& p, DeepWork& work, bool& bDone) {
    const FloatExp dd = NormSquared(p.dzx);
    if (dd.e >= kExtUpExp) {
        p.dzr = ToDouble(p.dzx.re);
        p.dzi = ToDouble(p.dzx.im);
        p.bExt = false;
        return;
    }
    // The pixel of the reference's own point (the middle of a picture with odd sides) keeps
    // dz = 0 exactly at every step: it follows the orbit to its end.
    if (p.dzx.re.m == 0.0 && p.dzx.im.m == 0.0 && p.dcx.re.m == 0.0 && p.dcx.im.m == 0.0) {
        p.n += s.nLast - p.m;
        p.m = s.nLast;
        ++work.nSkips;
        ++work.nSteps;
        bDone = AfterExtStep(s, p);
        return;
    }
    const int level = FindSkipExt(s, p.m, s.nIterations - p.n, dd);
    if (level >= 0) {
        const DeepBlaExp& b = s.pBla->levels[level].x[static_cast<size_t>((p.m - 1) >> (level + 1))];
        p.dzx = b.a * p.dzx + b.b * p.dcx;
        const std::int64_t length = std::int64_t{2} << level;
        p.m += length;
        p.n += length;
        ++work.nSkips;
    } else {
        const ComplexExp z = PointExt(s, p.m);
        const ComplexExp t{Twice(z.re) + p.dzx.re, Twice(z.im) + p.dzx.im};
        p.dzx = t * p.dzx + p.dcx;
        ++p.m;
        ++p.n;
    }
    ++work.nSteps;
    bDone = AfterExtStep(s, p);
}

} // namespace

void StartDeepPixel(DeepPixel& p, const ComplexExp& dcx, std::int64_t nScale) {
    const std::int64_t cell = p.cell;
    p = DeepPixel{};
    p.cell = cell;
    p.dcx = dcx;
    p.dcr = ToDouble(dcx.re);
    p.dci = ToDouble(dcx.im);
    p.dcsr = ToDouble(Scaled(dcx.re, nScale));
    p.dcsi = ToDouble(Scaled(dcx.im, nScale));
}

DeepPixelState AdvanceDeepPixel(const DeepScene& scene, DeepPixel& p, bool bToPlain,
                                const std::atomic<std::int32_t>& stop, DeepWork& work) {
    for (std::int64_t round = 1;; ++round) {
        if (round % kStopEvery == 0 && stop.load(std::memory_order_relaxed) != 0)
            return DeepPixelState::kStopped;
        bool bDone = false;
        if (p.bExt) {
            ExtRound(scene, p, work, bDone);
        } else if (DoubleRound(scene, p, bToPlain, work, bDone)) {
            return DeepPixelState::kPlain;
        }
        if (bDone) {
            work.nIterations += p.n;
            return DeepPixelState::kDone;
        }
    }
}

DeepPixelState ResumeDeepPixel(const DeepScene& scene, DeepPixel& p, bool bToPlain,
                               const std::atomic<std::int32_t>& stop, DeepWork& work) {
    p.bExt = false;
    if (AfterDoubleStep(scene, p)) {
        work.nIterations += p.n;
        return DeepPixelState::kDone;
    }
    return AdvanceDeepPixel(scene, p, bToPlain, stop, work);
}

bool DeepPixelEscapeZ(const DeepScene& scene, const DeepPixel& p, double* pZr, double* pZi) {
    // The escape test comes first after every step, so a finished pixel escaped exactly when the
    // test, made again on its last state, passes.
    if (p.bExt) {
        const ComplexExp w = PointExt(scene, p.m) + p.dzx;
        if (!LessNonNegative(ToFloatExp(kEscapeRadius2), NormSquared(w)))
            return false;
        *pZr = ToDouble(w.re);
        *pZi = ToDouble(w.im);
        return true;
    }
    const DeepOrbitPoint& z = scene.pOrbit[p.m];
    const double wr = z.zr + p.dzr;
    const double wi = z.zi + p.dzi;
    if (!(wr * wr + wi * wi > kEscapeRadius2))
        return false;
    *pZr = wr;
    *pZi = wi;
    return true;
}

CDeepPixelSource::CDeepPixelSource(int nWidth, int nHeight, const FloatExp& half, std::int64_t nScale,
                                   std::atomic<std::int64_t>& nextTile)
    : CDeepPixelSource(nWidth, nHeight, 0, nHeight, half, nScale, nextTile) {}

CDeepPixelSource::CDeepPixelSource(int nWidth, int nHeight, int nRow0, int nRows, const FloatExp& half,
                                   std::int64_t nScale, std::atomic<std::int64_t>& nextTile)
    : m_nWidth(nWidth), m_nHeight(nHeight), m_nFirstRow(nRow0), m_nEndRow(nRow0 + nRows), m_half(half),
      m_nScale(nScale), m_nextTile(nextTile), m_nTilesAcross((nWidth + kTile - 1) / kTile),
      m_nTiles(static_cast<std::int64_t>(m_nTilesAcross) * ((nRows + kTile - 1) / kTile)) {}

bool CDeepPixelSource::Next(DeepPixel& p) {
    if (m_nInTile == m_nRows * m_nCols) {
        const std::int64_t t = m_nextTile.fetch_add(1, std::memory_order_relaxed);
        if (t >= m_nTiles)
            return false;
        m_nRow0 = m_nFirstRow + static_cast<int>(t / m_nTilesAcross) * kTile;
        m_nCol0 = static_cast<int>(t % m_nTilesAcross) * kTile;
        m_nRows = std::min(kTile, m_nEndRow - m_nRow0);
        m_nCols = std::min(kTile, m_nWidth - m_nCol0);
        m_nInTile = 0;
    }
    const int i = m_nRow0 + m_nInTile / m_nCols;
    const int j = m_nCol0 + m_nInTile % m_nCols;
    ++m_nInTile;
    p.cell = static_cast<std::int64_t>(i - m_nFirstRow) * m_nWidth + j;
    // Re c = RE + (j + 1/2 - W/2) d and Im c = IM - (i + 1/2 - H/2) d with d = 2 half: the
    // integer factors are exact, so each part of dc is rounded once.
    const ComplexExp dcx{ToFloatExp(static_cast<double>(2 * j + 1 - m_nWidth)) * m_half,
                         ToFloatExp(static_cast<double>(m_nHeight - 2 * i - 1)) * m_half};
    StartDeepPixel(p, dcx, m_nScale);
    return true;
}

// The whole deep picture: checks, the precision and memory rules, and the computation in its
// three stages (reference orbit and tables, prepared once; then the pixels of any rows on threads
// sharing tiles, with their smooth escape values when asked for).
#include "engine/DeepPicture.h"

#include "engine/CalcBand.h"
#include "engine/DeepBla.h"
#include "engine/DeepDecimal.h"
#include "engine/DeepKernel.h"
#include "engine/DeepPixel.h"
#include "engine/DeepReference.h"
#include "engine/SmoothEscape.h"

#include <mpfr.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <limits>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace {

// Below a half pixel step of 2^-460 pixels start below the double loop's range (2^-500) or near
// it, so the orbit and the tables are kept in FloatExp as well.
constexpr mpfr_exp_t kExtendedBelowExp = -460;
// Per thread: the lanes and their pixels, with room for the widest vectors.
constexpr std::uint64_t kThreadBytes = 64 * 1024;

// An MPFR number freed with its scope.
struct CMpfr {
    explicit CMpfr(mpfr_prec_t prec) { mpfr_init2(v, prec); }
    ~CMpfr() { mpfr_clear(v); }
    CMpfr(const CMpfr&) = delete;
    CMpfr& operator=(const CMpfr&) = delete;
    mpfr_t v;
};

// Whether |x| <= 10^exponent10 (with exponent10 >= 0) or |x| >= 10^exponent10 (below 0).
bool WithinPowerOfTen(const mpfr_t x, int exponent10) {
    CMpfr limit(64);
    mpfr_set_ui(limit.v, 10, MPFR_RNDN);
    mpfr_pow_si(limit.v, limit.v, exponent10, MPFR_RNDN);
    return exponent10 >= 0 ? mpfr_cmpabs(x, limit.v) <= 0 : mpfr_cmpabs(x, limit.v) >= 0;
}

std::optional<std::string> CheckCoordinate(const char* name, const std::string& text) {
    CMpfr x(64);
    if (std::optional<std::string> reason = ParseDeepDecimal(text, x.v))
        return std::string(name) + ": " + *reason;
    if (!WithinPowerOfTen(x.v, kDeepMaxExponent))
        return std::string(name) + ": beyond 1e" + std::to_string(kDeepMaxExponent);
    return std::nullopt;
}

// The binary exponent of |x| (x = f 2^e with 1/2 <= |f| < 1), 0 for zero.
mpfr_exp_t ExponentOf(const mpfr_t x) {
    return mpfr_zero_p(x) ? 0 : mpfr_get_exp(x);
}

// The parts of a checked view the computation needs, at the reference's precision.
struct CDeepSetup {
    explicit CDeepSetup(const DeepView& view)
        : nPrec(DeepPrecisionBits(view)), re(nPrec), im(nPrec), radius(nPrec), half(nPrec) {
        ParseDeepDecimal(view.centerRe, re.v);
        ParseDeepDecimal(view.centerIm, im.v);
        ParseDeepDecimal(view.radius, radius.v);
        mpfr_div_ui(half.v, radius.v, static_cast<unsigned long>(std::min(view.width, view.height)),
                    MPFR_RNDN);
        halfExp = ToFloatExp(half.v);
        bExtended = mpfr_get_exp(half.v) < kExtendedBelowExp;
        nScale = -halfExp.e;
        dcMax = ToFloatExp(static_cast<double>(view.width) + view.height) * halfExp;
    }
    int nPrec;
    CMpfr re, im, radius, half;
    FloatExp halfExp;
    bool bExtended = false;
    std::int64_t nScale = 0;
    FloatExp dcMax;
};

// Shows a stage with its total, nothing of it done yet.
void EnterStage(DeepProgress& shown, DeepStage stage, std::int64_t total) {
    shown.done.store(0, std::memory_order_relaxed);
    shown.total.store(total, std::memory_order_relaxed);
    shown.stage.store(static_cast<int>(stage), std::memory_order_relaxed);
}

// Runs work on nThreads threads, this one among them, and joins them.
template <class Work> void OnThreads(int nThreads, const Work& work) {
    std::vector<std::thread> threads;
    try {
        threads.reserve(static_cast<size_t>(nThreads));
        for (int t = 1; t < nThreads; ++t)
            threads.emplace_back(work);
    } catch (const std::exception&) {
        // Fewer threads than asked for give the same counts, only later.
    }
    work();
    for (std::thread& thread : threads)
        thread.join();
}

// Adds one thread's work to the picture's figures.
void AddWork(DeepStats& stats, const DeepWork& w) {
    stats.nIterations += w.nIterations;
    stats.nSteps += w.nSteps;
    stats.nSkips += w.nSkips;
    stats.nPixels += w.nPixels;
}

// The prepared view: the setup at the reference's precision, the orbit, the tables and the scene
// that points into them, and the centre rounded to doubles for the smooth values.
class CDeepPrepared final : public DeepPrepared {
public:
    explicit CDeepPrepared(const DeepView& view)
        : DeepPrepared(view), setup(view), centerRe(mpfr_get_d(setup.re.v, MPFR_RNDN)),
          centerIm(mpfr_get_d(setup.im.v, MPFR_RNDN)) {}

    CDeepSetup setup;
    DeepOrbit orbit;
    DeepBlaTables tables;
    DeepScene scene;
    double centerRe, centerIm;
};

// The rows' pixels: nThreads threads take tiles from one counter until none is left.
DeepStats RunPixels(const CDeepPrepared& d, int nRow0, int nRows, std::int32_t* counts, int nThreads,
                    const std::atomic<std::int32_t>& stop, DeepProgress* progress) {
    const DeepView& view = d.View();
    std::atomic<std::int64_t> nextTile{0};
    std::mutex statsLock;
    DeepStats stats;
    OnThreads(nThreads, [&]() {
        CDeepPixelSource source(view.width, view.height, nRow0, nRows, d.setup.halfExp, d.setup.nScale,
                                nextTile);
        DeepWork w;
        w.pDone = progress ? &progress->done : nullptr;
        RunDeepLanes(d.scene, source, counts, stop, w);
        if (w.pDone)
            w.pDone->fetch_add(w.nUnreported, std::memory_order_relaxed);
        const std::lock_guard<std::mutex> lock(statsLock);
        AddWork(stats, w);
    });
    return stats;
}

// The smooth values of one thread's tiles: each pixel run again by the pixel machine alone, which
// keeps z at the escape. A pixel of count 0 escaped at once or never; its first iteration, which
// no skip can replace (skips start at Z_1 and later), tells which, so it is run under a budget of
// one iteration on an orbit cut after Z_1: the same operations as the whole run's first.
// False when stopped.
bool SmoothValues(const CDeepPrepared& d, CDeepPixelSource& source, const std::int32_t* counts, double* pMu,
                  const std::atomic<std::int32_t>& stop, DeepWork& w, std::int64_t& nMismatches) {
    DeepScene first = d.scene;
    first.nIterations = 1;
    first.nLast = std::min<std::int64_t>(first.nLast, 1);
    DeepPixel p;
    while (source.Next(p)) {
        const std::int32_t count = LoadCell(counts + p.cell);
        const DeepScene& scene = count == 0 ? first : d.scene;
        if (AdvanceDeepPixel(scene, p, false, stop, w) != DeepPixelState::kDone)
            return false;
        double mu = std::numeric_limits<double>::quiet_NaN();
        double zr = 0.0, zi = 0.0;
        if (p.count != count) {
            ++nMismatches;
        } else if (DeepPixelEscapeZ(scene, p, &zr, &zi)) {
            // c = C + dc in doubles: after the escape the orbit leaves every feature of the picture
            // behind, and the last bits of c move mu by next to nothing.
            mu = SmoothEscapeTail(zr, zi, d.centerRe + ToDouble(p.dcx.re), d.centerIm + ToDouble(p.dcx.im),
                                  count);
        }
        pMu[p.cell] = mu;
        CountDeepPixel(w);
    }
    return true;
}

// The rows' smooth values after their counts, on nThreads threads sharing the tiles again.
bool RunSmoothValues(const CDeepPrepared& d, int nRow0, int nRows, const std::int32_t* counts, double* pMu,
                     int nThreads, const std::atomic<std::int32_t>& stop, DeepProgress* progress,
                     DeepStats& stats) {
    const DeepView& view = d.View();
    std::atomic<std::int64_t> nextTile{0};
    std::atomic<bool> bStopped{false};
    std::mutex statsLock;
    OnThreads(nThreads, [&]() {
        CDeepPixelSource source(view.width, view.height, nRow0, nRows, d.setup.halfExp, d.setup.nScale,
                                nextTile);
        DeepWork w;
        w.pDone = progress ? &progress->done : nullptr;
        std::int64_t nMismatches = 0;
        if (!SmoothValues(d, source, counts, pMu, stop, w, nMismatches))
            bStopped.store(true, std::memory_order_relaxed);
        if (w.pDone)
            w.pDone->fetch_add(w.nUnreported, std::memory_order_relaxed);
        const std::lock_guard<std::mutex> lock(statsLock);
        stats.nLaneMismatches += nMismatches;
    });
    return !bStopped.load(std::memory_order_relaxed);
}

} // namespace

std::optional<std::string> CheckDeepView(const DeepView& view) {
    if (view.width < 1 || view.height < 1 || view.width > kDeepMaxSide || view.height > kDeepMaxSide)
        return "the size must be 1 to " + std::to_string(kDeepMaxSide) + " points on each side";
    if (view.iterations < 1 || view.iterations > kDeepMaxIterations)
        return "the iterations must be 1 to " + std::to_string(kDeepMaxIterations);
    if (std::optional<std::string> reason = CheckCoordinate("the centre's real part", view.centerRe))
        return reason;
    if (std::optional<std::string> reason = CheckCoordinate("the centre's imaginary part", view.centerIm))
        return reason;
    CMpfr radius(64);
    if (std::optional<std::string> reason = ParseDeepDecimal(view.radius, radius.v))
        return "the radius: " + *reason;
    if (mpfr_sgn(radius.v) <= 0)
        return "the radius must be greater than 0";
    if (!WithinPowerOfTen(radius.v, kDeepMaxExponent))
        return "the radius must be at most 1e" + std::to_string(kDeepMaxExponent);
    if (!WithinPowerOfTen(radius.v, kDeepMinRadiusExponent))
        return "the radius must be at least 1e" + std::to_string(kDeepMinRadiusExponent);
    return std::nullopt;
}

int DeepPrecisionBits(const DeepView& view) {
    CMpfr re(64), im(64), half(64);
    ParseDeepDecimal(view.centerRe, re.v);
    ParseDeepDecimal(view.centerIm, im.v);
    ParseDeepDecimal(view.radius, half.v);
    mpfr_div_ui(half.v, half.v, static_cast<unsigned long>(std::min(view.width, view.height)), MPFR_RNDN);
    const mpfr_exp_t above = std::max<mpfr_exp_t>({ExponentOf(re.v), ExponentOf(im.v), 1});
    return static_cast<int>(std::max<mpfr_exp_t>(above - mpfr_get_exp(half.v) + 64, 64));
}

std::uint64_t DeepMemoryNeeded(const DeepView& view, int nThreads) {
    const CDeepSetup setup(view);
    const std::uint64_t mpfrBytes = 16 * (static_cast<std::uint64_t>(setup.nPrec) / 8 + 64);
    return DeepOrbitBytes(view.iterations, setup.bExtended) + DeepBlaBytes(view.iterations, setup.bExtended) +
           static_cast<std::uint64_t>(std::max(nThreads, 1)) * kThreadBytes + mpfrBytes;
}

namespace {

// The reference and the tables of a checked view, with the progress of both stages.
std::unique_ptr<DeepPrepared> PrepareChecked(const DeepView& view, const std::atomic<std::int32_t>& stop,
                                             DeepProgress& shown, const DeepOptions& options) {
    auto d = std::unique_ptr<CDeepPrepared>(new CDeepPrepared(view));
    const CDeepSetup& setup = d->setup;
    EnterStage(shown, DeepStage::kReference, view.iterations);
    if (!ComputeDeepOrbit(setup.re.v, setup.im.v, view.iterations, setup.bExtended, stop, &shown.done,
                          d->orbit))
        return nullptr;
    EnterStage(shown, DeepStage::kTables, d->orbit.nLast);
    if (options.bBla &&
        !BuildDeepBla(d->orbit, setup.dcMax, setup.nScale, setup.bExtended, stop, &shown.done, d->tables))
        return nullptr;
    DeepScene& scene = d->scene;
    scene.pOrbit = d->orbit.points.data();
    scene.pOrbitExt = d->orbit.ext.empty() ? nullptr : d->orbit.ext.data();
    scene.nLast = d->orbit.nLast;
    scene.nIterations = view.iterations;
    scene.pBla = options.bBla ? &d->tables : nullptr;
    scene.bBlaExt = setup.bExtended;
    return d;
}

} // namespace

std::unique_ptr<DeepPrepared> PrepareDeepView(const DeepView& view, const std::atomic<std::int32_t>& stop,
                                              DeepProgress* progress, const DeepOptions& options) {
    if (CheckDeepView(view))
        return nullptr;
    DeepProgress ignored;
    try {
        return PrepareChecked(view, stop, progress ? *progress : ignored, options);
    } catch (const std::bad_alloc&) {
        // The caller has compared DeepMemoryNeeded with the memory there is; should the system
        // still refuse, the picture is abandoned, not the program.
        return nullptr;
    }
}

bool ComputeDeepRows(const DeepPrepared& prepared, int nRow0, int nRows, std::int32_t* counts, double* pMu,
                     int nThreads, const std::atomic<std::int32_t>& stop, DeepProgress* progress,
                     DeepStats* stats) {
    const auto& d = static_cast<const CDeepPrepared&>(prepared);
    const DeepView& view = d.View();
    if (nRow0 < 0 || nRows < 0 || nRows > view.height - nRow0)
        return false;
    nThreads = std::max(nThreads, 1);
    const std::int64_t nPixels = static_cast<std::int64_t>(view.width) * nRows;
    DeepProgress ignored;
    DeepProgress& shown = progress ? *progress : ignored;
    EnterStage(shown, DeepStage::kPixels, pMu ? 2 * nPixels : nPixels);
    const auto start = std::chrono::steady_clock::now();
    DeepStats work = RunPixels(d, nRow0, nRows, counts, nThreads, stop, progress);
    bool bComplete = work.nPixels == nPixels;
    if (bComplete && pMu)
        bComplete = RunSmoothValues(d, nRow0, nRows, counts, pMu, nThreads, stop, progress, work);
    work.pixelSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    work.nReference = d.orbit.nLast;
    work.nPrecision = d.setup.nPrec;
    if (stats)
        *stats = work;
    if (bComplete)
        shown.stage.store(static_cast<int>(DeepStage::kDone), std::memory_order_relaxed);
    return bComplete;
}

bool ComputeDeepCounts(const DeepView& view, std::int32_t* counts, int nThreads,
                       const std::atomic<std::int32_t>& stop, DeepProgress* progress,
                       const DeepOptions& options, DeepStats* stats) {
    const std::unique_ptr<DeepPrepared> prepared = PrepareDeepView(view, stop, progress, options);
    return prepared &&
           ComputeDeepRows(*prepared, 0, view.height, counts, nullptr, nThreads, stop, progress, stats);
}

// The whole deep picture: checks, the precision and memory rules, and the computation in its
// three stages (reference orbit, tables, pixels on threads sharing tiles).
#include "engine/DeepPicture.h"

#include "engine/DeepBla.h"
#include "engine/DeepDecimal.h"
#include "engine/DeepKernel.h"
#include "engine/DeepPixel.h"
#include "engine/DeepReference.h"

#include <mpfr.h>

#include <algorithm>
#include <chrono>
#include <exception>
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

// The pixel stage: nThreads threads take tiles from one counter until none is left.
DeepStats RunPixels(const DeepView& view, const CDeepSetup& setup, const DeepScene& scene,
                    std::int32_t* counts, int nThreads, const std::atomic<std::int32_t>& stop,
                    DeepProgress* progress) {
    std::atomic<std::int64_t> nextTile{0};
    std::mutex statsLock;
    DeepStats stats;
    const auto work = [&]() {
        CDeepPixelSource source(view.width, view.height, setup.halfExp, setup.nScale, nextTile);
        DeepWork w;
        w.pDone = progress ? &progress->done : nullptr;
        RunDeepLanes(scene, source, counts, stop, w);
        if (w.pDone)
            w.pDone->fetch_add(w.nUnreported, std::memory_order_relaxed);
        const std::lock_guard<std::mutex> lock(statsLock);
        stats.nIterations += w.nIterations;
        stats.nSteps += w.nSteps;
        stats.nSkips += w.nSkips;
        stats.nPixels += w.nPixels;
    };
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
    return stats;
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

bool ComputeChecked(const DeepView& view, std::int32_t* counts, int nThreads,
                    const std::atomic<std::int32_t>& stop, DeepProgress* progress, const DeepOptions& options,
                    DeepStats* stats) {
    const CDeepSetup setup(view);
    DeepProgress ignored;
    DeepProgress& shown = progress ? *progress : ignored;
    const auto enter = [&shown](DeepStage stage, std::int64_t total) {
        shown.done.store(0, std::memory_order_relaxed);
        shown.total.store(total, std::memory_order_relaxed);
        shown.stage.store(static_cast<int>(stage), std::memory_order_relaxed);
    };
    enter(DeepStage::kReference, view.iterations);
    DeepOrbit orbit;
    if (!ComputeDeepOrbit(setup.re.v, setup.im.v, view.iterations, setup.bExtended, stop, &shown.done, orbit))
        return false;
    DeepBlaTables tables;
    enter(DeepStage::kTables, orbit.nLast);
    if (options.bBla &&
        !BuildDeepBla(orbit, setup.dcMax, setup.nScale, setup.bExtended, stop, &shown.done, tables))
        return false;
    DeepScene scene;
    scene.pOrbit = orbit.points.data();
    scene.pOrbitExt = orbit.ext.empty() ? nullptr : orbit.ext.data();
    scene.nLast = orbit.nLast;
    scene.nIterations = view.iterations;
    scene.pBla = options.bBla ? &tables : nullptr;
    scene.bBlaExt = setup.bExtended;
    const std::int64_t nPixels = static_cast<std::int64_t>(view.width) * view.height;
    enter(DeepStage::kPixels, nPixels);
    const auto start = std::chrono::steady_clock::now();
    DeepStats work = RunPixels(view, setup, scene, counts, std::max(nThreads, 1), stop, progress);
    work.pixelSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const bool bComplete = work.nPixels == nPixels;
    work.nReference = orbit.nLast;
    work.nPrecision = setup.nPrec;
    if (stats)
        *stats = work;
    if (bComplete)
        shown.stage.store(static_cast<int>(DeepStage::kDone), std::memory_order_relaxed);
    return bComplete;
}

} // namespace

bool ComputeDeepCounts(const DeepView& view, std::int32_t* counts, int nThreads,
                       const std::atomic<std::int32_t>& stop, DeepProgress* progress,
                       const DeepOptions& options, DeepStats* stats) {
    if (CheckDeepView(view))
        return false;
    try {
        return ComputeChecked(view, counts, nThreads, stop, progress, options, stats);
    } catch (const std::bad_alloc&) {
        // The caller has compared DeepMemoryNeeded with the memory there is; should the system
        // still refuse, the picture is abandoned, not the program.
        return false;
    }
}

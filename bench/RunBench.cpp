// Speed of whole runs through the run control, one worker per processor, timed until every worker
// is idle, beside the same bands computed by the plain loop on one thread per band.
#include "app/FractalApp.h"
#include "bench/BenchRegions.h"
#include "engine/WinThreadCalc.h"
#include "support/RunState.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

// The program's one application object, made on first use.
CFractalApp& BenchApp() {
    static CFractalApp s_app;
    return s_app;
}

// Starts a run of the region with the application's settings and waits until every worker has
// finished its band; false when they did not within the time-out.
bool RunToIdle(CFractalApp& app, const BenchRegion& r) {
    app.SetRegion(r.xMin, r.yMin, r.xMax, r.yMax);
    app.m_nResolution = kResolutionHigh;
    app.m_bInversion = r.bInvert;
    app.m_circle.xCenter = r.cx;
    app.m_circle.yCenter = r.cy;
    app.m_circle.r2 = r.r2;
    app.StartRun();
    // A short poll, so that the time is not rounded up to a millisecond sleep.
    return WaitUntilIdle(app, std::chrono::microseconds(50));
}

// The region at the size the run gave it: its bands are the run's bands.
BenchRegion AsRun(const BenchRegion& r, const CFractalApp& app) {
    BenchRegion sized = r;
    app.GetImageSize(sized.width, sized.height);
    return sized;
}

// The same bands as a run over nWorkers, each computed by the plain loop on a thread of its own.
std::vector<std::int32_t> ReferenceRun(const BenchRegion& r, int nWorkers) {
    std::vector<std::int32_t> cells(static_cast<size_t>(r.width) * r.height, 0);
    std::atomic<std::int32_t> stop{0};
    std::vector<std::thread> threads;
    for (const CalcBand& band : FormRunBands(r, cells.data(), nWorkers))
        threads.emplace_back([band, &stop] { ComputeBandReference(band, stop); });
    for (std::thread& t : threads)
        t.join();
    return cells;
}

// Whether the run just made by the application equals the same bands computed by the plain loop.
bool MatchesReferenceRun(const CFractalApp& app, const BenchRegion& r) {
    const std::vector<std::int32_t> expected = ReferenceRun(AsRun(r, app), app.m_nThreads);
    for (size_t c = 0; c < expected.size(); ++c) {
        if (app.GetCount(static_cast<int>(c)) != expected[c])
            return false;
    }
    return true;
}

// Times one run, from run() until every worker is idle (run() says whether they became so), by
// hand: the quit pauses of StopWorkers (10 ms per worker) come after the time and are not part of
// the run. False, with the benchmark skipped, when the run did not end.
template <class Run> bool TimedRun(benchmark::State& state, CFractalApp& app, Run run) {
    const auto t0 = std::chrono::steady_clock::now();
    const bool bIdle = run();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    app.StopWorkers();
    if (!bIdle)
        state.SkipWithError("the run did not end");
    return bIdle;
}

void BM_RunFast(benchmark::State& state, const BenchRegion* pRegion) {
    CFractalApp& app = BenchApp();
    if (!RunToIdle(app, *pRegion) || !MatchesReferenceRun(app, *pRegion)) {
        state.SkipWithError("the run differs from the reference bands");
        app.StopWorkers();
        return;
    }
    for (auto _ : state) {
        if (!TimedRun(state, app, [&] { return RunToIdle(app, *pRegion); }))
            return;
    }
    state.counters["workers"] = app.m_nThreads;
}

void BM_RunReference(benchmark::State& state, const BenchRegion* pRegion) {
    CFractalApp& app = BenchApp();
    if (!RunToIdle(app, *pRegion)) {
        state.SkipWithError("the run did not end");
        app.StopWorkers();
        return;
    }
    const BenchRegion sized = AsRun(*pRegion, app);
    app.StopWorkers();
    for (auto _ : state)
        benchmark::DoNotOptimize(ReferenceRun(sized, app.m_nThreads).data());
    state.counters["workers"] = app.m_nThreads;
}

// What a run costs besides its points: a 16 x 16 image whose points all escape at once, from
// StartRun until every worker is idle (making the workers' threads, handing out the bands).
void BM_RunStart(benchmark::State& state) {
    CFractalApp& app = BenchApp();
    for (auto _ : state) {
        const bool bEnded = TimedRun(state, app, [&] {
            app.SetRegion(3.0, 3.0, 4.0, 4.0);
            app.m_nResolution = 16;
            app.m_bInversion = FALSE;
            app.StartRun();
            return WaitUntilIdle(app, std::chrono::microseconds(0));
        });
        if (!bEnded)
            return;
    }
    state.counters["workers"] = app.m_nThreads;
}

} // namespace

void RegisterRunBenchmarks() {
    benchmark::RegisterBenchmark("BM_RunStart", BM_RunStart)
        ->Unit(benchmark::kMicrosecond)
        ->UseManualTime()
        ->Iterations(40);
    for (const BenchRegion& r : BenchRegions()) {
        benchmark::RegisterBenchmark(("BM_RunFast/" + r.name).c_str(), BM_RunFast, &r)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->MinTime(0.5);
        benchmark::RegisterBenchmark(("BM_RunReference/" + r.name).c_str(), BM_RunReference, &r)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(r.name == "strip" ? 10 : 1);
    }
}

// Speed of deep pictures: the SIMD lanes' iterations per second without skips (to set beside the
// exact kernel's BM_KernelFast in the same run), the steps the skips save at about 1e5 iterations
// per pixel, a whole 1920 x 1080 picture at 1e-100 with 1e5 iterations, and the cost of the smooth
// escape values.
#include "engine/DeepKernel.h"
#include "engine/DeepPicture.h"
#include "support/DeepBrute.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

struct BenchDeep {
    DeepBruteView view;
    bool bBla;
};

// Inside the minibrot of the nucleus of period 30 near -2: every pixel makes all its iterations
// as plain double steps, with rebasing every 30 iterations, so every lane is busy to the end.
const BenchDeep kLanes{
    {"-1.999999999999999987159224160119705045936241293447525351233", "0", "1e-36", 64, 64, 5000}, false};
// Just right of the cusp at 1/4, orbits creep past the parabolic fixed point 1/2 for about
// pi / sqrt(1e-9) = 99,000 iterations.
const BenchDeep kSkips{{"0.250000001", "0", "1e-30", 64, 64, 200000}, true};
const BenchDeep kPicture{{"0.250000001", "0", "1e-100", 1920, 1080, 100000}, true};

int Processors() {
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

// Computes the picture; false with the state's error set when it was not computed.
bool Compute(benchmark::State& state, const BenchDeep& b, int nThreads, std::vector<std::int32_t>& counts,
             DeepStats& stats) {
    counts.assign(static_cast<size_t>(b.view.width) * b.view.height, 0);
    std::atomic<std::int32_t> stop{0};
    DeepOptions options;
    options.bBla = b.bBla;
    const DeepView view{b.view.re, b.view.im, b.view.radius, b.view.width, b.view.height, b.view.iterations};
    if (!ComputeDeepCounts(view, counts.data(), nThreads, stop, nullptr, options, &stats)) {
        state.SkipWithError("the picture was not computed");
        return false;
    }
    return true;
}

// Checks a few pixels against brute-force MPFR; false with the state's error set when one differs.
bool Check(benchmark::State& state, const BenchDeep& b, const std::vector<std::int32_t>& counts) {
    std::vector<DeepSample> samples;
    for (int s = 0; s < 8; ++s)
        samples.push_back({(s * 7 + 3) * b.view.height / 59, (s * 13 + 5) * b.view.width / 109});
    const std::vector<std::int32_t> expected = DeepBruteCounts(b.view, samples);
    for (size_t s = 0; s < samples.size(); ++s) {
        if (counts[static_cast<size_t>(samples[s].i) * b.view.width + samples[s].j] != expected[s]) {
            state.SkipWithError("a pixel differs from brute-force MPFR");
            return false;
        }
    }
    return true;
}

// One thread, no skips: items are the pixels' iterations, each one a lane step; the time is the
// pixel stage's alone (the reference orbit and the tables are made before it).
void BM_DeepLanes(benchmark::State& state) {
    std::vector<std::int32_t> counts;
    DeepStats stats;
    if (!Compute(state, kLanes, 1, counts, stats) || !Check(state, kLanes, counts))
        return;
    for (auto _ : state) {
        Compute(state, kLanes, 1, counts, stats);
        benchmark::DoNotOptimize(counts.data());
        state.SetIterationTime(stats.pixelSeconds);
    }
    state.SetItemsProcessed(state.iterations() * stats.nIterations);
    state.SetLabel(DeepKernelTargetName());
}
BENCHMARK(BM_DeepLanes)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseManualTime();

// Every processor, with skips: iterations and steps per pixel, and their ratio.
void BM_DeepSkips(benchmark::State& state) {
    std::vector<std::int32_t> counts;
    DeepStats stats;
    if (!Compute(state, kSkips, Processors(), counts, stats) || !Check(state, kSkips, counts))
        return;
    for (auto _ : state) {
        Compute(state, kSkips, Processors(), counts, stats);
        benchmark::DoNotOptimize(counts.data());
    }
    const double nPixels = static_cast<double>(kSkips.view.width) * kSkips.view.height;
    state.counters["iterations_per_pixel"] = stats.nIterations / nPixels;
    state.counters["steps_per_pixel"] = stats.nSteps / nPixels;
    state.counters["iterations_per_step"] = static_cast<double>(stats.nIterations) / stats.nSteps;
}
BENCHMARK(BM_DeepSkips)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole picture on every processor, once; run it by name, it takes seconds.
void BM_DeepPicture1080(benchmark::State& state) {
    std::vector<std::int32_t> counts;
    DeepStats stats;
    for (auto _ : state) {
        if (!Compute(state, kPicture, Processors(), counts, stats))
            return;
    }
    benchmark::DoNotOptimize(counts.data());
    const double nPixels = static_cast<double>(kPicture.view.width) * kPicture.view.height;
    state.counters["iterations_per_pixel"] = stats.nIterations / nPixels;
    state.counters["steps_per_pixel"] = stats.nSteps / nPixels;
    // Checked after the timing: the brute force of its samples takes seconds too.
    Check(state, kPicture, counts);
}
BENCHMARK(BM_DeepPicture1080)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// The pixel stage on one thread with and without smooth escape values (each escaped pixel run once
// more by the pixel machine alone): beside i, where orbits escape after about a hundred
// iterations, and right of the cusp, where skips carry the pixels through 10^5.
const BenchDeep kSmoothPlaces[] = {
    {{"3.1e-51", "1.00000000000000000000000000000000000000000000000000027", "1e-50", 256, 256, 2000}, true},
    {{"0.250000001", "0", "1e-30", 96, 96, 200000}, true},
};

void BM_DeepSmoothValues(benchmark::State& state) {
    const BenchDeep& b = kSmoothPlaces[state.range(0)];
    const bool bSmooth = state.range(1) != 0;
    const DeepView view{b.view.re, b.view.im, b.view.radius, b.view.width, b.view.height, b.view.iterations};
    const std::atomic<std::int32_t> stop{0};
    const std::unique_ptr<DeepPrepared> prepared = PrepareDeepView(view, stop);
    if (!prepared) {
        state.SkipWithError("the view was not prepared");
        return;
    }
    std::vector<std::int32_t> counts(static_cast<size_t>(view.width) * view.height);
    std::vector<double> mu(counts.size());
    for (auto _ : state) {
        if (!ComputeDeepRows(*prepared, 0, view.height, counts.data(), bSmooth ? mu.data() : nullptr,
                             Processors(), stop)) {
            state.SkipWithError("the rows were not computed");
            return;
        }
        benchmark::DoNotOptimize(mu.data());
    }
}
BENCHMARK(BM_DeepSmoothValues)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"place", "smooth"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

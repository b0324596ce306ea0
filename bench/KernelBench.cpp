// Speed of the escape-time kernels on one thread: the SIMD kernel beside the plain loop over whole
// images as one band, and the ceiling of the recurrence on this core's vector units.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "bench/KernelBench.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include "bench/BenchRegions.h"
#include "engine/EscapeKernel.h"
#include "engine/EscapeKernelFast.h"
#include "engine/EscapeStep-inl.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

// ---- Ceiling: the recurrence over independent lanes, no escape test, no refill ----
HWY_BEFORE_NAMESPACE();
namespace quadralume_bench {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// nSteps iterations of z <- z^2 + c on kVectors independent vectors of points inside the main
// cardioid (their orbits stay bounded, so no value ever becomes infinite or subnormal), with the
// kernel's own step: three products, a difference, a doubling (t + t) and two sums per iteration.
// Returns a sum of the final states so the work cannot be removed.
template <int kVectors> double CeilingT(std::int64_t nSteps) {
    using D = hn::ScalableTag<double>;
    using V = hn::Vec<D>;
    const D d;
    V zr[kVectors], zi[kVectors], x[kVectors], y[kVectors];
    for (int g = 0; g < kVectors; ++g) {
        x[g] = hn::Add(hn::Set(d, -0.2 + 0.01 * g), hn::Mul(hn::Iota(d, 0.0), hn::Set(d, 0.001)));
        y[g] = hn::Set(d, 0.1);
        zr[g] = hn::Zero(d);
        zi[g] = hn::Zero(d);
    }
    for (std::int64_t s = 0; s < nSteps; ++s) {
#pragma GCC unroll 16
        for (int g = 0; g < kVectors; ++g)
            quadralume_escape::HWY_NAMESPACE::Step(zr[g], zi[g], x[g], y[g]);
    }
    V sum = hn::Zero(d);
    for (int g = 0; g < kVectors; ++g)
        sum = hn::Add(sum, hn::Add(zr[g], zi[g]));
    return hn::GetLane(hn::SumOfLanes(d, sum));
}

double Ceiling4T(std::int64_t n) {
    return CeilingT<4>(n);
}
double Ceiling6T(std::int64_t n) {
    return CeilingT<6>(n);
}
double Ceiling7T(std::int64_t n) {
    return CeilingT<7>(n);
}
double Ceiling8T(std::int64_t n) {
    return CeilingT<8>(n);
}
double Ceiling10T(std::int64_t n) {
    return CeilingT<10>(n);
}
double Ceiling12T(std::int64_t n) {
    return CeilingT<12>(n);
}
std::int64_t LanesT() {
    return static_cast<std::int64_t>(hn::Lanes(hn::ScalableTag<double>()));
}
const char* TargetT() {
    return hwy::TargetName(HWY_TARGET);
}

// NOLINTNEXTLINE(google-readability-namespace-comments)
} // namespace HWY_NAMESPACE
} // namespace quadralume_bench
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace quadralume_bench {
HWY_EXPORT(Ceiling4T);
HWY_EXPORT(Ceiling6T);
HWY_EXPORT(Ceiling7T);
HWY_EXPORT(Ceiling8T);
HWY_EXPORT(Ceiling10T);
HWY_EXPORT(Ceiling12T);
HWY_EXPORT(LanesT);
HWY_EXPORT(TargetT);

namespace {

// The images of the plain loop, computed once per region: the check of the fast kernel and the
// count of iterations it stands for.
struct CReferenceImage {
    std::vector<std::int32_t> cells;
    std::int64_t nIterations = 0;
};

const CReferenceImage& ReferenceImage(const BenchRegion& r) {
    static std::map<const BenchRegion*, CReferenceImage> s_images;
    auto it = s_images.find(&r);
    if (it != s_images.end())
        return it->second;
    CReferenceImage& image = s_images[&r];
    image.cells.assign(static_cast<size_t>(r.width) * r.height, 0);
    std::atomic<std::int32_t> stop{0};
    for (const CalcBand& band : FormRunBands(r, image.cells.data(), 1))
        ComputeBandReference(band, stop);
    image.nIterations = IterationsOf(r, image.cells);
    return image;
}

void BM_KernelFast(benchmark::State& state, const BenchRegion* pRegion) {
    const BenchRegion& r = *pRegion;
    const CReferenceImage& reference = ReferenceImage(r);
    std::vector<std::int32_t> cells(reference.cells.size(), 0);
    std::atomic<std::int32_t> stop{0};
    const std::vector<CalcBand> bands = FormRunBands(r, cells.data(), 1);
    for (const CalcBand& band : bands)
        ComputeBand(band, stop);
    if (cells != reference.cells) {
        state.SkipWithError("the fast kernel differs from the reference");
        return;
    }
    for (auto _ : state) {
        for (const CalcBand& band : bands)
            ComputeBand(band, stop);
        benchmark::DoNotOptimize(cells.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * reference.nIterations);
    state.SetLabel(FastKernelTargetName());
}

void BM_KernelReference(benchmark::State& state, const BenchRegion* pRegion) {
    const BenchRegion& r = *pRegion;
    const CReferenceImage& reference = ReferenceImage(r);
    std::vector<std::int32_t> cells(reference.cells.size(), 0);
    std::atomic<std::int32_t> stop{0};
    const std::vector<CalcBand> bands = FormRunBands(r, cells.data(), 1);
    for (auto _ : state) {
        for (const CalcBand& band : bands)
            ComputeBandReference(band, stop);
        benchmark::DoNotOptimize(cells.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * reference.nIterations);
}

// The ceiling with a number of independent vectors; items are iterations of single points.
void BM_Ceiling(benchmark::State& state) {
    const int nVectors = static_cast<int>(state.range(0));
    constexpr std::int64_t kSteps = 1 << 20;
    const auto pCeiling = [nVectors](std::int64_t n) {
        switch (nVectors) {
        case 4:
            return HWY_DYNAMIC_DISPATCH(Ceiling4T)(n);
        case 6:
            return HWY_DYNAMIC_DISPATCH(Ceiling6T)(n);
        case 7:
            return HWY_DYNAMIC_DISPATCH(Ceiling7T)(n);
        case 8:
            return HWY_DYNAMIC_DISPATCH(Ceiling8T)(n);
        case 10:
            return HWY_DYNAMIC_DISPATCH(Ceiling10T)(n);
        default:
            return HWY_DYNAMIC_DISPATCH(Ceiling12T)(n);
        }
    };
    // Points inside the cardioid keep bounded orbits: the result is a finite number.
    const double check = pCeiling(1000);
    if (!(check == check) || check > 1e6 || check < -1e6) {
        state.SkipWithError("the ceiling's orbits left the bounded range");
        return;
    }
    const std::int64_t lanes = HWY_DYNAMIC_DISPATCH(LanesT)();
    for (auto _ : state)
        benchmark::DoNotOptimize(pCeiling(kSteps));
    state.SetItemsProcessed(state.iterations() * kSteps * nVectors * lanes);
    state.SetLabel(HWY_DYNAMIC_DISPATCH(TargetT)());
}

void RegisterKernelBenchmarks() {
    for (const BenchRegion& r : BenchRegions()) {
        benchmark::RegisterBenchmark(("BM_KernelFast/" + r.name).c_str(), BM_KernelFast, &r)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.5);
        // The plain loop takes seconds on the regions inside the set: one timed pass.
        benchmark::RegisterBenchmark(("BM_KernelReference/" + r.name).c_str(), BM_KernelReference, &r)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(r.name == "strip" ? 10 : 1);
    }
    benchmark::RegisterBenchmark("BM_Ceiling", BM_Ceiling)
        ->Arg(4)
        ->Arg(6)
        ->Arg(7)
        ->Arg(8)
        ->Arg(10)
        ->Arg(12)
        ->Unit(benchmark::kMillisecond);
}

} // namespace
} // namespace quadralume_bench

void RegisterRunBenchmarks(); // bench/RunBench.cpp

int main(int argc, char** argv) {
    BenchInit(&argc, argv);
    quadralume_bench::RegisterKernelBenchmarks();
    RegisterRunBenchmarks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
#endif // HWY_ONCE

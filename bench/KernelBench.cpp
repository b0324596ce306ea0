// Speed of the escape-time kernels over whole bands.
#include "engine/EscapeKernel.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

void BM_ReferenceDefaultRegion(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<std::int32_t> cells(static_cast<size_t>(n) * n);
    CalcBand band{cells.data(), n, n, -2.0, -2.0, 4.0, 4.0, 0, 0.0, 0.0, 1.0};
    std::atomic<std::int32_t> stop{0};
    for (auto _ : state) {
        ComputeBandReference(band, stop);
        benchmark::DoNotOptimize(cells.data());
    }
}
BENCHMARK(BM_ReferenceDefaultRegion)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

// Peak memory of a 2000-point run with its colour and display images, measured on a process of
// its own so that nothing else this program allocated counts.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

// The peak resident size the probe reports for itself, in KiB, or -1 when it failed. (The
// kernel's account of a child's peak would include this process's size at the fork.)
long ProbePeakKiB(const char* mode) {
    const std::string command = std::string("'") + QUADRALUME_MEMORY_PROBE + "' " + mode;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return -1;
    long kib = -1;
    if (std::fscanf(pipe, "%ld", &kib) != 1)
        kib = -1;
    return pclose(pipe) == 0 ? kib : -1;
}

void BM_PeakMemoryOf2000PointRun(benchmark::State& state) {
    long baseline = 0, peak = 0;
    for (auto _ : state) {
        baseline = ProbePeakKiB("baseline");
        peak = ProbePeakKiB("run");
    }
    if (baseline < 0 || peak < 0) {
        state.SkipWithError("the memory probe failed");
        return;
    }
    // Count image and colour image of 2000 x 2000 32-bit values, display image of 800 x 800.
    const double buffersMiB = (2.0 * 2000 * 2000 * 4 + 800.0 * 800 * 4) / (1024.0 * 1024.0);
    state.counters["peak_MiB"] = peak / 1024.0;
    state.counters["baseline_MiB"] = baseline / 1024.0;
    state.counters["buffers_MiB"] = buffersMiB;
    state.counters["overhead_MiB"] = (peak - baseline) / 1024.0 - buffersMiB;
}
BENCHMARK(BM_PeakMemoryOf2000PointRun)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

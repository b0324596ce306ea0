// Peak memory of a 2000-point run with its colour and display images, measured on a process of
// its own so that nothing else this program allocated counts.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include <unistd.h>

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

// The whole of quadralume-render in a probe process, with the given options and a picture file of
// its own; payloadMiB is what the picture must hold (its count image or its colours), and the
// peak must stay under 650 MiB.
void MeasureRenderPeak(benchmark::State& state, const std::string& options, const char* payload,
                       double payloadMiB) {
    const std::string path = "/tmp/quadralume-memory-probe-" + std::to_string(::getpid()) + ".png";
    const std::string mode = "render " + options + " -q -o '" + path + "'";
    long baseline = 0, peak = 0;
    for (auto _ : state) {
        baseline = ProbePeakKiB("baseline");
        peak = ProbePeakKiB(mode.c_str());
    }
    std::remove(path.c_str());
    if (baseline < 0 || peak < 0) {
        state.SkipWithError("the memory probe failed");
        return;
    }
    state.counters["peak_MiB"] = peak / 1024.0;
    state.counters["baseline_MiB"] = baseline / 1024.0;
    state.counters[payload] = payloadMiB;
    state.counters["overhead_MiB"] = (peak - baseline) / 1024.0 - payloadMiB;
    state.counters["bound_MiB"] = 650;
    if (peak / 1024.0 >= 650)
        state.SkipWithError("peak resident memory at or above the 650 MiB bound");
}

// At 8000 points: the count image, the encoder's buffers and what the program needs besides.
void BM_PeakMemoryOfRender8000(benchmark::State& state) {
    MeasureRenderPeak(state, "--size=8000", "counts_MiB", 8000.0 * 8000 * 4 / (1024.0 * 1024.0));
}
BENCHMARK(BM_PeakMemoryOfRender8000)->Iterations(1)->Unit(benchmark::kSecond);

// At 8000 points and K = 4: 32000 x 32000 points, of which the program holds the picture's colours
// and each worker's rows, never the grid.
void BM_PeakMemoryOfRender8000SuperSample4(benchmark::State& state) {
    MeasureRenderPeak(state, "--size=8000 --supersample=4", "picture_MiB",
                      8000.0 * 8000 * 4 / (1024.0 * 1024.0));
}
BENCHMARK(BM_PeakMemoryOfRender8000SuperSample4)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

// Peak memory of a 2000-point run with its colour and display images, measured on a process of
// its own so that nothing else this program allocated counts.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

namespace {

// The peak resident size of the probe, in KiB, or -1 when it failed.
long ProbePeakKiB(const char* mode) {
    char path[] = QUADRALUME_MEMORY_PROBE;
    char arg[16] = {};
    for (int i = 0; mode[i] != '\0' && i < 15; ++i)
        arg[i] = mode[i];
    char* argv[] = {path, arg, nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, path, nullptr, nullptr, argv, environ) != 0)
        return -1;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_maxrss;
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

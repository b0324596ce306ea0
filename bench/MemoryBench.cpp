// Peak memory of a 2000-point run with its colour and display images, measured in a child process
// so that nothing else this program allocated counts.
#include "app/FractalApp.h"
#include "engine/WinThreadCalc.h"
#include "ui/ImageWnd.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

void RunAndShow() {
    CFractalApp app;
    app.m_nResolution = 2000;
    app.StartRun();
    CImageWnd view;
    view.MoveWindow(0, 0, 840, 840);
    for (;;) {
        view.Recolor();
        view.ResampleDisplay();
        bool busy = false;
        for (const CWinThreadCalc* pWorker : app.m_workers)
            busy = busy || (pWorker != nullptr && pWorker->m_bBusy.load(std::memory_order_acquire) != 0);
        if (!busy)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    view.Recolor();
    view.ResampleDisplay();
}

long ChildPeakKiB(void (*work)()) {
    const pid_t pid = fork();
    if (pid == 0) {
        work();
        _exit(0);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_maxrss;
}

void BM_PeakMemoryOf2000PointRun(benchmark::State& state) {
    long baseline = 0, peak = 0;
    for (auto _ : state) {
        baseline = ChildPeakKiB([] {});
        peak = ChildPeakKiB(&RunAndShow);
    }
    if (baseline < 0 || peak < 0) {
        state.SkipWithError("child process failed");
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

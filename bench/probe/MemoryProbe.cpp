// Runs one 2000-point run with its colour and display images in a process of its own and prints
// the process's peak resident size in KiB; "baseline" prints it without the run, and "render"
// followed by quadralume-render's arguments prints it after that program's run.
#include "app/FractalApp.h"
#include "engine/WinThreadCalc.h"
#include "render/RenderMain.h"
#include "ui/ImageWnd.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

namespace {

// The high-water mark of this process's resident memory, which starts afresh at exec.
long PeakResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "render") == 0) {
        const int code = RenderMain(argc - 1, argv + 1);
        std::printf("%ld\n", PeakResidentKiB());
        return code;
    }
    CFractalApp app;
    if (argc > 1 && std::strcmp(argv[1], "baseline") == 0) {
        std::printf("%ld\n", PeakResidentKiB());
        return 0;
    }
    app.m_nResolution = kResolutionHigh;
    app.StartRun();
    CImageWnd view;
    view.MoveWindow(0, 0, 840, 840);
    for (;;) {
        view.Recolor();
        view.ResampleDisplay();
        bool busy = false;
        for (const CWinThreadCalc* pWorker : app.m_workers)
            busy = busy || pWorker->m_bBusy.load(std::memory_order_acquire) != 0;
        if (!busy)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    view.Recolor();
    view.ResampleDisplay();
    std::printf("%ld\n", PeakResidentKiB());
    return view.m_nDispWidth == 800 ? 0 : 1;
}

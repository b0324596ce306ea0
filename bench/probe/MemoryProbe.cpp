// Runs one 2000-point run with its colour and display images in a process of its own, so that its
// peak memory can be measured from outside; "baseline" only starts and ends.
#include "app/FractalApp.h"
#include "engine/WinThreadCalc.h"
#include "ui/ImageWnd.h"

#include <chrono>
#include <cstring>
#include <thread>

int main(int argc, char** argv) {
    CFractalApp app;
    if (argc > 1 && std::strcmp(argv[1], "baseline") == 0)
        return 0;
    app.m_nResolution = 2000;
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
    return view.m_nDispWidth == 800 ? 0 : 1;
}

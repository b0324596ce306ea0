// The application's run as tests and benchmarks handle it from outside: waiting until its workers
// are idle, and putting a count image in place by hand.
#pragma once

#include "app/FractalApp.h"
#include "engine/WinThreadCalc.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <thread>

// Whether no worker of the application's current run is busy now.
inline bool IsRunIdle(const CFractalApp& app) {
    for (const CWinThreadCalc* pWorker : app.m_workers)
        if (pWorker != nullptr && pWorker->m_bBusy.load(std::memory_order_acquire) != 0)
            return false;
    return true;
}

// Polls until no worker of the application's current run is busy, or until the time-out passes;
// returns whether they are all idle. A zero poll only yields between looks, for benchmarks whose
// time would otherwise be rounded up to the sleep. A worker's busy flag goes from 1 to 0 once, so
// a worker seen idle is not looked at again.
inline bool WaitUntilIdle(const CFractalApp& app,
                          std::chrono::microseconds poll = std::chrono::milliseconds(1),
                          std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (const CWinThreadCalc* pWorker : app.m_workers) {
        while (pWorker != nullptr && pWorker->m_bBusy.load(std::memory_order_acquire) != 0) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            if (poll.count() > 0)
                std::this_thread::sleep_for(poll);
            else
                std::this_thread::yield();
        }
    }
    return true;
}

// Replaces the application's count image by w x h cells, each countAt(k) or, without countAt, 0,
// through its run control, which stops the current run first and frees the image as its own.
inline void SetCountImage(CFractalApp& app, int w, int h,
                          const std::function<std::int32_t(int k)>& countAt = nullptr) {
    std::int32_t* pCells = app.m_run.Replace(CountImageSize{w, h});
    if (pCells == nullptr || !countAt)
        return;
    const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    for (std::size_t k = 0; k < n; ++k)
        pCells[k] = countAt(static_cast<int>(k));
}

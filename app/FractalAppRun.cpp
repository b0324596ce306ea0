// Run control of the application object: sizing the count image, starting, polling and stopping
// the workers.
#include "app/FractalApp.h"

#include "app/RunGeometry.h"
#include "engine/WinThreadCalc.h"
#include "platform/Memory.h"
#include "platform/Wnd.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

void CFractalApp::OnCalcStart() {
    m_bInversion = 0;
    StartRun();
}

void CFractalApp::StartRun() {
    const PlaneRegion region{m_xMin, m_yMin, m_xMax, m_yMax};
    const CountImageSize size = CountImageSizeFor(region, m_nResolution);
    m_nWidth = size.width;
    m_nHeight = size.height;

    // The old run's threads must have ended before its count image is released.
    StopWorkers();

    std::free(m_pCounts);
    m_pCounts = nullptr;
    const std::size_t nCells = static_cast<std::size_t>(m_nWidth) * static_cast<std::size_t>(m_nHeight);
    // One cell at least, so that an empty image still has a block, as after every run.
    m_pCounts = static_cast<std::int32_t*>(AllocZeroedBlock(nCells > 0 ? nCells : 1, sizeof(std::int32_t)));
    if (m_pCounts == nullptr) {
        // Without an image there is nothing to compute; the next tick shows the empty picture.
        m_nWidth = 0;
        m_nHeight = 0;
    } else {
        const std::int32_t N = m_nThreads;
        const BandColumns columns = BandColumnsFor(region, m_nWidth);

        m_workers.reserve(N > 0 ? static_cast<std::size_t>(N) : 0);
        for (std::int32_t k = 0; k < N; ++k) {
            // A worker that cannot be created leaves its band at 0; m_workers holds only real ones.
            auto* pWorker = static_cast<CWinThreadCalc*>(AfxBeginThread(
                RUNTIME_CLASS(CWinThreadCalc), THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED, nullptr));
            if (pWorker == nullptr)
                continue;
            m_workers.push_back(pWorker);

            const BandRows rows = BandRowsFor(region, m_nHeight, k, N);
            pWorker->Setup(m_pCounts +
                               static_cast<std::size_t>(rows.first) * static_cast<std::size_t>(m_nWidth),
                           m_nWidth, rows.end - rows.first, columns.x0, rows.y0, columns.xExtent,
                           rows.yExtent, m_bInversion, m_xCenter, m_yCenter, m_r2);
        }
        for (CWinThreadCalc* pWorker : m_workers)
            pWorker->ResumeThread();
    }

    if (m_nTimerId == 0)
        m_nTimerId = static_cast<std::uint32_t>(SetTimer(nullptr, 0, 1000, &CFractalApp::ProgressTimerProc));
}

void CFractalApp::StopWorkers() {
    if (m_workers.empty())
        return;

    // The workers are kept from deleting themselves as their threads end, so that each one's own
    // handle stays valid for the wait without a copy that could fail: every worker is waited for,
    // whatever else fails, before the count image it writes may go. A worker's thread ends only on
    // its quit message, so the flag is set before that thread can read it.
    for (CWinThreadCalc* pWorker : m_workers)
        pWorker->m_bAutoDelete = FALSE;

    for (CWinThreadCalc* pWorker : m_workers) {
        pWorker->m_bStop.store(1, std::memory_order_relaxed);
        ::PostThreadMessage(pWorker->m_nThreadID, WM_CALC_QUIT, 0, 0);
        Sleep(10);
    }

    // One thread after another: all have ended once the last wait returns. Only then does each
    // object go, with the handle it holds.
    for (CWinThreadCalc* pWorker : m_workers) {
        WaitForSingleObject(pWorker->m_hThread, INFINITE);
        delete pWorker;
    }
    std::vector<CWinThreadCalc*>().swap(m_workers);
}

void CFractalApp::OnProgressTimer() {
    ++m_nImageSerial;
    if (m_pMainWnd)
        m_pMainWnd->InvalidateRect(nullptr, TRUE);
    if (m_nTimerId == 0)
        return;

    int nBusy = 0;
    for (const CWinThreadCalc* pWorker : m_workers) {
        if (pWorker->m_bBusy.load(std::memory_order_acquire) != 0)
            ++nBusy;
    }
    if (nBusy == 0) {
        KillTimer(nullptr, m_nTimerId);
        m_nTimerId = 0;
    }
}

void CFractalApp::ProgressTimerProc(HWND hWnd, UINT message, UINT_PTR idEvent, DWORD dwTime) {
    (void)hWnd;
    (void)message;
    (void)idEvent;
    (void)dwTime;
    if (CFractalApp* pApp = GetFractalApp())
        pApp->OnProgressTimer();
}

// Run control of the application object: sizing the count image, starting, polling and stopping
// the workers.
#include "app/FractalApp.h"

#include "engine/WinThreadCalc.h"
#include "platform/Memory.h"
#include "platform/Wnd.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// The short side of the count image from its product (R / long) x short, truncated toward zero.
// A product that is not a number (a 0 x 0 or infinite region), negative, or beyond the long side
// cannot be converted to an int soundly, and such a side gets no points.
std::int32_t ShortSide(double product, std::int32_t nLong) {
    if (!(product >= 0.0 && product < static_cast<double>(nLong) + 1.0))
        return 0;
    return static_cast<std::int32_t>(product);
}

} // namespace

void CFractalApp::OnCalcStart() {
    m_bInversion = 0;
    StartRun();
}

void CFractalApp::StartRun() {
    // A resolution below 0 would make the allocation size meaningless; it gives an empty image.
    const std::int32_t R = m_nResolution > 0 ? m_nResolution : 0;
    const double dx = m_xMax - m_xMin;
    const double dy = m_yMax - m_yMin;
    if (dx > dy) {
        m_nWidth = R;
        m_nHeight = ShortSide((R / dx) * dy, R);
    } else {
        m_nHeight = R;
        m_nWidth = ShortSide((R / dy) * dx, R);
    }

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
        const double W = m_nWidth;
        const double H = m_nHeight;
        const double x0 = m_xMin + 0.0 / W;
        const double xExtent = (m_xMin + (W * dx) / W) - x0;

        m_workers.reserve(N > 0 ? static_cast<std::size_t>(N) : 0);
        std::int64_t nRunning = 0; // k x H, grown by H per band
        for (std::int32_t k = 0; k < N; ++k, nRunning += m_nHeight) {
            // A worker that cannot be created leaves its band at 0; m_workers holds only real ones.
            auto* pWorker = static_cast<CWinThreadCalc*>(AfxBeginThread(
                RUNTIME_CLASS(CWinThreadCalc), THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED, nullptr));
            if (pWorker == nullptr)
                continue;
            m_workers.push_back(pWorker);

            const auto first = static_cast<std::int32_t>(nRunning / N);
            const auto end = static_cast<std::int32_t>((nRunning + m_nHeight) / N);
            const double y0 = m_yMin + (first * dy) / H;
            const double yExtent = (m_yMin + (end * dy) / H) - y0;
            pWorker->Setup(m_pCounts + static_cast<std::size_t>(first) * static_cast<std::size_t>(m_nWidth),
                           m_nWidth, end - first, x0, y0, xExtent, yExtent, m_bInversion, m_xCenter,
                           m_yCenter, m_r2);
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

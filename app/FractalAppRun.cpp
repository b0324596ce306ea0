// Run control of the application object: sizing the count image, starting, polling and stopping
// the workers.
#include "app/FractalApp.h"

#include "app/BandWorkers.h"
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
        const BandJob job{m_pCounts, size, region, m_bInversion, InversionCircle{m_xCenter, m_yCenter, m_r2}};
        m_workers = CreateBandWorkers(job, m_nThreads);
        ResumeBandWorkers(m_workers);
    }
    m_runRecord.Started(RunSettings{region, m_nResolution, m_bInversion, m_invRatio, m_nThreads},
                        m_pCounts != nullptr && m_workers.size() == static_cast<std::size_t>(m_nThreads));

    if (m_nTimerId == 0)
        m_nTimerId = static_cast<std::uint32_t>(SetTimer(nullptr, 0, 1000, &CFractalApp::ProgressTimerProc));
}

void CFractalApp::StopWorkers() {
    // Worker by worker with a pause of 10 ms, then the join: no worker outlives the count image.
    StopBandWorkers(m_workers, 10);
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
        m_runRecord.Finished();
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

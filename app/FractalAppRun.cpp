// Run control of the application object: sizing the count image, starting, polling and stopping
// the workers.
#include "app/FractalApp.h"

#include "platform/Wnd.h"

#include <cstdint>

void CFractalApp::OnCalcStart() {
    m_bInversion = 0;
    StartRun();
}

void CFractalApp::StartRun() {
    // The controller stops and joins the old run's workers before it releases their count image.
    m_run.Start(RunSettings{m_region, CountImageSizeFor(m_region, m_nResolution), m_bInversion, m_circle},
                m_nThreads);
    m_runRecord.Started(RecordedRun{m_region, m_nResolution, m_bInversion, m_invRatio, m_nThreads},
                        m_run.Counts() != nullptr &&
                            m_run.Workers().size() == static_cast<std::size_t>(m_nThreads));
    if (m_nTimerId == 0)
        m_nTimerId = static_cast<std::uint32_t>(SetTimer(nullptr, 0, 1000, &CFractalApp::ProgressTimerProc));
}

void CFractalApp::StopWorkers() {
    // Worker by worker with a pause of 10 ms, then the join: no worker outlives the count image.
    m_run.Stop();
}

void CFractalApp::OnProgressTimer() {
    ++m_nImageSerial;
    if (m_pMainWnd)
        m_pMainWnd->InvalidateRect(nullptr, TRUE);
    if (m_nTimerId == 0)
        return;
    if (!m_run.IsBusy()) {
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

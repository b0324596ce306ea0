// Creating, resuming and stopping the workers of one run.
#include "app/BandWorkers.h"

#include "engine/WinThreadCalc.h"
#include "platform/Thread.h"

#include <cstddef>

std::vector<CWinThreadCalc*> CreateBandWorkers(const BandJob& job, std::int32_t nBands) {
    std::vector<CWinThreadCalc*> workers;
    workers.reserve(nBands > 0 ? static_cast<std::size_t>(nBands) : 0);
    const BandColumns columns = BandColumnsFor(job.region, job.size.width);
    for (std::int32_t k = 0; k < nBands; ++k) {
        auto* pWorker = static_cast<CWinThreadCalc*>(AfxBeginThread(
            RUNTIME_CLASS(CWinThreadCalc), THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED, nullptr));
        if (pWorker == nullptr)
            continue;
        workers.push_back(pWorker);

        const BandRows rows = BandRowsFor(job.region, job.size.height, k, nBands);
        pWorker->Setup(job.pCounts +
                           static_cast<std::size_t>(rows.first) * static_cast<std::size_t>(job.size.width),
                       job.size.width, rows.end - rows.first, columns.x0, rows.y0, columns.xExtent,
                       rows.yExtent, job.bInversion, job.circle.xCenter, job.circle.yCenter, job.circle.r2);
        pWorker->m_nIterations = job.nIterations;
    }
    return workers;
}

void ResumeBandWorkers(const std::vector<CWinThreadCalc*>& workers) {
    for (CWinThreadCalc* pWorker : workers)
        pWorker->ResumeThread();
}

void StopBandWorkers(std::vector<CWinThreadCalc*>& workers, DWORD nPauseMs) {
    if (workers.empty())
        return;

    // A worker's thread ends only on its quit message, so the flag is set before that thread can
    // read it.
    for (CWinThreadCalc* pWorker : workers)
        pWorker->m_bAutoDelete = FALSE;

    for (CWinThreadCalc* pWorker : workers) {
        pWorker->m_bStop.store(1, std::memory_order_relaxed);
        ::PostThreadMessage(pWorker->m_nThreadID, WM_CALC_QUIT, 0, 0);
        if (nPauseMs > 0)
            Sleep(nPauseMs);
    }

    // One thread after another: all have ended once the last wait returns. Only then does each
    // object go, with the handle it holds.
    for (CWinThreadCalc* pWorker : workers) {
        WaitForSingleObject(pWorker->m_hThread, INFINITE);
        delete pWorker;
    }
    std::vector<CWinThreadCalc*>().swap(workers);
}

// Following a picture's band workers until every row is final.
#include "render/BandPoller.h"

#include "app/BandWorkers.h"
#include "engine/WinThreadCalc.h"

bool BandPoller::Start(std::int32_t* pCounts, CountImageSize size, const RenderSettings& s) {
    m_nHeight = size.height;
    m_bStopped = false;
    const InversionCircle circle =
        s.bInversion != 0 ? InversionCircleFor(s.region, s.inversionRatio) : InversionCircle{};
    m_workers = CreateBandWorkers(
        BandJob{pCounts, size, s.region, s.bInversion, circle, static_cast<std::int32_t>(s.nIterations)},
        s.nBands);
    if (m_workers.size() != static_cast<std::size_t>(s.nBands)) {
        // A band without its worker would stay 0: no picture rather than a wrong one. The
        // workers that exist abandon their bands at once.
        for (CWinThreadCalc* pWorker : m_workers)
            pWorker->m_bStop.store(1, std::memory_order_relaxed);
        ResumeBandWorkers(m_workers);
        Stop();
        return false;
    }
    // A band without rows has nothing to wait for. Were it waited for, the bands with rows could
    // all be done, and the workers stopped, before its worker is seen idle: its place would then
    // stay open, and the rows above it would never count as final.
    for (std::int32_t k = 0; k < s.nBands; ++k) {
        m_rows.push_back(BandRowsFor(s.region, size.height, k, s.nBands));
        m_done.push_back(m_rows.back().first == m_rows.back().end);
    }
    ResumeBandWorkers(m_workers);
    return true;
}

void BandPoller::Poll(std::int64_t* pTopRows, std::int64_t* pDoneRows) {
    std::int64_t top = m_nHeight;
    std::int64_t done = 0;
    bool bContiguous = true;
    for (std::size_t k = m_rows.size(); k-- > 0;) {
        if (!m_done[k] && !m_bStopped)
            m_done[k] = m_workers[k]->m_bBusy.load(std::memory_order_acquire) == 0;
        if (m_done[k]) {
            done += m_rows[k].end - m_rows[k].first;
            if (bContiguous)
                top = m_rows[k].first;
        } else {
            bContiguous = false;
        }
    }
    *pTopRows = m_nHeight - top;
    *pDoneRows = done;
    if (done == m_nHeight)
        Stop();
}

// The run control pauses after each quit so that a window stays responsive; here nothing waits
// on the main thread.
void BandPoller::Stop() {
    if (m_bStopped)
        return;
    m_bStopped = true;
    StopBandWorkers(m_workers, 0);
}

// Starting, stopping and replacing a run with its count image.
#include "app/RunController.h"

#include "engine/CalcBand.h"
#include "engine/WinThreadCalc.h"
#include "platform/Memory.h"

#include <atomic>
#include <cstddef>

RunController::RunController(DWORD nQuitPauseMs) : m_nQuitPauseMs(nQuitPauseMs) {}

RunController::~RunController() {
    Stop();
}

bool RunController::Start(const RunSettings& settings, std::int32_t nBands) {
    std::int32_t* pCounts = Replace(settings.size);
    if (pCounts == nullptr)
        return false;
    StartOnImage(settings, nBands);
    return true;
}

void RunController::StartOnImage(const RunSettings& settings, std::int32_t nBands) {
    Stop();
    if (!m_pCounts)
        return;
    m_workers = CreateBandWorkers(BandJob{m_pCounts.get(), m_size, settings.region, settings.bInversion,
                                          settings.circle, settings.nIterations},
                                  nBands);
    ResumeBandWorkers(m_workers);
}

void RunController::Stop() {
    StopBandWorkers(m_workers, m_nQuitPauseMs);
}

std::int32_t* RunController::Replace(CountImageSize size) {
    // The old run's threads must have ended before its count image is released.
    Stop();
    m_pCounts.reset();
    const std::size_t nCells = static_cast<std::size_t>(size.width > 0 ? size.width : 0) *
                               static_cast<std::size_t>(size.height > 0 ? size.height : 0);
    m_pCounts.reset(
        static_cast<std::int32_t*>(AllocZeroedBlock(nCells > 0 ? nCells : 1, sizeof(std::int32_t))));
    // Without an image there is nothing to compute; the next tick shows the empty picture.
    m_size = m_pCounts ? size : CountImageSize{};
    return m_pCounts.get();
}

std::int32_t RunController::GetCount(int k) const {
    return LoadCell(m_pCounts.get() + k);
}

bool RunController::IsBusy() const {
    for (const CWinThreadCalc* pWorker : m_workers) {
        if (pWorker->m_bBusy.load(std::memory_order_acquire) != 0)
            return true;
    }
    return false;
}

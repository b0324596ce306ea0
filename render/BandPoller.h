// The workers of one picture, one per band, and the rows from the top that they have finished.
#pragma once

#include "app/RunGeometry.h"
#include "render/RenderSettings.h"

#include <cstdint>
#include <vector>

class CWinThreadCalc;

// Starts the bands' workers through the run control's own functions and follows their busy flags,
// so that the encoder can take rows as soon as every band above them is done.
class BandPoller {
public:
    BandPoller() = default;
    ~BandPoller() { Stop(); }
    BandPoller(const BandPoller&) = delete;
    BandPoller& operator=(const BandPoller&) = delete;

    // Creates and resumes one worker per band; false, with every worker ended, when any band's
    // worker could not be created.
    bool Start(std::int32_t* pCounts, CountImageSize size, const RenderSettings& s);

    // Looks at the busy flags: the count rows, from the top, that are final, and how many rows
    // are done in all.
    void Poll(std::int64_t* pTopRows, std::int64_t* pDoneRows);

    // Asks every worker to quit and waits until all threads have ended.
    void Stop();

private:
    std::int64_t m_nHeight = 0;
    std::vector<CWinThreadCalc*> m_workers;
    std::vector<BandRows> m_rows;
    std::vector<bool> m_done;
    bool m_bStopped = false;
};

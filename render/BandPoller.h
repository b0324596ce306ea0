// The workers of one picture, one per band, and the rows from the top that they have finished.
#pragma once

#include "app/RunController.h"
#include "app/RunGeometry.h"
#include "render/RenderSettings.h"

#include <cstdint>
#include <vector>

// Holds the picture's count image and its band workers in a run controller, the window's own, and
// follows their busy flags, so that the encoder can take rows as soon as every band above them is
// done.
class BandPoller {
public:
    BandPoller() = default;
    BandPoller(const BandPoller&) = delete;
    BandPoller& operator=(const BandPoller&) = delete;

    // A zero-filled count image of the size, in place of any earlier one; null when it cannot be
    // had. Its cells stay valid until the next Allocate or the end of this object.
    std::int32_t* Allocate(CountImageSize size) { return m_run.Replace(size); }

    // Creates and resumes one worker per band of the image Allocate made; false, with every worker
    // ended, when any band's worker could not be created.
    bool Start(const RenderSettings& s);

    // Looks at the busy flags: the count rows, from the top, that are final, and how many rows
    // are done in all.
    void Poll(std::int64_t* pTopRows, std::int64_t* pDoneRows);

    // Asks every worker to quit and waits until all threads have ended; the image stays.
    void Stop();

private:
    // Nothing waits on this program's main thread, so no worker's quit is followed by a pause.
    RunController m_run{0};
    std::vector<BandRows> m_rows;
    std::vector<bool> m_done;
    bool m_bStopped = false;
};

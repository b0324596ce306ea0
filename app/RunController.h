// The count image of a run and the workers that fill it, owned together: the image goes only
// after every worker of its run has ended.
#pragma once

#include "app/BandWorkers.h"
#include "app/RunGeometry.h"
#include "platform/Types.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

class CWinThreadCalc;

// The settings a run is started with: the region, its count image size, the circle of an
// inverted run, and the iterations a point makes at most.
struct RunSettings {
    PlaneRegion region;
    CountImageSize size;
    BOOL bInversion = FALSE;
    InversionCircle circle;
    std::int32_t nIterations = kMaxIterations;
};

class RunController {
public:
    // nQuitPauseMs: the pause after each worker's quit message when a run is stopped.
    explicit RunController(DWORD nQuitPauseMs);
    // Stops the run first, then frees the image.
    ~RunController();
    RunController(const RunController&) = delete;
    RunController& operator=(const RunController&) = delete;

    // Stops the current run, replaces its image by a zero-filled one of the settings' size and starts
    // one worker per band of nBands, resumed in band order. False, with an empty image and no
    // workers, when the image cannot be had.
    bool Start(const RunSettings& settings, std::int32_t nBands);
    // Stops the current run and starts one worker per band of nBands on the image as Replace left
    // it (its size, not the settings', counts), resumed in band order; the image is not cleared.
    // The workers that could not be created are left out (see CreateBandWorkers).
    void StartOnImage(const RunSettings& settings, std::int32_t nBands);
    // Stops and joins every worker of the run, worker by worker with the quit pause; the image stays.
    void Stop();
    // Stops the current run and replaces its image by a zero-filled one of the size, with no
    // workers; returns its cells (at least one, so that an empty image has a block too), or null
    // with an empty image when it cannot be had. The caller may fill them until the next Start,
    // Replace or the end of this object.
    std::int32_t* Replace(CountImageSize size);
    // Takes one more worker into the run, after the others: it is stopped and deleted with them.
    // Tests hold a run busy with a worker kept at its start gate this way.
    void AddWorker(CWinThreadCalc* pWorker) { m_workers.push_back(pWorker); }

    CountImageSize Size() const { return m_size; }
    // The image's cells, row 0 at the region's yMin; null before the first run. Workers may be
    // writing them: read each with LoadCell.
    const std::int32_t* Counts() const { return m_pCounts.get(); }
    // Cell k, read with one relaxed atomic load.
    std::int32_t GetCount(int k) const;
    // The workers of the run, one per band in band order.
    const std::vector<CWinThreadCalc*>& Workers() const { return m_workers; }
    // Whether any worker of the run is still computing (acquire loads of the busy flags).
    bool IsBusy() const;

private:
    struct FreeBlock {
        void operator()(std::int32_t* p) const { std::free(p); }
    };

    DWORD m_nQuitPauseMs;
    // The count image. It is released in two places only, Replace and the destructor, and both
    // stop and join the workers first.
    std::unique_ptr<std::int32_t, FreeBlock> m_pCounts;
    CountImageSize m_size;
    // Each worker belongs to its thread until Stop takes it back, to delete it once that thread
    // has ended. Only the thread that owns this object touches the array.
    std::vector<CWinThreadCalc*> m_workers;
};

// The workers of one run, one per band: their creation with their bands, and their stop and join.
// The run control and quadralume-render both start and end their workers here.
#pragma once

#include "app/RunGeometry.h"
#include "engine/CalcBand.h"
#include "platform/Types.h"

#include <cstdint>
#include <vector>

class CWinThreadCalc;

// What the workers of a run compute: the count image with its size, the region, the circle of
// an inverted run, and the iterations a point makes at most.
struct BandJob {
    std::int32_t* pCounts = nullptr;
    CountImageSize size;
    PlaneRegion region;
    BOOL bInversion = FALSE;
    InversionCircle circle;
    std::int32_t nIterations = kMaxIterations;
};

// Creates one suspended worker per band k of nBands and hands it band k of the count image. A
// worker that cannot be created is left out and its band stays 0, so the result, in band order,
// holds only real workers and may be shorter than nBands.
std::vector<CWinThreadCalc*> CreateBandWorkers(const BandJob& job, std::int32_t nBands);

// Resumes the workers in band order.
void ResumeBandWorkers(const std::vector<CWinThreadCalc*>& workers);

// Ends resumed workers and empties the vector, its storage released. Each worker, in band order, is
// told to stop and to quit, followed by a pause of nPauseMs; then every thread is waited for and its
// worker deleted. The workers are kept from deleting themselves, so that each one's own handle stays
// valid for the wait without a copy that could fail: when this returns no worker writes any more,
// whatever failed, and the count image may go.
void StopBandWorkers(std::vector<CWinThreadCalc*>& workers, DWORD nPauseMs);

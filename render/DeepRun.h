// The counts of a picture given by its centre, computed by the deep engine while the progress
// line follows its stages and the stop signals are watched; and the deep engine as the source of a
// sub-point grid's rows.
#pragma once

#include "engine/DeepPicture.h"
#include "render/ProgressLine.h"
#include "render/RenderSettings.h"
#include "render/SuperSample.h"

#include <atomic>
#include <cstdint>
#include <memory>

enum class DeepRunResult { Done, Stopped, Failed };

// Fills counts (nWidth x nHeight cells, the top row first) with nBands threads. Returns Stopped
// within a second of *pStop becoming non-zero, and Failed when the system refused memory after all.
DeepRunResult ComputeDeepPicture(const RenderSettings& s, std::int32_t* counts, const std::atomic<int>* pStop,
                                 ProgressLine& progress);

// The reference orbit and the tables of the sub-point grid of a centre's picture (the same centre
// and radius at K W x K H points), made on a thread of its own with the progress line following
// them; into *pPrepared when Done.
DeepRunResult PrepareDeepGrid(const RenderSettings& s, const std::atomic<int>* pStop, ProgressLine& progress,
                              std::shared_ptr<const DeepPrepared>* pPrepared);

// The prepared grid as a sub-row source: grid row i (row 0 at the bottom edge, as the source's
// rows are counted) is the grid's row K H - 1 - i from the top, with its smooth values when asked
// for; the caller's thread computes it.
SubRowFill DeepSubRowFill(std::shared_ptr<const DeepPrepared> prepared);

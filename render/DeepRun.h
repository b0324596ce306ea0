// The counts of a picture given by its centre, computed by the deep engine while the progress
// line follows its stages and the stop signals are watched.
#pragma once

#include "render/ProgressLine.h"
#include "render/RenderSettings.h"

#include <atomic>
#include <cstdint>

enum class DeepRunResult { Done, Stopped, Failed };

// Fills counts (nWidth x nHeight cells, the top row first) with nBands threads. Returns Stopped
// within a second of *pStop becoming non-zero, and Failed when the system refused memory after all.
DeepRunResult ComputeDeepPicture(const RenderSettings& s, std::int32_t* counts, const std::atomic<int>* pStop,
                                 ProgressLine& progress);

// The SIMD pixel loop of deep pictures: the plain double perturbation step on several pixels at
// a time, with the best instruction set of this processor.
#pragma once

#include "engine/DeepPixel.h"

#include <atomic>
#include <cstdint>

// Computes the pixels of source into pCounts (row-major, one relaxed store per cell) until the
// source runs dry or the stop flag is set. Every count is the one AdvanceDeepPixel gives alone,
// on every instruction set: the lanes make only the plain double step, in its order.
void RunDeepLanes(const DeepScene& scene, CDeepPixelSource& source, std::int32_t* pCounts,
                  const std::atomic<std::int32_t>& stop, DeepWork& work);

// The name of the instruction set RunDeepLanes runs on here.
const char* DeepKernelTargetName();

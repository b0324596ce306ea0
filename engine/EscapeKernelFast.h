// The SIMD escape-time kernel behind ComputeBand, with the instruction set it runs on.
#pragma once

#include "engine/CalcBand.h"

#include <atomic>
#include <cstdint>

// The same cells as ComputeBandReference, computed several points at a time with the best
// instruction set of this processor. A non-zero stop flag, read before each point is taken, ends
// the band early; a point is then either stored with its exact value or left untouched.
void ComputeBandFast(const CalcBand& band, const std::atomic<std::int32_t>& stop);

// The name of the instruction set ComputeBandFast runs on here, such as "AVX2".
const char* FastKernelTargetName();

// Tests only: while set, the fast kernel's memory requests fail as they would with no memory left.
void FailFastKernelAllocationsForTest(bool bFail);

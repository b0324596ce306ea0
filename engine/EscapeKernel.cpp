// Chooses the kernel the workers run: the SIMD kernel, which dispatches to this processor's best
// instruction set.
#include "engine/EscapeKernel.h"

#include "engine/EscapeKernelFast.h"

void ComputeBand(const CalcBand& band, const std::atomic<std::int32_t>& stop) {
    ComputeBandFast(band, stop);
}

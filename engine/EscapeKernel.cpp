// Chooses the kernel the workers run.
#include "engine/EscapeKernel.h"

void ComputeBand(const CalcBand& band, const std::atomic<std::int32_t>& stop) {
    ComputeBandReference(band, stop);
}

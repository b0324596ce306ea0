// The plain escape-time loop, kept as the reference for every faster kernel.
#include "engine/EscapeKernel.h"

// Iterates z = z^2 + c from zero for each cell and stores the index of the first escaping
// iteration; a cell without an escape is left unwritten.
void ComputeBandReference(const CalcBand& band, const std::atomic<std::int32_t>& stop) {
    for (int i = 0; i < band.nRows; ++i) {
        for (int j = 0; j < band.nCols; ++j) {
            if (stop.load(std::memory_order_relaxed) != 0)
                return;
            const BandPoint c = PointOfCell(band, i, j);
            double zr = 0.0;
            double zi = 0.0;
            for (std::int32_t k = 0; k < band.nIterations; ++k) {
                // Both new parts need the old zr and zi, hence the temporaries.
                const double nr = (zr * zr - zi * zi) + c.x;
                const double ni = (zi * zr) * 2 + c.y;
                if (ni * ni + nr * nr > kEscapeRadius2) {
                    // For c = 2, |z|^2 is 4, then 36, so k is 1 here.
                    StoreCell(band.pOut + static_cast<std::ptrdiff_t>(i) * band.nCols + j, k);
                    break;
                }
                zr = nr;
                zi = ni;
            }
        }
    }
}

// The plain escape-time loop, kept as the reference for every faster kernel.
#include "engine/EscapeKernel.h"

void ComputeBandReference(const CalcBand& band, const std::atomic<std::int32_t>& stop) {
    for (int i = 0; i < band.nRows; ++i) {
        for (int j = 0; j < band.nCols; ++j) {
            if (stop.load(std::memory_order_relaxed) != 0)
                return;
            double x = (static_cast<double>(j) / band.nCols) * band.dx + band.x0;
            double y = (static_cast<double>(i) / band.nRows) * band.dy + band.y0;
            if (band.bInvert) {
                const double u = x - band.cx;
                const double v = y - band.cy;
                const double s = band.r2 / (v * v + u * u);
                x = u * s + band.cx;
                y = s * v + band.cy;
            }
            double zr = 0.0;
            double zi = 0.0;
            for (int k = 0; k < kMaxIterations; ++k) {
                const double nr = (zr * zr - zi * zi) + x;
                const double ni = (zi * zr) * 2 + y;
                if (ni * ni + nr * nr > kEscapeRadius2) {
                    StoreCell(band.pOut + static_cast<std::ptrdiff_t>(i) * band.nCols + j, k);
                    break;
                }
                zr = nr;
                zi = ni;
            }
        }
    }
}

// Stored values computed for tests: straight from the recurrence, and through the plain kernel.
#pragma once

#include "engine/EscapeKernel.h"

#include <atomic>
#include <cstdint>
#include <vector>

// The stored value of the point c, computed straight from the recurrence.
inline std::int32_t IndependentCount(double x, double y) {
    double zr = 0.0, zi = 0.0;
    for (int k = 0; k < 1000; ++k) {
        const double nr = (zr * zr - zi * zi) + x;
        const double ni = (zi * zr) * 2 + y;
        if (ni * ni + nr * nr > 10.0)
            return k;
        zr = nr;
        zi = ni;
    }
    return 0;
}

// One point's stored value by the plain kernel: a 1 x 1 band whose only sample is (x, y).
inline std::int32_t ReferenceCountAt(double x, double y) {
    std::int32_t cell = 0;
    CalcBand band;
    band.pOut = &cell;
    band.nCols = 1;
    band.nRows = 1;
    band.x0 = x;
    band.y0 = y;
    band.dx = 1.0;
    band.dy = 1.0;
    std::atomic<std::int32_t> stop{0};
    ComputeBandReference(band, stop);
    return cell;
}

// The count image a run over the region makes with nThreads bands, from the band formulas.
inline std::vector<std::int32_t> IndependentCountImage(double xMin, double yMin, double xMax, double yMax,
                                                       int w, int h, int nThreads) {
    std::vector<std::int32_t> counts(static_cast<size_t>(w) * h);
    const double dx = xMax - xMin, dy = yMax - yMin, W = w, H = h;
    const double x0 = xMin + 0 / W;
    const double xExtent = (xMin + (W * dx) / W) - x0;
    for (int k = 0; k < nThreads; ++k) {
        const int first = (k * h) / nThreads, end = (k * h + h) / nThreads, rows = end - first;
        const double y0 = yMin + (first * dy) / H;
        const double yExtent = (yMin + (end * dy) / H) - y0;
        for (int i = 0; i < rows; ++i)
            for (int j = 0; j < w; ++j) {
                const double x = (static_cast<double>(j) / w) * xExtent + x0;
                const double y = (static_cast<double>(i) / rows) * yExtent + y0;
                counts[static_cast<size_t>(first + i) * w + j] = IndependentCount(x, y);
            }
    }
    return counts;
}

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

// The bands of a run over the region split among nWorkers, with the run control's formulas.
inline std::vector<CalcBand> FormRunBands(double xMin, double yMin, double xMax, double yMax, int width,
                                          int height, int nWorkers, std::int32_t* pCells, int bInvert = 0,
                                          double cx = 0.0, double cy = 0.0, double r2 = 1.0) {
    const double dx = xMax - xMin;
    const double dy = yMax - yMin;
    const double w = width;
    const double h = height;
    const double x0 = xMin + 0 / w;
    const double xExtent = (xMin + (w * dx) / w) - x0;
    std::vector<CalcBand> bands;
    for (int k = 0; k < nWorkers; ++k) {
        const int first = (k * height) / nWorkers;
        const int end = (k * height + height) / nWorkers;
        const double y0 = yMin + (first * dy) / h;
        const double yExtent = (yMin + (end * dy) / h) - y0;
        bands.push_back(CalcBand{pCells + static_cast<std::ptrdiff_t>(first) * width, width, end - first, x0,
                                 y0, xExtent, yExtent, bInvert, cx, cy, r2});
    }
    return bands;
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

// Counts and pictures computed for tests and benchmarks independently of the code they check:
// straight from the recurrence, through the plain kernel, and with a plainly written box filter.
#pragma once

#include "engine/EscapeKernel.h"

#include <atomic>
#include <cstdint>
#include <random>
#include <string>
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

// A region as a run computes it: the count image's size and the inversion settings.
struct RunRegion {
    std::string name;
    double xMin, yMin, xMax, yMax;
    int width, height;
    int bInvert = 0;
    double cx = 0.0, cy = 0.0, r2 = 1.0;
};

// The bands of a run over the region split among nWorkers, with the run control's formulas.
inline std::vector<CalcBand> FormRunBands(const RunRegion& r, std::int32_t* pCells, int nWorkers) {
    const double dx = r.xMax - r.xMin;
    const double dy = r.yMax - r.yMin;
    const double w = r.width;
    const double h = r.height;
    const double x0 = r.xMin + 0 / w;
    const double xExtent = (r.xMin + (w * dx) / w) - x0;
    std::vector<CalcBand> bands;
    for (int k = 0; k < nWorkers; ++k) {
        const int first = (k * r.height) / nWorkers;
        const int end = (k * r.height + r.height) / nWorkers;
        const double y0 = r.yMin + (first * dy) / h;
        const double yExtent = (r.yMin + (end * dy) / h) - y0;
        bands.push_back(CalcBand{pCells + static_cast<std::ptrdiff_t>(first) * r.width, r.width, end - first,
                                 x0, y0, xExtent, yExtent, r.bInvert, r.cx, r.cy, r.r2});
    }
    return bands;
}

// The count image a run over the region makes with nThreads bands, from the band formulas, each
// point reflected in the circle (cx, cy, r2) first when bInvert is set.
inline std::vector<std::int32_t> IndependentCountImage(double xMin, double yMin, double xMax, double yMax,
                                                       int w, int h, int nThreads, int bInvert = 0,
                                                       double cx = 0.0, double cy = 0.0, double r2 = 1.0) {
    std::vector<std::int32_t> counts(static_cast<size_t>(w) * h);
    const RunRegion region{"", xMin, yMin, xMax, yMax, w, h, bInvert, cx, cy, r2};
    for (const CalcBand& band : FormRunBands(region, counts.data(), nThreads))
        for (int i = 0; i < band.nRows; ++i)
            for (int j = 0; j < band.nCols; ++j) {
                double x = (static_cast<double>(j) / band.nCols) * band.dx + band.x0;
                double y = (static_cast<double>(i) / band.nRows) * band.dy + band.y0;
                if (bInvert) {
                    const double u = x - cx, v = y - cy;
                    const double s = r2 / (v * v + u * u);
                    x = u * s + cx;
                    y = s * v + cy;
                }
                band.pOut[static_cast<size_t>(i) * band.nCols + j] = IndependentCount(x, y);
            }
    return counts;
}

// The display image that a box filter makes of a colour image, bottom-up rows, top byte clear.
inline std::vector<std::uint32_t> IndependentBoxFilter(const std::vector<std::uint32_t>& src, int srcW,
                                                       int srcH, int w, int h) {
    std::vector<std::uint32_t> out(static_cast<size_t>(w) * h);
    for (int i = 0; i < h; ++i) {
        const int y0 = static_cast<int>(static_cast<long long>(i) * srcH / h);
        int y1 = static_cast<int>(static_cast<long long>(i + 1) * srcH / h);
        if (y1 == y0)
            y1 = y0 + 1;
        for (int j = 0; j < w; ++j) {
            const int x0 = static_cast<int>(static_cast<long long>(j) * srcW / w);
            int x1 = static_cast<int>(static_cast<long long>(j + 1) * srcW / w);
            if (x1 == x0)
                x1 = x0 + 1;
            long long r = 0, g = 0, b = 0, n = 0;
            for (int y = y0; y < y1 && y < srcH; ++y)
                for (int x = x0; x < x1 && x < srcW; ++x) {
                    const std::uint32_t v = src[static_cast<size_t>(y) * srcW + x];
                    r += (v >> 16) & 0xFF;
                    g += (v >> 8) & 0xFF;
                    b += v & 0xFF;
                    ++n;
                }
            if (n != 0) {
                r /= n;
                g /= n;
                b /= n;
            }
            out[static_cast<size_t>(i) * w + j] = static_cast<std::uint32_t>(r * 65536 + g * 256 + b);
        }
    }
    return out;
}

// A colour image of w x h values whose every bit, the top byte included, comes from the seed.
inline std::vector<std::uint32_t> RandomColors(int w, int h, unsigned seed) {
    std::mt19937 gen(seed);
    std::vector<std::uint32_t> v(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (std::uint32_t& c : v)
        c = static_cast<std::uint32_t>(gen());
    return v;
}

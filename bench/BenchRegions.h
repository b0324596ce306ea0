// The regions the benchmarks compute, their bands as a run forms them, and the work of an image.
#pragma once

#include "engine/CalcBand.h"
#include "engine/EscapeKernel.h"
#include "platform/App.h"
#include "support/Counts.h"

#include <cstdint>
#include <string>
#include <vector>

// The regions are plain run regions; the alias keeps the benchmarks' own name for them.
using BenchRegion = RunRegion;

// Resolution 2000: the default region, a window of the seahorse valley, the cusp, the default
// inverted, and a thin strip right of the cusp where every point escapes late (180 to 320
// iterations), so no shortcut applies and only the kernel's speed counts.
inline const std::vector<BenchRegion>& BenchRegions() {
    static const std::vector<BenchRegion> s_regions = {
        {"default", -2.0, -2.0, 2.0, 2.0, 2000, 2000},
        {"valley", -0.75, 0.10, -0.74, 0.11, 2000, 2000},
        {"cusp", 0.25, -0.01, 0.27, 0.01, 2000, 2000},
        {"inverted", -2.0, -2.0, 2.0, 2.0, 2000, 2000, 1, 0.0, 0.0, 0.4},
        {"strip", 0.2501, -0.000001, 0.2503, 0.000001, 2000, 19},
    };
    return s_regions;
}

// The iterations the plain loop makes for the image it computed (one band): k + 1 for a cell
// holding k > 0; for a 0, one iteration if the point escapes at once, else all of them.
inline std::int64_t IterationsOf(const BenchRegion& r, const std::vector<std::int32_t>& cells) {
    std::vector<std::int32_t> one(1);
    const CalcBand band =
        FormRunBands(r, cells.empty() ? one.data() : const_cast<std::int32_t*>(cells.data()), 1)[0];
    std::int64_t total = 0;
    for (int i = 0; i < band.nRows; ++i) {
        for (int j = 0; j < band.nCols; ++j) {
            const std::int32_t k = cells[static_cast<size_t>(i) * band.nCols + j];
            if (k > 0) {
                total += k + 1;
                continue;
            }
            const BandPoint c = PointOfCell(band, i, j);
            total += (c.y * c.y + c.x * c.x > kEscapeRadius2) ? 1 : kMaxIterations;
        }
    }
    return total;
}

// The windowing system the application object and its timer expect.
inline void BenchInit(int* argc, char** argv) {
    AfxInitForTests(argc, argv);
}

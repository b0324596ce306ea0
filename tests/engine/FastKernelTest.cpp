// The SIMD kernel against the plain loop, cell for cell, over regions, inversions and band layouts.
#include "engine/EscapeKernel.h"
#include "engine/EscapeKernelFast.h"
#include "support/Counts.h"

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// Cells start at a value no kernel writes, so a cell written by one kernel only shows up too.
constexpr std::int32_t kUnwritten = -1;

using Region = RunRegion;

// Computes the region with both kernels over the bands of nWorkers and compares every cell.
void ExpectSameImage(const Region& r, int nWorkers) {
    const size_t cells = static_cast<size_t>(r.width) * r.height;
    std::vector<std::int32_t> expected(cells, kUnwritten);
    std::vector<std::int32_t> actual(cells, kUnwritten);
    std::atomic<std::int32_t> stop{0};
    for (const CalcBand& band : FormRunBands(r, expected.data(), nWorkers))
        ComputeBandReference(band, stop);
    for (const CalcBand& band : FormRunBands(r, actual.data(), nWorkers))
        ComputeBand(band, stop);
    int mismatches = 0;
    for (size_t c = 0; c < cells; ++c) {
        if (actual[c] != expected[c] && ++mismatches <= 5)
            ADD_FAILURE() << r.name << " with " << nWorkers << " workers: cell " << c << " (row "
                          << c / r.width << ", column " << c % r.width << ") is " << actual[c]
                          << ", expected " << expected[c];
    }
    EXPECT_EQ(mismatches, 0) << r.name;
}

int Processors() {
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

TEST(FastKernel, FixedRegionsMatchReference) {
    const Region regions[] = {
        {"default", -2.0, -2.0, 2.0, 2.0, 200, 200},
        {"seahorse valley", -0.75, 0.10, -0.74, 0.11, 150, 150},
        {"cusp", 0.25, -0.01, 0.27, 0.01, 150, 150},
        {"strip right of the cusp", 0.2501, -0.000001, 0.2503, 0.000001, 300, 3},
        {"period-2 disc edge", -1.26, -0.01, -1.24, 0.01, 120, 120},
        {"wide, odd width", -2.0, -1.0, 1.0, 1.0, 211, 141},
        // Rows and runs on both sides of the box beyond which no interior test is made: the
        // cardioid's top (y 0.6495) and its rightmost point (x 0.375), the disc's left end.
        {"top and right of the cardioid", -0.2, 0.58, 0.45, 0.70, 390, 72},
        {"left end of the disc", -1.36, -0.05, -1.20, 0.05, 200, 125},
    };
    for (const Region& r : regions)
        for (int nWorkers : {1, 3, Processors()})
            ExpectSameImage(r, nWorkers);
}

TEST(FastKernel, InversionsMatchReference) {
    // The grid of the default region hits the centre (0, 0) itself, where the reflection is 0 / 0.
    const Region regions[] = {
        {"r2 0.4 about 0", -2.0, -2.0, 2.0, 2.0, 160, 160, 1, 0.0, 0.0, 0.4},
        {"r2 0", -2.0, -2.0, 2.0, 2.0, 60, 60, 1, 0.0, 0.0, 0.0},
        {"r2 0 about the cardioid", -2.0, -2.0, 2.0, 2.0, 40, 40, 1, -0.2, 0.1, 0.0},
        {"negative r2", -2.0, -2.0, 2.0, 2.0, 120, 120, 1, 0.0, 0.0, -0.4},
        {"off-centre", -1.5, -1.0, 0.5, 1.0, 120, 120, 1, -0.5, 0.3, 0.1},
        {"tiny circle", -0.8, -0.2, -0.6, 0.0, 80, 80, 1, -0.7, -0.1, 1e-6},
    };
    for (const Region& r : regions)
        for (int nWorkers : {1, 3, Processors()})
            ExpectSameImage(r, nWorkers);
}

// Small windows around points of the boundary of the main cardioid and of the period-2 disc,
// where the interior shortcut and the cycle detection must not decide a point wrongly, and
// around random points of the set's wider neighbourhood.
TEST(FastKernel, RandomZoomsNearTheBoundaryMatchReference) {
    std::mt19937_64 random(20261220);
    std::uniform_real_distribution<double> angle(0.0, 2.0 * M_PI);
    std::uniform_real_distribution<double> exponent(2.0, 12.0);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (int n = 0; n < 24; ++n) {
        const std::complex<double> e = std::polar(1.0, angle(random));
        std::complex<double> c;
        const char* where;
        switch (n % 3) {
        case 0:
            c = e / 2.0 - e * e / 4.0;
            where = "cardioid edge";
            break;
        case 1:
            c = -1.0 + e / 4.0;
            where = "disc edge";
            break;
        default:
            c = {unit(random) * 2.0, unit(random) * 1.2};
            where = "anywhere";
            break;
        }
        const double half = std::pow(10.0, -exponent(random));
        const Region r{std::string(where) + " #" + std::to_string(n),
                       c.real() - half,
                       c.imag() - half,
                       c.real() + half,
                       c.imag() + half,
                       48,
                       48};
        ExpectSameImage(r, n % 2 == 0 ? 1 : 5);
    }
}

TEST(FastKernel, NarrowAndEmptyBandsMatchReference) {
    struct Shape {
        int nCols, nRows;
    };
    const Shape shapes[] = {{1, 1}, {1, 40}, {3, 17}, {7, 9}, {7, 1}, {5, 3}, {0, 5}, {5, 0}, {0, 0}};
    const Region places[] = {
        {"default", -2.0, -2.0, 2.0, 2.0, 0, 0},
        {"cusp", 0.25, -0.01, 0.27, 0.01, 0, 0},
        {"inverted", -2.0, -2.0, 2.0, 2.0, 0, 0, 1, 0.0, 0.0, 0.4},
    };
    for (const Region& place : places) {
        for (const Shape& s : shapes) {
            Region r = place;
            r.width = s.nCols;
            r.height = s.nRows;
            r.name = place.name + " " + std::to_string(s.nCols) + " x " + std::to_string(s.nRows);
            for (int nWorkers : {1, 2, 4})
                ExpectSameImage(r, nWorkers);
        }
    }
}

// Every instruction set this processor runs (and the portable fallback) gives the same cells; the
// lane count differs from one to the next, and with it the grouping of points.
TEST(FastKernel, EveryInstructionSetMatchesReference) {
    const Region regions[] = {
        {"default", -2.0, -2.0, 2.0, 2.0, 90, 90},
        {"seahorse valley", -0.75, 0.10, -0.74, 0.11, 50, 50},
        {"cusp", 0.25, -0.01, 0.27, 0.01, 50, 50},
        {"strip right of the cusp", 0.2501, -0.000001, 0.2503, 0.000001, 97, 3},
        {"r2 0.4 about 0", -2.0, -2.0, 2.0, 2.0, 60, 60, 1, 0.0, 0.0, 0.4},
        {"7 columns", -2.0, -2.0, 2.0, 2.0, 7, 9},
    };
    std::printf("Best instruction set here: %s\n", FastKernelTargetName());
    for (std::int64_t target : hwy::SupportedAndGeneratedTargets()) {
        hwy::SetSupportedTargetsForTest(target);
        SCOPED_TRACE(hwy::TargetName(target));
        std::printf("%s: the kernel runs as %s\n", hwy::TargetName(target), FastKernelTargetName());
        for (const Region& r : regions)
            ExpectSameImage(r, 3);
    }
    hwy::SetSupportedTargetsForTest(0);
}

// A band whose column table cannot be allocated still gets every cell right instead of crashing.
TEST(FastKernel, BandWithoutMemoryMatchesReference) {
    const Region regions[] = {
        {"default", -2.0, -2.0, 2.0, 2.0, 90, 70},
        {"r2 0.4 about 0", -2.0, -2.0, 2.0, 2.0, 60, 60, 1, 0.0, 0.0, 0.4},
    };
    FailFastKernelAllocationsForTest(true);
    for (const Region& r : regions)
        ExpectSameImage(r, 3);
    FailFastKernelAllocationsForTest(false);
}

TEST(FastKernel, StopSetBeforeTheStartWritesNothing) {
    std::vector<std::int32_t> cells(100 * 100, kUnwritten);
    std::atomic<std::int32_t> stop{1};
    ComputeBand(CalcBand{cells.data(), 100, 100, -2.0, -2.0, 4.0, 4.0, 0, 0.0, 0.0, 1.0}, stop);
    for (std::int32_t cell : cells)
        ASSERT_EQ(cell, kUnwritten);
}

} // namespace

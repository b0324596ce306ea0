// Iteration budgets other than 1000: worked points on both kernels, and the SIMD kernel on every
// instruction set against the plain loop run with the same budget, cell for cell.
#include "engine/EscapeKernel.h"
#include "engine/EscapeKernelFast.h"
#include "support/Counts.h"

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr std::int32_t kLargestBudget = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kUnwritten = -1;

std::int32_t CountAt(bool bFast, double x, double y, std::int32_t nIterations) {
    std::int32_t cell = kUnwritten;
    CalcBand band{&cell, 1, 1, x, y, 1.0, 1.0, 0, 0.0, 0.0, 1.0};
    band.nIterations = nIterations;
    std::atomic<std::int32_t> stop{0};
    (bFast ? ComputeBand : ComputeBandReference)(band, stop);
    return cell;
}

TEST(IterationBudget, WorkedPoints) {
    struct Case {
        double x, y;
        std::int32_t nIterations;
        std::int32_t expected; // kUnwritten: the point does not escape within the budget
        bool bPlainLoopToo;    // false where the plain loop would make billions of iterations
    };
    // c = 1 escapes at index 2, c = 0.26 at 29, c = -0.75 + 0.1i at 33 (the first iterations'
    // last chunk and the first block of the lanes), c = 3 at 1 and c = 4 at 0. A budget of N
    // tests indices 0 to N - 1 only. The largest budget with points that escape, points that
    // cycle exactly (-2, i) and points the interior test drops.
    const Case cases[] = {
        {4.0, 0.0, 1, 0, true},
        {3.0, 0.0, 1, kUnwritten, true},
        {3.0, 0.0, 2, 1, true},
        {1.0, 0.0, 2, kUnwritten, true},
        {1.0, 0.0, 3, 2, true},
        {0.26, 0.0, 29, kUnwritten, true},
        {0.26, 0.0, 30, 29, true},
        {-0.75, 0.1, 33, kUnwritten, true},
        {-0.75, 0.1, 34, 33, true},
        {0.0, 0.0, 0, kUnwritten, true},
        {4.0, 0.0, 0, kUnwritten, true},
        {4.0, 0.0, -5, kUnwritten, true},
        {0.26, 0.0, kLargestBudget, 29, true},
        {-0.75, 0.1, kLargestBudget, 33, true},
        {-2.0, 0.0, kLargestBudget, kUnwritten, false},
        {0.0, 1.0, kLargestBudget, kUnwritten, false},
        {0.0, 0.0, kLargestBudget, kUnwritten, false},
        {-1.0, 0.0, kLargestBudget, kUnwritten, false},
    };
    for (const Case& c : cases) {
        for (bool bFast : {false, true}) {
            if (!bFast && !c.bPlainLoopToo)
                continue;
            EXPECT_EQ(CountAt(bFast, c.x, c.y, c.nIterations), c.expected)
                << (bFast ? "SIMD kernel" : "plain loop") << ": " << c.x << " + " << c.y << "i, budget "
                << c.nIterations;
        }
    }
}

// Computes the region with the given budget on both kernels, over three bands, and compares.
void ExpectSameCells(const RunRegion& r, std::int32_t nIterations) {
    const size_t cells = static_cast<size_t>(r.width) * r.height;
    std::vector<std::int32_t> expected(cells, kUnwritten);
    std::vector<std::int32_t> actual(cells, kUnwritten);
    std::atomic<std::int32_t> stop{0};
    for (CalcBand band : FormRunBands(r, expected.data(), 3)) {
        band.nIterations = nIterations;
        ComputeBandReference(band, stop);
    }
    for (CalcBand band : FormRunBands(r, actual.data(), 3)) {
        band.nIterations = nIterations;
        ComputeBand(band, stop);
    }
    int mismatches = 0;
    for (size_t c = 0; c < cells; ++c) {
        if (actual[c] != expected[c] && ++mismatches <= 5)
            ADD_FAILURE() << r.name << ", budget " << nIterations << ": cell " << c << " (row " << c / r.width
                          << ", column " << c % r.width << ") is " << actual[c] << ", expected "
                          << expected[c];
    }
    EXPECT_EQ(mismatches, 0) << r.name << ", budget " << nIterations;
}

// Budgets below, at and just past the first iterations (32) and the block (32), around the
// bookkeeping's intervals, and well past 1000, on small bands where points escape early, late and
// never; every budget against the plain loop run with it. The strip's points all escape after 180
// to 320 iterations, so the plain loop can afford the largest budget there.
TEST(IterationBudget, EveryInstructionSetMatchesPlainLoop) {
    const RunRegion regions[] = {
        {"default", -2.0, -2.0, 2.0, 2.0, 23, 21},
        {"seahorse valley", -0.75, 0.10, -0.74, 0.11, 17, 15},
        {"r2 0.4 about 0", -2.0, -2.0, 2.0, 2.0, 19, 19, 1, 0.0, 0.0, 0.4},
        {"7 columns", -2.0, -2.0, 2.0, 2.0, 7, 9},
        {"period-2 disc edge", -1.26, -0.01, -1.24, 0.01, 12, 12},
        {"strip right of the cusp", 0.2501, -0.000001, 0.2503, 0.000001, 41, 3},
    };
    // Per region, its budgets up to the first 0.
    const std::int32_t budgets[][10] = {
        {1, 2, 3, 31, 32, 33, 65, 129, 1001, 5000},
        {1, 2, 31, 33, 100, 257, 1001, 5000, 100000},
        {1, 2, 31, 33, 1001, 5000},
        {1, 2, 31, 33, 1001},
        {33, 999, 100000},
        {200, 1001, kLargestBudget},
    };
    static_assert(std::size(regions) == std::size(budgets));
    for (std::int64_t target : hwy::SupportedAndGeneratedTargets()) {
        hwy::SetSupportedTargetsForTest(target);
        SCOPED_TRACE(hwy::TargetName(target));
        for (size_t r = 0; r < std::size(regions); ++r)
            for (size_t b = 0; b < std::size(budgets[r]) && budgets[r][b] != 0; ++b)
                ExpectSameCells(regions[r], budgets[r][b]);
    }
    hwy::SetSupportedTargetsForTest(0);
}

} // namespace

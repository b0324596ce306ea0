// The worked points, each as a one-cell band, on the plain loop and on the SIMD kernel.
#include "engine/EscapeKernel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

using Kernel = void (*)(const CalcBand&, const std::atomic<std::int32_t>&);

struct NamedKernel {
    const char* name;
    Kernel compute;
};

const NamedKernel kKernels[] = {{"plain loop", ComputeBandReference}, {"SIMD kernel", ComputeBand}};

TEST(Kernels, WorkedPoints) {
    struct Case {
        double x, y;
        std::int32_t expected;
    };
    // Escapes at known iterations, the strict test at |c|^2 = 10, points that never escape (among
    // them the centres of the cardioid and the disc and the cardioid's cusp, which the interior
    // shortcut must not mishandle), and NaN and infinite points.
    const Case cases[] = {
        {1.0, 0.0, 2},    {3.0, 0.0, 1},   {3.0, 1.0, 1}, {4.0, 0.0, 0},      {0.5, 0.0, 5}, {0.26, 0.0, 29},
        {-0.75, 0.1, 33}, {0.0, 1.1, 4},   {0.0, 0.0, 0}, {-2.0, 0.0, 0},     {0.0, 1.0, 0}, {-0.75, 0.0, 0},
        {0.25, 0.0, 0},   {-1.25, 0.0, 0}, {NAN, 0.0, 0}, {INFINITY, 0.0, 0},
    };
    std::atomic<std::int32_t> stop{0};
    for (const NamedKernel& kernel : kKernels) {
        for (const Case& c : cases) {
            std::int32_t cell = 0;
            kernel.compute(CalcBand{&cell, 1, 1, c.x, c.y, 1.0, 1.0, 0, 0.0, 0.0, 1.0}, stop);
            EXPECT_EQ(cell, c.expected) << kernel.name << ": " << c.x << " + " << c.y << "i";
        }
    }
}

} // namespace

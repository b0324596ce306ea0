// The plain escape-time loop on the worked points.
#include "engine/EscapeKernel.h"
#include "support/Counts.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks exact counts on eleven points; 3 + i lies on |z|^2 = 10 and goes on to count 1, while 0
// means either escape at once, as at 4, or none.
TEST(ReferenceKernel, WorkedPoints) {
    struct Case {
        double x, y;
        std::int32_t expected;
    };
    const Case cases[] = {
        {1.0, 0.0, 2},    {3.0, 0.0, 1}, {3.0, 1.0, 1}, {4.0, 0.0, 0},  {0.5, 0.0, 5}, {0.26, 0.0, 29},
        {-0.75, 0.1, 33}, {0.0, 1.1, 4}, {0.0, 0.0, 0}, {-2.0, 0.0, 0}, {0.0, 1.0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReferenceCountAt(c.x, c.y), c.expected) << c.x << " + " << c.y << "i";
}

} // namespace

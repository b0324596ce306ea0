// The layer's arithmetic helpers: MulDiv rounds and fails as the classic call does.
#include "platform/Types.h"

#include <gtest/gtest.h>

namespace {

TEST(TypesTest, MulDivRoundsHalvesAwayFromZero) {
    const struct {
        int number, numerator, denominator, expected;
    } cases[] = {
        {20, 144, 96, 30}, {20, 120, 96, 25}, {1, 144, 96, 2}, {1, 120, 96, 1},        {3, 1, 2, 2},
        {-3, 1, 2, -2},    {3, -1, 2, -2},    {3, 1, -2, -2},  {-3, -1, -2, -2},       {5, 1, 3, 2},
        {7, 96, 72, 9},    {0, 5, 7, 0},      {1, 1, 0, -1},   {2000000000, 3, 2, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.expected)
            << c.number << " x " << c.numerator << " / " << c.denominator;
}

} // namespace

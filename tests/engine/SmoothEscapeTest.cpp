// The smooth escape value against evaluations with long double logarithms, at its radius and in
// the limit, and the continuity of smooth colours across count boundaries.
#include "engine/SmoothEscape.h"
#include "color/ColorTable.h"
#include "color/SmoothColor.h"
#include "support/Counts.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <vector>

namespace {

// Two evaluations of mu for the point's orbit in doubles up to the escape (the values the count
// came from), with the C library's long double logarithms: at the smooth value's radius, where
// only rounding separates it from the engine's value, and the limit of
// k + 1 + n - log2(ln|z| / ln sqrt(10)) over the iterations n past the escape, followed in long
// double up to |z|^2 > 1e600. NaN if there is no escape.
struct Evaluations {
    int count = 0;
    double atRadius = std::nan("");
    double limit = std::nan("");
};

double MuOf(int k, int n, long double r, long double i) {
    const long double lnAbs = 0.5L * std::log(i * i + r * r);
    return static_cast<double>(k + 1 + n - std::log2(lnAbs / std::log(std::sqrt(10.0L))));
}

Evaluations Evaluate(double x, double y) {
    Evaluations result;
    double zr = 0.0, zi = 0.0;
    for (int k = 0; k < 1000; ++k) {
        double nr = (zr * zr - zi * zi) + x;
        double ni = (zi * zr) * 2 + y;
        zr = nr;
        zi = ni;
        if (ni * ni + nr * nr > 10.0) {
            result.count = k;
            int n = 0;
            for (; !(zi * zi + zr * zr > 0x1p40); ++n) {
                nr = (zr * zr - zi * zi) + x;
                zi = (zi * zr) * 2 + y;
                zr = nr;
            }
            result.atRadius = MuOf(k, n, zr, zi);
            long double lr = zr, li = zi;
            for (; li * li + lr * lr <= 1e600L; ++n) {
                const long double t = (lr * lr - li * li) + x;
                li = 2 * lr * li + y;
                lr = t;
            }
            result.limit = MuOf(k, n, lr, li);
            return result;
        }
    }
    return result;
}

TEST(SmoothEscape, MatchesTheLimitAtSampledPoints) {
    std::vector<std::pair<double, double>> points;
    for (int i = 0; i <= 30; ++i)
        for (int j = 0; j <= 24; ++j)
            points.emplace_back(-2.2 + i * 0.113, -1.5 + j * 0.1251);
    // Points that escape at once, one of them far out; near the cusp, late escapes.
    for (auto p :
         {std::pair{4.0, 0.0}, {-3.5, 1.5}, {0.0, -3.3}, {1e3, -2e3}, {0.2502, 1e-7}, {-0.7499, 0.01}})
        points.push_back(p);
    int nEscaped = 0;
    for (const auto& [x, y] : points) {
        const Evaluations expected = Evaluate(x, y);
        const int count = expected.count;
        ASSERT_EQ(count, IndependentCount(x, y));
        const double mu = SmoothEscapeValue(x, y, count);
        if (std::isnan(expected.limit)) {
            EXPECT_TRUE(std::isnan(mu)) << x << " + " << y << "i never escapes, mu " << mu;
            continue;
        }
        ++nEscaped;
        // The radius 2^40 leaves an error of about |c| / 2^40 of the last logarithm.
        EXPECT_NEAR(mu, expected.atRadius, 1e-13 * (count + 1)) << x << " + " << y << "i, count " << count;
        EXPECT_NEAR(mu, expected.limit, 1e-9 * (1.0 + std::abs(x) + std::abs(y)))
            << x << " + " << y << "i, count " << count;
        // A count that is not the point's has no smooth value.
        EXPECT_TRUE(std::isnan(SmoothEscapeValue(x, y, count + 1))) << x << " + " << y << "i";
        if (count > 0) {
            EXPECT_TRUE(std::isnan(SmoothEscapeValue(x, y, count - 1))) << x << " + " << y << "i";
        }
    }
    EXPECT_GT(nEscaped, 400);
    EXPECT_TRUE(std::isnan(SmoothEscapeValue(0.0, 0.0, -1)));
}

// The value is built from the four basic operations alone, so its bits are the same on every
// machine; these were taken on x86-64 and are checked on aarch64 as well.
TEST(SmoothEscape, SameBitsOnEveryMachine) {
    struct Case {
        double x, y;
        std::int32_t count;
        std::uint64_t bits;
    };
    const Case cases[] = {
        {0.3, 0.0, 12, 0x4028fbf41866b1bau},
        {0.2502, 1e-7, 220, 0x406b8b8123d497bau},
        {-1.95, 0.12, 3, 0x400f05a671fb8cd2u},
        {4.0, 0.0, 0, 0x3fe3c63cb0227d20u},
        {-0.17547500000000002, 1.074525, 39, 0x4043aa9de6213f06u},
        {0.1, 0.65, 13, 0x402b89c5737f2243u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::bit_cast<std::uint64_t>(SmoothEscapeValue(c.x, c.y, c.count)), c.bits)
            << c.x << " + " << c.y << "i";
}

// Along fine lines outside the set, through several count boundaries, the smooth value stays near
// the count and moves by a small fraction of a count from one point to the next, and the colour by at most
// one step of a channel, while the table's colour jumps at each boundary.
TEST(SmoothEscape, ColoursAreContinuousAcrossCountBoundaries) {
    struct Line {
        double x0, y0, x1, y1;
        std::int32_t palette;
    };
    const Line lines[] = {
        {0.30, 0.0, 0.40, 0.0, PAL_BLUE},
        {-1.0, 0.35, -0.9, 0.37, PAL_GREEN},
        {-2.2, 0.3, -1.9, 0.1, PAL_RED},
    };
    constexpr int kPoints = 4001;
    ColorTable table{};
    for (const Line& line : lines) {
        FillColorTable(table, line.palette, 0, 0);
        std::set<std::int32_t> counts;
        int tableJumps = 0;
        double lastMu = 0.0;
        std::int32_t lastCount = 0;
        ColorValue lastColor = 0;
        for (int s = 0; s < kPoints; ++s) {
            const double f = static_cast<double>(s) / (kPoints - 1);
            const double x = line.x0 + f * (line.x1 - line.x0);
            const double y = line.y0 + f * (line.y1 - line.y0);
            const std::int32_t count = ReferenceCountAt(x, y);
            const double mu = SmoothEscapeValue(x, y, count);
            ASSERT_FALSE(std::isnan(mu)) << x << " + " << y << "i";
            ASSERT_TRUE(mu > count - 1 && mu < count + 2)
                << x << " + " << y << "i: mu " << mu << ", count " << count;
            const ColorValue color = SmoothColor(mu, kDefaultColorPeriod, line.palette, 0, 0);
            counts.insert(count);
            if (s > 0) {
                ASSERT_LT(std::abs(mu - lastMu), 0.02) << x << " + " << y << "i";
                for (int shift : {16, 8, 0})
                    ASSERT_LE(std::abs(static_cast<int>((color >> shift) & 0xFF) -
                                       static_cast<int>((lastColor >> shift) & 0xFF)),
                              1)
                        << x << " + " << y << "i, channel at bit " << shift;
                const ColorValue a = table[static_cast<size_t>(count)];
                const ColorValue b = table[static_cast<size_t>(lastCount)];
                for (int shift : {16, 8, 0})
                    if (std::abs(static_cast<int>((a >> shift) & 0xFF) -
                                 static_cast<int>((b >> shift) & 0xFF)) >= 4)
                        ++tableJumps;
            }
            lastMu = mu;
            lastCount = count;
            lastColor = color;
        }
        EXPECT_GE(counts.size(), 3u) << line.x0 << " + " << line.y0 << "i";
        EXPECT_GE(tableJumps, static_cast<int>(counts.size()) - 1) << line.x0 << " + " << line.y0 << "i";
    }
}

} // namespace

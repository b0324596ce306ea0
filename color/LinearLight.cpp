// The sRGB curve in fixed point, built at compile time from basic arithmetic, and the means of
// blocks of colours in linear light.
#include "color/LinearLight.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace {

// The fifth root of a in (0, 1] by Newton's method from 1, which approaches it from above; a fixed
// number of steps keeps the result the same wherever it is built.
constexpr double FifthRoot(double a) {
    double y = 1.0;
    for (int i = 0; i < 64; ++i) {
        const double y2 = y * y;
        y = (4.0 * y + a / (y2 * y2)) / 5.0;
    }
    return y;
}

// The sRGB curve with x^2.4 as x^2 times the fifth root of x^2. It is written out with the four
// basic operations, not the C library's pow, whose last bits differ between libraries and between
// their variants for one processor; the tests check every entry against exactly rounded values.
constexpr std::uint64_t LinearOf(int v) {
    const double c = v / 255.0;
    double light = 0.0;
    if (v <= 10) {
        light = c / 12.92;
    } else {
        const double x = (c + 0.055) / 1.055;
        const double x2 = x * x;
        light = x2 * FifthRoot(x2);
    }
    // Scaling by a power of two is exact, and so is adding a half to a value below 2^32.
    return static_cast<std::uint64_t>(light * 4294967296.0 + 0.5);
}

constexpr std::array<std::uint64_t, 256> kLinear = [] {
    std::array<std::uint64_t, 256> table{};
    for (int v = 0; v < 256; ++v)
        table[static_cast<std::size_t>(v)] = LinearOf(v);
    return table;
}();

// Twice the midpoint between the linear light of v and of v + 1: a mean at or above it is nearer
// to v + 1 (or as near).
constexpr std::array<std::uint64_t, 255> kTwiceMidpoints = [] {
    std::array<std::uint64_t, 255> table{};
    for (std::size_t v = 0; v < table.size(); ++v)
        table[v] = kLinear[v] + kLinear[v + 1];
    return table;
}();

static_assert(kLinear[0] == 0 && kLinear[255] == (std::uint64_t{1} << kLinearLightBits));

} // namespace

std::uint64_t SrgbToLinear(std::uint8_t v) {
    return kLinear[v];
}

std::uint8_t LinearMeanToSrgb(std::uint64_t sum, std::uint64_t n) {
    // The result is the number of midpoints that sum / n reaches, compared without division:
    // sum / n >= m / 2 exactly when 2 x sum >= n x m.
    const auto it = std::partition_point(kTwiceMidpoints.begin(), kTwiceMidpoints.end(),
                                         [sum, n](std::uint64_t m) { return 2 * sum >= n * m; });
    return static_cast<std::uint8_t>(it - kTwiceMidpoints.begin());
}

void AverageLinear(const ColorValue* const* pSubRows, int k, int width, ColorValue* pOut) {
    if (k <= 0)
        return;
    const auto kk = static_cast<std::size_t>(k);
    const std::uint64_t n = static_cast<std::uint64_t>(kk) * kk;
    for (std::size_t j = 0; j < static_cast<std::size_t>(std::max(width, 0)); ++j) {
        std::uint64_t red = 0, green = 0, blue = 0;
        for (std::size_t r = 0; r < kk; ++r) {
            const ColorValue* pBlock = pSubRows[r] + j * kk;
            for (std::size_t s = 0; s < kk; ++s) {
                const ColorValue c = pBlock[s];
                red += kLinear[(c >> 16) & 0xFF];
                green += kLinear[(c >> 8) & 0xFF];
                blue += kLinear[c & 0xFF];
            }
        }
        pOut[j] = (static_cast<ColorValue>(LinearMeanToSrgb(red, n)) << 16) |
                  (static_cast<ColorValue>(LinearMeanToSrgb(green, n)) << 8) |
                  static_cast<ColorValue>(LinearMeanToSrgb(blue, n));
    }
}

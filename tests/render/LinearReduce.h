// The tests' own reduction of a picture's colours in linear light: the sRGB curve from the C
// library's pow, and the nearest 8-bit value by trying all 256, as the documented rounding says.
#pragma once

#include <QImage>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

// The picture's pixels, top row first, as 0xRRGGBB.
inline std::vector<std::uint32_t> Pixels(const QImage& image) {
    std::vector<std::uint32_t> out;
    for (int r = 0; r < image.height(); ++r) {
        const auto* p = reinterpret_cast<const std::uint32_t*>(image.constScanLine(r));
        for (int c = 0; c < image.width(); ++c)
            out.push_back(p[c] & 0xFFFFFFu);
    }
    return out;
}

// The linear light of an 8-bit sRGB value in units of 2^-32, from the C library's pow in long
// double, rounded to the nearest unit.
inline std::array<std::int64_t, 256> LinearTable() {
    std::array<std::int64_t, 256> table{};
    for (int v = 0; v < 256; ++v) {
        const long double c = v / 255.0L;
        const long double light = v <= 10 ? c / 12.92L : std::pow((c + 0.055L) / 1.055L, 2.4L);
        table[static_cast<std::size_t>(v)] = std::llround(light * 4294967296.0L);
    }
    return table;
}

// The 8-bit value whose light is nearest to sum / n, the larger one on a tie, by trying all 256.
inline std::uint32_t NearestValue(const std::array<std::int64_t, 256>& light, std::int64_t sum,
                                  std::int64_t n) {
    std::uint32_t best = 0;
    std::int64_t bestMiss = std::numeric_limits<std::int64_t>::max();
    for (std::uint32_t v = 0; v < 256; ++v) {
        const std::int64_t miss = std::llabs(n * light[v] - sum);
        if (miss <= bestMiss) {
            bestMiss = miss;
            best = v;
        }
    }
    return best;
}

// The picture of W x H pixels that K x K blocks of colours make, the colours of a grid gridWidth
// wide whose first skip rows (from the top) are left out: pixel (x, y), top row 0, is the mean
// per channel in linear light of grid columns K x to K x + K - 1 in rows skip + K y to
// skip + K y + K - 1.
inline std::vector<std::uint32_t> ReduceInLinearLight(const std::vector<std::uint32_t>& colours,
                                                      int gridWidth, int skip, int K, int W, int H) {
    const auto light = LinearTable();
    std::vector<std::uint32_t> out;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            std::uint32_t expected = 0;
            for (const int shift : {16, 8, 0}) {
                std::int64_t sum = 0;
                for (int dy = 0; dy < K; ++dy) {
                    for (int dx = 0; dx < K; ++dx) {
                        const std::size_t at = static_cast<std::size_t>(skip + K * y + dy) * gridWidth +
                                               static_cast<std::size_t>(K * x + dx);
                        sum += light[(colours[at] >> shift) & 0xFF];
                    }
                }
                expected |= NearestValue(light, sum, K * K) << shift;
            }
            out.push_back(expected);
        }
    }
    return out;
}

// The largest difference of one channel between two colours.
inline int ChannelStep(std::uint32_t a, std::uint32_t b) {
    int most = 0;
    for (const int shift : {16, 8, 0})
        most = std::max(
            most, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
    return most;
}

// Between horizontal neighbours whose counts differ by one: how many there are, the least step of
// the table's colours and the largest step of the smooth colours.
struct BoundarySteps {
    int nBoundaries = 0;
    int tableStep = 255;
    int smoothStep = 0;
};

inline BoundarySteps StepsAcrossCountBoundaries(const QImage& counts, const std::vector<std::uint32_t>& table,
                                                const std::vector<std::uint32_t>& smooth) {
    BoundarySteps steps;
    for (int r = 0; r < counts.height(); ++r) {
        const auto* p = reinterpret_cast<const std::uint16_t*>(counts.constScanLine(r));
        for (int col = 0; col + 1 < counts.width(); ++col) {
            if (std::abs(p[col + 1] - p[col]) != 1)
                continue;
            ++steps.nBoundaries;
            const std::size_t at = static_cast<std::size_t>(r) * counts.width() + col;
            steps.tableStep = std::min(steps.tableStep, ChannelStep(table[at], table[at + 1]));
            steps.smoothStep = std::max(steps.smoothStep, ChannelStep(smooth[at], smooth[at + 1]));
        }
    }
    return steps;
}

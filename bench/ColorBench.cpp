// Speed of the colour work beside the counts: mapping counts under a colour period, averaging
// sub-points in linear light, and the smooth escape values of a picture against its counts.
#include "bench/BenchRegions.h"
#include "color/ColorTable.h"
#include "color/LinearLight.h"
#include "color/SmoothColor.h"
#include "engine/EscapeKernel.h"
#include "engine/SmoothEscape.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

// The counts of a region at 500 x 500 points, one band, computed once.
struct CSmallImage {
    CalcBand band;
    std::vector<std::int32_t> cells;
};

const CSmallImage& SmallImage(int region) {
    static std::vector<CSmallImage> s_images = [] {
        std::vector<CSmallImage> images;
        for (const BenchRegion& r : BenchRegions()) {
            BenchRegion small = r;
            small.width = 500;
            small.height = 500;
            CSmallImage image;
            image.cells.assign(static_cast<size_t>(small.width) * small.height, 0);
            image.band = FormRunBands(small, image.cells.data(), 1)[0];
            std::atomic<std::int32_t> stop{0};
            ComputeBand(image.band, stop);
            images.push_back(std::move(image));
        }
        return images;
    }();
    return s_images[static_cast<size_t>(region)];
}

// The counts of the picture, for the cost of the smooth values beside it.
void BM_SmallCounts(benchmark::State& state) {
    const CSmallImage& image = SmallImage(static_cast<int>(state.range(0)));
    std::vector<std::int32_t> cells(image.cells.size(), 0);
    CalcBand band = image.band;
    band.pOut = cells.data();
    std::atomic<std::int32_t> stop{0};
    for (auto _ : state) {
        ComputeBand(band, stop);
        benchmark::DoNotOptimize(cells.data());
    }
    if (cells != image.cells)
        state.SkipWithError("the counts differ from the first computation");
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(cells.size()));
    state.SetLabel(BenchRegions()[static_cast<size_t>(state.range(0))].name);
}

// The smooth value of every cell of the same picture: the orbit replayed to its escape and a few
// iterations more, one point at a time.
void BM_SmallSmoothValues(benchmark::State& state) {
    const CSmallImage& image = SmallImage(static_cast<int>(state.range(0)));
    const CalcBand& band = image.band;
    std::vector<double> mu(image.cells.size());
    for (auto _ : state) {
        for (int i = 0; i < band.nRows; ++i) {
            for (int j = 0; j < band.nCols; ++j) {
                const BandPoint c = PointOfCell(band, i, j);
                const size_t k = static_cast<size_t>(i) * band.nCols + j;
                mu[k] = SmoothEscapeValue(c.x, c.y, image.cells[k]);
            }
        }
        benchmark::DoNotOptimize(mu.data());
    }
    // Every escaped point has a value near its count.
    for (size_t k = 0; k < mu.size(); ++k) {
        if (image.cells[k] > 0 && !(std::abs(mu[k] - image.cells[k]) < 2.0)) {
            state.SkipWithError("a smooth value lies far from its count");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(mu.size()));
    state.SetLabel(BenchRegions()[static_cast<size_t>(state.range(0))].name);
}

// The mapping of the default picture's counts (2000 x 2000) with the plain table lookup (period
// 0 here) and under colour periods.
void BM_MapCounts(benchmark::State& state) {
    static const std::vector<std::int32_t> s_counts = [] {
        const BenchRegion& r = BenchRegions()[0];
        std::vector<std::int32_t> cells(static_cast<size_t>(r.width) * r.height, 0);
        std::atomic<std::int32_t> stop{0};
        for (const CalcBand& band : FormRunBands(r, cells.data(), 1))
            ComputeBand(band, stop);
        return cells;
    }();
    const auto period = static_cast<std::int32_t>(state.range(0));
    ColorTable table{};
    FillColorTable(table, PAL_BLUE2, 0, 0);
    std::vector<ColorValue> colors(s_counts.size());
    for (auto _ : state) {
        if (period == 0)
            MapCountsToColors(s_counts.data(), s_counts.size(), table, colors.data());
        else
            MapCountsToColors(s_counts.data(), s_counts.size(), table, colors.data(), period);
        benchmark::DoNotOptimize(colors.data());
    }
    for (size_t k = 0; k < colors.size(); ++k) {
        const std::int32_t count = s_counts[k];
        const std::int32_t index = period == 0 ? count : ColorIndexOfCount(count, period);
        if (colors[k] != table[static_cast<size_t>(index)]) {
            state.SkipWithError("a colour differs from its table entry");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(colors.size()));
}

// One picture row of 2000 colours from k sub-rows of k x 2000 random colours.
void BM_AverageLinear(benchmark::State& state) {
    const int k = static_cast<int>(state.range(0));
    constexpr int kWidth = 2000;
    std::mt19937 random(7);
    std::vector<std::vector<ColorValue>> rows(static_cast<size_t>(k));
    std::vector<const ColorValue*> pRows;
    for (std::vector<ColorValue>& row : rows) {
        row.resize(static_cast<size_t>(k) * kWidth);
        for (ColorValue& c : row)
            c = static_cast<ColorValue>(random());
        pRows.push_back(row.data());
    }
    std::vector<ColorValue> out(kWidth);
    for (auto _ : state) {
        AverageLinear(pRows.data(), k, kWidth, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    // The first pixel of the row, channel by channel from the table.
    ColorValue expected = 0;
    for (int shift : {16, 8, 0}) {
        std::uint64_t sum = 0;
        for (int r = 0; r < k; ++r)
            for (int s = 0; s < k; ++s)
                sum += SrgbToLinear(
                    static_cast<std::uint8_t>(rows[static_cast<size_t>(r)][static_cast<size_t>(s)] >> shift));
        expected |= static_cast<ColorValue>(LinearMeanToSrgb(sum, static_cast<std::uint64_t>(k) * k))
                    << shift;
    }
    if (out[0] != expected)
        state.SkipWithError("the first pixel differs from its plain mean");
    state.SetItemsProcessed(state.iterations() * kWidth * k * k);
}

} // namespace

// Regions 0 (default) and 1 (valley) of BenchRegions, at 500 x 500 points.
BENCHMARK(BM_SmallCounts)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallSmoothValues)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapCounts)->Arg(0)->Arg(1000)->Arg(7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AverageLinear)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);

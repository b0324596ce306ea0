// Speed of one progress tick's display work: recolouring a 2000 x 2000 count image and reducing it
// to an 800 x 800 display, beside a plain copy of the same amount of memory.
#include "app/FractalApp.h"
#include "engine/EscapeKernel.h"
#include "ui/ImageWnd.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr int kSide = kResolutionHigh;
constexpr int kClient = 840; // 800 x 800 inside the margins

// The application with the count image of the default region at the highest resolution, made once
// and kept for the whole process, as the program keeps its own.
CFractalApp& App() {
    static CFractalApp* s_pApp = [] {
        static int argc = 1;
        static char name[] = "quadralume_bench";
        static char* argv[] = {name, nullptr};
        AfxInitForTests(&argc, argv);
        auto* pApp = new CFractalApp;
        CalcBand band{pApp->m_run.Replace(CountImageSize{kSide, kSide}),
                      kSide,
                      kSide,
                      -2.0,
                      -2.0,
                      4.0,
                      4.0,
                      0,
                      0.0,
                      0.0,
                      1.0};
        std::atomic<std::int32_t> stop{0};
        ComputeBand(band, stop);
        pApp->m_nPalette = PAL_BLUE2;
        return pApp;
    }();
    return *s_pApp;
}

// The colour image recomputed plainly from the counts and the table, compared value for value.
bool ColorsAreRight(const CImageWnd& wnd) {
    const CFractalApp& app = App();
    if (wnd.m_nSrcWidth != kSide || wnd.m_nSrcHeight != kSide || wnd.m_pColors == nullptr)
        return false;
    for (size_t k = 0; k < static_cast<size_t>(kSide) * kSide; ++k) {
        if (wnd.m_pColors[k] != wnd.m_colorTable[static_cast<size_t>(app.GetCount(static_cast<int>(k)))])
            return false;
    }
    return true;
}

// The display image recomputed plainly from the colour image (blocks of 2 or 3 by 2 or 3 values).
bool DisplayIsRight(const CImageWnd& wnd) {
    if (wnd.m_nDispWidth != 800 || wnd.m_nDispHeight != 800 || wnd.m_pDisplay == nullptr)
        return false;
    for (int i = 0; i < 800; ++i) {
        const int y0 = i * kSide / 800;
        const int y1 = (i + 1) * kSide / 800;
        for (int j = 0; j < 800; ++j) {
            const int x0 = j * kSide / 800;
            const int x1 = (j + 1) * kSide / 800;
            int r = 0, g = 0, b = 0;
            for (int y = y0; y < y1; ++y) {
                for (int x = x0; x < x1; ++x) {
                    const ColorValue c = wnd.m_pColors[static_cast<size_t>(y) * kSide + x];
                    r += (c >> 16) & 0xFF;
                    g += (c >> 8) & 0xFF;
                    b += c & 0xFF;
                }
            }
            const int n = (x1 - x0) * (y1 - y0);
            const auto expected = static_cast<std::uint32_t>((r / n) << 16 | (g / n) << 8 | (b / n));
            if (wnd.m_pDisplay[i * 800 + j] != expected)
                return false;
        }
    }
    return true;
}

void BM_TickRecolorAndResample(benchmark::State& state) {
    CFractalApp& app = App();
    CImageWnd wnd;
    wnd.MoveWindow(0, 0, kClient, kClient);
    ++app.m_nImageSerial;
    wnd.RefreshImages();
    if (!ColorsAreRight(wnd) || !DisplayIsRight(wnd)) {
        state.SkipWithError("recoloured or resampled image differs from the plain computation");
        return;
    }
    for (auto _ : state) {
        ++app.m_nImageSerial;
        wnd.RefreshImages();
        benchmark::DoNotOptimize(wnd.m_pDisplay);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kSide * kSide * 12); // counts in, colours out and in
}
BENCHMARK(BM_TickRecolorAndResample)->Unit(benchmark::kMillisecond);

void BM_Recolor(benchmark::State& state) {
    App();
    CImageWnd wnd;
    wnd.Recolor();
    if (!ColorsAreRight(wnd)) {
        state.SkipWithError("recoloured image differs from the plain computation");
        return;
    }
    for (auto _ : state) {
        wnd.Recolor();
        benchmark::DoNotOptimize(wnd.m_pColors);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Recolor)->Unit(benchmark::kMillisecond);

void BM_Resample(benchmark::State& state) {
    App();
    CImageWnd wnd;
    wnd.MoveWindow(0, 0, kClient, kClient);
    wnd.Recolor();
    wnd.ResampleDisplay();
    if (!DisplayIsRight(wnd)) {
        state.SkipWithError("resampled image differs from the plain computation");
        return;
    }
    for (auto _ : state) {
        wnd.ResampleDisplay();
        benchmark::DoNotOptimize(wnd.m_pDisplay);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Resample)->Unit(benchmark::kMillisecond);

// The floor the tick is measured against: 32 MB copied, as much as the recolour reads and writes.
void BM_Memcpy32MB(benchmark::State& state) {
    const size_t bytes = size_t{32} << 20;
    std::vector<char> from(bytes, 1);
    std::vector<char> to(bytes, 0);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_Memcpy32MB)->Unit(benchmark::kMillisecond);

} // namespace

// Runs started back to back and interrupted at random moments, and recolouring while workers write.
#include "app/FractalApp.h"
#include "engine/CalcBand.h"
#include "engine/WinThreadCalc.h"
#include "support/RunState.h"
#include "support/UiFixture.h"
#include "ui/ImageWnd.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>

namespace {

// A value in QUADRALUME_SEED replaces the built-in seed, so other sequences can be tried without a
// rebuild. Text that does not start with a number reads as 0, which is then the seed.
unsigned Seed() {
    const char* env = std::getenv("QUADRALUME_SEED");
    return env ? static_cast<unsigned>(std::strtoul(env, nullptr, 10)) : 20261220u;
}

// Copies the count image cell by cell through the app. The copy is a finished image only once the
// run is idle; before that the workers may still be writing. The width is widened to size_t before
// the multiplication, so the product is not formed in int.
std::vector<std::int32_t> Counts(const CFractalApp& app) {
    std::vector<std::int32_t> out(static_cast<size_t>(app.m_run.Size().width) * app.m_run.Size().height);
    for (size_t k = 0; k < out.size(); ++k)
        out[k] = app.GetCount(static_cast<int>(k));
    return out;
}

// Takes the settings from the app as they stand now, so it describes the current run only until
// one of them is changed for the next.
std::vector<std::int32_t> Expected(const CFractalApp& app) {
    return IndependentCountImage(app.m_region.xMin, app.m_region.yMin, app.m_region.xMax, app.m_region.yMax,
                                 app.m_run.Size().width, app.m_run.Size().height, app.m_nThreads,
                                 app.m_bInversion, app.m_circle.xCenter, app.m_circle.yCenter,
                                 app.m_circle.r2);
}

TEST(RunTorture, RestartsAtRandomMomentsLeaveTheLastRunExact) {
    std::mt19937 rng(Seed());
    CFractalApp app;
    const int hw = app.m_nThreads;
    const int threadChoices[] = {1, 2, 3, hw, hw + 3};
    const int resolutions[] = {8, 40, 90, 150};
    std::uniform_real_distribution<double> coord(-2.2, 2.2);
    std::uniform_int_distribution<int> pick(0, 1 << 20);
    UINT_PTR timerId = 0;
    for (int n = 0; n < 200; ++n) {
        // The four coordinates are drawn independently, so the corners can arrive in either order.
        // Expected reads the region back from the app instead of remembering these values.
        app.SetRegion(coord(rng), coord(rng), coord(rng), coord(rng));
        app.m_nResolution = resolutions[pick(rng) % 4];
        app.m_nThreads = threadChoices[pick(rng) % 5];
        app.m_bInversion = pick(rng) % 3 == 0;
        app.m_circle.xCenter = coord(rng) / 4;
        app.m_circle.yCenter = coord(rng) / 4;
        // Besides positive values, the choices take in zero and a negative squared radius.
        const double r2s[] = {0.4, 0.0, -0.3, 1.0};
        app.m_circle.r2 = r2s[pick(rng) % 4];
        app.StartRun();
        ASSERT_LE(static_cast<int>(app.m_workers.size()), app.m_nThreads);
        // One timer serves every run; no tick has run here, so the first one is still the one.
        if (timerId == 0)
            timerId = app.m_nTimerId;
        ASSERT_EQ(app.m_nTimerId, timerId);
        // About a quarter of the rounds go straight on to the next start, half sleep for less than
        // 3 ms first, and a quarter wait for the end. Only those last ones can compare counts
        // inside the loop.
        switch (pick(rng) % 4) {
        case 0: // interrupt before any point, as far as scheduling allows
            break;
        case 1:
        case 2:
            std::this_thread::sleep_for(std::chrono::microseconds(pick(rng) % 3000));
            break;
        default:
            ASSERT_TRUE(WaitUntilIdle(app));
            ASSERT_EQ(Counts(app), Expected(app)) << "run " << n;
            break;
        }
    }
    // The last round may have left its run computing. Its settings are still in the app, so the
    // final comparison is about that run, whatever was interrupted before it.
    ASSERT_TRUE(WaitUntilIdle(app));
    EXPECT_EQ(Counts(app), Expected(app));
    app.StopWorkers();
    EXPECT_TRUE(app.m_workers.empty());
}

TEST(RunTorture, PartialPictureShowsOnlyZeroOrFinalColours) {
    CFractalApp app;
    app.m_nResolution = 400;
    app.SetRegion(-1.5, -1.0, 0.5, 1.0);
    const std::vector<std::int32_t> final =
        IndependentCountImage(-1.5, -1.0, 0.5, 1.0, 400, 400, app.m_nThreads);
    CImageWnd view;
    view.MoveWindow(0, 0, 440, 440);
    app.StartRun();
    int nPartial = 0;
    for (int pass = 0; pass < 200 && !IsRunIdle(app); ++pass) {
        view.Recolor();
        view.ResampleDisplay();
        // The checks below index m_pColors by the cells of a 400 x 400 image, so the view must
        // have taken over that size first.
        ASSERT_EQ(view.m_nSrcWidth, 400);
        for (size_t k = 0; k < final.size(); ++k) {
            // A cell read while workers write holds either 0 or its final count, so entry 0 and
            // the final entry are the only colours allowed.
            const ColorValue c = view.m_pColors[k];
            ASSERT_TRUE(c == view.m_colorTable[0] || c == view.m_colorTable[static_cast<size_t>(final[k])])
                << k;
        }
        ++nPartial;
    }
    ASSERT_TRUE(WaitUntilIdle(app));
    // The last pass may have coloured an unfinished image, so the view is coloured once more
    // before it is held to the final counts.
    view.Recolor();
    for (size_t k = 0; k < final.size(); ++k)
        ASSERT_EQ(view.m_pColors[k], view.m_colorTable[static_cast<size_t>(final[k])]);
    // If the run were idle before the first pass, the loop would have checked nothing; this makes
    // such a run fail.
    EXPECT_GE(nPartial, 1);
}

TEST(RunTorture, WorkerCountsFromOneToMoreThanRows) {
    // Here 0 is no thread count: it keeps the number the app starts with.
    for (const int threads : {1, 2, 0, 50}) {
        CFractalApp app;
        if (threads != 0)
            app.m_nThreads = threads;
        app.m_nResolution = 30;
        app.SetRegion(-2, -0.1, 1, 0.1); // 30 x 2 points: most bands are empty at 50 workers
        app.StartRun();
        ASSERT_TRUE(WaitUntilIdle(app));
        EXPECT_EQ(Counts(app), Expected(app)) << threads;
    }
}

} // namespace

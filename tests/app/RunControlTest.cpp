// Run control: sizing the count image, the bands, restarting, the progress timer and whole runs.
#include "app/FractalApp.h"
#include "engine/CalcBand.h"
#include "engine/WinThreadCalc.h"

#include "support/Counts.h"
#include "support/RunState.h"

#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cstdint>
#include <memory>
#include <new>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

// The allocation-failure case asks for more memory than exists; the sanitizers must let calloc
// answer null for it, as the plain C library does.
extern "C" const char* __asan_default_options() {
    // The sanitizer runtime finds this hook by its name, so the name and the C linkage must stay.
    // Nothing calls it in a build without that sanitizer.
    return "allocator_may_return_null=1";
}
// The thread sanitizer looks for a hook of its own, hence the same option again.
extern "C" const char* __tsan_default_options() {
    return "allocator_may_return_null=1";
}

// While set, no-throw allocations on this thread fail, as they may when memory runs out.
static thread_local bool t_bRefuseNoThrowNew = false;

// Replaces the library's no-throw form for the whole test program. The flag is per thread, so a
// refusal hits only the thread that set it, and plain new is not affected.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (t_bRefuseNoThrowNew)
        return nullptr;
    // The function is noexcept: a bad_alloc that left it would end the program instead of giving
    // null.
    try {
        return ::operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

namespace {

constexpr DWORD kWaitMs = 20000; // generous bound; a healthy run never gets near it

// Compares doubles by representation, so that a difference in the last bit, or 0.0 against -0.0,
// counts as a mismatch.
std::uint64_t Bits(double v) {
    return std::bit_cast<std::uint64_t>(v);
}

// Gives each test a fresh application object and the helpers to start runs on it. The reference
// app is bound to the object m_pApp owns, so m_pApp must be declared first, and app must not be
// used once m_pApp is reset.
class RunControlTest : public ::testing::Test {
protected:
    std::unique_ptr<CFractalApp> m_pApp = std::make_unique<CFractalApp>();
    CFractalApp& app = *m_pApp;

    void TearDown() override {
        // The destructor leaves the timer alone (no loop runs at process exit); here one would.
        if (app.m_nTimerId != 0)
            KillTimer(nullptr, app.m_nTimerId);
        app.m_nTimerId = 0;
        // Must come last, since the lines above still reach the object through app.
        m_pApp.reset();
    }

    // Sets what the run reads before starting it. Inversion and its circle are left as they are,
    // so a test that needs them sets them first. The workers may still be running on return; wait
    // for idle before reading counts.
    void Start(double x1, double y1, double x2, double y2, int nResolution, int nThreads) {
        app.SetRegion(x1, y1, x2, y2);
        app.m_nResolution = nResolution;
        app.m_nThreads = nThreads;
        app.StartRun();
    }

    // Stopping or restarting empties the worker list, so a test that wants to check the threads
    // afterwards needs handles of its own. The caller closes them.
    std::vector<HANDLE> DuplicateWorkerHandles() {
        std::vector<HANDLE> handles;
        for (CWinThreadCalc* p : app.m_workers)
            handles.push_back(DuplicateThreadHandle(p->m_hThread));
        return handles;
    }
};

// The longer side gets the resolution and the other its share, truncated: 3 to 1 at 1000 gives
// 333. From -1e308 to 1e308 the extent is 2e308, beyond the range of a double, and so becomes
// infinite; such cases, and 0 by 0, must still give a side of 0 and not garbage.
TEST_F(RunControlTest, SizesTheImageFromTheRegionsProportions) {
    struct Case {
        const char* name;
        double x1, y1, x2, y2;
        int nResolution;
        int nWidth, nHeight;
    };
    const Case cases[] = {
        {"wide", -2.0, -1.0, 2.0, 1.0, kResolutionNormal, 1000, 500},
        {"tall", 0.0, 0.0, 1.0, 3.0, kResolutionLow, 100, 300},
        {"a third, truncated", 0.0, 0.0, 3.0, 1.0, kResolutionNormal, 1000, 333},
        {"square", -2.0, -2.0, 2.0, 2.0, kResolutionNormal, 1000, 1000},
        {"zero width", 0.5, 0.0, 0.5, 1.0, kResolutionNormal, 0, 1000},
        {"zero height", 0.0, 0.5, 1.0, 0.5, kResolutionNormal, 1000, 0},
        {"zero by zero: no width", 0.5, 0.5, 0.5, 0.5, kResolutionNormal, 0, 1000},
        {"both extents infinite: no width", -1e308, -1e308, 1e308, 1e308, kResolutionNormal, 0, 1000},
        {"infinite width: no height", -1e308, 0.0, 1e308, 1.0, kResolutionNormal, 1000, 0},
        {"infinite height: no width", 0.0, -1e308, 1.0, 1e308, kResolutionNormal, 0, 1000},
        {"resolution 0", -2.0, -1.0, 2.0, 1.0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Start(c.x1, c.y1, c.x2, c.y2, c.nResolution, 1);
        EXPECT_EQ(app.m_run.Size().width, c.nWidth) << c.name;
        EXPECT_EQ(app.m_run.Size().height, c.nHeight) << c.name;
        // An image without cells is still a run with an image and a worker; a null pointer is kept
        // for a failed allocation.
        EXPECT_NE(app.m_run.Counts(), nullptr) << c.name;
        EXPECT_EQ(app.m_workers.size(), 1u) << c.name;
        app.StopWorkers();
    }
}

TEST_F(RunControlTest, SplitsTheRowsIntoOneBandPerWorker) {
    struct Case {
        const char* name;
        double x1, y1, x2, y2;
        int nThreads;
        int nWidth, nHeight;
        std::vector<int> firstRows, rowCounts;
    };
    // The expected first rows are k * rows / workers, truncated. For 2 rows and 4 workers that
    // gives 0, 0, 1, 1 with the end at 2, so bands 0 and 2 are empty but still have a worker.
    const Case cases[] = {
        {"1000 rows, 3 workers", -2.0, -2.0, 2.0, 2.0, 3, 1000, 1000, {0, 333, 666}, {333, 333, 334}},
        {"2 rows, 4 workers", 0.0, 0.0, 500.0, 1.0, 4, 1000, 2, {0, 0, 1, 1}, {0, 1, 0, 1}},
    };
    for (const Case& c : cases) {
        // Set before Start, because the bands take their copy when the run begins. The values are
        // exact in binary and differ from one another, so a mixed-up field shows.
        app.m_bInversion = 1;
        app.m_circle.xCenter = 0.25;
        app.m_circle.yCenter = -0.5;
        app.m_circle.r2 = 0.75;
        Start(c.x1, c.y1, c.x2, c.y2, kResolutionNormal, c.nThreads);
        ASSERT_EQ(app.m_run.Size().width, c.nWidth) << c.name;
        ASSERT_EQ(app.m_run.Size().height, c.nHeight) << c.name;
        ASSERT_EQ(app.m_workers.size(), static_cast<std::size_t>(c.nThreads)) << c.name;
        const double dx = app.m_region.xMax - app.m_region.xMin;
        const double dy = app.m_region.yMax - app.m_region.yMin;
        const double W = c.nWidth;
        const double H = c.nHeight;
        for (int k = 0; k < c.nThreads; ++k) {
            const CWinThreadCalc& w = *app.m_workers[k];
            const int first = c.firstRows[k];
            const int end = first + c.rowCounts[k];
            // The order of operations is part of what is checked: dividing before multiplying
            // could change the last bit and fail the comparison below.
            const double y0 = app.m_region.yMin + (first * dy) / H;
            // All bands write into one image, each from its own first row: band 2 of the first
            // case starts at cell 666000.
            EXPECT_EQ(w.m_band.pOut, app.m_run.Counts() + first * c.nWidth) << c.name << " band " << k;
            EXPECT_EQ(w.m_band.nCols, c.nWidth) << c.name << " band " << k;
            EXPECT_EQ(w.m_band.nRows, c.rowCounts[k]) << c.name << " band " << k;
            EXPECT_EQ(Bits(w.m_band.x0), Bits(app.m_region.xMin)) << c.name << " band " << k;
            // The band's dx is its whole width, not a step, and is taken as right edge minus left
            // edge. Rounding may make that differ from the region's width, so the same detour is
            // made here.
            EXPECT_EQ(Bits(w.m_band.dx), Bits((app.m_region.xMin + (W * dx) / W) - app.m_region.xMin))
                << c.name << " band " << k;
            EXPECT_EQ(Bits(w.m_band.y0), Bits(y0)) << c.name << " band " << k;
            // Likewise the height between the band's edges. Band 1 of the first case runs from
            // -0.668 to 0.664, a height of 1.332; an empty band has height 0.
            EXPECT_EQ(Bits(w.m_band.dy), Bits((app.m_region.yMin + (end * dy) / H) - y0))
                << c.name << " band " << k;
            EXPECT_EQ(w.m_band.bInvert, 1);
            EXPECT_EQ(Bits(w.m_band.cx), Bits(0.25));
            EXPECT_EQ(Bits(w.m_band.cy), Bits(-0.5));
            EXPECT_EQ(Bits(w.m_band.r2), Bits(0.75));
        }
        EXPECT_EQ(Bits(app.m_workers[0]->m_band.y0), Bits(app.m_region.yMin)) << c.name;
        app.StopWorkers();
        EXPECT_TRUE(app.m_workers.empty());
    }
}

TEST_F(RunControlTest, CalcStartRunsWithoutInversion) {
    app.m_bInversion = 1;
    app.SetRegion(-2.0, -2.0, 2.0, 2.0);
    app.m_nResolution = 16;
    app.m_nThreads = 2;
    app.OnCalcStart();
    // The command clears the flag itself, and the band below shows that this happened before the
    // bands were made.
    EXPECT_EQ(app.m_bInversion, 0);
    ASSERT_EQ(app.m_workers.size(), 2u);
    EXPECT_EQ(app.m_workers[0]->m_band.bInvert, 0);
}

TEST_F(RunControlTest, RestartEndsTheOldThreadsAndKeepsTheOneTimer) {
    Start(-2.0, -2.0, 2.0, 2.0, kResolutionNormal, 2); // long enough to be running still
    // Remembered to show that the restart goes on with the same timer instead of adding a second.
    const std::uint32_t nTimer = app.m_nTimerId;
    ASSERT_NE(nTimer, 0u);
    std::vector<HANDLE> oldThreads = DuplicateWorkerHandles();

    // Points near 0 never escape, so every cell of the new run must still read 0 at its end.
    Start(-0.1, -0.1, 0.1, 0.1, 64, 3);
    // A timeout of 0 only asks: the old threads must have ended by the time Start returned, or
    // they could still write counts.
    EXPECT_EQ(WaitForMultipleObjects(static_cast<DWORD>(oldThreads.size()), oldThreads.data(), TRUE, 0),
              WAIT_OBJECT_0);
    for (HANDLE h : oldThreads)
        CloseHandle(h);
    EXPECT_EQ(app.m_nTimerId, nTimer);
    ASSERT_EQ(app.m_workers.size(), 3u);
    ASSERT_TRUE(WaitUntilIdle(app));
    ASSERT_EQ(app.m_run.Size().width * app.m_run.Size().height, 64 * 64);
    // A count left over from the first run, or written late by one of its threads, would show here
    // as a value other than 0.
    for (int k = 0; k < 64 * 64; ++k)
        ASSERT_EQ(app.GetCount(k), 0) << "cell " << k;
}

TEST_F(RunControlTest, TimerTicksOnceMoreAfterTheLastBandThenStops) {
    Start(-2.0, -1.5, 1.0, 1.5, 32, 2);
    const std::uint32_t nTimer = app.m_nTimerId;
    ASSERT_NE(nTimer, 0u);
    ASSERT_TRUE(WaitUntilIdle(app));
    // A worker held at its start gate keeps the run busy for as long as the test wants.
    auto* pHeld = static_cast<CWinThreadCalc*>(
        AfxBeginThread(RUNTIME_CLASS(CWinThreadCalc), THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED));
    ASSERT_NE(pHeld, nullptr);
    // Once added, the held worker counts as part of the run, which therefore is not idle although
    // its own bands are done.
    app.m_run.AddWorker(pHeld);

    const std::int32_t nSerial = app.m_nImageSerial;
    // A tick during a busy run repaints, seen as a step of the image serial, and leaves the timer
    // in place.
    app.OnProgressTimer();
    EXPECT_EQ(app.m_nImageSerial, nSerial + 1);
    EXPECT_EQ(app.m_nTimerId, nTimer);

    pHeld->ResumeThread(); // an empty band: done at once
    ASSERT_TRUE(WaitUntilIdle(app));
    // The first tick that finds the run idle repaints once more, so that the last rows are shown,
    // and only then drops the timer.
    app.OnProgressTimer();
    EXPECT_EQ(app.m_nImageSerial, nSerial + 2);
    EXPECT_EQ(app.m_nTimerId, 0u);
    // Fails because the timer is already gone, which shows that it was really ended and not just
    // its id cleared.
    EXPECT_FALSE(KillTimer(nullptr, nTimer));
    app.OnProgressTimer(); // a tick with no timer still repaints
    EXPECT_EQ(app.m_nImageSerial, nSerial + 3);
    EXPECT_EQ(app.m_nTimerId, 0u);

    // The next run creates a timer again.
    Start(-2.0, -1.5, 1.0, 1.5, 16, 1);
    EXPECT_NE(app.m_nTimerId, 0u);
}

TEST_F(RunControlTest, RealTimerStopsItselfAfterTheRunEnds) {
    Start(-2.0, -1.5, 1.0, 1.5, 32, 2);
    ASSERT_NE(app.m_nTimerId, 0u);
    // Here the ticks come through the event loop instead of direct calls, and the timer must end
    // itself within the time limit.
    EXPECT_TRUE(AfxPumpEventsUntil([&] { return app.m_nTimerId == 0; }, static_cast<int>(kWaitMs)));
    EXPECT_GE(app.m_nImageSerial, 1);
}

TEST_F(RunControlTest, StopWorkersWithNoneReturnsAtOnce) {
    app.StopWorkers();
    EXPECT_TRUE(app.m_workers.empty());
    app.OnProgressTimer();
    // The serial starts at 0 in a new application, so a tick without any run makes it 1.
    EXPECT_EQ(app.m_nImageSerial, 1);
}

TEST_F(RunControlTest, StopWorkersOutwaitsEveryWorkerEvenWhenNoThrowAllocationsFail) {
    Start(-2.0, -2.0, 2.0, 2.0, kResolutionNormal, 2);
    // A worker held at its start gate for a while: it cannot end before it is let go.
    auto* pHeld = static_cast<CWinThreadCalc*>(
        AfxBeginThread(RUNTIME_CLASS(CWinThreadCalc), THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED));
    ASSERT_NE(pHeld, nullptr);
    app.m_run.AddWorker(pHeld);
    // Taken after the held worker was added, so that the check after the stop covers it as well.
    std::vector<HANDLE> threads = DuplicateWorkerHandles();
    // Only this thread lets the held worker go, about 200 ms later, so a StopWorkers that gave up
    // early would return with it unfinished. The refusal flag is per thread and does not reach
    // this one.
    std::thread release([pHeld] {
        Sleep(200);
        pHeld->ResumeThread();
    });

    // Set around the one call under test, so nothing else in the test meets the refusal.
    t_bRefuseNoThrowNew = true;
    app.StopWorkers();
    t_bRefuseNoThrowNew = false;
    EXPECT_EQ(WaitForMultipleObjects(static_cast<DWORD>(threads.size()), threads.data(), TRUE, 0),
              WAIT_OBJECT_0);
    EXPECT_TRUE(app.m_workers.empty());
    // A std::thread destroyed while still joinable ends the program.
    release.join();
    for (HANDLE h : threads)
        CloseHandle(h);
}

TEST_F(RunControlTest, CountImageThatCannotBeAllocatedLeavesAnEmptyRun) {
    // A good run first, so that the failing one has an earlier image and workers to clear away.
    Start(-2.0, -2.0, 2.0, 2.0, 16, 2);
    ASSERT_NE(app.m_run.Counts(), nullptr);
    // INT_MAX x INT_MAX cells: far beyond any memory.
    Start(-2.0, -2.0, 2.0, 2.0, INT_MAX, 2);
    // Failure must leave no pointer, no size and no workers, so that nothing can read or write
    // cells that do not exist.
    EXPECT_EQ(app.m_run.Counts(), nullptr);
    EXPECT_EQ(app.m_run.Size().width, 0);
    EXPECT_EQ(app.m_run.Size().height, 0);
    EXPECT_TRUE(app.m_workers.empty());
    // A failed run must not stop the next one from working.
    Start(-2.0, -2.0, 2.0, 2.0, 16, 2);
    EXPECT_NE(app.m_run.Counts(), nullptr);
    EXPECT_EQ(app.m_run.Size().width, 16);
}

// Whole runs checked cell by cell against the count image computed point by point without the engine.
struct RunCase {
    const char* name;
    double x1, y1, x2, y2;
    int nResolution, nThreads;
    BOOL bInversion;
    double cx, cy, r2;
};

// The test library finds this by argument-dependent lookup, so it must stay in the namespace of
// RunCase. Messages then show the case's name instead of its bytes.
void PrintTo(const RunCase& c, std::ostream* os) {
    *os << c.name;
}

// RunControlTest already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class WholeRunTest : public RunControlTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(WholeRunTest, EveryCellMatchesItsPoint) {
    const RunCase& c = GetParam();
    app.m_bInversion = c.bInversion;
    app.m_circle.xCenter = c.cx;
    app.m_circle.yCenter = c.cy;
    app.m_circle.r2 = c.r2;
    Start(c.x1, c.y1, c.x2, c.y2, c.nResolution, c.nThreads);
    ASSERT_TRUE(WaitUntilIdle(app));

    const int W = app.m_run.Size().width, H = app.m_run.Size().height;
    ASSERT_GT(W * H, 0);
    // The number of threads goes in because each band works out its rows from its own edges, so
    // the split can change the last bits of a point.
    const std::vector<std::int32_t> expected =
        IndependentCountImage(app.m_region.xMin, app.m_region.yMin, app.m_region.xMax, app.m_region.yMax, W,
                              H, c.nThreads, c.bInversion, c.cx, c.cy, c.r2);
    int nMismatches = 0, nEscaped = 0;
    for (int k = 0; k < W * H; ++k) {
        const std::int32_t nGot = app.GetCount(k);
        nEscaped += expected[static_cast<size_t>(k)] != 0;
        // Counts every mismatch but reports only the first five: with 12 wrong cells there are
        // five messages and a total of 12. The counter moves only on a mismatch, as && stops
        // before it otherwise.
        if (nGot != expected[static_cast<size_t>(k)] && nMismatches++ < 5)
            ADD_FAILURE() << "row " << k / W << " column " << k % W << ": " << nGot << " instead of "
                          << expected[static_cast<size_t>(k)];
    }
    EXPECT_EQ(nMismatches, 0);
    // Guards against an empty success: if no point escaped, an image that was never written would
    // match too.
    EXPECT_GT(nEscaped, 0);
}

// The shapes are chosen for their splits: 48 x 32 does not divide evenly among five workers, and
// the flat region gives 1.6 rows, truncated to one, so seven of its eight bands are empty. The
// lambda makes the case name part of the test name, so names must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Runs, WholeRunTest,
    ::testing::Values(RunCase{"wide_3_workers", -2.0, -1.25, 1.0, 1.25, 64, 3, 0, 0.0, 0.0, 1.0},
                      RunCase{"inverted_5_workers", -1.5, -1.0, 1.5, 1.0, 48, 5, 1, -0.1, 0.2, 0.6},
                      RunCase{"tall_1_worker", -0.8, -0.3, -0.6, 0.4, 40, 1, 0, 0.0, 0.0, 1.0},
                      RunCase{"one_row_8_workers", -2.0, -0.05, 2.0, 0.05, 64, 8, 0, 0.0, 0.0, 1.0}),
    [](const ::testing::TestParamInfo<RunCase>& param) { return std::string(param.param.name); });

} // namespace

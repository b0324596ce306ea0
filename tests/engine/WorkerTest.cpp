// The worker: its band's sampling, inversion, the stop flag and the quit message.
#include "engine/EscapeKernel.h"
#include "engine/WinThreadCalc.h"
#include "support/Counts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Drives the worker in two ways: calling Setup and InitInstance on the test's own thread, so the
// band is finished on return, or filling in a suspended thread's band, resuming it and ending it
// with WM_CALC_QUIT. Setup has to come before either start because the band is computed straight
// away. Counts are checked against the plain loop or known values.
constexpr DWORD kWaitMs = 10000; // generous bound; a healthy run never gets near it

// Spins until pred() holds or a few seconds pass; returns pred().
template <typename Pred> bool SpinUntil(Pred pred) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (!pred()) {
        // A predicate that turned true since its last call still counts, so it is asked once more
        // before giving up.
        if (std::chrono::steady_clock::now() > deadline)
            return pred();
        std::this_thread::yield();
    }
    return true;
}

TEST(Worker, IsCreatableWithItsDefaultsAndMapsOnlyTheQuitMessage) {
    const CRuntimeClass* pClass = RUNTIME_CLASS(CWinThreadCalc);
    EXPECT_STREQ(pClass->m_lpszClassName, "CWinThreadCalc");
    EXPECT_EQ(pClass->m_pBaseClass, RUNTIME_CLASS(CWinThread));
    std::unique_ptr<CObject> pObject(pClass->CreateObject());
    auto* pWorker = dynamic_cast<CWinThreadCalc*>(pObject.get());
    ASSERT_NE(pWorker, nullptr);
    // Busy from construction, so a worker whose thread has not run yet is not taken for a finished
    // one.
    EXPECT_EQ(pWorker->m_bBusy.load(), 1);
    EXPECT_EQ(pWorker->m_bStop.load(), 0);
    EXPECT_EQ(pWorker->m_band.pOut, nullptr);
    EXPECT_EQ(pWorker->m_band.r2, 1.0);
    EXPECT_NE(pWorker->FindMessageEntry(MsgKind::Thread, WM_CALC_QUIT), nullptr);
    EXPECT_EQ(pWorker->FindMessageEntry(MsgKind::Thread, WM_CALC_QUIT + 1), nullptr);
}

TEST(Worker, FourByFourBandSamplesFromTheNearEdgesOnly) {
    std::vector<std::int32_t> cells(16, 0);
    CWinThreadCalc worker;
    worker.Setup(cells.data(), 4, 4, -2.0, -2.0, 4.0, 4.0, 0, 0.0, 0.0, 1.0);
    EXPECT_EQ(worker.InitInstance(), TRUE);
    EXPECT_EQ(worker.m_bBusy.load(), 0);
    // The step is 4.0 / 4 = 1, so samples fall at -2, -1, 0 and 1 and the far edge at 2 is left
    // out; rows follow y and columns x.
    const double at[4] = {-2.0, -1.0, 0.0, 1.0};
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(cells[i * 4 + j], ReferenceCountAt(at[j], at[i])) << "row " << i << " column " << j;
    }
}

TEST(Worker, InversionReflectsEachPointInTheCircle) {
    struct Case {
        const char* name;
        double x, y, cx, cy, r2;
        std::int32_t expected;
    };
    // A nonzero count here tells a point sent to the centre from a not-a-number point, which gives
    // 0, as when the centre itself is inverted and the division is 0 / 0.
    const std::int32_t nAtCentre = ReferenceCountAt(0.26, 0.0);
    ASSERT_EQ(nAtCentre, 29);
    // With centre 0 and r2 = 1, 2 maps to 2 * 1 / 4 = 0.5 and 0.5i to 0.5i * 1 / 0.25 = 2i.
    const Case cases[] = {
        {"2 in the unit circle is 0.5", 2.0, 0.0, 0.0, 0.0, 1.0, 5},
        {"0.5i in the unit circle is 2i", 0.0, 0.5, 0.0, 0.0, 1.0, 1},
        {"the centre itself is not a number", 0.0, 0.0, 0.0, 0.0, 1.0, 0},
        {"radius 0 sends a point to the centre", 1.0, 1.0, 0.26, 0.0, 0.0, nAtCentre},
        {"radius 0 sends a far point to the centre", -3.0, 2.0, 0.26, 0.0, 0.0, nAtCentre},
        {"radius 0 at the centre itself", 0.26, 0.0, 0.26, 0.0, 0.0, 0},
    };
    for (const Case& c : cases) {
        std::int32_t cell = 0;
        CWinThreadCalc worker;
        worker.Setup(&cell, 1, 1, c.x, c.y, 1.0, 1.0, 1, c.cx, c.cy, c.r2);
        worker.InitInstance();
        EXPECT_EQ(cell, c.expected) << c.name;
    }
}

TEST(Worker, EmptyBandWritesNothingAndIsDoneAtOnce) {
    struct Case {
        int nCols, nRows;
    };
    for (const Case c : {Case{4, 0}, Case{0, 4}, Case{0, 0}}) {
        // -7 is no count, so even a stray 0 written to the buffer would show.
        std::vector<std::int32_t> cells(16, -7);
        CWinThreadCalc worker;
        worker.Setup(cells.data(), c.nCols, c.nRows, -2.0, -2.0, 4.0, 4.0, 0, 0.0, 0.0, 1.0);
        EXPECT_EQ(worker.InitInstance(), TRUE);
        EXPECT_EQ(worker.m_bBusy.load(), 0);
        EXPECT_EQ(cells, std::vector<std::int32_t>(16, -7)) << c.nCols << " x " << c.nRows;
    }
}

// A worker on its own thread, created suspended, with a handle that outlives the object.
struct ThreadedWorker {
    CWinThreadCalc* pWorker = nullptr;
    HANDLE hDup = nullptr;

    ThreadedWorker() {
        pWorker = static_cast<CWinThreadCalc*>(
            AfxBeginThread(RUNTIME_CLASS(CWinThreadCalc), THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED));
        // Duplicated while the thread is still suspended, so it cannot have ended and taken
        // m_hThread with it.
        if (pWorker != nullptr)
            hDup = DuplicateThreadHandle(pWorker->m_hThread);
    }
    // Closes only the duplicate; the worker is neither stopped nor deleted here, so a test ends it
    // with WM_CALC_QUIT.
    ~ThreadedWorker() {
        if (hDup != nullptr)
            CloseHandle(hDup);
    }
};

TEST(Worker, QuitPostedBeforeTheBandIsDoneIsHandledAfterIt) {
    constexpr int kCols = 24, kRows = 16;
    std::vector<std::int32_t> cells(kCols * kRows, 0);
    ThreadedWorker t;
    ASSERT_NE(t.pWorker, nullptr);
    t.pWorker->Setup(cells.data(), kCols, kRows, -2.0, -1.5, 3.0, 3.0, 0, 0.0, 0.0, 1.0);
    const DWORD id = t.pWorker->m_nThreadID;
    // Queued while the thread is suspended, so the quit is waiting before the first cell is
    // computed; the full match below shows that it does not cut the band short.
    ASSERT_TRUE(PostThreadMessage(id, WM_CALC_QUIT, 0, 0));
    t.pWorker->ResumeThread();
    // The worker is gone once its thread ends; only the duplicate handle is used now.
    ASSERT_EQ(WaitForSingleObject(t.hDup, kWaitMs), WAIT_OBJECT_0);

    std::vector<std::int32_t> expected(cells.size(), 0);
    // The inversion fields are left at their defaults, which have to agree with the 0, 0.0, 0.0,
    // 1.0 given to Setup for the two images to match.
    CalcBand band;
    band.pOut = expected.data();
    band.nCols = kCols;
    band.nRows = kRows;
    band.x0 = -2.0;
    band.y0 = -1.5;
    band.dx = 3.0;
    band.dy = 3.0;
    std::atomic<std::int32_t> stop{0};
    ComputeBandReference(band, stop);
    EXPECT_EQ(cells, expected);
}

TEST(Worker, StopFlagAbandonsTheRestOfTheBandThenTheWorkerIdles) {
    // Every sample is the same slow point just outside the set, so each cell costs hundreds of
    // iterations and the band is far from done when the first cell appears.
    constexpr double kSlowPoint = 0.25 + 2.0e-5;
    const std::int32_t nCount = ReferenceCountAt(kSlowPoint, 0.0);
    ASSERT_GT(nCount, 300);
    constexpr int kCols = 2000, kRows = 1000;
    std::vector<std::int32_t> cells(static_cast<std::size_t>(kCols) * kRows, 0);
    ThreadedWorker t;
    ASSERT_NE(t.pWorker, nullptr);
    // Zero width and height make the step 0, so all 2,000,000 cells sample one point: over 600
    // million iterations in full, which leaves time to stop.
    t.pWorker->Setup(cells.data(), kCols, kRows, kSlowPoint, 0.0, 0.0, 0.0, 0, 0.0, 0.0, 1.0);
    t.pWorker->ResumeThread();

    // The zero fill makes a nonzero first cell the sign that computing has begun; the read goes
    // through LoadCell because the worker is still writing.
    ASSERT_TRUE(SpinUntil([&] { return LoadCell(&cells[0]) != 0; }));
    t.pWorker->m_bStop.store(1, std::memory_order_relaxed);
    ASSERT_TRUE(SpinUntil([&] { return t.pWorker->m_bBusy.load(std::memory_order_acquire) == 0; }));
    // Idle in its message loop, not ended.
    EXPECT_EQ(WaitForSingleObject(t.hDup, 0), WAIT_TIMEOUT);
    ASSERT_TRUE(PostThreadMessage(t.pWorker->m_nThreadID, WM_CALC_QUIT, 0, 0));
    ASSERT_EQ(WaitForSingleObject(t.hDup, kWaitMs), WAIT_OBJECT_0);

    // A finished prefix, then untouched cells to the end.
    std::size_t nDone = 0;
    // A finished cell holds nCount, which is over 300, so a 0 can only be an untouched cell.
    while (nDone < cells.size() && cells[nDone] != 0)
        ++nDone;
    EXPECT_GT(nDone, 0u);
    EXPECT_LT(nDone, cells.size());
    const auto itFirstWrong =
        std::find_if(cells.begin(), cells.begin() + nDone, [&](std::int32_t v) { return v != nCount; });
    EXPECT_EQ(itFirstWrong - cells.begin(), static_cast<std::ptrdiff_t>(nDone));
    EXPECT_EQ(std::count(cells.begin() + nDone, cells.end(), 0),
              static_cast<std::ptrdiff_t>(cells.size() - nDone));
}

} // namespace

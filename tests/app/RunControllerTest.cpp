// The run controller on its own: its workers end before the count image they write goes.
#include "app/RunController.h"
#include "engine/WinThreadCalc.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A run long enough to be computing still when the test ends it.
const RunSettings kLongRun{PlaneRegion{-2.0, -2.0, 2.0, 2.0}, CountImageSize{1000, 1000}, FALSE,
                           InversionCircle{}};

std::vector<HANDLE> DuplicateHandles(const RunController& run) {
    std::vector<HANDLE> handles;
    for (const CWinThreadCalc* pWorker : run.Workers())
        handles.push_back(DuplicateThreadHandle(pWorker->m_hThread));
    return handles;
}

// Whether every thread has ended, closing the handles.
bool AllEnded(std::vector<HANDLE>& handles) {
    const bool bEnded =
        WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), TRUE, 0) == WAIT_OBJECT_0;
    for (HANDLE h : handles)
        CloseHandle(h);
    return bEnded;
}

TEST(RunController, EndingTheControllerEndsItsWorkersFirst) {
    auto pRun = std::make_unique<RunController>(0);
    ASSERT_TRUE(pRun->Start(kLongRun, 3));
    ASSERT_EQ(pRun->Workers().size(), 3u);
    std::vector<HANDLE> handles = DuplicateHandles(*pRun);
    pRun.reset();
    EXPECT_TRUE(AllEnded(handles));
}

TEST(RunController, ReplacingTheImageEndsTheRunAndGivesZeroedCells) {
    RunController run(0);
    ASSERT_TRUE(run.Start(kLongRun, 2));
    std::vector<HANDLE> handles = DuplicateHandles(run);
    std::int32_t* pCells = run.Replace(CountImageSize{3, 2});
    EXPECT_TRUE(AllEnded(handles));
    EXPECT_TRUE(run.Workers().empty());
    EXPECT_FALSE(run.IsBusy());
    ASSERT_NE(pCells, nullptr);
    EXPECT_EQ(run.Counts(), pCells);
    EXPECT_EQ(run.Size().width, 3);
    EXPECT_EQ(run.Size().height, 2);
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(run.GetCount(k), 0);
    // An image without cells still has a block.
    EXPECT_NE(run.Replace(CountImageSize{0, 5}), nullptr);
}

} // namespace

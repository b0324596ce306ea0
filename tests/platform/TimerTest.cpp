// The windowless timer: its procedure runs on the event loop until the timer is killed.
#include "platform/Timer.h"
#include "platform/App.h"

#include <gtest/gtest.h>

namespace {

int g_nTicks = 0;
UINT_PTR g_idSeen = 0;
UINT_PTR g_idToKill = 0; // the procedure kills this timer from inside its own call

void CountingProc(HWND hWnd, UINT message, UINT_PTR idEvent, DWORD) {
    EXPECT_EQ(hWnd, nullptr);
    EXPECT_EQ(message, WM_TIMER);
    ++g_nTicks;
    g_idSeen = idEvent;
    if (g_idToKill != 0 && idEvent == g_idToKill) {
        EXPECT_TRUE(KillTimer(nullptr, idEvent));
        g_idToKill = 0;
    }
}

TEST(Timer, RunsOnTheEventLoopUntilKilledFromItsOwnProcedure) {
    g_nTicks = 0;
    const UINT_PTR id = SetTimer(nullptr, 0, 5, CountingProc);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(g_nTicks, 0); // nothing happens outside the event loop
    g_idToKill = id;
    ASSERT_TRUE(AfxPumpEventsUntil([] { return g_nTicks >= 1; }, 10000));
    EXPECT_EQ(g_idSeen, id);
    // Killed by its first call: no later tick comes, and a second kill finds nothing.
    AfxPumpEvents(30);
    EXPECT_EQ(g_nTicks, 1);
    EXPECT_FALSE(KillTimer(nullptr, id));
}

TEST(Timer, IdsAreDistinctAndAnExistingIdIsRestarted) {
    const UINT_PTR a = SetTimer(nullptr, 0, 1000, CountingProc);
    const UINT_PTR b = SetTimer(nullptr, 0, 1000, CountingProc);
    EXPECT_NE(a, 0u);
    EXPECT_NE(b, 0u);
    EXPECT_NE(a, b);
    EXPECT_EQ(SetTimer(nullptr, a, 500, CountingProc), a);
    const UINT_PTR c = SetTimer(nullptr, a + b + 100, 1000, CountingProc); // unknown: a new timer
    EXPECT_NE(c, 0u);
    EXPECT_NE(c, a);
    EXPECT_NE(c, b);
    for (UINT_PTR id : {a, b, c})
        EXPECT_TRUE(KillTimer(nullptr, id));
    EXPECT_FALSE(KillTimer(nullptr, a));
    EXPECT_EQ(SetTimer(nullptr, 0, 1000, nullptr), 0u);
    EXPECT_FALSE(KillTimer(nullptr, 0));
}

TEST(EventLoop, PumpUntilReportsAPredicateThatNeverHolds) {
    EXPECT_FALSE(AfxPumpEventsUntil([] { return false; }, 20));
    EXPECT_TRUE(AfxPumpEventsUntil([] { return true; }, 0));
}

} // namespace

/*
 * Checks that WideClock's milliseconds, read over a DrivenClock, keep true differences of 300 and
 * 1300 ms while the 32-bit tick count wraps past zero.
 */
#include <gtest/gtest.h>

#include "platform/Clock.h"
#include "tests/support/DrivenClock.h"

TEST(ClockTest, WideClockKeepsIntervalsAcrossTheTicksWrap)
{
    DrivenClock clock;
    clock.Advance(UINT32_MAX - 1100);   // from 1000 to 101 ms before the tick wraps to 0
    WideClock wide;
    const int64_t start = wide.NowMs();
    EXPECT_EQ(start, static_cast<int64_t>(UINT32_MAX) - 100);
    clock.Advance(300);
    EXPECT_EQ(wide.NowMs() - start, 300);
    clock.Advance(1000);
    EXPECT_EQ(wide.NowMs() - start, 1300);
}

// The screen's pace the views and the slider keep to: its refresh rate in whole pictures, and a
// call run at most once an interval however often it is asked.
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/ui/AudioTestSupport.h"
#include "ui/shell/PacedCall.h"
#include "ui/shell/ScreenRate.h"

TEST(ScreenRate, RatesAreRoundedAndAnUnknownOneIsSixty)
{
    struct Case { double refresh; uint32_t pictures; };
    const Case cases[] = {
        {60.0, 60}, {59.94, 60}, {74.6, 75}, {144.0, 144}, {30.0, 30},
        {0.0, 60}, {-1.0, 60}, {0.4, 60}, {std::nan(""), 60}, {1e9, 60},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PicturesPerSecond(c.refresh), c.pictures) << c.refresh;
    }
    EXPECT_EQ(ScreenPicturesPerSecond(nullptr), 60u);
}

// A burst of requests within the interval runs the action once now and once when the interval is
// over, never in between; RunNow runs at once and takes the waiting run's place.
TEST(PacedCall, ABurstRunsOnceNowAndOnceAfterTheInterval)
{
    QElapsedTimer clock;
    clock.start();
    std::vector<int64_t> runs;
    PacedCall call(100, [&] { runs.push_back(clock.elapsed()); });
    for (int i = 0; i < 50; ++i) {
        call.Request();
    }
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_TRUE(call.Waiting());
    ASSERT_TRUE(PumpUntil([&] { return runs.size() == 2; }, 2000));
    EXPECT_GE(runs[1] - runs[0], 95);
    PumpFor(150);
    EXPECT_EQ(runs.size(), 2u) << "nothing more was asked";

    call.Request();   // the interval is long over: at once
    EXPECT_EQ(runs.size(), 3u);
    call.Request();
    EXPECT_TRUE(call.Waiting());
    call.RunNow();
    EXPECT_EQ(runs.size(), 4u);
    EXPECT_FALSE(call.Waiting());
    PumpFor(150);
    EXPECT_EQ(runs.size(), 4u);
}

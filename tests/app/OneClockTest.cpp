// One clock for every view: record steps either way, reverse play, dimming while playing and the
// whole grid's exact steps, driven through the real dialog on recordings of several cameras.
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTest>
#include <string>
#include <vector>

#include "playback/QelSmartControlThread.h"
#include "playback/QelSmartHandler.h"
#include "recording/CaptionText.h"
#include "tests/app/PlayerFixture.h"
#include "ui/views/CCamera.h"

namespace {

class OneClockTest : public PlayerTest {
protected:
    // Writes the recording and plays it; notes each record's time.
    void Open(const std::vector<MixedChannelSpec>& channels, int32_t lengthMs)
    {
        specs = channels;
        mixed = WriteMixedRecording(dir, "clock", channels, lengthMs);
        for (int32_t r = 0; r < mixed.records; ++r) {
            times.push_back(CaptionWallClock(mixed.captions[static_cast<size_t>(r)].c_str()));
        }
        StartPlaying(mixed.media);
    }

    // The record each view must show at `instant`: its channel's last picture at or before it; -1
    // for none.
    std::vector<int32_t> Expected(int64_t instant) const
    {
        std::vector<int32_t> shown(specs.size(), -1);
        for (int32_t r = 0; r < mixed.records && times[static_cast<size_t>(r)] <= instant; ++r) {
            shown[static_cast<size_t>(mixed.channels[static_cast<size_t>(r)] - 1)] = r;
        }
        return shown;
    }

    // Every view shows what `Expected` asks at the instant the handler shows.
    void CheckViews(const std::string& how)
    {
        const int64_t instant = Handler()->shownTime.load();
        const std::vector<int32_t> expected = Expected(instant);
        for (size_t view = 0; view < expected.size(); ++view) {
            SCOPED_TRACE(how + ", view " + std::to_string(view) + ", instant " + std::to_string(instant));
            ASSERT_GE(expected[view], 0);
            EXPECT_EQ(Caption(static_cast<int32_t>(view)), mixed.captions[static_cast<size_t>(expected[view])]);
        }
    }

    void SeekTo(int32_t position)
    {
        const QSignalBlocker blocker(dlg->m_sliderPosition);
        dlg->m_sliderPosition->setValue(position);
        dlg->OnHScroll(dlg->m_sliderPosition);
    }

    std::vector<MixedChannelSpec> specs;
    MixedRecording mixed;
    std::vector<int64_t> times;
};

// Four cameras at 25 pictures a second, a key frame every 25: each step back leaves every view on
// its picture at or before the instant; reverse play, paused across key frames, leaves every view on
// its picture at or before the instant too; a step forward afterwards is exact again.
TEST_F(OneClockTest, StepsAndReversePlayNeverShowAPictureLaterThanTheInstant)
{
    Open({{.codec = kVideoCodecJpeg, .intervalMs = 40, .keyInterval = 1},
          {.codec = kVideoCodecH264, .intervalMs = 40, .keyInterval = 25},
          {.codec = kVideoCodecMpeg4, .intervalMs = 40, .keyInterval = 25},
          {.codec = kVideoCodecH264, .intervalMs = 40, .keyInterval = 25}},
         3600);
    // The first record of 2.52 s: the seek stands on the instant's last one.
    ASSERT_TRUE(SettlesPaused([&] { SeekTo(63 * 4); }));
    ASSERT_EQ(Handler()->currentIndex.load(), 63 * 4 + 3);
    CheckViews("seek");
    for (int click = 1; click <= 6; ++click) {
        ASSERT_TRUE(SettlesPaused([&] { QTest::mouseClick(dlg->m_btnStepBack, Qt::LeftButton); }));
        EXPECT_EQ(Handler()->currentIndex.load(), 63 * 4 + 3 - click);
        CheckViews("step back " + std::to_string(click));
    }

    // Reverse play, paused now and then on its way across the key frames of 2 s and 1 s.
    for (int round = 0; round < 6 && Handler()->shownTime.load() > times[40]; ++round) {
        QTest::mouseClick(dlg->m_btnReverse, Qt::LeftButton);
        QTest::qWait(250);
        ASSERT_TRUE(SettlesPaused([&] { QTest::mouseClick(dlg->m_btnPause, Qt::LeftButton); }));
        CheckViews("reverse, round " + std::to_string(round));
    }
    ASSERT_TRUE(SettlesPaused([&] { QTest::mouseClick(dlg->m_btnStepForward, Qt::LeftButton); }));
    CheckViews("step forward after reverse");
}

// A camera whose pictures stop is dimmed once its last one lies more than 2 s before the instant
// played, and drawn plainly again once play brings a picture of it within reach.
TEST_F(OneClockTest, PlayDimsAViewWhoseLastPictureIsOld)
{
    Open({{.codec = kVideoCodecJpeg, .intervalMs = 40, .keyInterval = 1, .gapFromMs = 600, .gapToMs = 5000},
          {.codec = kVideoCodecH264, .intervalMs = 40, .keyInterval = 25}},
         4000);
    Handler()->rate = kFastestRate;
    const int32_t last = mixed.records - 1;
    ASSERT_TRUE(WaitUntil([&] { return Status() == kThreadSuspended && Caption(1) == mixed.captions[last]; }));
    EXPECT_TRUE(View(0)->dimmed.load());
    EXPECT_FALSE(View(1)->dimmed.load());

    QTest::mouseClick(dlg->m_btnReverse, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return Status() == kThreadSuspended && Caption(0) == mixed.captions[0]; }));
    EXPECT_FALSE(View(0)->dimmed.load());
    EXPECT_FALSE(View(1)->dimmed.load());
}

// With no view selected the exact-step keys move the instant to the previous or next picture of any
// camera; every view shows its own last picture at or before it.
TEST_F(OneClockTest, ExactStepsWithoutASelectedViewStepTheWholeGrid)
{
    Open({{.codec = kVideoCodecJpeg, .intervalMs = 200, .keyInterval = 1},
          {.codec = kVideoCodecH264, .intervalMs = 120, .keyInterval = 10},
          {.codec = kVideoCodecMpeg4, .intervalMs = 80, .keyInterval = 12}},
         2000);
    ASSERT_EQ(dlg->CommandViewIndex(), -1);
    ASSERT_TRUE(SettlesPaused([&] { QTest::keyClick(dlg->m_sliderPosition, Qt::Key_Home); }));
    // Every time some camera has a picture, in order.
    std::vector<int64_t> instants;
    for (const int64_t time : times) {
        if (instants.empty() || instants.back() != time) {
            instants.push_back(time);
        }
    }
    auto check = [&](size_t at, const std::string& how) {
        ASSERT_EQ(Handler()->shownTime.load(), instants[at]) << how;
        CheckViews(how);
        const std::vector<int32_t> expected = Expected(instants[at]);
        int32_t instantRecord = 0;
        while (instantRecord + 1 < mixed.records && times[static_cast<size_t>(instantRecord + 1)] <= instants[at]) {
            ++instantRecord;
        }
        EXPECT_EQ(Handler()->currentIndex.load(), instantRecord) << how;
        EXPECT_EQ(dlg->m_sliderPosition->value(), instantRecord) << how;
    };
    const size_t steps = 14;
    for (size_t at = 1; at <= steps; ++at) {
        ASSERT_TRUE(SettlesPaused([&] { dlg->OnExactStep(1); }));
        check(at, "forward to " + std::to_string(at));
    }
    for (size_t at = steps; at-- > 0;) {
        ASSERT_TRUE(SettlesPaused([&] { dlg->OnExactStep(-1); }));
        check(at, "back to " + std::to_string(at));
    }
    // Nothing before the first instant: everything stays.
    ASSERT_TRUE(SettlesPaused([&] { dlg->OnExactStep(-1); }));
    check(0, "before the start");
    EXPECT_TRUE(responder.warnings.empty());
}

}  // namespace

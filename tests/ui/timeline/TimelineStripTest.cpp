// The timeline strip on its own: its time axis (pixels to times, zoom around the pointer, pan,
// limits), the ruler's steps and labels, what it draws for a summary with gaps, its seeks, the
// marked range and its tooltip.
#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "recording/CaptionText.h"
#include "tests/ui/ViewTestSupport.h"
#include "ui/timeline/TimelineRuler.h"
#include "ui/timeline/TimelineScale.h"
#include "ui/timeline/TimelineStrip.h"

namespace {

constexpr int64_t kStart = 126779802900;   // Mar 05,2010 14:07:09.000
constexpr int64_t kSecond = 100;

TimelineScale Scale(int64_t span, int32_t width)
{
    TimelineScale scale;
    SetTimelineWidth(scale, width);
    SetTimelineWhole(scale, kStart, kStart + span);
    return scale;
}

// A move with `buttons` held, as a hand drags.
void Drag(QWidget* widget, const QPoint& to, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent event(QEvent::MouseMove, QPointF(to), widget->mapToGlobal(QPointF(to)), Qt::NoButton, buttons,
                      modifiers);
    QApplication::sendEvent(widget, &event);
}

void Wheel(QWidget* widget, const QPointF& at, int notches, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, notches * 120), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

// Two lanes over 100 s: lane 0 has pictures over [0, 30] s and [60, 100] s with sound over
// [0, 100] s; lane 1 pictures over the whole.
std::unique_ptr<FootageSummary> TwoLanes()
{
    auto summary = std::make_unique<FootageSummary>();
    summary->lanes.resize(2);
    summary->lanes[0].channelNumber = 0;
    summary->lanes[1].channelNumber = 5;
    for (int32_t level = 0; level < kFootageLevels; ++level) {
        summary->lanes[0].video[level] = {{kStart, kStart + 30 * kSecond}, {kStart + 60 * kSecond, kStart + 100 * kSecond}};
        summary->lanes[0].audio[level] = {{kStart, kStart + 100 * kSecond}};
        summary->lanes[1].video[level] = {{kStart, kStart + 100 * kSecond}};
    }
    summary->first = kStart;
    summary->last = kStart + 100 * kSecond;
    return summary;
}

class TimelineStripTest : public testing::Test {
protected:
    void SetUp() override
    {
        strip.resize(1000, TimelineStrip::PreferredHeight(2));
        strip.SetSummary(TwoLanes(), 2);
        strip.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&strip));
    }

    int LaneY(int32_t lane) const
    {
        for (int y = 0; y < strip.height(); ++y) {
            if (strip.LaneAt(y) == lane) {
                return y + 1;
            }
        }
        return -1;
    }

    TimelineStrip strip;
};

}  // namespace

TEST(TimelineScale, MapsPixelsAndTimesBothWaysAndKeepsItsLimits)
{
    TimelineScale scale = Scale(1000 * kSecond, 1000);
    EXPECT_EQ(TimelineTimeAt(scale, 0), kStart);
    EXPECT_EQ(TimelineTimeAt(scale, 500), kStart + 500 * kSecond);
    EXPECT_DOUBLE_EQ(TimelinePixelOf(scale, kStart + 250 * kSecond), 250.0);
    EXPECT_EQ(TimelineHundredthsPerPixel(scale), kSecond);

    // Zoomed in as far as it goes: two seconds across, whatever is asked.
    ZoomTimelineAround(scale, 300, 1e-9);
    EXPECT_EQ(scale.viewSpan, kTimelineMinSpan);
    // Out as far as it goes: the whole recording.
    ZoomTimelineAround(scale, 300, 1e9);
    EXPECT_EQ(scale.viewFirst, kStart);
    EXPECT_EQ(scale.viewSpan, 1000 * kSecond);

    // Panning stops at either end.
    ZoomTimelineAround(scale, 500, 0.1);
    PanTimeline(scale, -1e6);
    EXPECT_EQ(scale.viewFirst, kStart);
    PanTimeline(scale, 1e6);
    EXPECT_EQ(scale.viewFirst + scale.viewSpan, kStart + 1000 * kSecond);
    ShowWholeTimeline(scale);
    EXPECT_EQ(scale.viewSpan, 1000 * kSecond);

    // A recording shorter than the narrowest span is shown from its start.
    TimelineScale shortOne = Scale(50, 400);
    EXPECT_EQ(shortOne.viewFirst, kStart);
    EXPECT_EQ(shortOne.viewSpan, kTimelineMinSpan);
}

TEST(TimelineScale, ZoomKeepsTheTimeUnderThePointerInPlace)
{
    struct Case {
        double x;
        double factor;
    };
    for (const Case& c : {Case{500, 0.8}, Case{123, 0.5}, Case{870, 0.1}, Case{640, 0.01}, Case{250, 1.25}}) {
        TimelineScale scale = Scale(3600 * kSecond, 1000);
        ZoomTimelineAround(scale, 400, 0.3);   // somewhere inside, so neither end holds the zoom
        const int64_t before = TimelineTimeAt(scale, c.x);
        ZoomTimelineAround(scale, c.x, c.factor);
        EXPECT_LE(std::llabs(TimelineTimeAt(scale, c.x) - before), TimelineHundredthsPerPixel(scale))
            << "x " << c.x << " factor " << c.factor;
    }
}

TEST(TimelineScale, FollowPagesOnOnlyWhenThePlayheadLeavesTheView)
{
    TimelineScale scale = Scale(1000 * kSecond, 1000);
    ZoomTimelineAround(scale, 0, 0.1);   // the first 100 s
    EXPECT_FALSE(FollowTimeline(scale, kStart + 50 * kSecond, false));
    EXPECT_TRUE(FollowTimeline(scale, kStart + 501 * kSecond, false));
    EXPECT_NEAR(TimelinePixelOf(scale, kStart + 501 * kSecond), 100.0, 1.0);   // a tenth in from the left
    EXPECT_TRUE(FollowTimeline(scale, kStart + 300 * kSecond, true));
    EXPECT_NEAR(TimelinePixelOf(scale, kStart + 300 * kSecond), 900.0, 1.0);   // backwards: a tenth from the right
    // Never past the recording's ends.
    EXPECT_TRUE(FollowTimeline(scale, kStart + 999 * kSecond, false));
    EXPECT_EQ(scale.viewFirst + scale.viewSpan, kStart + 1000 * kSecond);
}

TEST(TimelineRuler, StepsAndLabelsFollowTheZoom)
{
    struct Case {
        double hundredthsPerPixel;
        int64_t step;
        const char* label;   // of the tick at kStart + step
    };
    const Case cases[] = {
        {0.2, 20, "14:07:09.2"},
        {1.0, 100, "14:07:10"},
        {60.0, 6000, "14:08"},
        {4000.0, 360000, "15:00"},   // one hour: labelled on the hour
        {90000.0, 8640000, "Mar 06,2010"},
    };
    for (const Case& c : cases) {
        const RulerStep step = ChooseRulerStep(c.hundredthsPerPixel, 90.0);
        EXPECT_EQ(step.hundredths, c.step) << c.hundredthsPerPixel;
        char label[32] = {};
        const int64_t tick = FirstRulerTick(kStart + 1, step);
        FormatRulerLabel(tick, step.kind, label, sizeof label);
        EXPECT_STREQ(label, c.label) << c.hundredthsPerPixel;
    }
    // Ticks stand on whole steps of UTC time, and a tick at midnight names its day.
    const RulerStep hours{360000, RulerLabelKind::kMinute};
    const int64_t firstHour = FirstRulerTick(kStart, hours);
    EXPECT_EQ(firstHour % 360000, 0);
    EXPECT_GE(firstHour, kStart);
    char label[32] = {};
    FormatRulerLabel(firstHour, hours.kind, label, sizeof label);
    EXPECT_STREQ(label, "15:00");
    const int64_t midnight = (kStart / 8640000 + 1) * 8640000;
    FormatRulerLabel(midnight, hours.kind, label, sizeof label);
    EXPECT_STREQ(label, "Mar 06,2010");
    // The playhead's text is a caption the captions' own reader takes back.
    char caption[64] = {};
    FormatWallClockCaption(kStart + 35, caption, sizeof caption);
    EXPECT_STREQ(caption, "Mar 05,2010 14:07:09.350");
    EXPECT_EQ(CaptionWallClock(caption), kStart + 35);
}

// Where a lane has pictures the strip draws them; where it has none the lane stays empty.
TEST_F(TimelineStripTest, DrawsEachLanesFootageWithItsGaps)
{
    const QImage image = Grab(&strip);
    const int lane0 = LaneY(0);
    const int lane1 = LaneY(1);
    ASSERT_GT(lane0, 0);
    ASSERT_GT(lane1, lane0);
    const QColor footage = PixelAt(image, 100, lane1);
    const QColor gap = PixelAt(image, 450, lane0);   // 45 s: lane 0's gap
    EXPECT_EQ(PixelAt(image, 100, lane0), footage);
    EXPECT_EQ(PixelAt(image, 800, lane0), footage);
    EXPECT_EQ(PixelAt(image, 450, lane1), footage);
    EXPECT_NE(gap, footage);
    // Zoomed into the gap, it fills the strip.
    Wheel(&strip, QPointF(450, lane0), 4);
    EXPECT_NE(PixelAt(Grab(&strip), 500, lane0), footage);
    EXPECT_EQ(PixelAt(Grab(&strip), 500, lane1), footage);
}

// A click seeks to the time of its pixel, and a drag seeks by key frames until it is let go, at
// every zoom.
TEST_F(TimelineStripTest, ClicksAndDragsSeekToTheTimeOfTheirPixel)
{
    QSignalSpy seeks(&strip, &TimelineStrip::seekRequested);
    for (const int notches : {0, 3, 9}) {
        Wheel(&strip, QPointF(300, 30), notches);
        seeks.clear();
        const int x = 321;
        const int64_t expected = TimelineTimeAt(strip.scale, x);
        QTest::mouseClick(&strip, Qt::LeftButton, Qt::NoModifier, QPoint(x, 30));
        ASSERT_EQ(seeks.size(), 1) << notches;
        EXPECT_LE(std::llabs(seeks[0][0].toLongLong() - expected), TimelineHundredthsPerPixel(strip.scale));
        EXPECT_TRUE(seeks[0][1].toBool());
        EXPECT_EQ(strip.Playhead(), seeks[0][0].toLongLong());
    }
    seeks.clear();
    QTest::mousePress(&strip, Qt::LeftButton, Qt::NoModifier, QPoint(100, 30));
    Drag(&strip, QPoint(200, 30), Qt::LeftButton);
    QTest::mouseRelease(&strip, Qt::LeftButton, Qt::NoModifier, QPoint(200, 30));
    ASSERT_EQ(seeks.size(), 2);
    EXPECT_FALSE(seeks[0][1].toBool());
    EXPECT_TRUE(seeks[1][1].toBool());

    // A drag with Shift pans and seeks nothing; a double click shows the whole recording again.
    seeks.clear();
    const int64_t first = strip.scale.viewFirst;
    QTest::mousePress(&strip, Qt::LeftButton, Qt::ShiftModifier, QPoint(500, 30));
    Drag(&strip, QPoint(400, 30), Qt::LeftButton, Qt::ShiftModifier);
    QTest::mouseRelease(&strip, Qt::LeftButton, Qt::ShiftModifier, QPoint(400, 30));
    EXPECT_GT(strip.scale.viewFirst, first);
    EXPECT_EQ(seeks.size(), 0);
    // The middle button pans too.
    const int64_t panned = strip.scale.viewFirst;
    QTest::mousePress(&strip, Qt::MiddleButton, Qt::NoModifier, QPoint(400, 30));
    Drag(&strip, QPoint(450, 30), Qt::MiddleButton);
    QTest::mouseRelease(&strip, Qt::MiddleButton, Qt::NoModifier, QPoint(450, 30));
    EXPECT_LT(strip.scale.viewFirst, panned);
    EXPECT_EQ(seeks.size(), 0);
    QTest::mouseDClick(&strip, Qt::LeftButton, Qt::NoModifier, QPoint(500, 30));
    EXPECT_EQ(strip.scale.viewFirst, kStart);
    EXPECT_EQ(strip.scale.viewSpan, 100 * kSecond);
}

TEST_F(TimelineStripTest, WheelZoomKeepsTheTimeUnderThePointer)
{
    for (const int x : {100, 640, 990}) {
        strip.SetSummary(TwoLanes(), 2);
        Wheel(&strip, QPointF(500, 30), 2);   // away from the ends first
        const int64_t before = TimelineTimeAt(strip.scale, x);
        const int64_t span = strip.scale.viewSpan;
        Wheel(&strip, QPointF(x, 30), 3);
        EXPECT_LT(strip.scale.viewSpan, span);
        EXPECT_LE(std::llabs(TimelineTimeAt(strip.scale, x) - before), TimelineHundredthsPerPixel(strip.scale)) << x;
        Wheel(&strip, QPointF(x, 30), -3);
        EXPECT_LE(std::llabs(TimelineTimeAt(strip.scale, x) - before), TimelineHundredthsPerPixel(strip.scale)) << x;
    }
}

TEST_F(TimelineStripTest, MarksARangeAtThePlayheadAndClearsIt)
{
    int64_t from = 0;
    int64_t to = 0;
    EXPECT_FALSE(strip.MarkedRange(&from, &to));
    strip.MarkStartAtPlayhead();   // no playhead: nothing to mark
    EXPECT_FALSE(strip.MarkedRange(&from, &to));

    strip.SetPlayhead(kStart + 20 * kSecond, false, false);
    strip.MarkStartAtPlayhead();
    strip.SetPlayhead(kStart + 70 * kSecond, false, false);
    strip.MarkEndAtPlayhead();
    ASSERT_TRUE(strip.MarkedRange(&from, &to));
    EXPECT_EQ(from, kStart + 20 * kSecond);
    EXPECT_EQ(to, kStart + 70 * kSecond);
    // A start after the end takes the end along: the range never runs backwards.
    strip.SetPlayhead(kStart + 90 * kSecond, false, false);
    strip.MarkStartAtPlayhead();
    ASSERT_TRUE(strip.MarkedRange(&from, &to));
    EXPECT_EQ(from, kStart + 90 * kSecond);
    EXPECT_EQ(to, kStart + 90 * kSecond);

    EXPECT_TRUE(strip.ClearMarkedRange());
    EXPECT_FALSE(strip.ClearMarkedRange());
    EXPECT_FALSE(strip.MarkedRange(&from, &to));
}

TEST_F(TimelineStripTest, ToolTipNamesTheTimeTheCameraAndWhatIsThere)
{
    const std::string overRuler = strip.ToolTipAt(QPoint(450, 5));
    EXPECT_EQ(overRuler, "Mar 05,2010 14:07:54.000");
    const std::string inGap = strip.ToolTipAt(QPoint(450, LaneY(0)));
    EXPECT_NE(inGap.find("Camera 1 (unit 0, channel 1)"), std::string::npos) << inGap;
    EXPECT_NE(inGap.find("sound only"), std::string::npos) << inGap;
    const std::string second = strip.ToolTipAt(QPoint(450, LaneY(1)));
    EXPECT_NE(second.find("Camera 2 (unit 1, channel 2)"), std::string::npos) << second;
    EXPECT_EQ(second.find("no pictures"), std::string::npos) << second;

    strip.SetMarks({TimelineMark{1, kStart + 44 * kSecond, kStart + 46 * kSecond, "Alarm input 2"}});
    EXPECT_NE(strip.ToolTipAt(QPoint(450, LaneY(1))).find("Alarm input 2"), std::string::npos);
}

// While playing, a playhead that runs off the edge brings the view along; while paused it does not.
TEST_F(TimelineStripTest, ThePlayheadIsFollowedOnlyWhilePlaying)
{
    Wheel(&strip, QPointF(0, 30), 8);
    const int64_t first = strip.scale.viewFirst;
    strip.SetPlayhead(kStart + 90 * kSecond, false, false);
    EXPECT_EQ(strip.scale.viewFirst, first);
    strip.SetPlayhead(kStart + 91 * kSecond, true, false);
    EXPECT_GT(strip.scale.viewFirst, first);
    EXPECT_GE(TimelinePixelOf(strip.scale, kStart + 91 * kSecond), 0.0);
    EXPECT_LE(TimelinePixelOf(strip.scale, kStart + 91 * kSecond), 1000.0);
}

// Heights: about 70 pixels with few cameras, at least 3 pixels a lane with many.
TEST(TimelineStripHeight, GrowsWithTheCamerasAtThreePixelsALane)
{
    EXPECT_EQ(TimelineStrip::PreferredHeight(1), kTimelineDefaultHeight);
    EXPECT_EQ(TimelineStrip::PreferredHeight(16), kTimelineDefaultHeight);
    EXPECT_GE(TimelineStrip::PreferredHeight(64), kTimelineRulerHeight + 64 * kTimelineMinLaneHeight);
    TimelineStrip strip;
    strip.resize(800, TimelineStrip::PreferredHeight(64));
    strip.SetSummary(std::make_unique<FootageSummary>(), 64);
    int lanes = 0;
    for (int y = 0; y < strip.height(); ++y) {
        lanes = std::max(lanes, strip.LaneAt(y) + 1);
    }
    EXPECT_EQ(lanes, 64);
}

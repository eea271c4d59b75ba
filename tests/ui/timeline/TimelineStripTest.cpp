// The timeline strip on its own: its time axis (pixels to times, zoom around the pointer, pan,
// limits, folded gaps), the ruler's steps and labels, what it draws for a summary with gaps, its
// seeks, the marked range, its tooltip, its lanes at many cameras and its menu's fold toggle.
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "recording/CaptionText.h"
#include "tests/ui/ViewTestSupport.h"
#include "ui/timeline/TimelineFolds.h"
#include "ui/timeline/TimelineRuler.h"
#include "ui/timeline/TimelineScale.h"
#include "ui/timeline/TimelineStrip.h"

namespace {

constexpr int64_t kStart = 126779802900;   // Mar 05,2010 14:07:09.000
constexpr int64_t kSecond = 100;
constexpr int64_t kMinute = 60 * kSecond;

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
    // Linear, and with twenty minutes folded in the middle of the hour.
    for (const bool folded : {false, true}) {
        for (const Case& c : {Case{500, 0.8}, Case{123, 0.5}, Case{870, 0.1}, Case{640, 0.01}, Case{250, 1.25}}) {
            TimelineScale scale = Scale(3600 * kSecond, 1000);
            if (folded) {
                SetTimelineFolds(scale, {{kStart + 20 * kMinute, kStart + 40 * kMinute}});
            }
            ZoomTimelineAround(scale, 400, 0.3);   // somewhere inside, so neither end holds the zoom
            const int64_t before = TimelineTimeAt(scale, c.x);
            ZoomTimelineAround(scale, c.x, c.factor);
            // Within a fold a pixel stands for more time than elsewhere.
            const int64_t pixel = std::max(TimelineHundredthsPerPixel(scale),
                                           TimelineTimeAt(scale, c.x + 1) - TimelineTimeAt(scale, c.x));
            EXPECT_LE(std::llabs(TimelineTimeAt(scale, c.x) - before), pixel)
                << "x " << c.x << " factor " << c.factor << " folded " << folded;
        }
    }
}

// Half an hour of footage, an hour and two minutes of nothing, half an hour again: folded, the gap
// takes its mark's width and the footage the rest; every mapping goes through the fold both ways.
TEST(TimelineScale, AFoldedGapTakesItsMarksWidthAndMapsBothWays)
{
    const TimelineFold gap{kStart + 30 * kMinute, kStart + 92 * kMinute};
    TimelineScale scale = Scale(122 * kMinute, 1000);
    SetTimelineFolds(scale, {gap});
    ASSERT_TRUE(TimelineFoldClosed(scale, scale.folds[0]));
    // The whole still fits, each half of the footage on its side of the mark.
    const double perPixel = 60.0 * kMinute / (1000 - kTimelineFoldPixels);
    EXPECT_NEAR(TimelinePixelOf(scale, gap.first), 30 * kMinute / perPixel, 1.0);
    EXPECT_NEAR(TimelinePixelOf(scale, gap.last) - TimelinePixelOf(scale, gap.first), kTimelineFoldPixels, 0.01);
    EXPECT_NEAR(TimelinePixelOf(scale, scale.wholeLast), 1000.0, 1.0);
    EXPECT_LE(TimelinePixelOf(scale, scale.wholeLast), 1000.0);
    // Each side at one zoom: a pixel past the mark is a pixel's time past the gap.
    const double afterMark = TimelinePixelOf(scale, gap.last);
    for (const double x : {0.0, 123.0, 460.0, afterMark + 3, afterMark + 200, 999.0}) {
        const int64_t expected = x < afterMark ? kStart + std::llround(x * perPixel)
                                               : gap.last + std::llround((x - afterMark) * perPixel);
        EXPECT_NEAR(static_cast<double>(TimelineTimeAt(scale, x)), static_cast<double>(expected), perPixel) << x;
        EXPECT_NEAR(TimelinePixelOf(scale, TimelineTimeAt(scale, x)), x, 0.01) << x;
    }
    // Within the mark, times run through the gap in proportion.
    EXPECT_NEAR(static_cast<double>(TimelineTimeAt(scale, TimelinePixelOf(scale, gap.first) + kTimelineFoldPixels / 2)),
                static_cast<double>(gap.first + 31 * kMinute), 60.0 * kSecond);

    // Zoomed in after the gap, a pan back crosses the mark in its own 64 pixels.
    ZoomTimelineAround(scale, afterMark + 10, 0.01);
    FollowTimeline(scale, gap.last + kMinute, true);
    const double markLeft = TimelinePixelOf(scale, gap.first);
    PanTimeline(scale, -200);
    EXPECT_NEAR(TimelinePixelOf(scale, gap.first), markLeft + 200, 1.0);
    EXPECT_NEAR(TimelinePixelOf(scale, gap.last) - TimelinePixelOf(scale, gap.first), kTimelineFoldPixels, 0.01);

    // Unfolded, the axis is linear again and the whole shows as before.
    ShowWholeTimeline(scale);
    SetTimelineFolds(scale, {});
    EXPECT_EQ(scale.viewSpan, 122 * kMinute);
    EXPECT_EQ(TimelineTimeAt(scale, 500), kStart + 61 * kMinute);

    // A gap narrower than its mark at the zoom shown stays as it is: a month with six minutes out.
    TimelineScale month = Scale(30LL * 24 * 60 * kMinute, 1000);
    SetTimelineFolds(month, {{kStart + 10 * kMinute, kStart + 16 * kMinute}});
    EXPECT_FALSE(TimelineFoldClosed(month, month.folds[0]));
    EXPECT_EQ(month.viewSpan, 30LL * 24 * 60 * kMinute);
    EXPECT_EQ(TimelineTimeAt(month, 500), kStart + 15LL * 24 * 60 * kMinute);
}

// Only stretches where no lane has pictures or sound fold, and only past five minutes.
TEST(TimelineFolds, FoldsGapsOfEveryLaneLongerThanFiveMinutes)
{
    FootageSummary summary;
    summary.lanes.resize(2);
    const auto runs = [](std::initializer_list<FootageRun> list) {
        std::vector<FootageRun> all(list);
        return all;
    };
    for (int32_t level = 0; level < kFootageLevels; ++level) {
        // Lane 0: 0-10, 14-20 (a four-minute gap), 40-50, 60-70 min; lane 1 sound over 45-65.
        summary.lanes[0].video[level] = runs({{kStart, kStart + 10 * kMinute},
                                              {kStart + 14 * kMinute, kStart + 20 * kMinute},
                                              {kStart + 40 * kMinute, kStart + 50 * kMinute},
                                              {kStart + 60 * kMinute, kStart + 70 * kMinute}});
        summary.lanes[1].audio[level] = runs({{kStart + 45 * kMinute, kStart + 65 * kMinute}});
    }
    const std::vector<TimelineFold> gaps = FindFoldableGaps(summary);
    ASSERT_EQ(gaps.size(), 1u);
    EXPECT_EQ(gaps[0].first, kStart + 20 * kMinute);
    EXPECT_EQ(gaps[0].last, kStart + 40 * kMinute);

    struct Case {
        int64_t length;
        const char* text;
    };
    const Case cases[] = {
        {5 * kMinute + 1, "5 min"},
        {62 * kMinute + 59 * kSecond, "1 h 02 min"},
        {23 * 60 * kMinute + 59 * kMinute, "23 h 59 min"},
        {26 * 60 * kMinute, "1 d 02 h"},
        {400LL * 24 * 60 * kMinute, "400 d 00 h"},
    };
    for (const Case& c : cases) {
        char text[32] = {};
        FormatGapLength(c.length, text, sizeof text);
        EXPECT_STREQ(text, c.text);
    }
    char tiny[4] = {};
    FormatGapLength(62 * kMinute, tiny, sizeof tiny);
    EXPECT_STREQ(tiny, "1 h");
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
    EXPECT_NE(inGap.find("Camera 1 (unit 0 channel 1)"), std::string::npos) << inGap;
    EXPECT_NE(inGap.find("sound only"), std::string::npos) << inGap;
    // Named by its channel, as everywhere else, not by its lane.
    const std::string second = strip.ToolTipAt(QPoint(450, LaneY(1)));
    EXPECT_NE(second.find("Camera 6 (unit 1 channel 2)"), std::string::npos) << second;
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

// Heights: about 70 pixels with few cameras, six pixels a lane with many, and no taller than
// sixteen of them.
TEST(TimelineStripHeight, GrowsWithTheCamerasUpToSixteenLanes)
{
    EXPECT_EQ(TimelineStrip::PreferredHeight(1), kTimelineDefaultHeight);
    EXPECT_EQ(TimelineStrip::PreferredHeight(8), kTimelineDefaultHeight);
    EXPECT_EQ(TimelineStrip::PreferredHeight(16), kTimelineRulerHeight + 6 + 16 * kTimelineMinLaneHeight);
    EXPECT_EQ(TimelineStrip::PreferredHeight(64), TimelineStrip::PreferredHeight(16));
}

namespace {

// `lanes` lanes over 64 minutes, lane k with pictures over minute k only (a diagonal, so a column
// tells which lane is drawn where) and sound over the whole.
std::unique_ptr<FootageSummary> Diagonal(int32_t lanes)
{
    auto summary = std::make_unique<FootageSummary>();
    summary->lanes.resize(static_cast<size_t>(lanes));
    for (int32_t lane = 0; lane < lanes; ++lane) {
        FootageLane& footage = summary->lanes[static_cast<size_t>(lane)];
        footage.channelNumber = lane;
        for (int32_t level = 0; level < kFootageLevels; ++level) {
            footage.video[level] = {{kStart + lane * kMinute, kStart + (lane + 1) * kMinute}};
            footage.audio[level] = {{kStart, kStart + 64 * kMinute}};
        }
    }
    summary->first = kStart;
    summary->last = kStart + 64 * kMinute;
    return summary;
}

// The rows lane `lane` takes as scrolled, first and last; {-1, -1} when it is out of sight.
std::pair<int, int> LaneRows(const TimelineStrip& strip, int32_t lane)
{
    std::pair<int, int> rows{-1, -1};
    for (int y = 0; y < strip.height(); ++y) {
        if (strip.LaneAt(y) == lane) {
            rows = {rows.first < 0 ? y : rows.first, y};
        }
    }
    return rows;
}

}  // namespace

// At 16 and 64 cameras every lane takes at least six rows with a row of background under it, a
// scroll bar brings the rest into sight, and the lane drawn under the pointer is the one the
// tooltip names: top, middle and bottom.
TEST(TimelineStripLanes, ManyCamerasKeepTheirLanesApartAndNamed)
{
    for (const int32_t lanes : {16, 64}) {
        TimelineStrip strip;
        strip.resize(1024, TimelineStrip::PreferredHeight(lanes));
        strip.SetSummary(Diagonal(lanes), lanes);
        strip.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&strip));
        auto* scroll = strip.findChild<QScrollBar*>();
        ASSERT_NE(scroll, nullptr);
        EXPECT_EQ(scroll->isVisible(), lanes > kTimelineShownLanes) << lanes;
        const QColor background = PixelAt(Grab(&strip), 2, kTimelineRulerHeight + 1);   // above the first lane
        for (const int32_t lane : {0, lanes / 2, lanes - 1}) {
            SCOPED_TRACE("lanes " + std::to_string(lanes) + ", lane " + std::to_string(lane));
            scroll->setValue(lane * kTimelineMinLaneHeight);
            const auto [top, bottom] = LaneRows(strip, lane);
            ASSERT_GE(top, kTimelineRulerHeight);
            EXPECT_GE(bottom - top + 1, kTimelineMinLaneHeight);
            // Its minute of pictures stands in its own column, its bottom row is the background.
            const int x = static_cast<int>(TimelinePixelOf(strip.scale, kStart + lane * kMinute + kMinute / 2));
            const QImage image = Grab(&strip);
            const QColor pictures = PixelAt(image, x, top);
            EXPECT_NE(pictures, background);
            const int minutes3 = 3 * strip.scale.width / 64;
            EXPECT_NE(PixelAt(image, lane < 32 ? x + minutes3 : x - minutes3, top), pictures);
            EXPECT_EQ(PixelAt(image, x, bottom), background);
            EXPECT_NE(PixelAt(image, x, bottom - 1), background);   // the sound, just above
            const std::string tip = strip.ToolTipAt(QPoint(x, top + 1));
            const std::string name = "Camera " + std::to_string(lane + 1) + " (unit " + std::to_string(lane / 4) +
                                     " channel " + std::to_string(lane % 4 + 1) + ")";
            EXPECT_NE(tip.find(name), std::string::npos) << tip;
            EXPECT_EQ(tip.find("no pictures"), std::string::npos) << tip;
        }
        // The ruler stays put over lanes scrolled under it.
        EXPECT_EQ(strip.LaneAt(kTimelineRulerHeight - 1), -1);
    }
}

namespace {

// Two lanes: half an hour of pictures, an hour and two minutes of nothing, half an hour again.
constexpr int64_t kGapFirst = kStart + 30 * kMinute;
constexpr int64_t kGapLast = kStart + 92 * kMinute;

std::unique_ptr<FootageSummary> WithLongGap()
{
    auto summary = std::make_unique<FootageSummary>();
    summary->lanes.resize(2);
    for (int32_t lane = 0; lane < 2; ++lane) {
        summary->lanes[static_cast<size_t>(lane)].channelNumber = lane;
        for (int32_t level = 0; level < kFootageLevels; ++level) {
            summary->lanes[static_cast<size_t>(lane)].video[level] = {{kStart, kGapFirst},
                                                                      {kGapLast, kGapLast + 30 * kMinute}};
        }
    }
    summary->first = kStart;
    summary->last = kGapLast + 30 * kMinute;
    return summary;
}

QAction* FoldToggle(QMenu& menu)
{
    for (QAction* action : menu.actions()) {
        if (action->text().startsWith(QStringLiteral("Fold gaps"))) {
            return action;
        }
    }
    return nullptr;
}

}  // namespace

// The long gap is folded from the start: a hatched mark of its own width, its length on hover; a
// click or a drag past it seeks to the time after the gap, and the marked range is drawn there.
// The menu's toggle unfolds it, and the strip is linear again.
TEST(TimelineStripFolds, ALongGapFoldsAndEverythingMapsThroughIt)
{
    TimelineStrip strip;
    strip.resize(1000, TimelineStrip::PreferredHeight(2));
    strip.SetSummary(WithLongGap(), 2);
    strip.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&strip));
    ASSERT_TRUE(strip.FoldsGaps());
    ASSERT_EQ(strip.scale.folds.size(), 1u);

    const double markLeft = TimelinePixelOf(strip.scale, kGapFirst);
    const double markRight = TimelinePixelOf(strip.scale, kGapLast);
    EXPECT_NEAR(markRight - markLeft, kTimelineFoldPixels, 0.01);
    const int lane = LaneRows(strip, 0).first + 1;
    const QImage folded = Grab(&strip);
    const QColor footage = PixelAt(folded, 10, lane);
    const int middle = static_cast<int>((markLeft + markRight) / 2);
    EXPECT_NE(PixelAt(folded, middle, lane), footage);
    const std::string overMark = strip.ToolTipAt(QPoint(middle, lane));
    EXPECT_NE(overMark.find("No footage for 1 h 02 min"), std::string::npos) << overMark;

    // Clicks on either side and a drag across the mark seek to the times on the scale's two sides.
    const double perPixel = 60.0 * kMinute / (strip.scale.width - kTimelineFoldPixels);
    QSignalSpy seeks(&strip, &TimelineStrip::seekRequested);
    struct Case {
        int x;
        int64_t time;
    };
    const int after = static_cast<int>(std::ceil(markRight)) + 3;
    const Case cases[] = {
        {200, kStart + std::llround(200 * perPixel)},
        {after, kGapLast + std::llround((after - markRight) * perPixel)},
        {900, kGapLast + std::llround((900 - markRight) * perPixel)},
    };
    for (const Case& c : cases) {
        seeks.clear();
        QTest::mouseClick(&strip, Qt::LeftButton, Qt::NoModifier, QPoint(c.x, lane));
        ASSERT_EQ(seeks.size(), 1) << c.x;
        EXPECT_NEAR(static_cast<double>(seeks[0][0].toLongLong()), static_cast<double>(c.time), perPixel) << c.x;
        char caption[64] = {};
        FormatWallClockCaption(seeks[0][0].toLongLong(), caption, sizeof caption);
        EXPECT_EQ(strip.ToolTipAt(QPoint(c.x, 5)), caption) << c.x;
    }
    seeks.clear();
    QTest::mousePress(&strip, Qt::LeftButton, Qt::NoModifier, QPoint(200, lane));
    Drag(&strip, QPoint(after, lane), Qt::LeftButton);
    QTest::mouseRelease(&strip, Qt::LeftButton, Qt::NoModifier, QPoint(after, lane));
    ASSERT_EQ(seeks.size(), 2);
    EXPECT_NEAR(static_cast<double>(seeks[1][0].toLongLong()), static_cast<double>(cases[1].time), perPixel);

    // A range marked after the gap lightens its own columns, not those before the mark.
    strip.SetPlayhead(kGapLast + 5 * kMinute, false, false);
    strip.MarkStartAtPlayhead();
    strip.SetPlayhead(kGapLast + 10 * kMinute, false, false);
    strip.MarkEndAtPlayhead();
    strip.SetPlayhead(-1, false, false);
    const QImage marked = Grab(&strip);
    const int inRange = static_cast<int>(markRight + 7.5 * kMinute / perPixel);
    EXPECT_NE(PixelAt(marked, inRange, lane), PixelAt(folded, inRange, lane));
    EXPECT_EQ(PixelAt(marked, 200, lane), PixelAt(folded, 200, lane));

    // The wheel zooms around a time past the gap.
    const int64_t underPointer = TimelineTimeAt(strip.scale, after);
    Wheel(&strip, QPointF(after, lane), 3);
    EXPECT_NEAR(static_cast<double>(TimelineTimeAt(strip.scale, after)), static_cast<double>(underPointer),
                static_cast<double>(TimelineHundredthsPerPixel(strip.scale)));
    QTest::mouseDClick(&strip, Qt::LeftButton, Qt::NoModifier, QPoint(500, lane));

    // Off from the menu: linear, the gap drawn at its length, nothing said of a fold.
    QMenu menu;
    strip.FillContextMenu(&menu);
    QAction* toggle = FoldToggle(menu);
    ASSERT_NE(toggle, nullptr);
    EXPECT_TRUE(toggle->isChecked());
    QSignalSpy changes(&strip, &TimelineStrip::foldGapsChanged);
    toggle->trigger();
    ASSERT_EQ(changes.size(), 1);
    EXPECT_FALSE(strip.FoldsGaps());
    EXPECT_TRUE(strip.scale.folds.empty());
    const int64_t whole = 122 * kMinute;
    for (const int x : {200, after, 900}) {
        EXPECT_EQ(TimelineTimeAt(strip.scale, x), kStart + std::llround(x * static_cast<double>(whole) / 1000)) << x;
    }
    const int inGap = static_cast<int>(61 * kMinute * 1000 / whole);
    EXPECT_EQ(strip.ToolTipAt(QPoint(inGap, lane)).find("No footage"), std::string::npos);
    EXPECT_NE(PixelAt(Grab(&strip), inGap, lane), footage);
    // And on again, the whole still in sight.
    strip.SetFoldGaps(true);
    EXPECT_NEAR(TimelinePixelOf(strip.scale, kGapLast) - TimelinePixelOf(strip.scale, kGapFirst), kTimelineFoldPixels,
                0.01);
    EXPECT_EQ(strip.scale.viewFirst, kStart);
}

// The timeline in the main dialog: its summary of a recording the tests write, its seeks of every
// view, its place between the grid and the controls (shown, hidden, remembered), the marked
// range's keys and what the range prefills, a recording with damaged times, and a set of
// recordings hours apart with the gap between them folded.
#include <QApplication>
#include <QMenu>
#include <QSlider>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "app/GoToTimeDialog.h"
#include "app/TimelineController.h"
#include "playback/QelSmartHandler.h"
#include "recording/CaptionText.h"
#include "recording/RecordingWriter.h"
#include "tests/app/PlayerFixture.h"
#include "tests/video/VideoFixtures.h"
#include "ui/timeline/TimelineStrip.h"
#include "ui/views/CCamera.h"
#include "ui/views/CameraContextMenu.h"
#include "video/JpegEncoder.h"

namespace {

class CaptionResponder : public GoToTimeResponder {
public:
    bool OnGoToTime(const std::string& caption, int64_t*) override
    {
        captions.push_back(caption);
        return false;
    }
    std::vector<std::string> captions;
};

void Wheel(QWidget* widget, const QPointF& at, int notches)
{
    QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, notches * 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

class TimelineTest : public PlayerTest {
protected:
    TimelineTest() { SetGoToTimeResponder(&goToTime); }
    ~TimelineTest() override { SetGoToTimeResponder(nullptr); }

    TimelineStrip* Strip() const { return dlg->m_timeline->Strip(); }
    bool SummaryReady() const
    {
        return WaitUntil([&] { return Strip()->Summary() != nullptr && !Strip()->Loading(); });
    }
    int64_t TimeOf(const MixedRecording& mixed, size_t record) const
    {
        return CaptionWallClock(mixed.captions[record].c_str());
    }
    // Clicks the strip at x over the first lane and waits for the seek to settle.
    bool ClickStrip(int x)
    {
        return SettlesPaused([&] { QTest::mouseClick(Strip(), Qt::LeftButton, Qt::NoModifier, QPoint(x, 25)); });
    }

    CaptionResponder goToTime;
};

// Runs of one channel of a mixed recording: pictures at most two seconds apart join.
std::vector<FootageRun> WrittenRuns(const MixedRecording& mixed, int32_t channel)
{
    std::vector<FootageRun> runs;
    for (size_t r = 0; r < mixed.captions.size(); ++r) {
        if (mixed.channels[r] != channel) {
            continue;
        }
        const int64_t time = CaptionWallClock(mixed.captions[r].c_str());
        if (!runs.empty() && time - runs.back().last <= kFootageJoinHundredths) {
            runs.back().last = time;
        } else {
            runs.push_back({time, time});
        }
    }
    return runs;
}

QAction* ActionNamed(QMenu& menu, const QString& prefix)
{
    for (QAction* action : menu.actions()) {
        if (action->text().startsWith(prefix)) {
            return action;
        }
    }
    return nullptr;
}

bool SameRuns(const std::vector<FootageRun>& a, const std::vector<FootageRun>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const FootageRun& x, const FootageRun& y) { return x.first == y.first && x.last == y.last; });
}

}  // namespace

// The summary holds exactly the runs written, a gap included; a click at a pixel brings every
// view to that pixel's time, at three zoom levels, and moves the slider with it.
TEST_F(TimelineTest, ClickSeeksEveryViewToTheTimeOfThePixel)
{
    const std::vector<MixedChannelSpec> channels = {
        {.codec = kVideoCodecH264, .intervalMs = 40, .keyInterval = 12},
        {.codec = kVideoCodecMpeg4, .intervalMs = 120, .keyInterval = 10},
        {.codec = kVideoCodecJpeg, .intervalMs = 200, .keyInterval = 1, .gapFromMs = 4000, .gapToMs = 9000},
    };
    const MixedRecording mixed = WriteMixedRecording(dir, "mixed", channels, 12000);
    StartPlaying(mixed.media);
    ASSERT_TRUE(SummaryReady());
    const FootageSummary& summary = *Strip()->Summary();
    ASSERT_EQ(summary.lanes.size(), channels.size());
    for (int32_t c = 0; c < static_cast<int32_t>(channels.size()); ++c) {
        EXPECT_TRUE(SameRuns(summary.lanes[static_cast<size_t>(c)].video[0], WrittenRuns(mixed, c + 1))) << c;
    }
    EXPECT_EQ(summary.lanes[2].video[0].size(), 2u);

    for (const int notches : {0, 4, 8}) {
        Wheel(Strip(), QPointF(300, 25), notches);
        for (const int x : {37, 333, 612}) {
            SCOPED_TRACE("zoom " + std::to_string(notches) + ", x " + std::to_string(x));
            const int64_t pixelTime = TimelineTimeAt(Strip()->scale, x);
            ASSERT_TRUE(ClickStrip(x));
            // The instant every view was brought to is the pixel's own time, and the playhead
            // stands there (not on a picture's time before it).
            const int64_t instant = Handler()->shownTime.load();
            EXPECT_EQ(instant, pixelTime);
            EXPECT_EQ(Strip()->Playhead(), pixelTime);
            // Every view shows its channel's last picture at or before the instant.
            int32_t lastRecord = -1;
            for (int32_t c = 1; c <= static_cast<int32_t>(channels.size()); ++c) {
                int32_t shown = -1;
                for (size_t r = 0; r < mixed.captions.size(); ++r) {
                    if (TimeOf(mixed, r) <= instant) {
                        lastRecord = std::max(lastRecord, static_cast<int32_t>(r));
                        shown = mixed.channels[r] == c ? static_cast<int32_t>(r) : shown;
                    }
                }
                ASSERT_GE(shown, 0);
                EXPECT_EQ(Caption(c - 1), mixed.captions[static_cast<size_t>(shown)]) << "view " << c - 1;
                EXPECT_EQ(View(c - 1)->dimmed.load(), instant - TimeOf(mixed, static_cast<size_t>(shown)) > 200);
            }
            // The slider follows the position's report, posted to the window as the seek ends.
            WaitUntil([&] { return dlg->m_sliderPosition->value() == lastRecord; }, 2000);
            EXPECT_EQ(dlg->m_sliderPosition->value(), lastRecord);
        }
    }
}

// The strip takes its height from the grid, never from the controls; T and the views' menu hide
// and show it, and the choice outlives the window.
TEST_F(TimelineTest, HidesAndShowsAndRemembersTheChoice)
{
    Start();
    dlg->resize(800, 600);
    QApplication::processEvents();
    const QRect slider = dlg->m_sliderPosition->geometry();
    ASSERT_TRUE(Strip()->isVisible());
    EXPECT_EQ(dlg->m_wndCameraWindow.geometry(), QRect(5, 5, 790, 510 - kTimelineDefaultHeight));
    EXPECT_EQ(Strip()->geometry(), QRect(5, 5 + 510 - kTimelineDefaultHeight, 790, kTimelineDefaultHeight));

    dlg->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    QTest::keyClick(dlg.get(), Qt::Key_T);
    EXPECT_FALSE(Strip()->isVisible());
    EXPECT_EQ(dlg->m_wndCameraWindow.geometry(), QRect(5, 5, 790, 510));
    EXPECT_EQ(dlg->m_sliderPosition->geometry(), slider);

    // A new window starts as the last one was left.
    dlg.reset();
    Start();
    EXPECT_FALSE(dlg->m_timeline->Shown());
    EXPECT_FALSE(Strip()->isVisible());
    QMenu menu;
    FillCameraContextMenu(View(0), &menu);
    QAction* toggle = nullptr;
    for (QAction* action : menu.actions()) {
        toggle = action->text() == QStringLiteral("Show timeline") ? action : toggle;
    }
    ASSERT_NE(toggle, nullptr);
    EXPECT_FALSE(toggle->isChecked());
    toggle->trigger();
    EXPECT_TRUE(dlg->m_timeline->Shown());
    EXPECT_TRUE(Strip()->isVisible());
    dlg.reset();
    Start();
    EXPECT_TRUE(Strip()->isVisible());
}

// I and O (or [ and ]) mark a range at the playhead; go to time offers its start; Escape clears it
// first and only then closes the window.
TEST_F(TimelineTest, MarkedRangeKeysPrefillAndEscape)
{
    PlayerRecordingSpec spec;
    spec.frames = 200;
    const PlayerRecording recording = WritePlayerRecording(dir, "range", spec);
    StartPlaying(recording.media);
    ASSERT_TRUE(SummaryReady());
    dlg->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));

    ASSERT_TRUE(ClickStrip(200));
    const int64_t from = Strip()->Playhead();
    QTest::keyClick(dlg.get(), Qt::Key_I);
    ASSERT_TRUE(ClickStrip(500));
    const int64_t to = Strip()->Playhead();
    QTest::keyClick(dlg.get(), Qt::Key_O);
    int64_t markedFrom = 0;
    int64_t markedTo = 0;
    ASSERT_TRUE(dlg->MarkedRange(&markedFrom, &markedTo));
    EXPECT_EQ(markedFrom, from);
    EXPECT_EQ(markedTo, to);

    dlg->OnGoToTime();
    ASSERT_EQ(goToTime.captions.size(), 1u);
    EXPECT_EQ(CaptionWallClock(goToTime.captions[0].c_str()), from);

    // The bracket keys do the same.
    ASSERT_TRUE(ClickStrip(300));
    QTest::keyClick(dlg.get(), Qt::Key_BracketLeft);
    ASSERT_TRUE(dlg->MarkedRange(&markedFrom, &markedTo));
    EXPECT_EQ(markedFrom, Strip()->Playhead());
    EXPECT_EQ(markedTo, to);
    ASSERT_TRUE(ClickStrip(400));
    QTest::keyClick(dlg.get(), Qt::Key_BracketRight);
    ASSERT_TRUE(dlg->MarkedRange(&markedFrom, &markedTo));
    EXPECT_EQ(markedTo, Strip()->Playhead());

    QTest::keyClick(dlg.get(), Qt::Key_Escape);
    EXPECT_FALSE(dlg->MarkedRange(&markedFrom, &markedTo));
    EXPECT_TRUE(dlg->isVisible());
    QTest::keyClick(dlg.get(), Qt::Key_Escape);
    EXPECT_FALSE(dlg->isVisible());
}

// Packets without a date and an index record past the end of the media file leave holes in the
// footage; the recording opens, plays and its strip draws.
TEST_F(TimelineTest, DamagedTimesLeaveHolesAndTheStripStillDraws)
{
    std::vector<uint8_t> jpeg;
    ASSERT_EQ(EncodeJpeg(PatternPicture(64, 48, 0).data(), 64, 48, 80, false, &jpeg), 0);
    const std::string media = dir.File("damaged.kvr");
    const std::string index = dir.File("damaged.idx");
    RecordingWriter writer;
    ASSERT_EQ(writer.Create(media, index), 0);
    for (int32_t i = 0; i < 100; ++i) {
        PacketSpec spec;
        spec.year = 2026;
        spec.month = (i >= 40 && i < 60) ? 0 : 3;   // twenty packets without a date: a 4 s hole
        spec.day = 4;
        spec.hour = 5;
        spec.second = static_cast<uint8_t>(i / 5);
        spec.hundredths = static_cast<uint8_t>(i % 5 * 20);
        ASSERT_GE(writer.WritePacket(MakeJpegPacketSpec(spec, jpeg), 0x00), 0);
    }
    ASSERT_EQ(writer.Close(), 0);
    StartPlaying(media);
    ASSERT_TRUE(SummaryReady());
    const FootageSummary& summary = *Strip()->Summary();
    EXPECT_EQ(summary.untimed, 20);
    ASSERT_EQ(summary.lanes.size(), 1u);
    EXPECT_EQ(summary.lanes[0].video[0].size(), 2u);
    const QImage picture = Strip()->grab().toImage();
    EXPECT_FALSE(picture.isNull());
    ASSERT_TRUE(ClickStrip(Strip()->width() / 2));
    EXPECT_GE(Strip()->Playhead(), summary.first);
}

// Two recordings of four cameras two hours apart, opened as a folder: the strip folds the gap
// between them, so a click just before the break shows the first recording's last pictures and
// one just after it the second's first. The strip's menu turns folding off beside the window's
// own items, the strip turns linear, and the choice outlives the window.
TEST_F(TimelineTest, ASetHoursApartFoldsTheGapBetweenItsRecordings)
{
    const std::string folder = dir.File("day");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    const PlayerRecording earlier = WritePlayerRecording(dir, "day/a", {.channels = 4, .frames = 50});
    const PlayerRecording later =
        WritePlayerRecording(dir, "day/b", {.channels = 4, .frames = 50, .startMs = 2 * 3600 * 1000});
    const size_t lastOfCamera1 = 49 * 4;   // records go frame by frame, cameras in order
    Start();
    dlg->OpenRecordings({folder});
    ASSERT_TRUE(SummaryReady());
    ASSERT_EQ(Strip()->scale.folds.size(), 1u);
    const TimelineFold gap = Strip()->scale.folds[0];
    EXPECT_EQ(gap.first, CaptionWallClock(earlier.captions[earlier.captions.size() - 1].c_str()));
    EXPECT_EQ(gap.last, CaptionWallClock(later.captions[0].c_str()));
    ASSERT_TRUE(TimelineFoldClosed(Strip()->scale, gap));

    const int before = static_cast<int>(std::floor(TimelinePixelOf(Strip()->scale, gap.first))) - 1;
    const int after = static_cast<int>(std::ceil(TimelinePixelOf(Strip()->scale, gap.last))) + 1;
    ASSERT_TRUE(ClickStrip(before));
    const int64_t frame = (Strip()->Playhead() - CaptionWallClock(earlier.captions[0].c_str())) / 4;   // 40 ms apart
    ASSERT_GE(frame, 45);
    // A picture the screen's cap held back during the seek is shown by the window a moment later.
    const auto shows = [&](int32_t view, const std::string& caption) {
        return WaitUntil([&] { return Caption(view) == caption; }, 2000);
    };
    EXPECT_TRUE(shows(0, earlier.captions[static_cast<size_t>(frame) * 4])) << Caption(0);
    ASSERT_TRUE(ClickStrip(after));
    EXPECT_TRUE(shows(0, later.captions[0])) << Caption(0);
    EXPECT_TRUE(shows(3, later.captions[3])) << Caption(3);

    QMenu menu;
    Strip()->FillContextMenu(&menu);
    QAction* fold = ActionNamed(menu, QStringLiteral("Fold gaps"));
    ASSERT_NE(fold, nullptr);
    EXPECT_NE(ActionNamed(menu, QStringLiteral("Show timeline")), nullptr);
    fold->trigger();
    EXPECT_TRUE(Strip()->scale.folds.empty());
    // Linear, the same pixel now stands in the gap: the first recording's last pictures.
    ASSERT_TRUE(ClickStrip(after));
    EXPECT_LT(Strip()->Playhead(), gap.last);
    EXPECT_EQ(Caption(0), earlier.captions[lastOfCamera1]);

    dlg.reset();
    Start();
    EXPECT_FALSE(Strip()->FoldsGaps());
}

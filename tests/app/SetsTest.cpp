// A folder of recordings in the window: one set on one timeline, a message naming what was left
// out, and time, seeks and exact steps that cross from one recording into the next.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSlider>
#include <sys/stat.h>

#include "app/CKvrPlayerDlg.h"
#include "app/EventsController.h"
#include "app/TimelineController.h"
#include "playback/QelSmartHandler.h"
#include "recording/CaptionText.h"
#include "recording/FootageSummary.h"
#include "tests/app/PlayerFixture.h"
#include "tests/support/FileBytes.h"
#include "ui/timeline/TimelineStrip.h"

namespace {

class SetsTest : public PlayerTest {
protected:
    // Two recordings of one camera, ten pictures each, nine and a half seconds apart, and a third
    // whose index is missing; handed over in a folder of their own.
    void WriteFolder()
    {
        folder = dir.File("day one");
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        later = WritePlayerRecording(dir, "day one/b", {.channels = 1, .frames = 10, .gapMs = 40, .startMs = 10000});
        earlier = WritePlayerRecording(dir, "day one/a", {.channels = 1, .frames = 10, .gapMs = 40});
        ASSERT_TRUE(WriteFileBytes(folder + "/broken.kvr", {1, 2, 3}));
    }

    // Opens the folder as a set, once its run has begun (a run resets the settings as it begins).
    void OpenFolder()
    {
        dlg->OpenRecordings({folder});
        ASSERT_EQ(dlg->m_bSet, 1);
        ASSERT_TRUE(WaitUntil([&] { return Handler() != nullptr && Handler()->readCount.load() > 0; }));
    }

    int64_t TimeOf(const PlayerRecording& recording, size_t record) const
    {
        return CaptionWallClock(recording.captions[record].c_str());
    }

    std::string folder;
    PlayerRecording earlier;
    PlayerRecording later;
};

TEST_F(SetsTest, AFolderOpensAsOneSetNamingWhatWasLeftOut)
{
    WriteFolder();
    Start();
    dlg->OpenRecordings({folder});
    ASSERT_EQ(responder.warnings.size(), 1u);
    EXPECT_NE(responder.warnings[0].find("broken.kvr"), std::string::npos);
    EXPECT_NE(responder.warnings[0].find("index"), std::string::npos);
    EXPECT_EQ(dlg->m_bOpened, 1);
    EXPECT_TRUE(dlg->windowTitle().endsWith(QStringLiteral("day one (2 recordings)")));
    EXPECT_EQ(dlg->m_sliderPosition->maximum(), 20);
    EXPECT_EQ(dlg->m_wndCameraWindow.viewCount.load(), 1);

    // One time axis over both, with the gap between them a gap in the lane.
    TimelineStrip* strip = dlg->m_timeline->Strip();
    ASSERT_TRUE(WaitUntil([&] { return strip->Summary() != nullptr && !strip->Loading(); }));
    const FootageSummary& summary = *strip->Summary();
    ASSERT_EQ(summary.lanes.size(), 1u);
    ASSERT_EQ(summary.lanes[0].video[0].size(), 2u);
    EXPECT_EQ(summary.lanes[0].video[0][0].first, TimeOf(earlier, 0));
    EXPECT_EQ(summary.lanes[0].video[0][1].last, TimeOf(later, 9));

    // A folder without recordings says so, and what plays stays.
    const std::string empty = dir.File("empty");
    ASSERT_EQ(mkdir(empty.c_str(), 0755), 0);
    dlg->OpenRecordings({empty});
    ASSERT_EQ(responder.warnings.size(), 2u);
    EXPECT_NE(responder.warnings[1].find("No recording was found"), std::string::npos);
    EXPECT_EQ(dlg->m_bSet, 1);
    EXPECT_EQ(dlg->m_sliderPosition->maximum(), 20);
}

TEST_F(SetsTest, GoToTimeAndExactStepsCrossFromOneRecordingIntoTheNext)
{
    WriteFolder();
    Start();
    OpenFolder();

    ASSERT_TRUE(SettlesPaused([&] { dlg->GoToTime(TimeOf(later, 3)); }));
    EXPECT_EQ(Caption(0), later.captions[3]);
    ASSERT_TRUE(SettlesPaused([&] { dlg->GoToTime(TimeOf(later, 0)); }));
    EXPECT_EQ(Caption(0), later.captions[0]);

    // Back over the boundary to the earlier recording's last picture, and forwards again.
    ASSERT_TRUE(SettlesPaused([&] { dlg->OnExactStep(-1); }));
    EXPECT_EQ(Caption(0), earlier.captions[9]);
    EXPECT_EQ(Handler()->currentIndex.load(), 9);
    ASSERT_TRUE(SettlesPaused([&] { dlg->OnExactStep(1); }));
    EXPECT_EQ(Caption(0), later.captions[0]);

    // A time in the gap shows the earlier recording's last picture.
    ASSERT_TRUE(SettlesPaused([&] { dlg->GoToTime(TimeOf(earlier, 9) + 300); }));
    EXPECT_EQ(Caption(0), earlier.captions[9]);
}

// Play runs from the first recording through the second to the end, at the speed asked.
TEST_F(SetsTest, PlayRunsThroughTheBoundaryAtTheSpeedAsked)
{
    WriteFolder();
    Start();
    OpenFolder();
    Handler()->rate = kFastestRate;
    ASSERT_TRUE(WaitUntil([&] { return Caption(0) == later.captions[9]; }));
    EXPECT_EQ(Handler()->rate.load(), kFastestRate);
    EXPECT_EQ(Handler()->playMode.load(), kPlayForward);
    EXPECT_TRUE(responder.warnings.size() == 1u);   // the broken one only: no read failure at the boundary
}

}  // namespace

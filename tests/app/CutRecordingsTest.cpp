// Recordings cut short in the window: named once with where they are cut, played up to the cut,
// and, in a folder, passed over into the next recording by play, go to time and the timeline.
#include <gtest/gtest.h>

#include <QSlider>
#include <sys/stat.h>

#include "app/CKvrPlayerDlg.h"
#include "app/EventsController.h"
#include "app/TimelineController.h"
#include "playback/QelSmartControlThread.h"
#include "playback/QelSmartHandler.h"
#include "recording/CaptionText.h"
#include "tests/app/PlayerFixture.h"
#include "tests/support/CutRecording.h"
#include "ui/timeline/TimelineStrip.h"

namespace {

class CutRecordingsTest : public PlayerTest {
protected:
    int64_t TimeOf(const PlayerRecording& recording, size_t record) const
    {
        return CaptionWallClock(recording.captions[record].c_str());
    }

    // Four recordings of one camera, ten pictures each, ten seconds apart; the third's media file
    // ends inside its sixth packet while its index goes on.
    void WriteCutFolder()
    {
        folder = dir.File("night");
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        for (int part = 0; part < 4; ++part) {
            parts.push_back(WritePlayerRecording(dir, "night/hour" + std::to_string(part),
                                                 {.channels = 1, .frames = 10, .gapMs = 40, .startMs = 10000 * part}));
        }
        ASSERT_TRUE(CutMediaAtRecord(parts[2].media, parts[2].index, 5));
    }

    std::string folder;
    std::vector<PlayerRecording> parts;
};

TEST_F(CutRecordingsTest, AFolderNamesTheCutRecordingAndPlaysOnIntoTheNext)
{
    WriteCutFolder();
    Start();
    dlg->OpenRecordings({folder});
    ASSERT_EQ(responder.warnings.size(), 1u);
    EXPECT_NE(responder.warnings[0].find(parts[2].media + ": cut short at 05:00:20.16: 5 records past the end of the "
                                         "media file"),
              std::string::npos) << responder.warnings[0];
    EXPECT_TRUE(dlg->windowTitle().endsWith(QStringLiteral("night (4 recordings)")));
    EXPECT_EQ(dlg->m_sliderPosition->maximum(), 35);
    ASSERT_TRUE(WaitUntil([&] { return Handler() != nullptr && Handler()->readCount.load() > 0; }));

    // Go to time and the timeline into the fourth, and into what the third's index promised.
    ASSERT_TRUE(SettlesPaused([&] { dlg->GoToTime(TimeOf(parts[3], 3)); }));
    EXPECT_EQ(Caption(0), parts[3].captions[3]);
    ASSERT_TRUE(SettlesPaused([&] { dlg->GoToTime(TimeOf(parts[2], 8)); }));
    EXPECT_EQ(Caption(0), parts[2].captions[4]);
    ASSERT_TRUE(SettlesPaused([&] { emit dlg->m_timeline->Strip()->seekRequested(TimeOf(parts[3], 6), true); }));
    EXPECT_EQ(Caption(0), parts[3].captions[6]);

    // Play from the start runs through the third up to its cut and on to the end of the fourth.
    ASSERT_TRUE(SettlesPaused([&] { dlg->GoToTime(TimeOf(parts[0], 0)); }));
    Handler()->rate = kFastestRate;
    dlg->OnButtonPlay();
    ASSERT_TRUE(WaitUntil([&] { return Caption(0) == parts[3].captions[9]; }));
    EXPECT_EQ(responder.warnings.size(), 1u);
    EXPECT_EQ(dlg->m_bOpened, 1);
    EXPECT_NE(Status(), kThreadStopped);
}

// A lone recording cut short plays to its cut and pauses there, told once, not again on Play.
TEST_F(CutRecordingsTest, ALoneRecordingPlaysToItsCutAndIsToldOnce)
{
    const PlayerRecording recording = WritePlayerRecording(dir, "cut", {.channels = 1, .frames = 10, .gapMs = 20});
    ASSERT_TRUE(CutMediaAtRecord(recording.media, recording.index, 7));
    Start(recording.media);
    ASSERT_TRUE(WaitUntil([&] { return Caption(0) == recording.captions[6] && Status() == kThreadSuspended; }));
    ASSERT_EQ(responder.warnings.size(), 1u);
    EXPECT_NE(responder.warnings[0].find(recording.media + ": cut short at "), std::string::npos)
        << responder.warnings[0];
    EXPECT_EQ(dlg->m_sliderPosition->maximum(), 7);
    EXPECT_EQ(dlg->m_bOpened, 1);
    dlg->OnButtonStop();
    dlg->OnButtonPlay();
    ASSERT_TRUE(WaitUntil([&] { return Caption(0) == recording.captions[6] && Status() == kThreadSuspended; }));
    EXPECT_EQ(responder.warnings.size(), 1u);
}

}  // namespace

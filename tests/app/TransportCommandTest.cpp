// The commands of the main dialog's controls, driven through the real controls, watching the
// views and the playback thread.
#include <QCheckBox>
#include <QComboBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <chrono>
#include <thread>

#include "app/SpeedList.h"
#include "playback/QelSmartControlThread.h"
#include "playback/QelSmartHandler.h"
#include "tests/app/PlayerFixture.h"
#include "tests/support/StreamCapture.h"
#include "ui/views/CCamera.h"

namespace {

// The exact line the control thread writes to stderr when asked to resume a thread that was never
// started; the tests count it to tell which commands reached the thread.
constexpr const char kResumeRefused[] = "QelSmartControlThread::ResumeThread thread not started.";
// The matching line for a suspend request on a thread that was never started.
constexpr const char kSuspendRefused[] = "QelSmartControlThread::SuspendThread thread not started.";

// A left press and release at the button's centre, so the button reacts as it would to the user.
void Click(QAbstractButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

// Counts matches that may overlap, because the search restarts one character after each hit rather
// than after the whole match: "aa" in "aaa" counts 2.
size_t Occurrences(const std::string& text, const std::string& line)
{
    size_t count = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) {
        ++count;
    }
    return count;
}

// Counts a view's repaints.
class PaintCounter : public QObject {
public:
    // Returns false, so every event, paints included, still reaches the watched view; the filter
    // only counts.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return false;
    }
    int paints = 0;
};

using TransportCommandTest = PlayerTest;

// With nothing open, reverse, both steps and pause send nothing to the control thread and raise no
// warning. Play warns once. A keyboard seek asks the thread to resume, and the never-started
// thread refuses once.
TEST_F(TransportCommandTest, BeforeAnythingIsOpenedOnlyPlayAndSeekAnswer)
{
    Start();
    // Only what is written to stderr from here on is counted, so earlier start-up output cannot
    // change the totals below.
    StreamCapture errors(stderr);
    for (QPushButton* button : {dlg->m_btnReverse, dlg->m_btnStepBack, dlg->m_btnStepForward, dlg->m_btnPause}) {
        Click(button);
    }
    // Zero mentions of the thread's name shows that none of the four clicks reached the control
    // thread.
    EXPECT_EQ(Occurrences(errors.Text(), "QelSmartControlThread"), 0u);
    EXPECT_TRUE(responder.warnings.empty());

    Click(dlg->m_btnPlay);
    EXPECT_EQ(responder.warnings, std::vector<std::string>{"Invaild File"});

    // Key_Right moves the slider by one step, and that starts a seek.
    QTest::keyClick(dlg->m_sliderPosition, Qt::Key_Right);
    EXPECT_EQ(Occurrences(errors.Text(), kResumeRefused), 1u);
    EXPECT_EQ(Handler()->playMode.load(), kPlayNavigate);   // the seek waits for a run that never comes
    EXPECT_EQ(Status(), kThreadStopped);
    EXPECT_EQ(dlg->m_bOpened, 0);
    EXPECT_EQ(responder.warnings.size(), 1u);
}

// Play after Stop starts a fresh open from record 0 at Normal speed, even though the speed list
// still shows Fastest and the slider still stands where the stop left it.
TEST_F(TransportCommandTest, PlayAfterStopReopensFromTheStartAtNormalSpeed)
{
    // Frames far apart: the first one stays on screen long enough to be seen.
    const PlayerRecording recording = WritePlayerRecording(dir, "rec", {.channels = 1, .frames = 6, .gapMs = 1500});
    StartPlaying(recording.media);
    // Key_End selects the list's last entry, Fastest.
    QTest::keyClick(dlg->m_comboSpeed, Qt::Key_End);
    EXPECT_EQ(Handler()->rate.load(), kFastestRate);
    // Each seek settles paused before the next begins: Home goes to record 0, and three Rights
    // then reach record 3, whose caption and slider value are checked next.
    ASSERT_TRUE(SettlesPaused([&] { QTest::keyClick(dlg->m_sliderPosition, Qt::Key_Home); }));
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(SettlesPaused([&] { QTest::keyClick(dlg->m_sliderPosition, Qt::Key_Right); }));
    }
    EXPECT_EQ(Caption(0), recording.captions[3]);
    EXPECT_EQ(dlg->m_sliderPosition->value(), 3);

    // Stop closes the file, empties the view and its caption, and stops the thread. The slider
    // keeps its value of 3 and its maximum.
    Click(dlg->m_btnStop);
    EXPECT_EQ(dlg->m_bOpened, 0);
    EXPECT_EQ(Status(), kThreadStopped);
    EXPECT_FALSE(FileIsOpen(recording.media));
    EXPECT_EQ(View(0)->feed.hasFrame.load(), 0);
    EXPECT_EQ(Caption(0), "");
    EXPECT_EQ(dlg->m_sliderPosition->value(), 3);
    EXPECT_EQ(dlg->m_sliderPosition->maximum(), recording.records);

    Click(dlg->m_btnPlay);
    EXPECT_EQ(dlg->m_bOpened, 1);
    EXPECT_EQ(Status(), kThreadRunning);
    // The rate goes back to Normal on reopening. The list is not updated, so it keeps the Fastest
    // entry it showed before.
    EXPECT_EQ(Handler()->rate.load(), kNormalRate);
    EXPECT_EQ(dlg->m_comboSpeed->currentIndex(), kSpeedListCount - 1);   // the list still shows the old choice
    // The first two records go out at once, then the pacing holds the second for the gap: the
    // view shows the recording's second frame, not the one after record 3.
    // The second record may be read before its picture reaches the view: wait for the picture.
    ASSERT_TRUE(WaitUntil([&] { return Caption(0) == recording.captions[1]; }));
    // Two reads and no more: with 1500 ms between frames, the pacing is still holding the second
    // record when the caption appears.
    EXPECT_EQ(Handler()->readCount.load(), 2);
    EXPECT_EQ(Handler()->playMode.load(), kPlayForward);
    EXPECT_TRUE(responder.warnings.empty());
}

// Pairs a name for failure messages with a pointer to one of the dialog's buttons, so a single
// loop can click each button through dlg.get()->*button.
struct HoldCase {
    const char* name;
    QPushButton* CKvrPlayerDlg::*button;
};

// The cases run in this order within one recording. Each starts from the forward play that the
// previous case's Play click resumed.
const HoldCase kHoldCases[] = {
    {"pause", &CKvrPlayerDlg::m_btnPause},
    {"step forward", &CKvrPlayerDlg::m_btnStepForward},
    {"step back", &CKvrPlayerDlg::m_btnStepBack},
};

TEST_F(TransportCommandTest, PlayWhilePausedOrSteppingResumesContinuousForwardPlay)
{
    const PlayerRecording recording = WritePlayerRecording(dir, "rec", {.channels = 1, .frames = 300, .gapMs = 40});
    StartPlaying(recording.media);
    for (const HoldCase& c : kHoldCases) {
        // Only the first round really waits here. In later rounds more than ten records have
        // already been read, so the wait passes at once.
        ASSERT_TRUE(WaitUntil([&] { return Handler()->readCount.load() > 10; })) << c.name;
        ASSERT_TRUE(SettlesPaused([&] { Click(dlg.get()->*c.button); })) << c.name;
        // With the hold settled, no record may be read during the next 100 ms.
        const int64_t reads = Handler()->readCount.load();
        QTest::qWait(100);
        EXPECT_EQ(Handler()->readCount.load(), reads) << c.name;

        Click(dlg->m_btnPlay);
        EXPECT_EQ(Status(), kThreadRunning) << c.name;
        // Play clears stepping and sets the mode back to forward.
        EXPECT_EQ(Handler()->stepMode.load(), 0) << c.name;
        EXPECT_EQ(Handler()->playMode.load(), kPlayForward) << c.name;
        const int32_t from = Handler()->currentIndex.load();
        // Three records past the index at resume show that play is continuous again, not a single
        // step.
        EXPECT_TRUE(WaitUntil([&] { return Handler()->currentIndex.load() >= from + 3; })) << c.name;
    }
}

TEST_F(TransportCommandTest, StepForwardAtTheEndChangesNothing)
{
    const PlayerRecording recording = WritePlayerRecording(dir, "rec", {.channels = 1, .frames = 5, .gapMs = 20});
    StartPlaying(recording.media);
    // At the end of the data the loop pauses itself.
    ASSERT_TRUE(WaitUntil([&] { return Handler()->readCount.load() == 5 && Control()->workerPauses.load() > 0; }));
    EXPECT_TRUE(WaitUntil([&] { return Caption(0) == recording.captions[4]; }));
    const int64_t reads = Handler()->readCount.load();
    for (int i = 0; i < 2; ++i) {
        // Each of the two clicks settles without a read and leaves the last frame's caption on
        // screen.
        ASSERT_TRUE(SettlesPaused([&] { Click(dlg->m_btnStepForward); }));
        EXPECT_EQ(Handler()->readCount.load(), reads);
        EXPECT_EQ(Caption(0), recording.captions[4]);
    }
    EXPECT_EQ(dlg->m_bOpened, 1);
    EXPECT_TRUE(responder.warnings.empty());
}

// A seek to the slider's maximum goes to the last record and leaves the player paused in seek
// mode, still able to seek back.
TEST_F(TransportCommandTest, SeekToTheMaximumPausesAtTheEndOfTheData)
{
    const PlayerRecording recording = WritePlayerRecording(dir, "rec", {.channels = 1, .frames = 20, .gapMs = 100});
    StartPlaying(recording.media);
    // Key_End moves the slider to its maximum, which equals the record count. If there were 20
    // records, the slider would stand at 20 and the seek would go to index 19.
    ASSERT_TRUE(SettlesPaused([&] { QTest::keyClick(dlg->m_sliderPosition, Qt::Key_End); }));
    // The maximum stands one past the last record: the view shows the last picture.
    EXPECT_EQ(Handler()->seekIndex.load(), recording.records - 1);
    EXPECT_EQ(Caption(0), recording.captions.back());
    EXPECT_EQ(Handler()->playMode.load(), kPlaySeek);
    EXPECT_EQ(dlg->m_bOpened, 1);
    EXPECT_TRUE(responder.warnings.empty());
    // Still usable: a seek back shows the first frame.
    ASSERT_TRUE(SettlesPaused([&] { QTest::keyClick(dlg->m_sliderPosition, Qt::Key_Home); }));
    EXPECT_EQ(Caption(0), recording.captions[0]);
}

// Each drag movement that moves the handle issues one seek and shows that position's frame; the
// release then seeks once more.
TEST_F(TransportCommandTest, DraggingSeeksOncePerNotificationShowingTheFrameThere)
{
    const PlayerRecording recording = WritePlayerRecording(dir, "rec", {.channels = 1, .frames = 40, .gapMs = 100});
    StartPlaying(recording.media);
    QSlider* slider = dlg->m_sliderPosition;
    ASSERT_TRUE(SettlesPaused([&] { QTest::keyClick(slider, Qt::Key_Home); }));
    ASSERT_EQ(Caption(0), recording.captions[0]);

    // actionTriggered fires once for each move that changes the position, so its count equals the
    // number of seeks expected.
    QSignalSpy actions(slider, &QSlider::actionTriggered);
    QSignalSpy releases(slider, &QSlider::sliderReleased);
    const int64_t readsBefore = Handler()->readCount.load();
    // The press lands on the handle itself, so later moves drag it rather than paging the slider.
    QPoint at = SliderHandleCentre(slider);
    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_TRUE(slider->isSliderDown());
    int seen = 0;
    // Five moves of 12 pixels each, every one settling paused before its checks.
    for (int step = 0; step < 5; ++step) {
        at += QPoint(12, 0);
        ASSERT_TRUE(SettlesPaused([&] {
            // The move is built by hand with the left button held and is sent synchronously, so
            // the slider handles it before SettlesPaused waits.
            QMouseEvent move(QEvent::MouseMove, at, slider->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(slider, &move);
        }));
        // Exactly one notification per move; a move that changed nothing, or changed twice, fails
        // here.
        ASSERT_EQ(actions.count(), ++seen);
        const int pos = slider->sliderPosition();
        EXPECT_EQ(Handler()->seekIndex.load(), pos);
        EXPECT_EQ(Caption(0), recording.captions[static_cast<size_t>(pos)]) << "position " << pos;
        // The key frame shown, then the instant's record, read last so play goes on from there.
        EXPECT_EQ(Handler()->readCount.load() - readsBefore, 2 * seen);
        EXPECT_FALSE(View(0)->dimmed.load());
    }
    const int last = slider->sliderPosition();
    // Sixty pixels of movement carried the handle more than five positions.
    EXPECT_GT(last, 5);
    const int64_t readsBeforeRelease = Handler()->readCount.load();
    ASSERT_TRUE(SettlesPaused([&] { QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, at); }));
    EXPECT_EQ(releases.count(), 1);
    EXPECT_GT(Handler()->readCount.load(), readsBeforeRelease) << "the release seeks once more, exactly";
    EXPECT_EQ(Caption(0), recording.captions[static_cast<size_t>(last)]);
}

// Open with no answer set ends without a new file. The request's fields are still checked as sent,
// and the current recording plays on.
TEST_F(TransportCommandTest, OpenCancelledChangesNothing)
{
    const PlayerRecording recording = WritePlayerRecording(dir, "rec", {.channels = 1, .frames = 200, .gapMs = 40});
    StartPlaying(recording.media);
    Click(dlg->m_btnOpen);
    // Exactly one file request is made.
    ASSERT_EQ(responder.requests.size(), 1u);
    const FileDialogRequest& request = responder.requests[0];
    EXPECT_FALSE(request.save);
    EXPECT_EQ(request.filter, "MyType Files (*.kvr)|*.KVR|");
    EXPECT_EQ(request.defaultExtension, "kvr");
    EXPECT_EQ(request.initialName, "*.kvr");
    EXPECT_TRUE(request.mustExist);
    EXPECT_TRUE(request.matchCaseInsensitive);
    EXPECT_EQ(dlg->m_strMediaPath, recording.media);
    EXPECT_EQ(dlg->m_bOpened, 1);
    EXPECT_EQ(Status(), kThreadRunning);
    const int32_t from = Handler()->currentIndex.load();
    // Playback goes on advancing after the dialog closes.
    EXPECT_TRUE(WaitUntil([&] { return Handler()->currentIndex.load() >= from + 3; }));
}

// Opening a second recording mid-play closes the first, rebuilds the grid and the slider for the
// new one, and keeps the chosen speed.
TEST_F(TransportCommandTest, OpenDuringPlaybackReplacesTheRecordingAtTheCurrentSpeed)
{
    const PlayerRecording first = WritePlayerRecording(dir, "first", {.channels = 1, .frames = 200, .gapMs = 40});
    const PlayerRecording second = WritePlayerRecording(dir, "second", {.channels = 4, .frames = 100, .gapMs = 40});
    StartPlaying(first.media);
    EXPECT_EQ(dlg->m_wndCameraWindow.viewCount.load(), 1);
    // One step down from the list's default entry selects Fast.
    QTest::keyClick(dlg->m_comboSpeed, Qt::Key_Down);   // "Fast"
    EXPECT_EQ(Handler()->rate.load(), 2000);

    responder.answer = second.media;
    Click(dlg->m_btnOpen);
    EXPECT_EQ(dlg->m_strMediaPath, second.media);
    EXPECT_EQ(dlg->m_strIndexPath, second.index);
    EXPECT_FALSE(FileIsOpen(first.media));
    // The grid now has one view for each of the new recording's four channels.
    EXPECT_EQ(dlg->m_wndCameraWindow.viewCount.load(), 4);
    EXPECT_EQ(dlg->m_sliderPosition->maximum(), second.records);
    EXPECT_EQ(Status(), kThreadRunning);
    // The rate chosen before the open still applies to the new recording.
    EXPECT_EQ(Handler()->rate.load(), 2000);
    // Passes only once all four views have received a picture.
    EXPECT_TRUE(WaitUntil([&] {
        for (int32_t i = 0; i < 4; ++i) {
            if (View(i)->feed.hasFrame.load() == 0) {
                return false;
            }
        }
        return true;
    }));
    EXPECT_TRUE(responder.warnings.empty());
}

// A failed open closes the old file and stops the thread, but m_bOpened stays 1. The playback
// commands therefore still go to the stopped thread until Stop clears the flag.
TEST_F(TransportCommandTest, FailingOpenKeepsOpenedUntilStop)
{
    const PlayerRecording recording = WritePlayerRecording(dir, "rec", {.channels = 1, .frames = 200, .gapMs = 40});
    StartPlaying(recording.media);
    responder.answer = dir.File("missing.kvr");
    Click(dlg->m_btnOpen);
    EXPECT_EQ(responder.warnings, std::vector<std::string>{
                                      "Invaild File\n\nmissing.kvr: the media file cannot be opened: No such file or directory"});
    EXPECT_EQ(dlg->m_bOpened, 1);
    EXPECT_EQ(Status(), kThreadStopped);
    EXPECT_FALSE(FileIsOpen(recording.media));

    StreamCapture errors(stderr);
    Click(dlg->m_btnReverse);
    Click(dlg->m_btnStepForward);
    Click(dlg->m_btnPlay);
    Click(dlg->m_btnPause);
    // Reverse, step forward and play each ask for a resume, which makes three refusals; pause asks
    // for a suspend, which makes one.
    EXPECT_EQ(Occurrences(errors.Text(), kResumeRefused), 3u);
    EXPECT_EQ(Occurrences(errors.Text(), kSuspendRefused), 1u);
    EXPECT_EQ(Status(), kThreadStopped);

    Click(dlg->m_btnStop);
    EXPECT_EQ(dlg->m_bOpened, 0);
    Click(dlg->m_btnReverse);
    Click(dlg->m_btnPause);
    // Still four mentions in total: once m_bOpened is 0, reverse and pause no longer reach the
    // thread.
    EXPECT_EQ(Occurrences(errors.Text(), "QelSmartControlThread"), 4u);
    EXPECT_EQ(responder.warnings.size(), 1u);
}

// The list and the window's + and - keys reach all ten speeds, the keys stopping at either end.
TEST_F(TransportCommandTest, SpeedListAndItsKeysSetEveryRate)
{
    // Home selects entry 0. Each Down then checks the rate mapped to the current entry before
    // moving on, and the loop ends on the last entry.
    Start();
    QTest::keyClick(dlg->m_comboSpeed, Qt::Key_Home);
    for (int32_t position = 0; position < kSpeedListCount; ++position) {
        EXPECT_EQ(dlg->m_comboSpeed->currentIndex(), position);
        EXPECT_EQ(Handler()->rate.load(), SpeedRateForSelection(position));
        QTest::keyClick(dlg->m_comboSpeed, Qt::Key_Down);
    }
    // Focus on the dialog, so + and - go to its own key handling rather than to the list.
    dlg->setFocus();
    // Minus runs first, starting from the last entry that the loop above left. With ten entries,
    // eleven presses give nine moves and two presses at the end that change nothing; Plus then
    // climbs back the same way.
    for (const auto& [key, step] : {std::pair{Qt::Key_Minus, -1}, std::pair{Qt::Key_Plus, 1}}) {
        const int32_t end = step < 0 ? 0 : kSpeedListCount - 1;
        for (int32_t presses = 0; presses < kSpeedListCount + 1; ++presses) {
            const int32_t before = dlg->m_comboSpeed->currentIndex();
            QTest::keyClick(dlg.get(), key);
            // Once the end is reached, further presses leave the selection there.
            const int32_t expected = before == end ? end : before + step;
            ASSERT_EQ(dlg->m_comboSpeed->currentIndex(), expected) << "press " << presses;
            EXPECT_EQ(Handler()->rate.load(), SpeedRateForSelection(expected));
        }
    }
}

// Sound plays at Normal only: at 4x the mute button shows it off and cannot be pressed (M still
// sets the choice for Normal), and back at Normal it shows what the user chose.
TEST_F(TransportCommandTest, TheMuteButtonShowsSoundOffAwayFromNormal)
{
    Start();
    // Sets the list and runs the speed handler by hand.
    const auto pick = [&](int32_t position) {
        dlg->m_comboSpeed->setCurrentIndex(position);
        dlg->OnSelchangeSpeed();
    };
    // QIcon copies share a cacheKey, so equal keys mean the button holds the sound-on icon.
    const auto showsOn = [&] { return dlg->m_btnMute->icon().cacheKey() == dlg->m_hIconSoundOn.cacheKey(); };
    for (const int32_t away : {4, 9}) {   // 4x, and Fastest
        pick(away);
        ASSERT_EQ(dlg->PlaybackRate(), SpeedRateForSelection(away));
        EXPECT_FALSE(dlg->m_btnMute->isEnabled());
        EXPECT_FALSE(showsOn());
        EXPECT_TRUE(dlg->m_btnMute->toolTip().startsWith(QStringLiteral("Sound is off at this speed")));
        Click(dlg->m_btnMute);
        // The disabled button ignores the click, so the mute choice stays off.
        EXPECT_EQ(dlg->m_bMute, 0) << "the button is off";
        pick(kSpeedListNormal);
        EXPECT_TRUE(dlg->m_btnMute->isEnabled());
        EXPECT_TRUE(showsOn());
        EXPECT_EQ(dlg->m_btnMute->toolTip(), QStringLiteral("Mute (M)"));
    }
    // The following steps show that M changes the choice while away from Normal, and the button
    // shows that choice only on returning to Normal.
    Click(dlg->m_btnMute);   // muted at Normal
    pick(4);
    dlg->setFocus();
    // M turns the muted choice made at Normal back off. The button still shows sound off, because
    // the speed is 4x.
    QTest::keyClick(dlg.get(), Qt::Key_M);   // unmuted, for Normal
    EXPECT_EQ(dlg->m_bMute, 0);
    EXPECT_FALSE(showsOn());
    pick(kSpeedListNormal);
    EXPECT_TRUE(showsOn());
}

// What the outputs hold as the speed leaves Normal is dropped at once, not played on for seconds
// under the faster pictures; back at Normal the sound comes again with the pictures.
TEST_F(TransportCommandTest, LeavingNormalDropsTheSoundHeldAndReturningPlaysItAgain)
{
    const PlayerRecording recording =
        WritePlayerRecording(dir, "rec", {.channels = 1, .frames = 600, .gapMs = 40, .audio = true});
    StartPlaying(recording.media);
    GridAudio& audio = dlg->m_wndCameraWindow.audio;
    // Each G.711 packet fills a half-second buffer: the outputs soon hold seconds of sound.
    ASSERT_TRUE(WaitUntil([&] { return audio.primaryAudio != nullptr && audio.primaryAudio->pendingCount.load() >= 3; }));
    // Two steps up from Normal.
    dlg->OnSpeedStep(2);   // 4x
    ASSERT_EQ(dlg->PlaybackRate(), 4000);
    // The 400 ms limit is far below the 1.5 seconds that three half-second buffers would take to
    // play out.
    EXPECT_TRUE(WaitUntil([&] { return audio.primaryAudio->pendingCount.load() == 0; }, 400))
        << "held sound would have played for over a second";
    dlg->OnSpeedStep(-2);   // Normal
    // Back at Normal, new sound is queued within two seconds.
    EXPECT_TRUE(WaitUntil([&] { return audio.primaryAudio->pendingCount.load() > 0; }, 2000));
}

// The speed list's tooltip keeps its keys and adds how playback keeps up: behind, and how many of
// the views show key frames only.
TEST_F(TransportCommandTest, SpeedListTooltipCountsTheViewsShowingKeyFramesOnly)
{
    Start();
    // Sixteen views. The first call runs before keyFrameOnlyViews and behind are set, and the
    // tooltip shows only its keys.
    PlayerState state;
    state.views.resize(16);
    dlg->ShowPlayingBehind(state);
    EXPECT_EQ(dlg->m_comboSpeed->toolTip(), QStringLiteral("Speed (+ faster, - slower)"));
    state.keyFrameOnlyViews = 3;
    dlg->ShowPlayingBehind(state);
    EXPECT_EQ(dlg->m_comboSpeed->toolTip(),
              QStringLiteral("Speed (+ faster, - slower)\n3 of 16 views show key frames only: decoding cannot keep up "
                             "with this speed"));
    state.behind = true;
    dlg->ShowPlayingBehind(state);
    // With behind set, the added line begins with the behind clause and still counts the views.
    EXPECT_TRUE(dlg->m_comboSpeed->toolTip().endsWith(
        QStringLiteral("\nPlaying behind, and 3 of 16 views show key frames only: decoding cannot keep up with this speed")));
}

TEST_F(TransportCommandTest, VolumeSliderSetsTheDeviceVolume)
{
    Start();
    AudioOut& volume = dlg->m_wndCameraWindow.audio.volumeAudio;
    // Home sets the slider to its minimum and the device volume to 0. PageUp then raises it by one
    // page step, and the device follows the slider's value exactly.
    QTest::keyClick(dlg->m_sliderVolume, Qt::Key_Home);
    EXPECT_EQ(volume.GetVolume(), 0);
    QTest::keyClick(dlg->m_sliderVolume, Qt::Key_PageUp);
    EXPECT_EQ(volume.GetVolume(), dlg->m_sliderVolume->value());
    EXPECT_GT(volume.GetVolume(), 0);
}

// With no audio output open yet, mute changes only the choice and the button's icon; both output
// flags stay 0.
TEST_F(TransportCommandTest, MuteBeforeAnyAudioTogglesOnlyTheButton)
{
    Start();
    GridAudio& audio = dlg->m_wndCameraWindow.audio;
    Click(dlg->m_btnMute);
    EXPECT_EQ(dlg->m_bMute, 1);
    EXPECT_EQ(dlg->m_btnMute->icon().cacheKey(), dlg->m_hIconSoundOff.cacheKey());
    EXPECT_EQ(audio.primaryMuted.load(), 0);
    EXPECT_EQ(audio.secondaryMuted.load(), 0);
    Click(dlg->m_btnMute);
    EXPECT_EQ(dlg->m_bMute, 0);
    EXPECT_EQ(dlg->m_btnMute->icon().cacheKey(), dlg->m_hIconSoundOn.cacheKey());
}

TEST_F(TransportCommandTest, MuteWithOpenOutputsSetsBothFlags)
{
    const PlayerRecording recording =
        WritePlayerRecording(dir, "rec", {.channels = 1, .frames = 200, .gapMs = 40, .audio = true});
    StartPlaying(recording.media);
    GridAudio& audio = dlg->m_wndCameraWindow.audio;
    // Waits until both outputs exist and have their windows, so the flags below show what the mute
    // reached.
    ASSERT_TRUE(WaitUntil([&] {
        return audio.primaryAudio != nullptr && audio.secondaryAudio != nullptr && audio.primaryAudio->HasWindow() &&
               audio.secondaryAudio->HasWindow();
    }));
    Click(dlg->m_btnMute);
    EXPECT_EQ(audio.primaryMuted.load(), 1);
    EXPECT_EQ(audio.secondaryMuted.load(), 1);
    Click(dlg->m_btnMute);
    EXPECT_EQ(audio.primaryMuted.load(), 0);
    EXPECT_EQ(audio.secondaryMuted.load(), 0);
}

// The loop expects 0 after the first click and 1 after the second, so the box starts checked. Each
// change must repaint view 0.
TEST_F(TransportCommandTest, OriginalSizeToggledTwiceRepaintsTheViewsEachTime)
{
    Start();
    PaintCounter counter;
    View(0)->installEventFilter(&counter);
    // Gives the first paints time to happen before counting starts, so they are not taken for a
    // repaint caused by a click.
    QTest::qWait(50);
    for (const int32_t expected : {0, 1}) {
        const int paints = counter.paints;
        Click(dlg->m_checkOriginalSize);
        EXPECT_EQ(dlg->m_bOriginalSize, expected);
        EXPECT_EQ(dlg->m_checkOriginalSize->isChecked(), expected != 0);
        EXPECT_EQ(dlg->m_wndCameraWindow.naturalSize.load(), expected);
        EXPECT_TRUE(WaitUntil([&] { return counter.paints > paints; }));
    }
    View(0)->removeEventFilter(&counter);
}

// Snapshot with no view selected warns and asks for no file. Once a view is selected and has a
// picture, it asks for a JPEG file name, writes the file, and playback continues.
TEST_F(TransportCommandTest, SnapShotAsksForSelectionThenSavesTheSelectedViewAndPlaysOn)
{
    const PlayerRecording recording = WritePlayerRecording(dir, "rec", {.channels = 1, .frames = 300, .gapMs = 40});
    StartPlaying(recording.media);
    Click(dlg->m_btnSnapShot);
    EXPECT_EQ(responder.warnings, std::vector<std::string>{"select camera"});
    EXPECT_TRUE(responder.requests.empty());

    // Clicking the view selects it as the snapshot source.
    QTest::mouseClick(View(0), Qt::LeftButton);
    responder.answer = dir.File("shot.jpg");
    // The first picture is decoded on a worker some time after the first read.
    ASSERT_TRUE(WaitUntil([&] { return View(0)->feed.hasFrame.load() != 0; }));
    Click(dlg->m_btnSnapShot);
    ASSERT_EQ(responder.requests.size(), 1u);
    EXPECT_TRUE(responder.requests[0].save);
    EXPECT_EQ(responder.requests[0].defaultExtension, "jpg");
    // Only the first two bytes are read, to check the JPEG start marker.
    FILE* file = fopen(responder.answer.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    unsigned char start[2] = {};
    EXPECT_EQ(fread(start, 1, 2, file), 2u);
    fclose(file);
    EXPECT_EQ(start[0], 0xFF);   // a JPEG stream
    EXPECT_EQ(start[1], 0xD8);
    // Held while the user chose the file, playing again afterwards.
    EXPECT_EQ(Status(), kThreadRunning);
    const int32_t from = Handler()->currentIndex.load();
    EXPECT_TRUE(WaitUntil([&] { return Handler()->currentIndex.load() >= from + 3; }));
    // Still only the warning from the first attempt.
    EXPECT_EQ(responder.warnings.size(), 1u);
}

}  // namespace

// The playback thread never waits on the window: with the user-interface thread held up for two
// seconds, Fastest plays on to the end, and the slider catches up once the thread runs again.
TEST_F(TransportCommandTest, ABlockedWindowDoesNotStopPlayback)
{
    // Two channels, sixty frames. Fastest goes through every record within the two-second block.
    const PlayerRecording recording = WritePlayerRecording(dir, "rec", {.channels = 2, .frames = 60, .gapMs = 40});
    StartPlaying(recording.media);
    ASSERT_TRUE(SettlesPaused([&] { QTest::keyClick(dlg->m_sliderPosition, Qt::Key_Home); }));
    QTest::keyClick(dlg->m_comboSpeed, Qt::Key_End);   // "Fastest"
    // Played from record 0, which the Home seek above selected.
    QTest::mouseClick(dlg->m_btnPlay, Qt::LeftButton);
    // Held up as a modal dialog or a slow paint would hold it; the position reports pile up.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_GE(Handler()->readCount.load(), recording.records);
    // The slider ends on the last record's index, one below its maximum.
    EXPECT_TRUE(WaitUntil([&] { return dlg->m_sliderPosition->value() == recording.records - 1; }))
        << dlg->m_sliderPosition->value();
}

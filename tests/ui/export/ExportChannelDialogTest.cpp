/*
 * Tests the dialog that exports one or more channels of a recording, and the export queue and
 * output naming around it. The fixture writes a two-channel JPEG recording, opens it in the test
 * dialog's player core and registers one view per channel, so the camera context menu and the
 * dialog both see real channels. Each test builds an ExportChannelDialog on the recording, sets
 * its widgets as a user would, and checks either the ExportRequest it builds or the result of
 * running it. RunExport starts an export and waits for finishedExport; tests with an ExportQueue
 * wait on the queue instead. Files are written into a temporary folder whose entries are counted
 * afterwards.
 */
#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QDateTime>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <dirent.h>
#include <fstream>
#include <functional>

#include "playback/QelSmartHandler.h"
#include "playback/RegisterViews.h"
#include "tests/support/RecordingFixture.h"
#include "tests/ui/ViewTestSupport.h"
#include "tests/video/VideoFixtures.h"
#include "ui/export/ExportChannelDialog.h"
#include "ui/export/ExportQueue.h"
#include "ui/export/ExportQueuePanel.h"
#include "ui/export/ProposedExportPath.h"
#include "ui/shell/Dialogs.h"
#include "ui/views/CameraContextMenu.h"

namespace {

// The first packet's time in whole seconds. Export times are that times 100, so (kFirstTime + 3) *
// 100 is the frame of the fourth second, and a pad of 1.5 in the dialog becomes 150.
constexpr uint32_t kFirstTime = 1267798029;

// Two JPEG channels, one frame a second each, `frames` seconds long.
void WriteTwoChannels(const RecordingFiles& files, int frames, uint32_t width = 64, uint32_t height = 48)
{
    // Packets go in time order with both channels per second: for frames = 3 the order is channel
    // 1 at 0 s, channel 2 at 0 s, channel 1 at 1 s, and so on, six packets in all.
    RecordingWriter writer;
    // An ASSERT in a void helper leaves only the helper; the calling test keeps running with
    // whatever was written.
    ASSERT_EQ(writer.Create(files.media, files.index), 0);
    for (int f = 0; f < frames; ++f) {
        for (uint16_t channel = 1; channel <= 2; ++channel) {
            PacketSpec spec;
            spec.channel = channel;
            spec.time = kFirstTime + static_cast<uint32_t>(f);
            ASSERT_GE(writer.WritePacket(MakeJpegPacketSpec(spec, PayloadOf(JpegPacketWith(spec, width, height)))), 0);
        }
    }
    ASSERT_EQ(writer.Close(), 0);
}

// Counts the entries whose names do not start with a dot, which leaves out "." and "..". The tests
// use it to prove that a refused or cancelled export leaves neither its file nor its sidecar.
int FilesIn(const std::string& directory)
{
    int count = 0;
    DIR* dir = opendir(directory.c_str());
    while (dirent* entry = readdir(dir)) {
        count += entry->d_name[0] != '.';
    }
    closedir(dir);
    return count;
}

// Members are destroyed in reverse order, so the dialog and its core, which hold the recording
// open, go before the temporary folders.
class ExportChannelDialogTest : public testing::Test {
protected:
    // The order matters: mediaPath is what the dialog reports as its owner's recording, the media
    // manager must have the files open before views can be registered, and registration sets up
    // one view per channel. With two channels the grid has four views, views 0 and 1 carrying
    // channels 0 and 1.
    void Open(int frames, uint32_t width = 64, uint32_t height = 48)
    {
        WriteTwoChannels(files, frames, width, height);
        dialog.mediaPath = files.media;
        MediaFileMng& manager = dialog.engine->smartHandler->mediaFileMng;
        ASSERT_EQ(manager.Open(files.media.c_str(), files.index.c_str()), 0);
        RegisterChannelViews(&dialog.grid, manager, dialog.engine->viewLinks);
    }

    // The spy is made before Start, so a finishedExport sent while Start runs is still caught. A
    // refused Start returns 1 without waiting.
    int32_t RunExport(ExportChannelDialog& exporter)
    {
        QSignalSpy ended(&exporter, &ExportChannelDialog::finishedExport);
        if (!exporter.Start()) {
            return 1;
        }
        // On a timeout the expectation fails, but LastCode is still returned, so the caller's own
        // check reports the code.
        EXPECT_TRUE(ended.wait(20000));
        return exporter.LastCode();
    }

    RecordingFiles files;
    TempDir out;
    TestDialog dialog;
};

}  // namespace

// Views 0 and 1 carry a channel and view 3 carries none; view 2 is not checked.
TEST_F(ExportChannelDialogTest, MenuOffersExportOnlyForAViewWithAChannel)
{
    Open(3);
    ASSERT_EQ(dialog.grid.viewCount.load(), 4);
    for (int32_t index : {0, 1, 3}) {
        QMenu menu;
        FillCameraContextMenu(dialog.grid.View(index), &menu);
        // The view's five commands and a separator before the window's own items (none here).
        ASSERT_EQ(menu.actions().size(), 6);
        EXPECT_EQ(menu.actions()[0]->text(), QStringLiteral("Save snapshot…"));
        EXPECT_EQ(menu.actions()[1]->text(), QStringLiteral("Save zoomed region…"));
        EXPECT_EQ(menu.actions()[2]->text(), QStringLiteral("Export channel…"));
        EXPECT_EQ(menu.actions()[3]->text(), QStringLiteral("Search motion…"));
        EXPECT_FALSE(menu.actions()[3]->isEnabled());   // a window without motion search
        EXPECT_EQ(menu.actions()[4]->text(), QStringLiteral("Reset zoom"));
        // Export is enabled exactly for the views with a channel, and ChannelOfView returns -1 for
        // the others.
        EXPECT_EQ(menu.actions()[2]->isEnabled(), index < 2) << index;
        EXPECT_FALSE(menu.actions()[1]->isEnabled());   // not zoomed
        EXPECT_EQ(ChannelOfView(dialog.grid.View(index)), index < 2 ? index : -1);
    }
}

TEST_F(ExportChannelDialogTest, ExportsTheWholeChannelOrARangeOfIt)
{
    Open(10);
    // Channel 1 with the caption's time at the fourth second; that time is what the range's start
    // field is prefilled with.
    ExportChannelDialog exporter(files.media, 1, static_cast<int64_t>(kFirstTime + 3) * 100);
    exporter.outputPath->setText(QString::fromStdString(out.File("whole.mkv")));
    ASSERT_EQ(RunExport(exporter), kExportOk) << exporter.status->text().toStdString();
    // The whole channel is the ten seconds of one frame each, written beside a JSON sidecar of the
    // same stem.
    EXPECT_EQ(exporter.LastResult().videoFrames, 10);
    EXPECT_TRUE(std::ifstream(out.File("whole.mkv")).good());
    EXPECT_TRUE(std::ifstream(out.File("whole.json")).good());
    EXPECT_NE(exporter.status->text().indexOf(QStringLiteral("Exported 10 frames")), -1);

    // From the caption's time (prefilled) to three seconds later.
    exporter.timeRange->setChecked(true);
    // From 3 s to 6 s; both ends count, so the frames at 3, 4, 5 and 6 s give four.
    exporter.toTime->setDateTime(exporter.fromTime->dateTime().addSecs(3));
    exporter.outputPath->setText(QString::fromStdString(out.File("range.mkv")));
    ASSERT_EQ(RunExport(exporter), kExportOk) << exporter.status->text().toStdString();
    EXPECT_EQ(exporter.LastResult().videoFrames, 4);
    EXPECT_EQ(exporter.LastResult().firstTime, static_cast<int64_t>(kFirstTime + 3) * 100);
}

// The timeline's marked range comes in as the range to export.
TEST_F(ExportChannelDialogTest, AMarkedRangePrefillsTheRange)
{
    Open(10);
    ExportChannelDialog exporter(files.media, 1, -1);
    // The range runs from 2.5 s to 6.5 s after the first packet, so it holds the whole seconds 3
    // to 6.
    const int64_t from = static_cast<int64_t>(kFirstTime + 2) * 100 + 50;
    // Setting a range also checks the range box and enables its fields, which the next two lines
    // check.
    exporter.SetRange(from, from + 400);
    EXPECT_TRUE(exporter.timeRange->isChecked());
    EXPECT_TRUE(exporter.fromTime->isEnabled());
    const ExportRequest request = exporter.Request();
    EXPECT_EQ(request.fromTime, from);
    EXPECT_EQ(request.toTime, from + 400);
    exporter.outputPath->setText(QString::fromStdString(out.File("marked.mkv")));
    ASSERT_EQ(RunExport(exporter), kExportOk) << exporter.status->text().toStdString();
    EXPECT_EQ(exporter.LastResult().videoFrames, 4);   // the frames at 3, 4, 5 and 6 s
}

TEST_F(ExportChannelDialogTest, RefusalsAndCancelLeaveNothingBehind)
{
    // A larger and longer recording, so that the export is still running when Cancel is clicked.
    Open(60, 704, 480);
    ExportChannelDialog exporter(files.media, 0, -1);
    exporter.outputPath->clear();
    // Start refuses at once with an empty path, so no wait is needed and no finishedExport is
    // checked.
    EXPECT_FALSE(exporter.Start());   // no output chosen
    EXPECT_FALSE(exporter.status->text().isEmpty());

    // A typed name of a file that exists is never replaced.
    const std::string existing = out.File("existing.mkv");
    std::ofstream(existing) << "keep";
    exporter.outputPath->setText(QString::fromStdString(existing));
    // The refusal comes from the running export, which ends with the refused code; the folder
    // still holds only existing.mkv, with no sidecar.
    EXPECT_EQ(RunExport(exporter), kExportOutputRefused);
    EXPECT_NE(exporter.status->text().indexOf(QStringLiteral("Export failed")), -1);
    EXPECT_EQ(exporter.progress->format(), QStringLiteral("Failed"));   // not a bar at 0 %
    EXPECT_EQ(FilesIn(out.Path()), 1);

    exporter.outputPath->setText(QString::fromStdString(out.File("cancelled.mkv")));
    QSignalSpy ended(&exporter, &ExportChannelDialog::finishedExport);
    ASSERT_TRUE(exporter.Start());
    // The cancel arrives while the 60 frames are being written; afterwards neither cancelled.mkv
    // nor its sidecar is left, so the count stays at 1.
    QTest::mouseClick(exporter.cancelButton, Qt::LeftButton);
    ASSERT_TRUE(ended.wait(20000));
    EXPECT_EQ(exporter.LastCode(), kExportCanceled);
    EXPECT_EQ(FilesIn(out.Path()), 1);
}

namespace {

// Answers the dialogs' questions and records the folders it is asked to show.
class QueueResponder : public DialogResponder {
public:
    // Installs itself as the dialogs' responder for its lifetime. OnFileDialog returns false, so a
    // browse acts as if the user closed the chooser and the output path is left as it was.
    QueueResponder() { SetDialogResponder(this); }
    ~QueueResponder() override { SetDialogResponder(nullptr); }
    void OnWarning(const std::string&) override {}
    bool OnFileDialog(const FileDialogRequest& request, std::string*) override
    {
        initialNames.push_back(request.initialName);
        return false;
    }
    void OnOpenFolder(const std::string& folder) override { folders.push_back(folder); }

    std::vector<std::string> initialNames;
    std::vector<std::string> folders;
};

}  // namespace

// The cameras of the grid are listed with the view's own checked; several checked export together.
TEST_F(ExportChannelDialogTest, ListsTheCamerasWithTheViewsOwnCheckedAndSuggestsAName)
{
    Open(10);
    QueueResponder answers;
    ExportChannelDialog exporter(files.media, 1, -1);
    // The channel the dialog was opened for, 1, is the one checked.
    exporter.SetCameras({0, 1});
    ASSERT_EQ(exporter.cameras->count(), 2);
    EXPECT_EQ(exporter.cameras->item(0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(exporter.cameras->item(1)->checkState(), Qt::Checked);
    ExportRequest request = exporter.Request();
    EXPECT_EQ(request.channel, 1);
    // With one camera the request carries it in channel and leaves channels empty.
    EXPECT_TRUE(request.channels.empty());
    // Channel numbers run four to a unit, numbered from one in the name: channel 1 is unit 0
    // channel 2, and channel 5 is unit 1 channel 2.
    EXPECT_EQ(exporter.SuggestedFileName(), "rec_u0c2.mkv");

    exporter.cameras->item(0)->setCheckState(Qt::Checked);
    exporter.splitFiles->setChecked(true);
    const int64_t from = static_cast<int64_t>(kFirstTime + 2) * 100;
    exporter.SetRange(from, from + 300);
    request = exporter.Request();
    EXPECT_EQ(request.channels, (std::vector<int32_t>{0, 1}));
    EXPECT_TRUE(request.split);
    EXPECT_EQ(request.fromTime, from);
    // With several cameras the name loses the unit and channel and carries the range in UTC: the
    // start's date and time, then the end's time, from + 300 being kFirstTime + 5.
    const QString day = QDateTime::fromSecsSinceEpoch(kFirstTime + 2, Qt::UTC).toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString end = QDateTime::fromSecsSinceEpoch(kFirstTime + 5, Qt::UTC).toString(QStringLiteral("HHmmss"));
    EXPECT_EQ(exporter.SuggestedFileName(), "rec_" + day.toStdString() + "_" + end.toStdString() + ".mkv");
    // Browse opens on the path proposed for what is checked now.
    QTest::mouseClick(exporter.browse, Qt::LeftButton);
    // The responder answered false, so the field still holds the proposed path, which is also what
    // the chooser opened on.
    ASSERT_EQ(answers.initialNames.size(), 1u);
    EXPECT_EQ(answers.initialNames[0], exporter.outputPath->text().toStdString());
    EXPECT_TRUE(answers.initialNames[0].ends_with("/" + exporter.SuggestedFileName())) << answers.initialNames[0];

    // No camera checked: nothing to export.
    exporter.cameras->item(0)->setCheckState(Qt::Unchecked);
    exporter.cameras->item(1)->setCheckState(Qt::Unchecked);
    exporter.outputPath->setText(QString::fromStdString(out.File("none.mkv")));
    // With no camera checked Start refuses, and nothing is written.
    EXPECT_FALSE(exporter.Start());
    EXPECT_EQ(FilesIn(out.Path()), 0);
}

// Each camera is listed by the name it has everywhere, from its channel, with its address as
// the tooltip; the title of its export says the same name.
TEST_F(ExportChannelDialogTest, NamesEachCameraByItsChannel)
{
    Open(3);
    ExportQueue queue;
    // Channel 5 is named Camera 6, but the recording only has channels 0 and 1.
    ExportChannelDialog exporter(files.media, 5, -1);
    exporter.SetQueue(&queue);
    exporter.SetCameras({0, 2, 5});
    struct Case {
        const char* name;
        const char* address;
    };
    const Case cases[] = {
        {"Camera 1", "unit 0 channel 1"}, {"Camera 3", "unit 0 channel 3"}, {"Camera 6", "unit 1 channel 2"}};
    ASSERT_EQ(exporter.cameras->count(), 3);
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(exporter.cameras->item(row)->text(), QString::fromLatin1(cases[row].name));
        EXPECT_EQ(exporter.cameras->item(row)->toolTip(), QString::fromLatin1(cases[row].address));
    }
    // Channel 5 is not in the recording: the export fails, and its title names the camera.
    exporter.outputPath->setText(QString::fromStdString(out.File("six.mkv")));
    // With a queue set, Start hands the job over and returns true even though the export will
    // fail.
    ASSERT_TRUE(exporter.Start());
    ASSERT_EQ(queue.Jobs().size(), 1u);
    EXPECT_EQ(queue.Jobs()[0].title, "Camera 6 to " + out.File("six.mkv"));
    // Waits for the failing job to end before the queue and dialog go out of scope.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !queue.Busy(); }, 20000));
}

// The output is proposed as the dialog opens, where an export may be written and nothing is
// replaced; it follows the choices until the user writes a path of their own.
TEST_F(ExportChannelDialogTest, ProposesTheOutputAtOnceAndFollowsTheChoices)
{
    Open(3);
    ExportChannelDialog exporter(files.media, 1, -1);
    const QString opened = exporter.outputPath->text();
    // The first proposal is an absolute path, named after the single camera checked.
    EXPECT_TRUE(opened.startsWith(QLatin1Char('/'))) << opened.toStdString();
    EXPECT_TRUE(opened.endsWith(QStringLiteral("/rec_u0c2.mkv"))) << opened.toStdString();
    exporter.SetCameras({0, 1});
    exporter.cameras->item(0)->setCheckState(Qt::Checked);
    const QString both = exporter.outputPath->text();
    // Two cameras and no range give the plain rec.mkv.
    EXPECT_TRUE(both.endsWith(QStringLiteral("/rec.mkv"))) << both.toStdString();
    exporter.outputPath->setText(QString::fromStdString(out.File("mine.mkv")));
    exporter.cameras->item(0)->setCheckState(Qt::Unchecked);
    // Once the user types a path, changing the cameras no longer replaces it.
    EXPECT_EQ(exporter.outputPath->text().toStdString(), out.File("mine.mkv"));

    // Never beside the recording, never over a file, nor over the sidecar of one.
    ExportRequest request = exporter.Request();
    const std::vector<std::string> folders = {files.dir.Path(), out.Path()};
    // The first folder holds the recording and is passed over, so the name lands in the second.
    EXPECT_EQ(ProposedExportPath(request, "cam.mkv", folders), out.File("cam.mkv"));
    std::ofstream(out.File("cam.mkv")) << "taken";
    std::ofstream(out.File("cam-2.json")) << "taken";
    // cam.mkv is taken, and cam-2 is passed over because its sidecar exists, so cam-3 is the first
    // free name.
    EXPECT_EQ(ProposedExportPath(request, "cam.mkv", folders), out.File("cam-3.mkv"));
    // When every folder is refused, the bare name comes back.
    EXPECT_EQ(ProposedExportPath(request, "cam.mkv", {files.dir.Path()}), "cam.mkv");   // no folder will do
}

// Exports on the window's queue run one after another; one cancelled while it waits never starts,
// and the panel offers the finished one's folder.
TEST_F(ExportChannelDialogTest, TheQueueRunsExportsInTurnAndACancelledOneLeavesNothing)
{
    Open(60, 704, 480);
    QueueResponder answers;
    ExportQueue queue;
    ExportQueuePanel panel(&queue, nullptr);
    ExportRequest first;
    first.mediaPath = files.media;
    first.channel = 0;
    first.outPath = out.File("first.mkv");
    ExportRequest second = first;
    second.channel = 1;
    second.outPath = out.File("second.mkv");

    std::vector<std::pair<int, int>> ended;
    QObject::connect(&queue, &ExportQueue::jobEnded, [&](int id, int code) { ended.emplace_back(id, code); });
    // The queue is idle, so the first job starts on Add while the second waits.
    const int32_t firstId = queue.Add(first, "first");
    const int32_t secondId = queue.Add(second, "second");
    EXPECT_EQ(queue.Job(firstId)->state, ExportJobState::kRunning);
    EXPECT_EQ(queue.Job(secondId)->state, ExportJobState::kQueued);
    EXPECT_TRUE(panel.isVisible());
    ASSERT_NE(panel.RowOf(secondId), nullptr);
    // A waiting job is cancelled at once, which is why its jobEnded comes before the running first
    // job's.
    QTest::mouseClick(panel.RowOf(secondId)->cancel, Qt::LeftButton);
    EXPECT_EQ(queue.Job(secondId)->state, ExportJobState::kCancelled);

    ASSERT_TRUE(QTest::qWaitFor([&] { return !queue.Busy(); }, 20000));
    ASSERT_EQ(ended.size(), 2u);
    EXPECT_EQ(ended[0], std::make_pair(static_cast<int>(secondId), static_cast<int>(kExportCanceled)));
    EXPECT_EQ(ended[1], std::make_pair(static_cast<int>(firstId), static_cast<int>(kExportOk)));
    // Only first.mkv and its sidecar: the cancelled second job never started and wrote nothing.
    EXPECT_EQ(FilesIn(out.Path()), 2);   // first.mkv and first.json
    EXPECT_FALSE(std::ifstream(out.File("second.mkv")).good());
    // A finished row swaps its cancel button for one that opens the output folder.
    EXPECT_TRUE(panel.RowOf(firstId)->openFolder->isVisibleTo(&panel));
    EXPECT_FALSE(panel.RowOf(firstId)->cancel->isVisibleTo(&panel));
    QTest::mouseClick(panel.RowOf(firstId)->openFolder, Qt::LeftButton);
    // The folder goes to the responder, so no real file browser opens.
    EXPECT_EQ(answers.folders, std::vector<std::string>{out.Path()});

    // The running one cancelled: nothing of it is left either.
    first.outPath = out.File("third.mkv");
    // The queue is idle again, so the third job starts on Add and is cancelled while running; the
    // count staying at 2 shows its partial output was removed.
    const int32_t thirdId = queue.Add(first, "third");
    queue.Cancel(thirdId);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !queue.Busy(); }, 20000));
    EXPECT_EQ(queue.Job(thirdId)->state, ExportJobState::kCancelled);
    EXPECT_EQ(FilesIn(out.Path()), 2);
}

// With the window's queue the dialog hands its export over and closes.
TEST_F(ExportChannelDialogTest, OnTheWindowsQueueTheDialogClosesAndTheExportGoesOn)
{
    Open(10);
    ExportQueue queue;
    ExportChannelDialog exporter(files.media, 0, -1);
    exporter.SetQueue(&queue);
    exporter.outputPath->setText(QString::fromStdString(out.File("queued.mkv")));
    QSignalSpy ended(&exporter, &ExportChannelDialog::finishedExport);
    ASSERT_TRUE(exporter.Start());
    // On the window's queue the dialog is accepted as soon as the job is handed over, yet
    // finishedExport still brings the job's code and frame count.
    EXPECT_EQ(exporter.result(), QDialog::Accepted);
    ASSERT_TRUE(ended.wait(20000));
    EXPECT_EQ(exporter.LastCode(), kExportOk);
    EXPECT_EQ(exporter.LastResult().videoFrames, 10);
}

// Each option reaches the request, and the proposed name says a time-lapse or motion only.
TEST_F(ExportChannelDialogTest, TheOptionsReachTheRequestAndTheProposedName)
{
    Open(3);
    // Each stretch is a channel with a start and end time; their order is kept in the request.
    const std::vector<ExportStretch> found = {{0, 100, 200}, {1, 300, 400}};
    struct Case {
        const char* name;
        std::function<void(ExportChannelDialog&)> choose;
        bool captions;
        bool keyFramesOnly;
        double lapseFps;
        bool onlyStretches;
        int64_t stretchPad;
        const char* ending;
    };
    const Case cases[] = {
        {"as opened", [](ExportChannelDialog&) {}, true, false, kExportDefaultLapseFps, false, 0, "_u0c2.mkv"},
        {"no captions", [](ExportChannelDialog& d) { d.captions->setChecked(false); }, false, false,
         kExportDefaultLapseFps, false, 0, "_u0c2.mkv"},
        {"time-lapse",
         [](ExportChannelDialog& d) {
             d.keyFramesOnly->setChecked(true);
             d.lapseFps->setValue(0.5);
         },
         true, true, 0.5, false, 0, "_u0c2-lapse.mkv"},
        {"motion only",
         [](ExportChannelDialog& d) {
             d.onlyMotion->setChecked(true);
             // 1.5 s of padding becomes a stretchPad of 150 in hundredths.
             d.motionPad->setValue(1.5);
         },
         true, false, kExportDefaultLapseFps, true, 150, "_u0c2-motion.mkv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExportChannelDialog exporter(files.media, 1, -1);
        exporter.SetMotionStretches(found, "motion search: sensitivity 5");
        c.choose(exporter);
        const ExportRequest request = exporter.Request();
        EXPECT_EQ(request.captions, c.captions);
        EXPECT_EQ(request.keyFramesOnly, c.keyFramesOnly);
        EXPECT_DOUBLE_EQ(request.lapseFps, c.lapseFps);
        EXPECT_EQ(request.onlyStretches, c.onlyStretches);
        EXPECT_EQ(request.stretchPad, c.stretchPad);
        // Stretches and their source text reach the request only when motion only is chosen.
        EXPECT_EQ(request.stretches.size(), c.onlyStretches ? found.size() : 0u);
        EXPECT_EQ(request.stretchSource, c.onlyStretches ? "motion search: sensitivity 5" : "");
        // The proposed name gains -lapse for key frames only and -motion for motion only.
        EXPECT_TRUE(exporter.outputPath->text().endsWith(QString::fromLatin1(c.ending)))
            << exporter.outputPath->text().toStdString();
    }
}

// A time-lapse carries no sound: the audio box is off while it is chosen, the user's choice back after.
TEST_F(ExportChannelDialogTest, ATimeLapseTakesTheAudioAwayAndGivesTheChoiceBack)
{
    Open(3);
    ExportChannelDialog exporter(files.media, 1, -1);
    // The time-lapse rate is only editable while key frames only is checked.
    EXPECT_FALSE(exporter.lapseFps->isEnabled());
    // Both values are tried, to show that the box returns to the user's own choice rather than to
    // a fixed state.
    for (bool audio : {true, false}) {
        exporter.withAudio->setChecked(audio);
        exporter.keyFramesOnly->setChecked(true);
        EXPECT_FALSE(exporter.withAudio->isEnabled());
        EXPECT_FALSE(exporter.Request().audio);
        EXPECT_TRUE(exporter.lapseFps->isEnabled());
        exporter.keyFramesOnly->setChecked(false);
        EXPECT_TRUE(exporter.withAudio->isEnabled());
        EXPECT_EQ(exporter.Request().audio, audio);
    }
}

// "Only the motion found" needs results; with several cameras it writes a file each, which the
// split box shows; results taken away turn it off and give the split choice back.
TEST_F(ExportChannelDialogTest, OnlyTheMotionFoundNeedsResultsAndPassesThemThrough)
{
    Open(3);
    ExportChannelDialog exporter(files.media, 1, -1);
    exporter.SetCameras({0, 1});
    exporter.cameras->item(0)->setCheckState(Qt::Checked);
    // Without search results, motion only cannot be chosen and the request leaves it off.
    EXPECT_FALSE(exporter.onlyMotion->isEnabled());
    EXPECT_FALSE(exporter.Request().onlyStretches);

    const std::vector<ExportStretch> found = {{1, 500, 900}, {0, 700, 800}};
    exporter.SetMotionStretches(found, "motion search: least duration 2 s");
    ASSERT_TRUE(exporter.onlyMotion->isEnabled());
    // The padding is only editable while motion only is checked.
    EXPECT_FALSE(exporter.motionPad->isEnabled());
    exporter.onlyMotion->setChecked(true);
    EXPECT_TRUE(exporter.motionPad->isEnabled());
    // With two cameras, motion only writes a file each, so split is forced on and locked.
    EXPECT_TRUE(exporter.splitFiles->isChecked());
    EXPECT_FALSE(exporter.splitFiles->isEnabled());
    const ExportRequest request = exporter.Request();
    EXPECT_TRUE(request.onlyStretches);
    EXPECT_TRUE(request.split);
    // The padding's opening value gives 200, two seconds, since motionPad was never set here.
    EXPECT_EQ(request.stretchPad, 200);
    EXPECT_EQ(request.stretchSource, "motion search: least duration 2 s");
    ASSERT_EQ(request.stretches.size(), found.size());
    for (size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(request.stretches[i].channel, found[i].channel);
        EXPECT_EQ(request.stretches[i].fromTime, found[i].fromTime);
        EXPECT_EQ(request.stretches[i].toTime, found[i].toTime);
    }

    // Taking the results away unchecks motion only and gives split back unchecked, as it was
    // before motion only forced it.
    exporter.SetMotionStretches({}, "");
    EXPECT_FALSE(exporter.onlyMotion->isChecked());
    EXPECT_FALSE(exporter.onlyMotion->isEnabled());
    EXPECT_FALSE(exporter.splitFiles->isChecked());
    EXPECT_TRUE(exporter.splitFiles->isEnabled());
    EXPECT_FALSE(exporter.Request().onlyStretches);
}

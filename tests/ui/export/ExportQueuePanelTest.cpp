#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "recording/RecordingWriter.h"
#include "tests/support/RecordingFixture.h"
#include "tests/video/VideoFixtures.h"
#include "ui/export/ExportQueue.h"
#include "ui/export/ExportQueuePanel.h"

namespace {

constexpr uint32_t kFirstTime = 1267798029;

// Six JPEG pictures of channel 0, one a second; those listed cannot be read.
void WritePictures(const RecordingFiles& files, const std::vector<int>& damaged)
{
    RecordingWriter writer;
    ASSERT_EQ(writer.Create(files.media, files.index), 0);
    for (int f = 0; f < 6; ++f) {
        PacketSpec spec;
        spec.time = kFirstTime + static_cast<uint32_t>(f);
        PacketSpec picture = MakeJpegPacketSpec(spec, PayloadOf(JpegPacketWith(spec, 64, 48)));
        for (const int lost : damaged) {
            picture.totalLength = lost == f ? 1 << 20 : picture.totalLength;   // a length that lies
        }
        ASSERT_GE(writer.WritePacket(picture), 0);
    }
    ASSERT_EQ(writer.Close(), 0);
}

}  // namespace

// A finished export says "Done" plainly only when every picture of the range is in it; else it
// says what was left out, one line for each cause.
TEST(ExportQueuePanel, ADoneExportSaysWhatWasLeftOut)
{
    struct Case {
        std::vector<int> damaged;
        std::string text;
    };
    const Case cases[] = {
        {{}, "Done: 6 frames"},
        {{2, 3}, "Done, with pictures left out: 4 frames\n2 damaged packets left out of Camera 1: its packet "
                 "cannot be read: its lengths or its bytes are damaged (the first at record 2)"},
    };
    for (const Case& c : cases) {
        RecordingFiles files;
        WritePictures(files, c.damaged);
        TempDir out;
        ExportQueue queue;
        ExportQueuePanel panel(&queue, nullptr);
        ExportRequest request;
        request.mediaPath = files.media;
        request.channel = 0;
        request.outPath = out.File("pictures.mkv");
        const int32_t id = queue.Add(request, "pictures");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !queue.Busy(); }, 20000));
        ASSERT_EQ(queue.Job(id)->state, ExportJobState::kDone) << queue.Job(id)->result.message;
        EXPECT_EQ(panel.RowOf(id)->title->text().toStdString(), "pictures");
        EXPECT_EQ(panel.RowOf(id)->state->text().toStdString(), c.text);
    }
}

namespace {

// The rows' frames and, in each, what it shows keep clear of one another, and every text has
// the height its wrapped lines need and the width of its longest word: nothing is cut.
void ExpectRowsLaidOutWhole(const ExportQueuePanel& panel, const std::vector<int32_t>& ids, int width)
{
    for (size_t a = 0; a < ids.size(); ++a) {
        const ExportQueuePanel::Row& row = *panel.RowOf(ids[a]);
        for (size_t b = a + 1; b < ids.size(); ++b) {
            EXPECT_FALSE(row.box->geometry().intersects(panel.RowOf(ids[b])->box->geometry()))
                << "rows " << a << " and " << b << " at " << width;
        }
        std::vector<QWidget*> shown;
        const std::initializer_list<QWidget*> parts = {row.title, row.state, row.progress, row.cancel, row.openFolder};
        for (QWidget* part : parts) {
            if (part->isVisibleTo(row.box)) {
                EXPECT_TRUE(row.box->rect().contains(part->geometry())) << "row " << a << " at " << width;
                shown.push_back(part);
            }
        }
        for (size_t i = 0; i < shown.size(); ++i) {
            for (size_t k = i + 1; k < shown.size(); ++k) {
                EXPECT_FALSE(shown[i]->geometry().intersects(shown[k]->geometry())) << "row " << a << " at " << width;
            }
        }
        for (const QLabel* label : {row.title, row.state}) {
            EXPECT_GE(label->height(), label->heightForWidth(label->width())) << "row " << a << " at " << width;
            EXPECT_GE(label->width(), label->minimumSizeHint().width()) << "row " << a << " at " << width;
        }
    }
}

}  // namespace

// Exports done, failed with a long reason, cancelled and running, in a window too small for
// them all: the rows never overlap or cut their texts (the list scrolls instead), and a failed
// export says so in red with no progress bar.
TEST(ExportQueuePanel, RowsKeepClearAndAFailureShowsWholeAndAsFailed)
{
    RecordingFiles files;
    WritePictures(files, {});
    TempDir out;
    // Refused: the file exists. Its path makes a reason longer than the window is wide.
    const std::string taken =
        out.File("the-export-of-the-north-gate-camera-for-the-claim-of-the-fifth-of-march-kept-for-the-insurer.mkv");
    std::ofstream(taken) << "keep";
    ExportQueue queue;
    ExportQueuePanel panel(&queue, nullptr);
    ExportRequest request;
    request.mediaPath = files.media;
    request.channel = 0;
    std::vector<int32_t> ids;
    const auto add = [&](const std::string& outPath, const std::string& title) {
        request.outPath = outPath;
        ids.push_back(queue.Add(request, title));
        return ids.back();
    };
    const int32_t running = add(out.File("first.mkv"), "Camera 1 to " + out.File("first.mkv"));
    EXPECT_TRUE(panel.RowOf(running)->progress->isVisibleTo(&panel));
    const int32_t failed = add(taken, "Camera 1 to " + taken);
    queue.Cancel(add(out.File("cancelled.mkv"), "cancelled"));
    request.mediaPath = out.File("missing.kvr");
    add(out.File("missing.mkv"), "Camera 1 of a recording that is not there");
    request.mediaPath = files.media;
    add(out.File("last.mkv"), "last");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !queue.Busy(); }, 20000));

    const ExportJob& job = *queue.Job(failed);
    ASSERT_EQ(job.state, ExportJobState::kFailed);
    const ExportQueuePanel::Row& row = *panel.RowOf(failed);
    EXPECT_EQ(row.state->text().toStdString(), "Failed: " + job.result.message);
    EXPECT_NE(job.result.message.find(taken), std::string::npos);
    EXPECT_FALSE(row.progress->isVisibleTo(&panel));
    EXPECT_EQ(row.state->palette().color(QPalette::WindowText), QColor(0xb0, 0x00, 0x20));
    EXPECT_NE(panel.RowOf(running)->state->palette().color(QPalette::WindowText), QColor(0xb0, 0x00, 0x20));

    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    for (const int width : {360, 760}) {
        panel.resize(width, 200);
        ASSERT_TRUE(QTest::qWaitFor([&] { return panel.width() == width; }));
        QApplication::processEvents();
        ExpectRowsLaidOutWhole(panel, ids, width);
    }
}

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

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
        EXPECT_EQ(panel.RowOf(id)->title->text().toStdString(), "pictures\n" + c.text);
    }
}

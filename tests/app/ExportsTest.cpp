// The window's export queue: closing the window while exports wait or run asks first.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "app/CKvrPlayerDlg.h"
#include "tests/app/PlayerFixture.h"
#include "ui/export/ExportQueue.h"

namespace {

using ExportsTest = PlayerTest;

// Closing the window while exports wait or run asks first; "No" keeps the window and the exports,
// "Yes" cancels them and nothing of them is left.
TEST_F(ExportsTest, ClosingWithExportsPendingAsksFirst)
{
    const PlayerRecording recording = WritePlayerRecording(dir, "rec", {.channels = 2, .frames = 50, .gapMs = 40});
    TempDir out;
    StartPlaying(recording.media);
    ExportQueue* queue = dlg->Exports();
    ASSERT_NE(queue, nullptr);
    ExportRequest request;
    request.mediaPath = recording.media;
    request.channel = 0;
    request.outPath = out.File("a.mkv");
    queue->Add(request, "a");
    request.outPath = out.File("b.mkv");
    queue->Add(request, "b");
    ASSERT_TRUE(queue->Busy());

    responder.yes = false;
    dlg->reject();
    ASSERT_EQ(responder.questions.size(), 1u);
    EXPECT_NE(dlg->Session(), nullptr);   // still open, still playing
    EXPECT_TRUE(queue->Busy());

    responder.yes = true;
    dlg->reject();
    EXPECT_EQ(responder.questions.size(), 2u);
    EXPECT_EQ(dlg->Session(), nullptr);
    EXPECT_FALSE(queue->Busy());
    struct stat status {};
    EXPECT_NE(stat(out.File("b.mkv").c_str(), &status), 0);
}

}  // namespace

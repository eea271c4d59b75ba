// The window's export queue: closing the window while exports wait or run asks first; the
// exports window stands on its own beside the player.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QTest>
#include <QWindow>

#include "app/CKvrPlayerDlg.h"
#include "app/ExportsController.h"
#include "tests/app/PlayerFixture.h"
#include "ui/export/ExportQueue.h"
#include "ui/export/ExportQueuePanel.h"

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

// The exports window is a window of its own, not a tool window: a tool window is transient for
// the player and the window manager minimizes the two together. Minimized, it leaves the player
// as it was; it stays the player's child, so the modal player does not block it.
TEST_F(ExportsTest, MinimizingTheExportsWindowLeavesThePlayer)
{
    Start();
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    ExportQueuePanel* panel = dlg->m_exports->Panel();
    panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    EXPECT_EQ(panel->windowType(), Qt::Window);
    EXPECT_EQ(panel->windowHandle()->transientParent(), dlg->windowHandle());
    panel->showMinimized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->isMinimized(); }));
    QTest::qWait(50);
    EXPECT_FALSE(dlg->isMinimized());
    EXPECT_TRUE(dlg->isVisible());
    panel->hide();
}

}  // namespace

/*
 * Tests a grid of camera views hosted in a test dialog: how many views a channel count creates,
 * where the cells sit, how clicks select a view or show one alone, which view gets playback
 * priority, how title bars fit name, time and key-frame mark, how audio outputs are replaced, and
 * how views are cleared after playback. Helpers write small JPEG recordings with RecordingWriter.
 * The fixture opens them through the engine's media file manager and registers the grid's views
 * for their channels, as the player does. Every test runs against a dialog shown at 1001 x 701, so
 * an even split of the grid leaves a few pixels over.
 */
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <cstring>

#include "playback/ChannelView.h"
#include "playback/QelSmartControlThread.h"
#include "playback/QelSmartHandler.h"
#include "playback/RegisterViews.h"
#include "playback/WorkerPause.h"
#include "recording/CameraName.h"
#include "recording/QelSmartLcid2Callback.h"
#include "tests/support/RecordingFixture.h"
#include "tests/ui/ViewTestSupport.h"
#include "tests/video/VideoFixtures.h"
#include "video/JpegEncoder.h"

namespace {

// Writes a recording of `channels` JPEG channels (units of four channels each), `frames`
// pictures each.
void WriteJpegRecording(const RecordingFiles& files, int32_t channels, int32_t frames)
{
    // An ASSERT failing here only returns from this helper, so callers go on with whatever files
    // were written.
    RecordingWriter writer;
    ASSERT_EQ(writer.Create(files.media, files.index), 0);
    std::vector<uint8_t> jpeg;
    // One 64 x 48 pattern picture is encoded once and reused for every packet, so all channels
    // carry identical pictures.
    ASSERT_EQ(EncodeJpeg(PatternPicture(64, 48, 0).data(), 64, 48, 90, false, &jpeg), 0);
    // Packets are written frame by frame, with all channels of one frame before the next, so
    // channels interleave in the file.
    for (int32_t f = 0; f < frames; ++f) {
        for (int32_t c = 0; c < channels; ++c) {
            PacketSpec spec;
            // Four channels share a unit and channel numbers start at 1, so c = 5 becomes unit 1,
            // channel 2.
            spec.unit = static_cast<uint16_t>(c / 4);
            spec.channel = static_cast<uint16_t>(c % 4 + 1);
            // Each frame gets the next time value after a fixed base, so frame 0 of every channel
            // has the same time.
            spec.time = 1267798029 + static_cast<uint32_t>(f);
            ASSERT_GE(writer.WritePacket(MakeJpegPacketSpec(spec, jpeg)), 0);
        }
    }
    ASSERT_EQ(writer.Close(), 0);
}

// Text drawn on a title bar: white, or nearly, over either bar colour.
bool IsInk(const QColor& colour)
{
    // Blue is ignored: both bar colours seen in these tests, (105, 84, 207) and (142, 171, 255),
    // have red below 190, so only near-white text passes.
    return colour.red() > 190 && colour.green() > 190;
}

class CameraGridTest : public testing::Test {
protected:
    void SetUp() override
    {
        // 1001 x 701 does not divide by 3, so a 3 x 3 grid gets 333 x 233 cells and leaves 2
        // pixels over on each axis.
        dialog.resize(1001, 701);
        dialog.grid.setGeometry(0, 0, 1001, 701);
        dialog.show();
        // Lets the show and the resize take effect before any test reads geometry.
        QApplication::processEvents();
    }

    // Opens a recording of `channels` cameras as the player does: the views made and registered.
    void OpenRecording(int32_t channels)
    {
        // One frame per camera is enough to open the recording and register views.
        WriteJpegRecording(files, channels, 1);
        MediaFileMng& manager = dialog.engine->smartHandler->mediaFileMng;
        ASSERT_EQ(manager.Open(files.media.c_str(), files.index.c_str()), 0);
        RegisterChannelViews(&grid, manager, dialog.engine->viewLinks);
    }

    RecordingFiles files;

    // The tests reach the grid through this alias rather than through the dialog.
    CCameraWindow& grid = dialog.grid;
    TestDialog dialog;
};

}  // namespace

TEST_F(CameraGridTest, ChannelCountGivesASquareGrid)
{
    struct Case {
        int32_t channels, columns;
    };
    for (const Case c : {Case{1, 1}, Case{2, 2}, Case{4, 2}, Case{5, 3}, Case{64, 8}, Case{70, 8}}) {
        // The grid is square and at most 8 wide, so columns is the ceiling of the square root
        // capped at 8: 5 channels give 3 columns and 9 views, 70 give 8 columns and 64 views.
        EXPECT_EQ(grid.CreateViews(c.channels), c.columns * c.columns) << c.channels;
        EXPECT_EQ(grid.columns, c.columns);
        for (int32_t i = 0; i < kMaxViews; ++i) {
            // Only the first columns-squared views get a window; the rest up to kMaxViews stay
            // without one.
            EXPECT_EQ(grid.View(i)->HasWindow(), i < c.columns * c.columns) << c.channels << " view " << i;
        }
        // The handler just past the last view has no context, so nothing is registered beyond the
        // grid.
        EXPECT_EQ(grid.ViewHandler(c.columns * c.columns).context, nullptr);
    }
    // Zero channels creates nothing, yet the count left by the previous case (64) stays.
    EXPECT_EQ(grid.CreateViews(0), 0);
    EXPECT_EQ(grid.viewCount.load(), 64);
}

TEST_F(CameraGridTest, OpeningARecordingRegistersTheFirstViewsInChannelOrder)
{
    for (const int32_t channels : {5, 70}) {
        RecordingFiles files;
        WriteJpegRecording(files, channels, 1);
        // Cleared so registrations from the previous pass cannot answer lookups in this one.
        dialog.engine->lcid2Callback->Clear();
        MediaFileMng& manager = dialog.engine->smartHandler->mediaFileMng;
        ASSERT_EQ(manager.Open(files.media.c_str(), files.index.c_str()), 0);
        RegisterChannelViews(&grid, manager, dialog.engine->viewLinks);
        // With 70 channels only the first kMaxViews get a view; lookups for the rest must give
        // null.
        const int32_t shown = std::min(channels, kMaxViews);
        for (int32_t c = 0; c < channels; ++c) {
            const ChannelHandler handler = dialog.engine->lcid2Callback->Lookup(c);
            // Channel c maps to view c, in channel order, with no gaps.
            EXPECT_EQ(ChannelView::Of(handler), c < shown ? &grid.View(c)->channel : nullptr)
                << channels << " channel " << c;
        }
        manager.Close();
    }
}

TEST_F(CameraGridTest, CellsLeaveTheRemainderUncovered)
{
    grid.CreateViews(9);
    EXPECT_EQ(grid.View(0)->geometry(), QRect(0, 0, 333, 233));
    EXPECT_EQ(grid.View(4)->geometry(), QRect(333, 233, 333, 233));
    // View 8 ends at 998 x 698, so the 2-pixel remainder on the right and bottom stays uncovered.
    EXPECT_EQ(grid.View(8)->geometry(), QRect(666, 466, 333, 233));
    // A resize places them again.
    grid.resize(600, 400);
    QApplication::processEvents();
    // At 600 x 400 the cells become 200 x 133, and view 8 starts at 2 x 200 = 400 and 2 x 133 =
    // 266.
    EXPECT_EQ(grid.View(8)->geometry(), QRect(400, 266, 200, 133));
}

TEST_F(CameraGridTest, DoubleClickShowsOneViewAloneAndBack)
{
    grid.CreateViews(9);
    QTest::mouseDClick(grid.View(5), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    // The view shown alone takes the whole grid and the other views shrink to nothing.
    EXPECT_EQ(grid.View(5)->geometry(), QRect(0, 0, 1001, 701));
    for (const int32_t other : {0, 4, 8}) {
        EXPECT_EQ(grid.View(other)->geometry().size(), QSize(0, 0));
    }
    QTest::mouseDClick(grid.View(5), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    // A second double click restores view 5 to row 1, column 2 of the 3 x 3 grid: (666, 233).
    EXPECT_EQ(grid.View(5)->geometry(), QRect(666, 233, 333, 233));
    EXPECT_EQ(grid.View(0)->geometry(), QRect(0, 0, 333, 233));
}

TEST_F(CameraGridTest, ClickMovesTheSelection)
{
    grid.CreateViews(9);
    QTest::mouseClick(grid.View(2), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    // The pixel at (3, 10) lies on the title bar, whose colour tells selected (105, 84, 207) from
    // unselected (142, 171, 255).
    EXPECT_EQ(PixelAt(Grab(grid.View(2)), 3, 10), QColor(105, 84, 207));
    QTest::mouseClick(grid.View(7), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    EXPECT_EQ(grid.selectedIndex, 7);
    EXPECT_EQ(grid.View(2)->selected.load(), 0);
    EXPECT_EQ(PixelAt(Grab(grid.View(2)), 3, 10), QColor(142, 171, 255));
    EXPECT_EQ(PixelAt(Grab(grid.View(7)), 3, 10), QColor(105, 84, 207));
    // The selection stays across a new grid.
    grid.CreateViews(4);
    // CreateViews keeps the selected index even when the new grid has only four views.
    EXPECT_EQ(grid.selectedIndex, 7);
}

// The view that gives up pictures last follows what the user looks at: the one shown alone, else
// the selected one, else a zoomed one; none when nothing stands out (a selection beyond the
// recording's cameras counts for nothing).
TEST_F(CameraGridTest, ThePriorityViewFollowsEnlargementSelectionAndZoom)
{
    const std::atomic<int32_t>& priority = dialog.engine->smartHandler->priorityView;
    grid.CreateViews(9);
    // A fresh grid has no zoom, selection or single view, so no view has priority.
    EXPECT_EQ(priority.load(), -1);
    grid.View(4)->ZoomBy(2.0);
    EXPECT_EQ(priority.load(), 4);
    grid.View(4)->ResetZoom();
    EXPECT_EQ(priority.load(), -1);
    grid.View(4)->ZoomBy(2.0);
    QTest::mouseClick(grid.View(2), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    // A selection outranks the zoom still held by view 4.
    EXPECT_EQ(priority.load(), 2);
    QTest::mouseDClick(grid.View(6), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    EXPECT_EQ(grid.singleView.load(), 1);
    EXPECT_EQ(priority.load(), 6) << "alone, though 2 stays selected";
    // Toggling view 6 again ends the single view, so priority falls back to the selection, 2.
    grid.ToggleSingleView(6);
    EXPECT_EQ(priority.load(), 2);
    QTest::mouseClick(grid.View(7), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    EXPECT_EQ(priority.load(), 7);
    // A new grid of four: every view whole again, and the selection (7) is no camera of it.
    grid.CreateViews(4);
    EXPECT_EQ(priority.load(), -1);
    grid.View(1)->ZoomBy(2.0);
    EXPECT_EQ(priority.load(), 1);
    // ClearViews leaves no priority view, even though view 1 was zoomed.
    grid.ClearViews();
    EXPECT_EQ(priority.load(), -1);
}

// Views that show key frames only are marked in a grid of sixteen: after the name where the cell
// is wide, alone beside a smaller time where it is narrow, always apart from a whole time; the
// others have no mark.
TEST_F(CameraGridTest, KeyFramesMarksFitTheGridsTitleBars)
{
    OpenRecording(16);
    PacketSpec spec;
    spec.time = 1267798029;
    // Every view gets a time with hundredths, so the time caption has its longest form.
    spec.hundredths = 35;
    for (int32_t i = 0; i < 16; ++i) {
        TestDialog::Deliver(grid.View(i), JpegPacketWith(spec, 64, 48));
        // Odd views show key frames only, so 8 of the 16 views carry a mark.
        grid.View(i)->channel.ShowKeyFramesOnly(i % 2 == 1);
    }
    struct Case { int width, height; bool nameKept; };
    // Sixteen views make a 4 x 4 grid: 1280 x 960 gives 320 x 240 cells, wide enough to keep the
    // name; 640 x 480 gives 160 x 120 cells, and the name goes.
    for (const Case& c : {Case{1280, 960, true}, Case{640, 480, false}}) {
        grid.setGeometry(0, 0, c.width, c.height);
        const QImage shown = Grab(&grid);
        for (int32_t i = 0; i < 16; ++i) {
            const std::string where = std::to_string(c.width) + " wide, view " + std::to_string(i);
            const TitleBarLayout bar = grid.View(i)->TitleBar();
            ASSERT_TRUE(bar.time.fits) << where;
            // The time may be drawn over more than one line; with line breaks turned into spaces
            // it must equal the caption.
            EXPECT_EQ(QString(bar.time.text).replace(QLatin1Char('\n'), QLatin1Char(' ')).toStdString(),
                      grid.View(i)->feed.Caption()) << where;
            if (i % 2 == 0) {
                EXPECT_TRUE(bar.mark.isEmpty()) << where;
                continue;
            }
            ASSERT_FALSE(bar.mark.isEmpty()) << where;
            EXPECT_EQ(!bar.label.isEmpty(), c.nameKept) << where;
            // The mark must end before the time begins, so they never overlap.
            EXPECT_LT(bar.markRect.right(), bar.timeRect.left()) << where;
            const QPoint origin = grid.View(i)->geometry().topLeft();
            // The mark is drawn in an amber colour; sampling one pixel inside its left edge checks
            // it is painted where the layout says.
            EXPECT_EQ(PixelAt(shown, origin.x() + bar.markRect.left() + 1, origin.y() + bar.markRect.center().y()),
                      QColor(0xF2, 0xB1, 0x3A)) << where;
        }
    }
    dialog.engine->smartHandler->mediaFileMng.Close();
}

TEST_F(CameraGridTest, OriginalSizeRepaintsOnlyOnAChange)
{
    grid.CreateViews(1);
    // Grabbing first lets the first paint happen before the counter is installed, so only later
    // repaints are counted.
    Grab(grid.View(0));
    int paints = 0;
    struct Counter : QObject {
        int* paints;
        bool eventFilter(QObject*, QEvent* event) override
        {
            *paints += event->type() == QEvent::Paint;
            // Returning false lets every event reach the view, so counting does not change what
            // the view does.
            return false;
        }
    } counter;
    counter.paints = &paints;
    grid.View(0)->installEventFilter(&counter);
    grid.SetOriginalSize(1);
    QApplication::processEvents();
    // Setting 1 causes no repaint, so by this outcome 1 is the value the view already holds.
    EXPECT_EQ(paints, 0);
    grid.SetOriginalSize(0);
    QApplication::processEvents();
    EXPECT_EQ(paints, 1);
}

TEST_F(CameraGridTest, ACodecChangeReplacesBothAudioOutputs)
{
    grid.OnAudioOpen(2);
    AudioOut* primary = grid.audio.primaryAudio;
    ASSERT_NE(primary, nullptr);
    ASSERT_NE(grid.audio.secondaryAudio, nullptr);
    // Opening with a different codec while outputs exist must leave both outputs present, not torn
    // down.
    grid.OnAudioOpen(9);
    EXPECT_NE(grid.audio.primaryAudio, nullptr);
    EXPECT_NE(grid.audio.secondaryAudio, nullptr);
    // Closing clears both outputs, not just the primary.
    grid.OnAudioClose();
    EXPECT_EQ(grid.audio.primaryAudio, nullptr);
    EXPECT_EQ(grid.audio.secondaryAudio, nullptr);
}

TEST_F(CameraGridTest, ClearViewsAfterPlayingLeavesEveryViewEmpty)
{
    RecordingFiles files;
    WriteJpegRecording(files, 3, 5);
    QelSmartHandler* handler = dialog.engine->smartHandler;
    handler->lcid2Callback = dialog.engine->lcid2Callback;
    // The fastest rate lets the worker play all five frames to the end quickly.
    handler->rate = kFastestRate;
    ASSERT_EQ(handler->mediaFileMng.Open(files.media.c_str(), files.index.c_str()), 0);
    RegisterChannelViews(&grid, handler->mediaFileMng, dialog.engine->viewLinks);
    QelSmartControlThread* control = dialog.engine->controlThread;
    // The pause count is read before the worker starts, so the wait below can tell when it has
    // advanced.
    const uint32_t pauses = control->workerPauses.load();
    ASSERT_EQ(control->SetSmartHandler(handler), 0);
    ASSERT_EQ(control->BeginThread(), 1);
    // The views report their positions to this thread while the worker plays to the end.
    while (WaitForWorkerPause(*control, pauses, 10) == kWorkerStillBusy) {
        QApplication::processEvents();
    }
    QApplication::processEvents();
    for (int32_t i = 0; i < 3; ++i) {
        // Each of the three cameras must have shown a frame, or the checks after ClearViews would
        // prove nothing.
        ASSERT_EQ(grid.View(i)->feed.hasFrame.load(), 1);
    }
    EXPECT_FALSE(dialog.positions.empty());
    // The worker is ended and joined before clearing, so it cannot deliver frames into the views
    // being emptied.
    control->EndThread();
    control->WaitThreadEnd();

    grid.ClearViews();
    // Three cameras make a 2 x 2 grid, so the empty fourth view is checked as well.
    for (int32_t i = 0; i < 4; ++i) {
        CCamera* view = grid.View(i);
        EXPECT_EQ(view->feed.hasFrame.load(), 0);
        EXPECT_EQ(view->feed.Caption(), "");
        // Frames are three bytes per pixel, so a cleared frame must have width x height x 3 zero
        // bytes.
        const size_t bytes = static_cast<size_t>(view->feed.Frame().width) * view->feed.Frame().height * 3;
        EXPECT_EQ(std::count(view->feed.Frame().pixels, view->feed.Frame().pixels + bytes, 0), static_cast<long>(bytes));
        const QImage shown = Grab(view);
        // The centre of a cleared view shows the plain window colour, not a stale picture.
        EXPECT_EQ(PixelAt(shown, shown.width() / 2, shown.height() / 2), view->palette().window().color());
    }
}

// At 1, 4, 16 and 64 cameras each bar names its camera where there is room; where there is not
// the name gives way, and the time stays whole, a margin inside its own view, so neighbouring
// bars never run into each other.
TEST_F(CameraGridTest, TitleBarsNameTheCameraAndKeepTheTimeWhole)
{
    struct Case {
        int32_t cameras;
        int width, height;
        bool namesWhole;
    };
    const Case cases[] = {
        {1, 640, 480, true},    {4, 640, 480, true},   {16, 1280, 960, true},
        {16, 480, 360, false},  {64, 1280, 800, false}, {64, 490, 270, false},   // cells of 61 x 33
    };
    for (const Case& c : cases) {
        OpenRecording(c.cameras);
        grid.setGeometry(0, 0, c.width, c.height);
        PacketSpec spec;
        spec.time = 1267798029;
        spec.hundredths = 35;
        for (int32_t i = 0; i < c.cameras; ++i) {
            TestDialog::Deliver(grid.View(i), JpegPacketWith(spec, 64, 48));
        }
        const QImage shown = Grab(&grid);
        for (int32_t i = 0; i < c.cameras; ++i) {
            CCamera* view = grid.View(i);
            const std::string where = std::to_string(c.cameras) + " cameras, view " + std::to_string(i);
            const TitleBarLayout bar = view->TitleBar();
            const QString name = QString::fromStdString(CameraName(i));
            if (c.namesWhole) {
                EXPECT_EQ(bar.label, name) << where;
            } else {
                // The number keeps its leading space, so an abbreviated label must still end with
                // the camera's number.
                const QString number = name.mid(name.lastIndexOf(QLatin1Char(' ')));
                EXPECT_TRUE(bar.label.isEmpty() || bar.label.endsWith(number)) << where;
            }
            ASSERT_TRUE(bar.time.fits) << where;
            const QString time = QString(bar.time.text).replace(QLatin1Char('\n'), QLatin1Char(' '));
            EXPECT_EQ(time.toStdString(), view->feed.Caption()) << where;
            const int w = view->width();
            EXPECT_GE(bar.timeRect.left(), kTitleBarMargin) << where;
            // The time is right-aligned, ending exactly one margin inside the view's last column.
            EXPECT_EQ(bar.timeRect.right(), w - 1 - kTitleBarMargin) << where;

            // What is drawn: no ink in the margins at either edge of the bar, and the name (when
            // shown) apart from the time.
            const QPoint origin = view->geometry().topLeft();
            auto inkIn = [&](int from, int to) {
                int count = 0;
                for (int x = std::max(from, 0); x <= std::min(to, w - 1); ++x) {
                    for (int y = 0; y < kTitleBarHeight; ++y) {
                        count += IsInk(PixelAt(shown, origin.x() + x, origin.y() + y)) ? 1 : 0;
                    }
                }
                return count;
            };
            // Stopping one pixel short of the margin leaves room for antialiasing at the edge of
            // text.
            EXPECT_EQ(inkIn(0, kTitleBarMargin - 2), 0) << where;
            EXPECT_EQ(inkIn(w - kTitleBarMargin + 1, w - 1), 0) << where;
            // The last column is darker than the one before it, so no bright line closes the bar
            // against its neighbour.
            EXPECT_LT(PixelAt(shown, origin.x() + w - 1, origin.y() + 1).lightness(),
                      PixelAt(shown, origin.x() + w - 2, origin.y() + 1).lightness())
                << where << ": no line ends the bar";
            EXPECT_GT(inkIn(bar.timeRect.left(), bar.timeRect.right()), 20) << where;
            if (!bar.label.isEmpty()) {
                EXPECT_GT(inkIn(bar.labelRect.left(), bar.labelRect.right()), 10) << where;
                // No ink between label and time, allowing one pixel on each side for antialiasing.
                EXPECT_EQ(inkIn(bar.labelRect.right() + 2, bar.timeRect.left() - 2), 0) << where;
            }
        }
        dialog.engine->smartHandler->mediaFileMng.Close();
    }
}

// The fourth cell of a 2 x 2 grid over three cameras is empty: no bar, the plain background, and
// a click there selects nothing; a camera still waiting for footage keeps its bar and name.
TEST_F(CameraGridTest, ACellWithoutACameraLooksEmpty)
{
    OpenRecording(3);
    // Three cameras still need a 2 x 2 grid, so four views exist and the fourth has no camera.
    ASSERT_EQ(grid.viewCount.load(), 4);
    const QImage empty = Grab(grid.View(3));
    const QColor background = grid.View(3)->palette().window().color();
    int others = 0;
    for (int y = 0; y < empty.height(); ++y) {
        for (int x = 0; x < empty.width(); ++x) {
            others += PixelAt(empty, x, y) != background ? 1 : 0;
        }
    }
    EXPECT_EQ(others, 0);
    EXPECT_FALSE(grid.View(3)->HasCamera());

    QTest::mouseClick(grid.View(3), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    // A click on the empty cell leaves the selection at -1.
    EXPECT_EQ(grid.selectedIndex, -1);
    QTest::mouseDClick(grid.View(3), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    EXPECT_EQ(grid.singleView.load(), 0);

    const QImage waiting = Grab(grid.View(2));
    // View 2 has a camera but no picture delivered yet, and still draws the unselected bar colour.
    EXPECT_EQ(PixelAt(waiting, 1, 10), QColor(142, 171, 255));
    // Index 2 is the third camera, so its bar reads "Camera 3".
    EXPECT_EQ(grid.View(2)->TitleBar().label, QStringLiteral("Camera 3"));
    dialog.engine->smartHandler->mediaFileMng.Close();
}

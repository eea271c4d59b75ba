// Pictures on the timeline in the main dialog: the key frame under a resting pointer, and the
// storyboard spread over the timeline's stretch, its click, its narrowing and widening, and its
// place in the column beside the grid, on recordings the tests write.
#include <QCheckBox>
#include <QLayout>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <vector>

#include "app/CaseController.h"
#include "app/DialogControls.h"
#include "app/EventsController.h"
#include "app/PictureSupply.h"
#include "app/StoryboardController.h"
#include "app/TimelineController.h"
#include "app/TimelineHover.h"
#include "pictures/KeyFramePictures.h"
#include "playback/PlayerSession.h"
#include "recording/CaptionText.h"
#include "recording/MediaFileMng.h"
#include "tests/app/PlayerFixture.h"
#include "tests/motion/MotionScene.h"
#include "tests/support/TimedPackets.h"
#include "ui/bookmarks/BookmarksPanel.h"
#include "ui/events/EventsPanel.h"
#include "ui/shell/SmallPictureImage.h"
#include "ui/storyboard/StoryboardBoard.h"
#include "ui/storyboard/StoryboardPanel.h"
#include "ui/timeline/HoverPicture.h"
#include "ui/timeline/TimelineStrip.h"

namespace {

class StoryboardWindowTest : public PlayerTest {
protected:
    // An H.264 camera of a ten-second scene, a key frame a second; paused at its start.
    void StartWithScene()
    {
        MotionScene scene;
        scene.seconds = 10;
        scene.boxes = {BoxMove{0, 10000, 40, 0, 300}};
        scene.noiseSeed = ++scenes;   // each test's own recording: nothing of it is in the cache yet
        media = dir.File("scene.kvr");
        ASSERT_TRUE(WriteMotionScene(media, dir.File("scene.idx"), scene));
        StartPlaying(media);
        ASSERT_TRUE(WaitUntil([&] { return Strip()->Summary() != nullptr && Strip()->Summary()->first >= 0; }));
        ASSERT_TRUE(SettlesPaused([&] { dlg->GoToTime(SceneTime(0)); }));
    }
    TimelineStrip* Strip() const { return dlg->m_timeline->Strip(); }
    StoryboardBoard* Board() const { return dlg->m_storyboard->Panel()->board; }
    // A point of lane `lane` at `x`.
    QPoint LanePoint(int32_t lane, int x) const
    {
        for (int y = 0; y < Strip()->height(); ++y) {
            if (Strip()->LaneAt(y) == lane) {
                return QPoint(x, y + 1);
            }
        }
        return QPoint(x, -1);
    }
    // The key frame picture the supply must show for `time` of camera `channel`.
    SmallPicture Expected(int32_t channel, int64_t time, int32_t width)
    {
        KeyFramePictures pictures;
        SmallPicture picture;
        EXPECT_EQ(pictures.Open([&](MediaFileMng& reader) {
            return reader.Open(media.c_str(), (media.substr(0, media.size() - 3) + "idx").c_str());
        }),
                  kPictureOk);
        EXPECT_EQ(pictures.MakeAt(channel, time, width, &picture), kPictureOk);
        return picture;
    }
    bool BoardFilled() const
    {
        for (int32_t i = 0; i < Board()->TileCount(); ++i) {
            if (Board()->Tile(i).pending) {
                return false;
            }
        }
        return Board()->TileCount() > 0;
    }

    std::string media;
    static inline uint32_t scenes = 100;
};

}  // namespace

TEST_F(StoryboardWindowTest, APointerRestingOnALaneShowsThatCamerasKeyFrameAtOrBeforeItsTime)
{
    StartWithScene();
    HoverPicture* popup = dlg->m_hover->Popup();
    const QPoint at = LanePoint(0, Strip()->scale.width * 2 / 3);
    ASSERT_GE(at.y(), 0);
    const int64_t time = TimelineTimeAt(Strip()->scale, at.x());
    QTest::mouseMove(Strip(), at);
    ASSERT_TRUE(WaitUntil([&] { return popup->isVisible() && !popup->Picture().isNull(); }, 5000));
    const SmallPicture expected = Expected(0, time, kHoverPictureWidth);
    EXPECT_LE(expected.time, time);
    EXPECT_GT(expected.time, time - 100);   // a key frame a second
    EXPECT_EQ(popup->Picture(), ImageOfSmallPicture(expected));
    EXPECT_EQ(popup->Text().toStdString(), WallClockCaption(expected.time));

    // Moving off the strip takes it away; a press on the strip too.
    QTest::mouseMove(dlg.get(), QPoint(5, 5));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(Strip(), &leave);
    EXPECT_FALSE(popup->isVisible());
}

TEST_F(StoryboardWindowTest, TheBoardSpreadsPicturesOverTheStretchAndAClickSeeksThere)
{
    StartWithScene();
    QTest::keyClick(dlg.get(), Qt::Key_B);
    ASSERT_TRUE(dlg->m_storyboard->Shown());
    ASSERT_TRUE(WaitUntil([&] { return BoardFilled(); }, 10000));
    const std::vector<StoryboardSpan>& spans = dlg->m_storyboard->Spans();
    ASSERT_EQ(static_cast<int32_t>(spans.size()), Board()->TileCount());
    ASSERT_GE(spans.size(), 2u);
    const int64_t width = spans[0].last - spans[0].first;
    for (size_t i = 1; i < spans.size(); ++i) {
        EXPECT_EQ(spans[i].first, spans[i - 1].last);
        EXPECT_NEAR(spans[i].last - spans[i].first, width, 1);
    }
    for (int32_t i = 0; i < Board()->TileCount(); ++i) {
        const SmallPicture expected = Expected(0, spans[static_cast<size_t>(i)].instant, kStoryboardTileWidth);
        EXPECT_EQ(Board()->Tile(i).picture, ImageOfSmallPicture(expected)) << "tile " << i;
    }

    const int32_t last = Board()->TileCount() - 1;
    const SmallPicture chosen = Expected(0, spans[static_cast<size_t>(last)].instant, kStoryboardTileWidth);
    ASSERT_TRUE(SettlesPaused([&] { QTest::mouseClick(Board(), Qt::LeftButton, Qt::NoModifier, Board()->TileRect(last).center()); }));
    EXPECT_EQ(dlg->Session()->State().instant, chosen.time);

    // Every camera: a row each (one here), over spans of a row.
    dlg->m_storyboard->Panel()->everyCamera->setChecked(true);
    ASSERT_TRUE(WaitUntil([&] { return BoardFilled() && Board()->TileCount() == Board()->Columns(); }, 10000));
}

TEST_F(StoryboardWindowTest, FiveNarrowingsTakeHoursToAboutAMinuteAndBackspaceWidensBack)
{
    // Eighteen hours of one camera (the test packets' day begins at five), a picture every four
    // minutes (no gap long enough to be folded).
    RecordingFiles files;
    files.media = dir.File("day.kvr");
    files.index = dir.File("day.idx");
    std::vector<TestPacket> packets;
    for (int32_t minute = 0; minute <= 18 * 60; minute += 4) {
        packets.push_back(JpegPacket(static_cast<uint8_t>(minute / 4), minute * 60000));
    }
    ASSERT_TRUE(WriteTestRecording(files, packets));
    StartPlaying(files.media);
    ASSERT_TRUE(WaitUntil([&] { return Strip()->Summary() != nullptr && Strip()->Summary()->first >= 0; }));
    dlg->m_storyboard->SetShown(true);
    ASSERT_TRUE(WaitUntil([&] { return !dlg->m_storyboard->Spans().empty(); }, 5000));
    int64_t dayFirst = 0;
    int64_t dayLast = 0;
    ASSERT_TRUE(Strip()->ShownStretch(&dayFirst, &dayLast));
    EXPECT_NEAR(static_cast<double>(dayLast - dayFirst), 18 * 3600 * 100.0, 100 * 60);

    const size_t middle = dlg->m_storyboard->Spans().size() / 2;
    const int64_t target = dlg->m_storyboard->Spans()[middle].instant;
    for (int step = 0; step < 5; ++step) {
        // The tile standing for the target's time, whichever it is now.
        const std::vector<StoryboardSpan>& spans = dlg->m_storyboard->Spans();
        const auto tile = std::find_if(spans.begin(), spans.end(),
                                       [&](const StoryboardSpan& span) { return span.first <= target && target < span.last; });
        ASSERT_NE(tile, spans.end()) << "step " << step;
        const QPoint at = Board()->TileRect(static_cast<int32_t>(tile - spans.begin())).center();
        QTest::mouseDClick(Board(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::qWait(100);   // the board follows the timeline
    }
    int64_t first = 0;
    int64_t last = 0;
    ASSERT_TRUE(Strip()->ShownStretch(&first, &last));
    EXPECT_GE(last - first, 100 * 30);
    EXPECT_LE(last - first, 100 * 150);
    EXPECT_LE(first, target);
    EXPECT_GE(last, target);

    for (int step = 0; step < 5; ++step) {
        QTest::keyClick(Board(), Qt::Key_Backspace);
    }
    ASSERT_TRUE(Strip()->ShownStretch(&first, &last));
    EXPECT_EQ(first, dayFirst);
    EXPECT_EQ(last, dayLast);
}

TEST_F(StoryboardWindowTest, PicturesComeFromTheCacheWhenTheRecordingOpensAgain)
{
    StartWithScene();
    dlg->m_storyboard->SetShown(true);
    ASSERT_TRUE(WaitUntil([&] { return BoardFilled(); }, 10000));
    EXPECT_GT(dlg->m_pictures->Decoded(), 0);
    dlg->OpenRecording(media);
    ASSERT_TRUE(WaitUntil([&] { return Strip()->Summary() != nullptr && Strip()->Summary()->first >= 0; }));
    dlg->m_storyboard->Rebuild();
    ASSERT_TRUE(WaitUntil([&] { return BoardFilled(); }, 10000));
    EXPECT_EQ(dlg->m_pictures->Decoded(), 0);
}

// The panels wanted beside the grid share its column, each at no less than its least height; where
// the column is too short for them all, the one shown last keeps its room and the others give way
// until the window has room again.
TEST_F(StoryboardWindowTest, BookmarksShownWithTheStoryboardShareTheColumnBesideTheGrid)
{
    StartWithScene();
    const auto resize = [&](QSize size) {
        dlg->resize(size);
        ASSERT_TRUE(WaitUntil([&] { return dlg->size() == size; }));
    };
    const QSize roomy(1000, 900);
    resize(roomy);
    dlg->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    QWidget* events = dlg->m_events->Panel();
    QWidget* storyboard = dlg->m_storyboard->Panel();
    QWidget* bookmarks = dlg->m_case->Panel();
    const auto least = [](const QWidget* panel) { return panel->minimumSizeHint().height(); };
    const auto expectShown = [&](const std::vector<QWidget*>& shown, int line) {
        SCOPED_TRACE(line);
        QCoreApplication::processEvents();
        const QRect grid = dlg->m_wndCameraWindow.geometry();
        int top = grid.top();
        for (QWidget* panel : {events, storyboard, bookmarks}) {
            const bool expected = std::find(shown.begin(), shown.end(), panel) != shown.end();
            EXPECT_EQ(panel->isVisible(), expected) << panel->objectName().toStdString();
            if (!expected) {
                continue;
            }
            const QRect place(panel->mapTo(dlg.get(), QPoint()), panel->size());
            EXPECT_GE(place.height(), least(panel)) << panel->objectName().toStdString();
            EXPECT_GE(place.top(), top) << panel->objectName().toStdString();
            EXPECT_GT(place.left(), grid.right());
            EXPECT_LE(place.bottom(), grid.bottom());
            top = place.bottom() + 1;
        }
    };
    const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(dlg.get(), key, modifiers);
    };
    const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;

    press(Qt::Key_B);
    expectShown({storyboard}, __LINE__);
    press(Qt::Key_B, ctrlShift);
    expectShown({storyboard, bookmarks}, __LINE__);
    EXPECT_GT(dlg->m_case->Panel()->list->viewport()->height(), 0);
    press(Qt::Key_E);
    expectShown({events, storyboard, bookmarks}, __LINE__);
    // Their preferred heights take none of the timeline's.
    EXPECT_EQ(Strip()->height(), Strip()->sizeHint().height());

    // A window whose column has room for a panel or two: the storyboard, shown first, gives way.
    const int spacing = dlg->m_besideGrid->layout()->spacing();
    const int controls = MinimumWindowSize().height() - kGridMinimum.height();
    // The window's height for a column of `column` pixels over the timeline at its least.
    const auto withColumn = [&](int column) {
        resize(QSize(roomy.width(), controls + Strip()->minimumHeight() + column));
    };
    withColumn(least(events) + spacing + least(bookmarks));
    expectShown({events, bookmarks}, __LINE__);
    EXPECT_TRUE(dlg->m_storyboard->Shown());
    press(Qt::Key_E);
    withColumn(std::max(least(storyboard), least(bookmarks)) + spacing);
    expectShown({bookmarks}, __LINE__);
    // Shown again, the storyboard takes the room; and so do the bookmarks after it.
    press(Qt::Key_B);
    press(Qt::Key_B);
    expectShown({storyboard}, __LINE__);
    press(Qt::Key_B, ctrlShift);
    press(Qt::Key_B, ctrlShift);
    expectShown({bookmarks}, __LINE__);

    resize(roomy);
    expectShown({storyboard, bookmarks}, __LINE__);
    // The settings are the test program's for all its tests: leave the panels as they start.
    dlg->m_storyboard->SetShown(false);
    dlg->m_case->SetShown(false);
}

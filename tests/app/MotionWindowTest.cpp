// Motion search in the main dialog: rectangles dragged on a view, the intervals found in the
// index built as the recording opened, the seek to one, and a new sensitivity or duration
// answered from the index without decoding; on a scene the test writes, with a box that crosses
// the top of the picture from 3 s to 6 s.
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>
#include <cstdlib>

#include "app/CAboutDlg.h"
#include "app/MotionController.h"
#include "app/SpeedList.h"
#include "app/TimelineController.h"
#include "export/ChannelExport.h"
#include "playback/PlayerSession.h"
#include "store/CacheDatabase.h"
#include "tests/app/PlayerFixture.h"
#include "tests/motion/MotionScene.h"
#include "ui/motion/MotionPanel.h"
#include "ui/timeline/TimelineStrip.h"
#include "ui/views/CCamera.h"
#include "ui/views/CCameraWindow.h"

namespace {

const BoxMove kBox{3000, 6000, 40, 10, 300};
const MotionRegion kTopBand{0, 30, kSceneWidth, 60};

class MotionWindowTest : public PlayerTest {
protected:
    void StartWithScene()
    {
        MotionScene scene;
        scene.seconds = 10;
        scene.boxes = {kBox};
        ASSERT_TRUE(WriteMotionScene(dir.File("scene.kvr"), dir.File("scene.idx"), scene));
        StartPlaying(dir.File("scene.kvr"));
        // Built as the recording opened, while it plays.
        ASSERT_TRUE(WaitUntil([&] { return Motion()->Complete(); }, 60000));
        ASSERT_EQ(Motion()->Indexes()[0].pass, MotionPass::kEveryPicture);
        ASSERT_TRUE(SettlesPaused([&] { dlg->GoToTime(SceneTime(0)); }));
    }
    MotionController* Motion() const { return dlg->m_motion; }
    MotionPanel* Panel() const { return Motion()->Panel(); }

    // A drag over the view from one picture pixel to another.
    void Drag(CCamera* view, const MotionRegion& region)
    {
        const QRect on = ViewRectOf(view->PlaceInView(), region);
        QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, on.topLeft());
        QTest::mouseMove(view, on.center());
        QTest::mouseMove(view, on.bottomRight());
        QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, on.bottomRight());
    }
};

}  // namespace

TEST_F(MotionWindowTest, ARegionDrawnOnAViewFindsTheBoxesMoveAndEnterSeeksEveryViewToIt)
{
    StartWithScene();
    CCamera* view = View(0);
    dlg->m_wndCameraWindow.SelectView(0);
    QTest::keyClick(dlg.get(), Qt::Key_M, Qt::ShiftModifier);
    ASSERT_TRUE(Motion()->Shown());
    ASSERT_TRUE(view->regionDrawing.Active());

    Drag(view, kTopBand);
    ASSERT_EQ(view->regionDrawing.Regions().size(), 1u);
    const MotionRegion drawn = view->regionDrawing.Regions()[0];
    EXPECT_NEAR(drawn.y, kTopBand.y, 2);
    EXPECT_NEAR(drawn.height, kTopBand.height, 2);
    ASSERT_EQ(Panel()->ResultCount(), 1);
    const MotionInterval found = Motion()->Results()[0].interval;
    EXPECT_LE(std::llabs(found.firstTime - SceneTime(kBox.fromMs)), 30);
    EXPECT_LE(std::llabs(found.lastTime - SceneTime(kBox.toMs)), 30);
    // The timeline outlines it in the camera's lane, and shades the lane where the box moved.
    const TimelineStrip* strip = dlg->m_timeline->Strip();
    ASSERT_EQ(strip->MotionFound().size(), 1u);
    EXPECT_EQ(strip->MotionFound()[0].lane, 0);
    EXPECT_EQ(strip->MotionFound()[0].first, found.firstTime);
    ASSERT_FALSE(strip->Motion().empty());
    ASSERT_FALSE(strip->Motion()[0].empty());
    for (const TimelineActivity& activity : strip->Motion()[0]) {
        EXPECT_GE(activity.time, SceneTime(kBox.fromMs));
        EXPECT_LE(activity.time, SceneTime(kBox.toMs) + 30);
    }

    Panel()->SelectResult(0);
    ASSERT_TRUE(SettlesPaused([&] { QTest::keyClick(Panel(), Qt::Key_Return); }));
    EXPECT_EQ(dlg->Session()->State().instant, found.firstTime);
    // Nothing before it: the previous-interval key leaves the views where they are.
    QTest::keyClick(dlg.get(), Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(dlg->Session()->State().instant, found.firstTime);

    // A region where nothing moves finds nothing; both regions together, the box's move again.
    Drag(view, MotionRegion{0, 150, kSceneWidth, 60});
    EXPECT_EQ(Panel()->ResultCount(), 1);
    view->regionDrawing.Clear();
    EXPECT_EQ(Panel()->ResultCount(), 0);
}

TEST_F(MotionWindowTest, SensitivityAndDurationAreAnsweredFromTheIndexWithoutDecodingAgain)
{
    StartWithScene();
    Motion()->SearchIn(0);
    Drag(View(0), kTopBand);
    ASSERT_EQ(Panel()->ResultCount(), 1);
    Panel()->sensitivity->setValue(kMotionSensitivityLeast);
    EXPECT_EQ(Panel()->ResultCount(), 1);
    EXPECT_FALSE(Motion()->Building());
    Panel()->minSeconds->setValue(5);   // the move lasts three
    EXPECT_EQ(Panel()->ResultCount(), 0);
    Panel()->minSeconds->setValue(2);
    EXPECT_EQ(Panel()->ResultCount(), 1);
    // What an export of the motion found is given: the interval as its camera's stretch, and the query.
    std::vector<ExportStretch> stretches;
    std::string source;
    ASSERT_TRUE(dlg->MotionStretches(&stretches, &source));
    ASSERT_EQ(stretches.size(), 1u);
    const MotionInterval found = Motion()->Results()[0].interval;
    EXPECT_EQ(stretches[0].channel, Motion()->Indexes()[0].channel);
    EXPECT_EQ(stretches[0].fromTime, found.firstTime);
    EXPECT_EQ(stretches[0].toTime, found.lastTime);
    EXPECT_EQ(source.rfind("motion search: Camera 1 (sensitivity 1, intervals of at least 2.0 s, region ", 0), 0u) << source;
    // Closing the search ends the drawing: a drag selects again; no results are offered.
    QTest::mouseClick(Panel()->close, Qt::LeftButton);
    EXPECT_FALSE(Motion()->Shown());
    EXPECT_FALSE(View(0)->regionDrawing.Active());
    EXPECT_FALSE(dlg->MotionStretches(&stretches, &source));
}

// Ticked, "Play motion only" has play jump to the box's move and pause at its end; unticked,
// play runs to the recording's end again.
TEST_F(MotionWindowTest, PlayMotionOnlyRunsThroughTheIntervalsFound)
{
    StartWithScene();
    EXPECT_FALSE(Panel()->playMotionOnly->isEnabled());
    Motion()->SearchIn(0);
    Drag(View(0), kTopBand);
    ASSERT_EQ(Panel()->ResultCount(), 1);
    const MotionInterval found = Motion()->Results()[0].interval;
    ASSERT_TRUE(Panel()->playMotionOnly->isEnabled());
    Panel()->playMotionOnly->setChecked(true);
    dlg->m_comboSpeed->setCurrentIndex(kSpeedListCount - 1);   // Fastest
    dlg->OnSelchangeSpeed();
    ASSERT_TRUE(SettlesPaused([&] { dlg->OnButtonPlay(); }));
    EXPECT_EQ(dlg->Session()->State().instant, found.lastTime);
    EXPECT_EQ(dlg->Session()->State().views[0].time, found.lastTime);

    Panel()->playMotionOnly->setChecked(false);
    ASSERT_TRUE(SettlesPaused([&] { dlg->OnButtonPlay(); }));
    EXPECT_GT(dlg->Session()->State().instant, SceneTime(9000));
}

TEST_F(MotionWindowTest, TheIndexIsKeptInTheCacheAndTheAboutBoxClearsIt)
{
    StartWithScene();
    CacheDatabase cache;
    ASSERT_EQ(cache.Open(), kCacheOk);
    EXPECT_GT(cache.Bytes(), 0);
    cache.Close();
    CAboutDlg about(dlg.get());
    auto* clear = about.findChild<QPushButton*>(QStringLiteral("clearCache"));
    ASSERT_NE(clear, nullptr);
    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_FALSE(clear->isEnabled());
    ASSERT_EQ(cache.Open(), kCacheOk);
    EXPECT_EQ(cache.Bytes(), 0);
}

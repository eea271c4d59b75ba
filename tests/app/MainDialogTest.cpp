// The main dialog: start-up with and without a recording, the layout and its least size, the
// title, position reports, read failures, the about box and every way of closing it.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSlider>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <random>
#include <sys/stat.h>

#include "app/DialogControls.h"
#include "app/DialogFont.h"
#include "app/EventsController.h"
#include "app/SpeedList.h"
#include "app/ShortcutsWindow.h"
#include "app/TimelineController.h"
#include "playback/QelSmartControlThread.h"
#include "playback/QelSmartHandler.h"
#include "resources/ResourceIds.h"
#include "tests/app/PlayerFixture.h"
#include "tests/support/FileBytes.h"
#include "ui/timeline/TimelineStrip.h"
#include "ui/views/CCamera.h"

namespace {

// Controls are found by an object name that holds their template id in decimal, and only among the
// dialog's direct children, so a widget of the same name inside a panel is never returned; an id
// with no such child gives null.
QWidget* ControlById(CKvrPlayerDlg* dlg, int32_t id)
{
    return dlg->findChild<QWidget*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

using MainDialogTest = PlayerTest;

// Where `widget` stands in the window, whatever holds it (the events panel shares its column
// with the motion search).
QRect PlaceIn(const QWidget* window, const QWidget* widget)
{
    // A widget inside a panel has its geometry relative to that panel, so its origin is mapped
    // into window coordinates. For example, a widget at (3,4) in a panel placed at (600,10) yields
    // (603,14). A direct child, or a widget the window does not hold, keeps its geometry as given.
    const bool nested = window->isAncestorOf(widget) && widget->parentWidget() != window;
    return nested ? QRect(widget->mapTo(window, QPoint()), widget->size()) : widget->geometry();
}

// Each of `shown` lies inside the window, clear of every other, and the grid keeps at least its
// least size.
void ExpectInsideAndApart(CKvrPlayerDlg* dlg, const std::vector<QWidget*>& shown)
{
    // Each pair is checked once, since j starts past i: 14 widgets make 91 overlap checks.
    for (size_t i = 0; i < shown.size(); ++i) {
        const QRect place = PlaceIn(dlg, shown[i]);
        // The failure label is the class name, then the object name, which for template controls
        // is their id.
        const std::string name = shown[i]->metaObject()->className() + (" " + shown[i]->objectName().toStdString());
        // An empty rectangle has no pixels, so it would pass the overlap check against anything;
        // this catches a widget squeezed to nothing.
        EXPECT_FALSE(place.isEmpty()) << name;
        // rect() starts at the origin, so it lies in the same window coordinates that PlaceIn
        // returns.
        EXPECT_TRUE(dlg->rect().contains(place)) << name;
        for (size_t j = i + 1; j < shown.size(); ++j) {
            EXPECT_FALSE(place.intersects(PlaceIn(dlg, shown[j])))
                << name << " and " << shown[j]->metaObject()->className() << " "
                << shown[j]->objectName().toStdString();
        }
    }
    // The grid's least size is checked once per call, after every widget, whatever the window's
    // size.
    EXPECT_GE(dlg->m_wndCameraWindow.width(), kGridMinimum.width());
    EXPECT_GE(dlg->m_wndCameraWindow.height(), kGridMinimum.height());
}

// Every part of the window a person sees: the controls, the grid and the panels shown.
void ExpectEverythingReachable(CKvrPlayerDlg* dlg)
{
    std::vector<QWidget*> shown;
    // Only direct children are taken. Children that are windows of their own are left out, and so
    // are hidden panels, which take up no place.
    for (QWidget* child : dlg->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!child->isWindow() && child->isVisible()) {
            shown.push_back(child);
        }
    }
    // An ASSERT in a void helper returns only from the helper, so with fewer than 14 widgets the
    // calling test goes on, with this failure recorded. The 13 are the controls of kPixelTable.
    ASSERT_GE(shown.size(), 14u);   // the 13 controls and the grid at least
    ExpectInsideAndApart(dlg, shown);
}

// The grid and the panels shown, and the band of the controls under them (the controls keep their
// template places until the window is first resized).
void ExpectGridAndPanelsLaidOut(CKvrPlayerDlg* dlg)
{
    // This unparented widget is used only for its rectangle: the bottom 85 pixels across the full
    // width, where the controls sit. The dialog is not its ancestor, so PlaceIn takes its geometry
    // as it is. On a 640x480 window it spans y 395 to 479.
    QWidget controlsBand;
    controlsBand.setGeometry(0, dlg->height() - 85, dlg->width(), 85);
    // The grid's rectangle is (5, 5, W-10, H-90-t), so it ends at y H-86-t. With no timeline at
    // H=480, that is row 394, one pixel above the band's row 395, and the two must not touch.
    std::vector<QWidget*> shown{&dlg->m_wndCameraWindow, &controlsBand};
    // A panel joins the check only while visible, since a hidden one has no place to test.
    QWidget* const panels[] = {dlg->m_events->Panel(), dlg->m_timeline->Strip()};
    for (QWidget* panel : panels) {
        if (panel->isVisible()) {
            shown.push_back(panel);
        }
    }
    ExpectInsideAndApart(dlg, shown);
}

std::vector<uint8_t> RandomBytes(size_t count)
{
    // The fixed seed makes every run write the same bytes, so a failure repeats. Each call starts
    // a fresh generator, so a shorter result is a prefix of a longer one.
    std::mt19937 generator(38);
    std::vector<uint8_t> bytes(count);
    for (uint8_t& byte : bytes) {
        // The generator gives 32-bit values, and the cast keeps only their low eight bits.
        byte = static_cast<uint8_t>(generator());
    }
    return bytes;
}

TEST_F(MainDialogTest, StartsWithoutArgumentsWithFourEmptyViews)
{
    Start();
    EXPECT_EQ(dlg->windowTitle(), "KVR Player");
    EXPECT_FALSE(dlg->windowIcon().isNull());
    // Even with nothing open, the grid holds four views, none of them with a frame.
    EXPECT_EQ(dlg->m_wndCameraWindow.viewCount.load(), 4);
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(View(i)->feed.hasFrame.load(), 0);
    }
    EXPECT_EQ(dlg->m_comboSpeed->count(), kSpeedListCount);
    EXPECT_EQ(dlg->m_comboSpeed->currentText(), "Normal");
    EXPECT_TRUE(dlg->m_checkOriginalSize->isChecked());
    EXPECT_EQ(dlg->m_bOriginalSize, 1);
    // The icons are compared by cache key, so the button must carry the very sound-on icon the
    // dialog keeps. An icon that merely looks the same would fail.
    EXPECT_EQ(dlg->m_btnMute->icon().cacheKey(), dlg->m_hIconSoundOn.cacheKey());
    EXPECT_EQ(dlg->m_sliderVolume->minimum(), 0);
    EXPECT_EQ(dlg->m_sliderVolume->maximum(), 65535);
    EXPECT_EQ(dlg->m_sliderVolume->value(), dlg->m_wndCameraWindow.audio.volumeAudio.GetVolume());
    EXPECT_EQ(dlg->m_sliderPosition->minimum(), 0);
    // With nothing open, the position slider keeps 0 to 100. Opening a recording makes its maximum
    // the record count.
    EXPECT_EQ(dlg->m_sliderPosition->maximum(), 100);
    EXPECT_EQ(dlg->m_sliderPosition->value(), 0);
    EXPECT_EQ(dlg->m_bOpened, 0);
    EXPECT_EQ(Status(), kThreadStopped);
    // Nothing is written to the debug output. A command-line recording writes its media path as
    // one line.
    EXPECT_TRUE(debugOutput.Lines().empty());
    EXPECT_TRUE(responder.warnings.empty());
}

TEST_F(MainDialogTest, FirstDisplayShowsTheTemplateConvertedWithTheDialogFont)
{
    Start();
    const DialogBaseUnits base = DialogBaseUnitsOf(dlg->font());
    ASSERT_GT(base.x, 0);
    ASSERT_GT(base.y, 0);
    // The template's 484x362 dialog units become pixels through the font's base units, with 4 as
    // the horizontal divisor and 8 as the vertical one.
    EXPECT_EQ(dlg->width(), ScaleDialogUnits(484, base.x, 4));
    EXPECT_EQ(dlg->height(), ScaleDialogUnits(362, base.y, 8));
    const DialogTemplate& dialog = MainDialogTemplate();
    for (int32_t i = 0; i < dialog.controlCount; ++i) {
        const TemplateControl& control = dialog.controls[i];
        QWidget* widget = ControlById(dlg.get(), control.id);
        ASSERT_NE(widget, nullptr) << control.id;
        const QRect expected = TemplateRectToPixels(control.rect, base);
        EXPECT_EQ(widget->pos(), expected.topLeft()) << control.id;
        EXPECT_EQ(widget->width(), expected.width()) << control.id;
        // A combo box's height is left unchecked. As the pixel table shows, the box keeps its own
        // closed height rather than the template's.
        if (qobject_cast<QComboBox*>(widget) == nullptr) {
            EXPECT_EQ(widget->height(), expected.height()) << control.id;
        }
    }
    // The grid alone follows the pixel rule from the start, the timeline (when shown) under it.
    const int timeline = dlg->m_timeline->Shown() ? TimelineStrip::PreferredHeight(4) : 0;
    // The grid keeps a 5-pixel margin at the left, right and top, and leaves 90 pixels below for
    // the controls and the timeline. At 640x480 with no timeline, that gives (5, 5, 630, 390).
    EXPECT_EQ(dlg->m_wndCameraWindow.geometry(), QRect(5, 5, dlg->width() - 10, dlg->height() - 90 - timeline));
    if (timeline > 0) {
        // The grid ends just above row H-85-t, so the timeline strip starts flush beneath it and
        // ends where the controls' band begins.
        EXPECT_EQ(dlg->m_timeline->Strip()->geometry(), QRect(5, dlg->height() - 85 - timeline, dlg->width() - 10, timeline));
    }
}

// x is measured from the left edge, while the top is measured up from the bottom edge, so each
// control follows the window's height. A height of -1 means the control's own size hint.
struct Placement {
    int32_t id;
    int x;
    int fromBottom;
    int width;
    int height;
};

// The table has 13 entries, one for each control that ExpectEverythingReachable counts.
const Placement kPixelTable[] = {
    {IDC_SLIDER_POSITION, 20, 80, 241, 30},   {IDC_BUTTON_REVERSE, 20, 45, 35, 35},
    {IDC_BUTTON_STEP_BACK, 65, 45, 35, 35},   {IDC_BUTTON_PAUSE, 110, 45, 35, 35},
    {IDC_BUTTON_STEP_FORWARD, 155, 45, 35, 35}, {IDC_BUTTON_PLAY, 200, 45, 35, 35},
    {IDC_BUTTON_STOP, 245, 45, 35, 35},       {IDC_COMBO_SPEED, 290, 40, 74, -1},
    {IDC_BUTTON_SNAPSHOT, 390, 80, 40, 40},   {IDC_BUTTON_MUTE, 480, 80, 25, 25},
    {IDC_SLIDER_VOLUME, 508, 80, 90, 30},     {IDC_CHECK_ORIGINAL_SIZE, 480, 40, 90, 20},
    {IDC_BUTTON_OPEN, 570, 45, 35, 35},
};

TEST_F(MainDialogTest, ResizeMovesEveryControlByThePixelTable)
{
    Start();
    // A roomy size, then one below the least height, which the window does not go under: the
    // controls keep their offsets from the bottom edge either way. With room the grid gives the
    // timeline its height; at the least height the timeline gives way.
    for (const QSize asked : {QSize(900, 700), QSize(640, 60)}) {
        // The window does not go below its least size, so the asked 640x60 is raised to the least
        // height, while 900x700 stays as asked.
        const QSize size = asked.expandedTo(MinimumWindowSize());
        dlg->resize(asked);
        QWidget* open = ControlById(dlg.get(), IDC_BUTTON_OPEN);
        // The resize may take effect later, so the test waits for both the size and the Open
        // button's offset of 45 from the bottom, which shows the controls were moved.
        ASSERT_TRUE(WaitUntil([&] { return dlg->size() == size && open->y() == size.height() - 45; }))
            << size.width() << "x" << size.height();
        const int H = size.height();
        // Only a height above the least counts as roomy. At exactly the least height, the timeline
        // is hidden and the grid takes its rows.
        const bool roomy = H > MinimumWindowSize().height();
        EXPECT_EQ(dlg->m_timeline->Strip()->isVisible(), roomy);
        const int timeline = roomy ? TimelineStrip::PreferredHeight(dlg->m_wndCameraWindow.viewCount.load()) : 0;
        EXPECT_EQ(dlg->m_wndCameraWindow.geometry(), QRect(5, 5, size.width() - 10, H - 90 - timeline));
        for (const Placement& placement : kPixelTable) {
            QWidget* widget = ControlById(dlg.get(), placement.id);
            // At H=700 the position slider lands at (20, 620) and the Open button at (570, 655).
            EXPECT_EQ(widget->pos(), QPoint(placement.x, H - placement.fromBottom)) << placement.id;
            EXPECT_EQ(widget->width(), placement.width) << placement.id;
            // The speed list's height includes its dropped list; closed, it keeps its own.
            const int height = placement.height < 0 ? widget->sizeHint().height() : placement.height;
            EXPECT_EQ(widget->height(), height) << placement.id;
        }
    }
}

TEST_F(MainDialogTest, StartsPlayingTheCommandLineRecording)
{
    const PlayerRecording recording = WritePlayerRecording(dir, "two", {.channels = 2, .frames = 60, .gapMs = 50});
    Start(recording.media);
    EXPECT_EQ(dlg->m_bOpened, 1);
    EXPECT_EQ(dlg->m_strIndexPath, recording.index);
    // Two channels fill a 2x2 grid, so there are four views, two of them unused.
    EXPECT_EQ(dlg->m_wndCameraWindow.viewCount.load(), 4);   // two channels: a 2 x 2 grid
    EXPECT_EQ(dlg->m_sliderPosition->maximum(), recording.records);
    EXPECT_EQ(Status(), kThreadRunning);
    EXPECT_EQ(debugOutput.Lines(), std::vector<std::string>{recording.media});
    // Each channel reaches its own view, and the position reports move the slider.
    EXPECT_TRUE(WaitUntil([&] { return View(0)->feed.hasFrame.load() != 0 && View(1)->feed.hasFrame.load() != 0; }));
    EXPECT_EQ(View(2)->feed.hasFrame.load(), 0);
    // The position reports move the slider past 4, the test's sign that reports arrive during
    // play.
    EXPECT_TRUE(WaitUntil([&] { return dlg->m_sliderPosition->value() > 4; }));
    // Moving the slider from the code is no scroll: playback goes on forwards, unseeking.
    EXPECT_EQ(Handler()->playMode.load(), kPlayForward);
    EXPECT_EQ(Handler()->stepMode.load(), 0);
    EXPECT_EQ(Handler()->seekIndex.load(), 0);
    EXPECT_EQ(Status(), kThreadRunning);
    EXPECT_TRUE(responder.warnings.empty());
}

TEST_F(MainDialogTest, QuotedCommandLinePathIsAnInvalidFile)
{
    const PlayerRecording recording = WritePlayerRecording(dir, "rec", {});
    // The path reaches the dialog with its quote characters, and no file of that name exists.
    Start("\"" + recording.media + "\"");
    ASSERT_EQ(responder.warnings.size(), 1u);
    // rfind from position 0 can match only at the start, so this is a test of the message's
    // prefix; the whole message is printed on failure.
    EXPECT_EQ(responder.warnings[0].rfind("Invaild File", 0), 0u) << responder.warnings[0];
    // A failed open leaves no views at all, unlike the four empty views of a plain start.
    EXPECT_EQ(dlg->m_wndCameraWindow.viewCount.load(), 0);
    EXPECT_EQ(dlg->m_bOpened, 0);
    EXPECT_EQ(Status(), kThreadStopped);
    EXPECT_EQ(dlg->m_sliderPosition->maximum(), 100);
}

TEST_F(MainDialogTest, ReadFailureInTheMiddleShowsItsMessageOnce)
{
    const PlayerRecording recording =
        WritePlayerRecording(dir, "bad", {.channels = 1, .frames = 8, .gapMs = 20, .badRecordAt = 4});
    Start(recording.media);
    ASSERT_TRUE(WaitUntil([&] { return !responder.warnings.empty(); }));
    EXPECT_EQ(responder.warnings[0].rfind("Fail to read media file", 0), 0u) << responder.warnings[0];
    EXPECT_EQ(dlg->m_bOpened, 0);
    EXPECT_EQ(Status(), kThreadStopped);
    // The view keeps the caption of record 3, the last good one before the bad record at 4.
    EXPECT_EQ(Caption(0), recording.captions[3]);
    QTest::qWait(200);
    // After a further 200 ms there is still one warning, so the failure is reported once, not on
    // every later read.
    EXPECT_EQ(responder.warnings.size(), 1u);
}

TEST_F(MainDialogTest, AboutBoxAndShortcutsOpenFromTheContextMenus)
{
    Start();
    QString title;
    // closeAbout notes the title of the active modal box and clicks the button named by IDOK, if
    // there is one. With no modal box, it leaves title empty.
    const auto closeAbout = [&title] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            title = modal->windowTitle();
            if (auto* ok = modal->findChild<QPushButton*>(QString::number(IDOK))) {
                ok->click();
            }
        }
    };
    // The window's menu and a camera view's (a right click on a view) both offer the about item
    // and, beside it, the keyboard shortcuts.
    const QPoint inside = View(0)->rect().center();
    for (QWidget* target : {static_cast<QWidget*>(dlg.get()), static_cast<QWidget*>(View(0))}) {
        // The dialog gets the event at (5,5) in its own coordinates, and the view gets it at its
        // centre.
        const QPoint at = target == dlg.get() ? QPoint(5, 5) : inside;
        for (const Qt::Key mnemonic : {Qt::Key_A, Qt::Key_K}) {
            title.clear();
            QStringList items;
            // sendEvent blocks while the menu runs its own loop. This zero timer fires inside that
            // loop, reads the items, then queues closeAbout before the mnemonic picks an item, so
            // the queued call runs inside the about box's loop.
            QTimer::singleShot(0, [&] {
                QWidget* menu = QApplication::activePopupWidget();
                ASSERT_NE(menu, nullptr);
                for (QAction* action : menu->actions()) {
                    items.append(action->text());
                }
                QTimer::singleShot(0, closeAbout);
                QTest::keyClick(menu, mnemonic);
            });
            // The event is delivered synchronously, so the code after it runs only once the menu,
            // and any box it opened, has closed.
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
            QApplication::sendEvent(target, &event);
            ASSERT_GE(items.size(), 2);
            // The second-to-last item must start with the shortcuts text, with F1 after a tab, the
            // part a Qt menu shows as the item's shortcut.
            EXPECT_TRUE(items[items.size() - 2].startsWith(QStringLiteral("&Keyboard shortcuts\tF1")));
            EXPECT_EQ(items.last(), "&About KvrPlayer...");
            // findChild searches all descendants, so the shortcuts window must be parented to the
            // dialog to be found.
            auto* shortcuts = dlg->findChild<ShortcutsWindow*>();
            if (mnemonic == Qt::Key_A) {
                EXPECT_EQ(title, "About KvrPlayer");
            } else {
                ASSERT_NE(shortcuts, nullptr);
                EXPECT_TRUE(shortcuts->isVisible());
                shortcuts->close();
            }
        }
    }
    EXPECT_TRUE(dlg->isVisible());
}

TEST_F(MainDialogTest, TitleNamesWhatPlays)
{
    Start();
    EXPECT_EQ(dlg->windowTitle(), "KVR Player");

    const PlayerRecording lone = WritePlayerRecording(dir, "lone", {.channels = 1, .frames = 20, .gapMs = 40});
    dlg->OpenRecording(lone.media);
    EXPECT_TRUE(WaitUntil([&] { return dlg->windowTitle() == "KVR Player - lone.kvr"; }))
        << dlg->windowTitle().toStdString();

    // A set names its folder and size, and the recording playing, which changes as play moves on
    // from one recording into the next.
    const std::string folder = dir.File("footage");
    // mkdir returns 0 only when it makes the folder, so a folder left from before fails here.
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    WritePlayerRecording(dir, "footage/a", {.channels = 1, .frames = 10, .gapMs = 40});
    // Recording a has 10 frames 40 ms apart, so it lasts 400 ms, and b, starting at 400 ms,
    // follows it directly.
    WritePlayerRecording(dir, "footage/b", {.channels = 1, .frames = 10, .gapMs = 40, .startMs = 400});
    dlg->OpenRecordings({folder});
    EXPECT_TRUE(WaitUntil([&] { return dlg->windowTitle() == "KVR Player - footage (2 recordings) - a.kvr"; }))
        << dlg->windowTitle().toStdString();
    EXPECT_TRUE(WaitUntil([&] { return dlg->windowTitle() == "KVR Player - footage (2 recordings) - b.kvr"; }))
        << dlg->windowTitle().toStdString();
    // Played to its end, it still names the last.
    ASSERT_TRUE(WaitUntil([&] { return dlg->Session()->State().position >= 20; }));
    QTest::qWait(100);
    EXPECT_EQ(dlg->windowTitle(), "KVR Player - footage (2 recordings) - b.kvr");

    // What cannot be opened leaves nothing open, and says so.
    dlg->OpenRecording(dir.File("missing.kvr"));
    // The failed open clears the title at once, and the later check shows that no report restores
    // it afterwards.
    EXPECT_EQ(dlg->windowTitle(), "KVR Player");
    QTest::qWait(100);
    EXPECT_EQ(dlg->windowTitle(), "KVR Player");
}

TEST_F(MainDialogTest, TheLeastSizeKeepsEveryControlAndTheGridWithThePanelsGivingWay)
{
    Start();
    const QSize least = MinimumWindowSize();
    // Asking for 1x1 shows the clamp: the window settles at exactly its least size.
    dlg->resize(1, 1);
    ASSERT_TRUE(WaitUntil([&] { return dlg->size() == least; }));
    EXPECT_EQ(dlg->minimumSize(), least);

    struct Wish {
        bool events;
        bool timeline;
    };
    // Between the least size and 900x700 lie a tall but narrow size and a middle one. At all four
    // sizes, everything must stay reachable.
    const QSize sizes[] = {least, QSize(least.width(), 300), QSize(640, 420), QSize(900, 700)};
    // Three pairs of wishes are tried; the pair with both panels off is not.
    for (const Wish wish : {Wish{true, true}, Wish{true, false}, Wish{false, true}}) {
        dlg->m_events->SetShown(wish.events);
        dlg->m_timeline->SetShown(wish.timeline);
        for (const QSize size : sizes) {
            SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()) + " events " +
                         std::to_string(wish.events) + " timeline " + std::to_string(wish.timeline));
            dlg->resize(size);
            ASSERT_TRUE(WaitUntil([&] { return dlg->size() == size; }));
            QCoreApplication::processEvents();
            ExpectEverythingReachable(dlg.get());
            // With room the panels are back; at the least size neither is left.
            const bool roomy = size == QSize(900, 700);
            // The panels are checked only at the two ends. At the middle sizes, whether a panel
            // fits depends on measures that this test does not fix.
            if (roomy || size == least) {
                EXPECT_EQ(dlg->m_events->Panel()->isVisible(), roomy && wish.events);
                EXPECT_EQ(dlg->m_timeline->Strip()->isVisible(), roomy && wish.timeline);
            }
        }
        // Given way for want of room, a panel is still wanted.
        EXPECT_EQ(dlg->m_events->Shown(), wish.events);
        EXPECT_EQ(dlg->m_timeline->Shown(), wish.timeline);
    }
    // Whatever the last wish was, the test ends with the events panel off and the timeline on.
    dlg->m_events->SetShown(false);
    dlg->m_timeline->SetShown(true);
}

TEST_F(MainDialogTest, AFileOfRandomBytesLeavesTheWindowLaidOut)
{
    const std::string media = dir.File("noise.kvr");
    // The idx file gets the first 4000 of the same bytes, since each call starts from the same
    // seed.
    ASSERT_TRUE(WriteFileBytes(media, RandomBytes(20000)));
    ASSERT_TRUE(WriteFileBytes(dir.File("noise.idx"), RandomBytes(4000)));
    // Opened from the window, with the events panel shown beside the grid.
    Start();
    dlg->m_events->SetShown(true);
    dlg->OpenRecording(media);
    // The wait needs both the warning and the closed state, so that layout is checked only after
    // the failed open has ended.
    ASSERT_TRUE(WaitUntil([&] { return !responder.warnings.empty() && dlg->m_bOpened == 0; }));
    QCoreApplication::processEvents();
    ExpectGridAndPanelsLaidOut(dlg.get());
    EXPECT_TRUE(dlg->m_events->Panel()->isVisible());
    // The events panel stands to the right of the grid, not under it.
    EXPECT_GT(PlaceIn(dlg.get(), dlg->m_events->Panel()).x(), dlg->m_wndCameraWindow.geometry().right());

    // From the command line, its message shown before the window is.
    dlg.reset();
    // Clearing the list keeps the next wait from being met by the earlier warning.
    responder.warnings.clear();
    Start(media);
    ASSERT_TRUE(WaitUntil([&] { return !responder.warnings.empty() && dlg->m_bOpened == 0; }));
    QCoreApplication::processEvents();
    ExpectGridAndPanelsLaidOut(dlg.get());
    EXPECT_TRUE(dlg->m_events->Panel()->isVisible());
    dlg->m_events->SetShown(false);
}

// The enumerator order must match the name arrays in CloseCaseName, which are indexed by enum
// value.
enum class OpenState { kPlaying, kPaused, kNothingOpen };
enum class CloseWay { kCloseBox, kEscape, kEnterOnSlider, kDestroyed };

struct CloseCase {
    OpenState state;
    CloseWay way;
};

// Each case gets a readable test name, for example kPaused with kEscape gives "PausedEscape".
std::string CloseCaseName(const testing::TestParamInfo<CloseCase>& info)
{
    const char* const states[] = {"Playing", "Paused", "NothingOpen"};
    const char* const ways[] = {"CloseBox", "Escape", "EnterOnSlider", "Destroyed"};
    return std::string(states[static_cast<int>(info.param.state)]) + ways[static_cast<int>(info.param.way)];
}

class MainDialogCloseTest : public PlayerTest, public testing::WithParamInterface<CloseCase> {};

TEST_P(MainDialogCloseTest, EndsThePlaybackThreadBeforeTheWindowsGo)
{
    const CloseCase c = GetParam();
    const PlayerRecording recording = WritePlayerRecording(dir, "rec", {.channels = 1, .frames = 100, .gapMs = 100});
    if (c.state == OpenState::kNothingOpen) {
        Start();
    } else {
        StartPlaying(recording.media);
    }
    if (c.state == OpenState::kPaused) {
        ASSERT_TRUE(SettlesPaused([&] { QTest::mouseClick(dlg->m_btnPause, Qt::LeftButton); }));
    }
    // The recording's file is held open only while something plays or is paused.
    EXPECT_EQ(FileIsOpen(recording.media), c.state != OpenState::kNothingOpen);
    switch (c.way) {
    case CloseWay::kCloseBox:
        EXPECT_TRUE(dlg->close());
        break;
    case CloseWay::kEscape:
        QTest::keyClick(dlg.get(), Qt::Key_Escape);
        break;
    case CloseWay::kEnterOnSlider:
        // Return on the slider accepts the dialog, while Escape and the close box reject it, as
        // the result check below expects.
        dlg->m_sliderPosition->setFocus();
        QTest::keyClick(dlg->m_sliderPosition, Qt::Key_Return);
        break;
    case CloseWay::kDestroyed:
        // Destroying the dialog empties dlg, so the checks on the window's state are skipped and
        // only the file checks remain.
        dlg.reset();
        break;
    }
    // The dialog object outlives its closing, so the test can check that the session and the view
    // registry were cleared.
    if (dlg) {
        EXPECT_FALSE(dlg->isVisible());
        EXPECT_EQ(dlg->result(), c.way == CloseWay::kEnterOnSlider ? QDialog::Accepted : QDialog::Rejected);
        // Engine gone: its thread was stopped and awaited, and the registry cleared.
        EXPECT_EQ(dlg->Session(), nullptr);
        EXPECT_EQ(dlg->m_wndCameraWindow.View(0), nullptr);
    }
    // The playback loop closed the recording as it ended.
    EXPECT_FALSE(FileIsOpen(recording.media));
    EXPECT_FALSE(FileIsOpen(recording.index));
    EXPECT_TRUE(responder.warnings.empty());
}

// The eight cases cover every way for a playing window, but not every pairing for the others:
// paused is closed only by box or Escape, and nothing-open only by box or Enter.
INSTANTIATE_TEST_SUITE_P(, MainDialogCloseTest,
                         testing::Values(CloseCase{OpenState::kPlaying, CloseWay::kCloseBox},
                                         CloseCase{OpenState::kPlaying, CloseWay::kEscape},
                                         CloseCase{OpenState::kPlaying, CloseWay::kEnterOnSlider},
                                         CloseCase{OpenState::kPlaying, CloseWay::kDestroyed},
                                         CloseCase{OpenState::kPaused, CloseWay::kCloseBox},
                                         CloseCase{OpenState::kPaused, CloseWay::kEscape},
                                         CloseCase{OpenState::kNothingOpen, CloseWay::kCloseBox},
                                         CloseCase{OpenState::kNothingOpen, CloseWay::kEnterOnSlider}),
                         CloseCaseName);

TEST_F(MainDialogTest, EnterOnAButtonClicksItAndKeepsTheDialog)
{
    Start();
    QSignalSpy clicked(dlg->m_btnReverse, &QPushButton::clicked);
    dlg->m_btnReverse->setFocus();
    // Return on a focused button is taken as a click, exactly one, and the dialog stays open with
    // its session still there.
    QTest::keyClick(dlg->m_btnReverse, Qt::Key_Return);
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_NE(dlg->Session(), nullptr);
}

}  // namespace

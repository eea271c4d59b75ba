// The events in the main dialog: the panel's list, filters and activation, the next and previous
// event keys at the edges and following the panel's filter, the events' marks on the timeline,
// and the panel shown, hidden and remembered; on a recording the test writes with known events
// on two cameras.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <string>
#include <vector>

#include "app/EventsController.h"
#include "app/TimelineController.h"
#include "playback/QelSmartHandler.h"
#include "recording/RecordingWriter.h"
#include "tests/app/PlayerFixture.h"
#include "tests/video/EventFixtures.h"
#include "tests/video/VideoFixtures.h"
#include "ui/events/EventListModel.h"
#include "ui/events/EventsPanel.h"
#include "ui/timeline/TimelineStrip.h"
#include "video/JpegEncoder.h"

namespace {

// Two cameras, a JPEG picture every 200 ms for 20 s each. Camera 1 has a door alarm over 2-4 s
// and a note at 5 s; camera 2 motion over 5-6 s (beginning with camera 1's note) and an alarm at
// 12 s. In the index's order: door (0), note (1), motion (2), alarm (3).
struct EventRecording {
    std::string media;
    std::vector<int64_t> firsts;   // of the four events, in the index's order
};

EventRecording WriteEventRecording(const TempDir& dir)
{
    std::vector<uint8_t> jpeg;
    EXPECT_EQ(EncodeJpeg(PatternPicture(64, 48, 0).data(), 64, 48, 80, false, &jpeg), 0);
    const EventSpec door = EventOf(kEventKindAlarm, 2, 2, "Door contact");
    const EventSpec note = EventOf(kEventKindNote, 0, 5, "Delivery");
    const EventSpec motion = EventOf(kEventKindMotion, 3, 5, "Yard");
    const EventSpec alarm = EventOf(kEventKindAlarm, 1, 12, "Window");
    EventRecording recording;
    recording.media = dir.File("events.kvr");
    RecordingWriter writer;
    EXPECT_EQ(writer.Create(recording.media, dir.File("events.idx")), 0);
    for (int64_t at = 0; at < 2000; at += 20) {
        for (int32_t channel = 0; channel < 2; ++channel) {
            const EventSpec* event = nullptr;
            if (channel == 0 && at >= 200 && at <= 400) {
                event = &door;
            } else if (channel == 0 && at == 500) {
                event = &note;
            } else if (channel == 1 && at >= 500 && at <= 600) {
                event = &motion;
            } else if (channel == 1 && at == 1200) {
                event = &alarm;
            }
            const PacketSpec packet =
                event != nullptr ? EventPacket(channel, at, *event) : TimedVideoPacket(channel, at);
            EXPECT_GE(writer.WritePacket(MakeJpegPacketSpec(packet, jpeg), 0x00), 0);
        }
    }
    EXPECT_EQ(writer.Close(), 0);
    recording.firsts = {EventBaseAt(200), EventBaseAt(500), EventBaseAt(500), EventBaseAt(1200)};
    return recording;
}

class EventsTest : public PlayerTest {
protected:
    void StartWithEvents()
    {
        recording = WriteEventRecording(dir);
        StartPlaying(recording.media);
        ASSERT_TRUE(WaitUntil([&] { return Panel()->Index() != nullptr && !Panel()->Loading(); }));
        dlg->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
        // From the recording's start, paused.
        ASSERT_TRUE(SettlesPaused([&] { dlg->GoToTime(EventBaseAt(0)); }));
    }
    EventsPanel* Panel() const { return dlg->m_events->Panel(); }
    int64_t Shown() const { return Handler()->shownTime.load(); }
    // A key that goes to an event; true once the playback thread has gone there.
    bool Press(Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        return SettlesPaused([&] { QTest::keyClick(dlg.get(), key, modifiers); });
    }
    // A key that finds no event that way: nothing moves.
    void PressNothing(Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        const int64_t before = Shown();
        QTest::keyClick(dlg.get(), key, modifiers);
        QTest::qWait(200);
        EXPECT_EQ(Shown(), before);
    }

    EventRecording recording;
};

}  // namespace

TEST_F(EventsTest, NextAndPreviousStopAtEachInstantAnEventBeginsAndAtTheEnds)
{
    StartWithEvents();
    const EventIndex& index = *Panel()->Index();
    ASSERT_EQ(index.events.size(), 4u);
    // Any camera, forwards: the two events that begin together are one stop.
    for (const size_t event : {0u, 1u, 3u}) {
        ASSERT_TRUE(Press(Qt::Key_Right, Qt::ControlModifier)) << event;
        EXPECT_EQ(Shown(), recording.firsts[event]) << event;
        // The slider stands on the instant's last record: camera 2's picture of the same time.
        const RecordingEvent& expected = index.events[event];
        EXPECT_EQ(dlg->m_sliderPosition->value(), expected.firstRecord + (expected.channelNumber == 0 ? 1 : 0));
    }
    PressNothing(Qt::Key_Right, Qt::ControlModifier);   // after the last
    for (const size_t event : {1u, 0u}) {
        ASSERT_TRUE(Press(Qt::Key_Left, Qt::ControlModifier)) << event;
        EXPECT_EQ(Shown(), recording.firsts[event]) << event;
    }
    PressNothing(Qt::Key_Left, Qt::ControlModifier);   // before the first

    // Pressed twice before the views have moved: two stops on.
    ASSERT_TRUE(SettlesPaused([&] {
        dlg->m_events->GoToAdjacent(1, false);
        dlg->m_events->GoToAdjacent(1, false);
    }));
    EXPECT_TRUE(WaitUntil([&] { return Shown() == recording.firsts[3]; })) << Shown();

    // The selected camera only: camera 2's motion, then its alarm, then nothing further.
    ASSERT_TRUE(SettlesPaused([&] { dlg->GoToTime(EventBaseAt(0)); }));
    dlg->m_wndCameraWindow.SelectView(1);
    ASSERT_TRUE(Press(Qt::Key_Right, Qt::AltModifier));
    EXPECT_EQ(Shown(), recording.firsts[2]);
    ASSERT_TRUE(Press(Qt::Key_Right, Qt::AltModifier));
    EXPECT_EQ(Shown(), recording.firsts[3]);
    PressNothing(Qt::Key_Right, Qt::AltModifier);
    ASSERT_TRUE(Press(Qt::Key_Left, Qt::AltModifier));
    EXPECT_EQ(Shown(), recording.firsts[2]);

    // Without a selected camera there is no camera to follow.
    dlg->m_wndCameraWindow.SelectView(3);   // a view without a camera
    dlg->m_events->GoToAdjacent(1, true);
    ASSERT_EQ(responder.warnings.size(), 1u);
    EXPECT_EQ(responder.warnings[0], "select camera");
}

TEST_F(EventsTest, ThePanelListsFiltersAndGoesToAnEvent)
{
    StartWithEvents();
    EventsPanel* panel = Panel();
    EventListModel* model = panel->model;
    ASSERT_EQ(model->rowCount(), 4);
    EXPECT_EQ(model->data(model->index(0, EventListModel::kTextColumn)).toString(),
              QStringLiteral("ALARM Input 2 00:00:02 Door contact"));
    EXPECT_EQ(model->data(model->index(2, EventListModel::kCameraColumn), Qt::ToolTipRole).toString(),
              QStringLiteral("Camera 2 (unit 0 channel 2)"));

    panel->filterText->setText(QStringLiteral("DOOR"));
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_EQ(model->EventOfRow(0), 0);
    panel->filterText->clear();
    panel->filterCamera->setCurrentIndex(2);   // camera 2
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->EventOfRow(0), 2);
    EXPECT_EQ(model->EventOfRow(1), 3);

    // Enter on a row, and a double click, bring every view to the event.
    dlg->m_events->SetShown(true);
    panel->list->setFocus();
    panel->list->setCurrentIndex(model->index(1, 0));
    ASSERT_TRUE(SettlesPaused([&] { QTest::keyClick(panel->list, Qt::Key_Return); }));
    EXPECT_EQ(Shown(), recording.firsts[3]);
    QApplication::processEvents();
    const QRect row = panel->list->visualRect(model->index(0, EventListModel::kTextColumn));
    ASSERT_TRUE(row.isValid()) << row.x() << "," << row.y() << " " << row.width() << "x" << row.height();
    // A hand's double click: a press and release, then the second press that makes it double.
    ASSERT_TRUE(SettlesPaused([&] {
        QTest::mouseClick(panel->list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
        QTest::mouseDClick(panel->list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    }));
    EXPECT_EQ(Shown(), recording.firsts[2]);
    EXPECT_EQ(Caption(1), "Jun 01,2020 00:00:05.000");
}

// While the panel is shown its filter says where the keys and its arrows stop; hidden, it does not.
TEST_F(EventsTest, WithThePanelShownTheKeysAndArrowsFollowItsFilter)
{
    StartWithEvents();
    EventsPanel* panel = Panel();
    dlg->m_events->SetShown(true);
    panel->filterText->setText(QStringLiteral("alarm"));   // the door (2 s) and the window (12 s)
    ASSERT_TRUE(Press(Qt::Key_Right, Qt::ControlModifier));
    EXPECT_EQ(Shown(), recording.firsts[0]);
    ASSERT_TRUE(SettlesPaused([&] { QTest::mouseClick(panel->nextButton, Qt::LeftButton); }));
    EXPECT_EQ(Shown(), recording.firsts[3]);
    PressNothing(Qt::Key_Right, Qt::ControlModifier);
    ASSERT_TRUE(SettlesPaused([&] { QTest::mouseClick(panel->previousButton, Qt::LeftButton); }));
    EXPECT_EQ(Shown(), recording.firsts[0]);

    // The selected camera within the filter: camera 2's alarm, past its motion.
    dlg->m_wndCameraWindow.SelectView(1);
    ASSERT_TRUE(Press(Qt::Key_Right, Qt::AltModifier));
    EXPECT_EQ(Shown(), recording.firsts[3]);
    // A filter on camera 1 leaves camera 2 nothing.
    panel->filterCamera->setCurrentIndex(1);
    PressNothing(Qt::Key_Left, Qt::AltModifier);
    ASSERT_TRUE(Press(Qt::Key_Left, Qt::ControlModifier));
    EXPECT_EQ(Shown(), recording.firsts[0]);

    // Hidden, the filter no longer counts: the next stop is the note and the motion.
    dlg->m_events->SetShown(false);
    ASSERT_TRUE(Press(Qt::Key_Right, Qt::ControlModifier));
    EXPECT_EQ(Shown(), recording.firsts[1]);
}

// Every event is a mark in its camera's lane; a click on one goes to the event's beginning.
TEST_F(EventsTest, TheTimelineMarksEachEventAndAClickOnOneGoesThere)
{
    StartWithEvents();
    TimelineStrip* strip = dlg->m_timeline->Strip();
    ASSERT_TRUE(WaitUntil([&] { return strip->Summary() != nullptr && !strip->Loading(); }));
    const int x = static_cast<int>(TimelinePixelOf(strip->scale, recording.firsts[3])) + 1;
    int y = 0;
    while (y < strip->height() && strip->LaneAt(y) != 1) {
        ++y;
    }
    ASSERT_GE(strip->MarkAt(QPoint(x, y + 1)), 0);
    EXPECT_NE(strip->ToolTipAt(QPoint(x, y + 1)).find("ALARM Input 1 00:00:12 Window"), std::string::npos);
    ASSERT_TRUE(SettlesPaused([&] { QTest::mouseClick(strip, Qt::LeftButton, Qt::NoModifier, QPoint(x, y + 1)); }));
    EXPECT_EQ(Shown(), recording.firsts[3]);
    EXPECT_EQ(strip->Playhead(), recording.firsts[3]);
}

// E hides and shows the panel beside the grid, which gives up its width; the choice outlives
// the window.
TEST_F(EventsTest, EHidesAndShowsThePanelAndTheChoiceIsRemembered)
{
    Start();
    dlg->m_events->SetShown(false);
    dlg->resize(900, 600);
    QApplication::processEvents();
    EXPECT_FALSE(Panel()->isVisible());
    EXPECT_EQ(dlg->m_wndCameraWindow.width(), 890);
    dlg->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    QTest::keyClick(dlg.get(), Qt::Key_E);
    EXPECT_TRUE(Panel()->isVisible());
    EXPECT_EQ(dlg->m_wndCameraWindow.width(), 890 - kEventsPanelWidth - 5);
    // In the window: the panel shares its column with the motion search.
    const QRect place(Panel()->mapTo(dlg.get(), QPoint()), Panel()->size());
    EXPECT_EQ(place, QRect(900 - 5 - kEventsPanelWidth, 5, kEventsPanelWidth, dlg->m_wndCameraWindow.height()));
    dlg.reset();
    Start();
    EXPECT_TRUE(dlg->m_events->Shown());
    EXPECT_TRUE(Panel()->isVisible());
    // The settings are the test program's for all its tests: leave the panel as it starts.
    dlg->m_events->SetShown(false);
}

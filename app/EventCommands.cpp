// The main dialog's events: the panel beside the grid, shown or hidden and remembered between
// runs, the next and previous event keys, the seek to an event's first picture (the one
// synchronised seek), and the events' marks on the timeline's lanes.
#include <QSettings>
#include <algorithm>
#include <functional>
#include <vector>

#include "app/CKvrPlayerDlg.h"
#include "playback/PlaybackEngine.h"
#include "playback/QelSmartControlThread.h"
#include "playback/QelSmartHandler.h"
#include "ui/events/EventsPanel.h"
#include "ui/shell/Dialogs.h"
#include "ui/timeline/TimelineStrip.h"
#include "video/EventFilter.h"

namespace {

constexpr char kEventsShownKey[] = "view/events";
constexpr char kSelectCamera[] = "select camera";

}  // namespace

void CKvrPlayerDlg::SetUpEvents()
{
    m_events = new EventsPanel(this);
    m_bEventsShown = QSettings().value(QString::fromLatin1(kEventsShownKey), false).toBool();
    m_events->setVisible(m_bEventsShown);
    connect(m_events, &EventsPanel::eventActivated, this, [this](int event) { SeekToEvent(event); });
    connect(m_events, &EventsPanel::adjacentRequested, this, [this](int direction) { OnAdjacentEvent(direction, false); });
    connect(m_events, &EventsPanel::indexReady, this, [this] { ShowEventMarks(); });

    BindKeys({QKeySequence(Qt::Key_E)}, [this] { OnToggleEvents(); });
    BindKeys({QKeySequence(Qt::CTRL | Qt::Key_Right)}, [this] { OnAdjacentEvent(1, false); });
    BindKeys({QKeySequence(Qt::CTRL | Qt::Key_Left)}, [this] { OnAdjacentEvent(-1, false); });
    BindKeys({QKeySequence(Qt::ALT | Qt::Key_Right)}, [this] { OnAdjacentEvent(1, true); });
    BindKeys({QKeySequence(Qt::ALT | Qt::Key_Left)}, [this] { OnAdjacentEvent(-1, true); });
}

void CKvrPlayerDlg::SetEventsShown(bool shown)
{
    ShowWindowPart(m_events, &m_bEventsShown, kEventsShownKey, shown);
}

int CKvrPlayerDlg::EventsWidth() const
{
    return m_events != nullptr && m_bEventsShown ? kEventsPanelWidth : 0;
}

void CKvrPlayerDlg::LoadEvents()
{
    const QelSmartHandler* handler = HandlerOf(m_pPlaybackEngine);
    if (m_events == nullptr || handler == nullptr) {
        return;
    }
    // The cameras in the grid's order: view i shows the i-th channel of the sorted list.
    const MediaFileMng& recording = handler->mediaFileMng;
    std::vector<int32_t> cameras(recording.channels, recording.channels + CameraCount());
    if (m_bSet != 0) {
        m_events->LoadSet(m_recordingSet, std::move(cameras));
    } else {
        m_events->Load(m_strMediaPath, m_strIndexPath, std::move(cameras));
    }
}

void CKvrPlayerDlg::ShowEventMarks()
{
    const EventIndex* index = m_events != nullptr ? m_events->Index() : nullptr;
    if (m_timeline == nullptr || index == nullptr) {
        return;
    }
    const std::vector<int32_t>& cameras = m_events->Cameras();
    std::vector<TimelineMark> marks;
    marks.reserve(index->events.size());
    for (const RecordingEvent& event : index->events) {
        const auto camera = std::find(cameras.begin(), cameras.end(), event.channelNumber);
        if (camera != cameras.end()) {
            marks.push_back({static_cast<int32_t>(camera - cameras.begin()), event.first, event.last, event.text});
        }
    }
    m_timeline->SetMarks(std::move(marks));
}

void CKvrPlayerDlg::OnAdjacentEvent(int32_t direction, bool selectedCamera)
{
    const QelSmartHandler* handler = HandlerOf(m_pPlaybackEngine);
    const EventIndex* index = m_events != nullptr ? m_events->Index() : nullptr;
    if (m_bOpened == 0 || handler == nullptr || index == nullptr) {
        return;
    }
    // The panel's filter while it is shown: the keys stop where its list does.
    EventFilter filter = m_bEventsShown ? m_events->Filter() : EventFilter();
    if (selectedCamera) {
        const int32_t view = CommandViewIndex();
        const std::vector<int32_t>& cameras = m_events->Cameras();
        if (view < 0 || view >= static_cast<int32_t>(cameras.size())) {
            ShowWarningMessage(this, kSelectCamera);
            return;
        }
        const int32_t channel = cameras[static_cast<size_t>(view)];
        if (filter.channelNumber >= 0 && filter.channelNumber != channel) {
            return;   // the filter keeps to another camera
        }
        filter.channelNumber = channel;
    }
    // From the instant shown; from the last stop while the views are still on their way there (a
    // key pressed again before they have moved).
    int64_t from = handler->shownTime.load();
    if (m_lastEvent >= 0 && m_lastEvent < static_cast<int32_t>(index->events.size()) && m_lastEventFrom == from) {
        from = index->events[static_cast<size_t>(m_lastEvent)].first;
    }
    const int32_t event = AdjacentEvent(*index, from, direction, filter);
    if (event >= 0) {
        SeekToEvent(event);
    }
}

void CKvrPlayerDlg::SeekToEvent(int32_t event)
{
    QelSmartHandler* handler = HandlerOf(m_pPlaybackEngine);
    const EventIndex* index = m_events != nullptr ? m_events->Index() : nullptr;
    if (m_bOpened == 0 || handler == nullptr || index == nullptr || event < 0 ||
        event >= static_cast<int32_t>(index->events.size())) {
        return;
    }
    const RecordingEvent& chosen = index->events[static_cast<size_t>(event)];
    m_lastEvent = event;
    m_lastEventFrom = handler->shownTime.load();
    handler->RequestSyncSeek(chosen.firstRecord, chosen.first, true);
    m_wndCameraWindow.ResetOverlays();
    m_pPlaybackEngine->controlThread->ResumeThread();
}

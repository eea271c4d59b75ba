/*
 * Ties the events panel to the player. The panel reads an event index for the opened recording or
 * set, and once it signals indexReady, each event of a grid camera becomes a mark on the timeline
 * strip. Panel clicks and the Ctrl and Alt arrow keys all end in GoToEvent, which seeks every view
 * through the seeker to the event's first record and instant. GoToAdjacent searches from the
 * instant the session shows, narrowed by the panel's filter while the panel is shown. It uses
 * lastEvent and lastEventFrom to keep stepping when a key repeats before the views have moved.
 */
#include "app/EventsController.h"

#include <algorithm>

#include "app/KeyBinding.h"
#include "app/TimelineController.h"
#include "app/ViewSeeker.h"
#include "playback/PlayerSession.h"
#include "recording/RecordingSet.h"
#include "ui/shell/Dialogs.h"
#include "video/EventFilter.h"

namespace {

// Key the part stores the panel's shown state under; false in the constructor makes hidden the
// starting state.
constexpr char kEventsShownKey[] = "view/events";
// Warning shown when the Alt keys find no selected view among the grid's cameras.
constexpr char kSelectCamera[] = "select camera";

}  // namespace

EventsController::EventsController(QWidget* window, QWidget* parent, PlayerSession* session, ViewSeeker* seeker,
                                   TimelineController* timeline, std::function<int32_t()> commandView)
    : QObject(parent),
      panel(new EventsPanel(parent)),
      part(panel, kEventsShownKey, false),
      session(session),
      seeker(seeker),
      timeline(timeline),
      commandView(std::move(commandView))
{
    panel->setFixedWidth(kEventsPanelWidth);
    connect(panel, &EventsPanel::eventActivated, this, [this](int event) { GoToEvent(event); });
    connect(panel, &EventsPanel::adjacentRequested, this, [this](int direction) { GoToAdjacent(direction, false); });
    connect(panel, &EventsPanel::indexReady, this, [this] { ShowMarks(); });

    // E toggles from the part's current state, so two presses return the panel to where it was.
    BindKeys(window, {QKeySequence(Qt::Key_E)}, [this] { SetShown(!part.Shown()); });
    BindKeys(window, {QKeySequence(Qt::CTRL | Qt::Key_Right)}, [this] { GoToAdjacent(1, false); });
    BindKeys(window, {QKeySequence(Qt::CTRL | Qt::Key_Left)}, [this] { GoToAdjacent(-1, false); });
    BindKeys(window, {QKeySequence(Qt::ALT | Qt::Key_Right)}, [this] { GoToAdjacent(1, true); });
    BindKeys(window, {QKeySequence(Qt::ALT | Qt::Key_Left)}, [this] { GoToAdjacent(-1, true); });
}

void EventsController::SetShown(bool show)
{
    // part.SetShown's result gates the signal, so a request that leaves the state as it was emits
    // nothing.
    if (part.SetShown(show)) {
        emit shownChanged(show);
    }
}

void EventsController::Load(const RecordingSet* set, const std::string& mediaPath, const std::string& indexPath,
                            std::vector<int32_t> cameras, bool same)
{
    // With same and an index already held, nothing is reread and only the marks are redrawn.
    // Otherwise a new load starts, and its marks arrive through indexReady.
    if (same && panel->Index() != nullptr) {
        ShowMarks();
        return;
    }
    if (set != nullptr) {
        panel->LoadSet(*set, std::move(cameras));
    } else {
        panel->Load(mediaPath, indexPath, std::move(cameras));
    }
}

void EventsController::ShowMarks()
{
    const EventIndex* index = panel->Index();
    if (index == nullptr) {
        return;
    }
    const std::vector<int32_t>& cameras = panel->Cameras();
    std::vector<TimelineMark> marks;
    marks.reserve(index->events.size());
    for (const RecordingEvent& event : index->events) {
        // The lane is the camera's position in the grid order, not its channel number. With
        // cameras {5, 2}, an event on channel 2 goes to lane 1; events of channels outside the
        // grid get no mark.
        const auto camera = std::find(cameras.begin(), cameras.end(), event.channelNumber);
        if (camera != cameras.end()) {
            marks.push_back({static_cast<int32_t>(camera - cameras.begin()), event.first, event.last, event.text});
        }
    }
    timeline->Strip()->SetMarks(std::move(marks));
}

void EventsController::FollowPlayhead(const PlayerState& state)
{
    // Only an opened session with a known, non-negative instant moves the list's playhead.
    if (state.opened && state.instant >= 0) {
        panel->SetPlayhead(state.instant, state.playing);
    }
}

void EventsController::GoToAdjacent(int32_t direction, bool selectedCamera)
{
    const EventIndex* index = panel->Index();
    if (!seeker->Opened() || index == nullptr) {
        return;
    }
    // The panel's filter while it is shown: the keys stop where its list does.
    EventFilter filter = part.Shown() ? panel->Filter() : EventFilter();
    if (selectedCamera) {
        const int32_t view = commandView();
        const std::vector<int32_t>& cameras = panel->Cameras();
        // commandView returns -1 for none, and a view past the cameras list has no camera either.
        // Both cases warn and do nothing.
        if (view < 0 || view >= static_cast<int32_t>(cameras.size())) {
            ShowWarningMessage(panel->window(), kSelectCamera);
            return;
        }
        const int32_t channel = cameras[static_cast<size_t>(view)];
        // A shown filter fixed on another channel leaves nothing to find for this camera.
        // Otherwise the filter narrows to the view's channel.
        if (filter.channelNumber >= 0 && filter.channelNumber != channel) {
            return;   // the filter keeps to another camera
        }
        filter.channelNumber = channel;
    }
    // From the instant shown; from the last stop while the views are still on their way there (a
    // key pressed again before they have moved).
    int64_t from = session->State().instant;
    // Example: GoToEvent to event 7 stored the instant 1000 as lastEventFrom. If the session still
    // shows 1000 when the key comes again, the search starts from event 7's first instant, not
    // from the instant the views have not yet left. The bounds check covers an index reloaded with
    // fewer events.
    if (lastEvent >= 0 && lastEvent < static_cast<int32_t>(index->events.size()) && lastEventFrom == from) {
        from = index->events[static_cast<size_t>(lastEvent)].first;
    }
    const int32_t event = AdjacentEvent(*index, from, direction, filter);
    // A negative result means no event in that direction; nothing moves.
    if (event >= 0) {
        GoToEvent(event);
    }
}

void EventsController::GoToEvent(int32_t event)
{
    const EventIndex* index = panel->Index();
    // Out-of-range positions from the panel or AdjacentEvent are ignored, as is any call made
    // before a recording and its index are open.
    if (!seeker->Opened() || index == nullptr || event < 0 || event >= static_cast<int32_t>(index->events.size())) {
        return;
    }
    const RecordingEvent& chosen = index->events[static_cast<size_t>(event)];
    lastEvent = event;
    // Recorded before the seek, while the session still shows the old instant, so GoToAdjacent can
    // recognise a repeat.
    lastEventFrom = session->State().instant;
    seeker->ToRecord(chosen.firstRecord, chosen.first, true);
}

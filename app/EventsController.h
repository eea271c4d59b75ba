// The window's events: the panel beside the grid, shown or hidden and remembered between runs,
// its index read as a recording opens, the events' marks on the timeline's lanes, the next and
// previous event keys (Ctrl with an arrow: any camera; Alt: the selected one) and the seek to an
// event's first picture.
#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/RememberedPart.h"
#include "ui/events/EventsPanel.h"

class PlayerSession;
struct PlayerState;
class TimelineController;
class ViewSeeker;
struct RecordingSet;

class EventsController : public QObject {
    Q_OBJECT

public:
    // The panel is made as a child of `parent`; its keys work in `window`. `commandView` gives the
    // view the camera keys act on (-1: none).
    EventsController(QWidget* window, QWidget* parent, PlayerSession* session, ViewSeeker* seeker,
                     TimelineController* timeline, std::function<int32_t()> commandView);

    EventsPanel* Panel() const { return panel; }
    bool Shown() const { return part.Shown(); }
    void SetShown(bool shown);

    // Indexes what opened (a set, or with `set` null the recording) for `cameras` in the grid's
    // order; with `same` (Play after Stop) an index already read stands.
    void Load(const RecordingSet* set, const std::string& mediaPath, const std::string& indexPath,
              std::vector<int32_t> cameras, bool same);
    void Clear() { panel->Clear(); }
    void StopLoading() { panel->StopLoading(); }
    // The list's playhead to the instant the core shows.
    void FollowPlayhead(const PlayerState& state);

    // The next (1) or previous (-1) event from the instant shown, of any camera or of the
    // selected one.
    void GoToAdjacent(int32_t direction, bool selectedCamera);
    // Every view to the first picture of event `event` (its position in the index).
    void GoToEvent(int32_t event);

signals:
    void shownChanged(bool shown);

private:
    void ShowMarks();

    EventsPanel* panel;
    RememberedPart part;
    PlayerSession* session;
    ViewSeeker* seeker;
    TimelineController* timeline;
    std::function<int32_t()> commandView;
    int32_t lastEvent = -1;     // the event last gone to: a key pressed before the views move goes on from it
    int64_t lastEventFrom = -1; // the instant shown when it was asked for
};

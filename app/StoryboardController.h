// The window's storyboard: the panel beside the grid (B, the views' and window's menus) showing
// small pictures spread evenly over the timeline's stretch, for the selected camera (a grid) or
// every camera (a row each), with the motion and events of each picture's span marked. The board
// follows the timeline's zoom and pan and fills in as the pictures come, nearest the playhead
// first. A click seeks every view to a picture; a double-click or the wheel narrows the timeline
// to a quarter around it, Backspace widens back.
#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/RememberedPart.h"
#include "pictures/StoryboardSpans.h"

class PictureSupply;
class QTimer;
class QWidget;
class StoryboardPanel;
class TimelineController;
class ViewSeeker;
struct SmallPicture;

// A tile's motion mark: a picture of its span whose shading level reaches this.
constexpr uint8_t kStoryboardMotionLevel = 48;

class StoryboardController : public QObject {
    Q_OBJECT

public:
    StoryboardController(QWidget* window, QWidget* parent, PictureSupply* supply, TimelineController* timeline,
                         ViewSeeker* seeker, std::function<int32_t()> selectedView,
                         std::function<int64_t()> playhead);
    ~StoryboardController() override;

    StoryboardPanel* Panel() const { return panel; }
    bool Shown() const { return part.Shown(); }
    void SetShown(bool show);
    // The cameras in the grid's order (channel numbers); the board is drawn anew.
    void SetCameras(std::vector<int32_t> cameras);
    void Clear();

    // The spans of the board's tiles, in tile order, and the camera of each.
    const std::vector<StoryboardSpan>& Spans() const { return spans; }
    // Narrows on tile `index`, and widens back (Backspace).
    void Narrow(int32_t index);
    void Widen();
    // Every view to tile `index`'s picture (its span's instant while it has none).
    void GoToTile(int32_t index);
    // Draws the board anew for the timeline's stretch now (the panel's size, the mode).
    void Rebuild();

signals:
    void shownChanged(bool shown);

private:
    void Arrived(int32_t tag, int32_t result, const SmallPicture& picture);
    void MarkTile(size_t tile, int32_t lane);

    StoryboardPanel* panel;
    PictureSupply* supply;
    TimelineController* timeline;
    ViewSeeker* seeker;
    std::function<int32_t()> selectedView;
    std::function<int64_t()> playhead;
    RememberedPart part;
    QTimer* rebuildSoon;   // a burst of changes draws the board once
    std::vector<int32_t> cameras;
    std::vector<StoryboardSpan> spans;           // by tile
    std::vector<int32_t> tileLanes;              // by tile: the lane (grid position) of its camera
    std::vector<int64_t> pictureTimes;           // by tile: its picture's time once come, else -1
    std::vector<std::pair<int64_t, int64_t>> widerStretches;   // what each narrowing left
    int32_t generation = 0;   // tags carry it: a picture asked for an older board is not shown
};

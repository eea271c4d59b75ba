// The window's motion search: each camera's motion index built as a recording opens (from the
// cache when it holds it, else on the core's job runner, key frames first), the panel that shows
// it, the rectangles drawn on a view ("Search motion…", Shift+M), the intervals found in them,
// the seek to an interval's start (Enter, a double-click) and the next and previous interval
// (Ctrl+Shift with an arrow); on the timeline, each camera's motion shaded in its lane, the
// intervals found outlined and the index's progress; "Play motion only" has play run through the
// intervals found. A new region, sensitivity or duration queries the index again without decoding.
#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "motion/MotionIndex.h"
#include "motion/MotionQuery.h"
#include "recording/RecordingSet.h"
#include "ui/shell/ScanLoader.h"

class CCameraWindow;
struct ExportStretch;
class MotionPanel;
class PlayerSession;
class TimelineController;
class QWidget;
class ViewSeeker;

class MotionController : public QObject {
    Q_OBJECT

public:
    MotionController(QWidget* window, QWidget* parent, PlayerSession* session, ViewSeeker* seeker,
                     CCameraWindow* grid, TimelineController* timeline, std::function<int32_t()> commandView);
    ~MotionController() override;

    MotionPanel* Panel() const { return panel; }
    bool Shown() const { return shown; }
    void SetShown(bool show);

    // Indexes what opened (a set, or with `set` null the recording) for `cameras` in the grid's
    // order; with `same` (Play after Stop) the indexes read stand.
    void Load(const RecordingSet* set, const std::string& mediaPath, const std::string& indexPath,
              std::vector<int32_t> cameras, bool same);
    void StopLoading();
    void Clear();

    // Rectangles are drawn on view `viewIndex` from now on; the panel shows.
    void SearchIn(int32_t viewIndex);
    // Every view to the start of interval `row` of the list.
    void GoToResult(int32_t row);
    // The next (1) or previous (-1) interval from the instant shown.
    void GoToAdjacent(int32_t direction);

    struct Found {
        int32_t view = 0;
        MotionInterval interval;
    };
    const std::vector<Found>& Results() const { return found; }
    // The intervals found, while the search shows, as stretches of their cameras to export, and
    // the query that found them in words for the export's sidecar; false when none are shown.
    bool ShownStretches(std::vector<ExportStretch>* stretches, std::string* source) const;
    // The indexes as far as they are built, one per camera in the grid's order.
    const std::vector<MotionIndex>& Indexes() const { return indexes; }
    bool Building() const { return loader.Building(); }
    // Every camera's index is whole (built, or from the cache).
    bool Complete() const { return complete; }

signals:
    void shownChanged(bool shown);

private:
    void RegionsChanged(int32_t view, const std::vector<MotionRegion>& regions);
    void Query();
    // The panel's sensitivity and least duration, without regions.
    MotionQuery PanelQuery() const;
    // Play runs through the intervals found alone while "Play motion only" is ticked.
    void ApplyPlayMotionOnly();
    void ShowProgress();
    void TakeFirstPass();
    // The lanes' motion shading from the indexes as they are.
    void ShowActivity();
    int32_t BuildAll(ScanProgress* progress);

    MotionPanel* panel;
    PlayerSession* session;
    ViewSeeker* seeker;
    CCameraWindow* grid;
    TimelineController* timeline;
    std::function<int32_t()> commandView;
    bool shown = false;
    int32_t searchView = -1;

    // What the build reads and fills (its own thread), and what the window holds.
    ScanLoader loader;
    RecordingSet set;
    std::string mediaPath;
    std::string indexPath;
    std::vector<int32_t> cameras;
    std::unique_ptr<std::vector<MotionIndex>> building;
    std::unique_ptr<std::vector<MotionIndex>> built;
    std::mutex firstPassLock;
    std::unique_ptr<std::vector<MotionIndex>> firstPass;   // handed over by the build, taken by the window
    std::vector<MotionIndex> indexes;
    bool complete = false;

    std::map<int32_t, std::vector<MotionRegion>> regions;   // by view
    std::vector<Found> found;
    int32_t lastResult = -1;
};

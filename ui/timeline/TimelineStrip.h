// The timeline: a strip across the main window with a ruler in the captions' time, a lane for
// each camera of the grid showing where it has pictures (and, thinner, sound), the playhead at
// the instant shown and the marked range. A click or drag seeks every view there, the wheel
// zooms around the pointer, a drag with Shift or the middle button pans, a double click shows the
// whole recording again. Lanes keep a height a pointer can hit, with a pixel between them; when
// they do not all fit, a scroll bar moves them under the ruler. Long stretches without footage
// may be folded to a mark that names their length (a toggle on its menu). Its summary is built
// on a thread of its own when a recording opens; the strip draws its progress meanwhile and never
// holds playback up.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "recording/FootageSummary.h"
#include "ui/shell/ScanLoader.h"
#include "ui/timeline/TimelineScale.h"

class QMenu;
class QTimer;
class QScrollBar;

constexpr int32_t kTimelineRulerHeight = 16;
// Five pixels of footage and one between lanes: the least a pointer hits and an eye tells apart.
constexpr int32_t kTimelineMinLaneHeight = 6;
constexpr int32_t kTimelineMaxLaneHeight = 12;
constexpr int32_t kTimelineDefaultHeight = 70;
// The lanes the strip asks room for at most; more scroll, so the grid keeps its room.
constexpr int32_t kTimelineShownLanes = 16;
// Zoom of one wheel notch.
constexpr double kTimelineWheelZoom = 1.25;

// A mark drawn in a lane: an event from its first to its last time.
struct TimelineMark {
    int32_t lane = 0;
    int64_t first = 0;
    int64_t last = 0;
    std::string text;
};

// How much one analysed picture of a camera changed (0 to 255), for the motion shading.
struct TimelineActivity {
    int64_t time = 0;
    uint8_t level = 0;
};

class TimelineStrip : public QWidget {
    Q_OBJECT

public:
    explicit TimelineStrip(QWidget* parent = nullptr);
    ~TimelineStrip() override;

    // Starts summarising the recording; the strip shows its progress until the summary is there.
    // `lanes`: how many views the grid shows (the first lanes in channel order).
    void Load(const std::string& mediaPath, const std::string& indexPath, int32_t lanes);
    // The same for a set of recordings: one time axis over all of them.
    void LoadSet(const RecordingSet& set, int32_t lanes);
    // Forgets the recording.
    void Clear();
    // Stops a summary under way (its files are closed); a finished summary stays.
    void StopLoading();
    // Takes a summary made elsewhere (tests and benchmarks); shows the whole of it.
    void SetSummary(std::unique_ptr<FootageSummary> summary, int32_t lanes);
    const FootageSummary* Summary() const { return summary.get(); }
    bool Loading() const { return loader.Building(); }

    // The instant shown; -1 when there is none. With `follow`, a playhead that leaves the stretch
    // shown brings the stretch after it (while playing).
    void SetPlayhead(int64_t time, bool follow, bool backwards);
    int64_t Playhead() const { return playhead; }

    // The marked range: its start or end at the playhead (the other end moves along when the range
    // would be empty or reversed); Clear returns whether there was one.
    void MarkStartAtPlayhead();
    void MarkEndAtPlayhead();
    bool ClearMarkedRange();
    bool MarkedRange(int64_t* from, int64_t* to) const;

    // Event marks in the lanes, drawn over the footage; a click on one seeks to its first time.
    void SetMarks(std::vector<TimelineMark> marks);
    const std::vector<TimelineMark>& Marks() const { return marks; }
    // Bookmarks (lane unused, text their title): a band along the ruler's foot in a colour of
    // their own and a line down the lanes at each start; the title shows on hover over the band.
    void SetBookmarks(std::vector<TimelineMark> bookmarks);
    const std::vector<TimelineMark>& Bookmarks() const { return bookmarks; }
    // The bookmark under a point of the ruler, as its position in the bookmarks; -1 for none.
    int32_t BookmarkAt(const QPoint& point) const;
    // Motion in the lanes: each lane's activity (in time order) shaded over its footage, and the
    // intervals a motion search found outlined; the menu hides and shows both.
    void SetMotion(std::vector<std::vector<TimelineActivity>> lanes);
    void SetMotionFound(std::vector<TimelineMark> found);
    void SetShowMotion(bool show);
    bool ShowsMotion() const { return showMotion; }
    const std::vector<std::vector<TimelineActivity>>& Motion() const { return motion; }
    const std::vector<TimelineMark>& MotionFound() const { return motionFound; }
    // How far the motion index is, at the ruler's right end; empty: nothing.
    void SetMotionProgress(const std::string& text);
    // The mark under a point (within a couple of pixels), as its position in the marks; -1 for none.
    int32_t MarkAt(const QPoint& point) const;

    // Folds the stretches without footage longer than kTimelineFoldMinGap (or draws every time at
    // one scale), keeping what is shown in sight.
    void SetFoldGaps(bool fold);
    bool FoldsGaps() const { return foldGaps; }
    // The strip's menu: its own items, then whatever menuFilling adds.
    void FillContextMenu(QMenu* menu);

    // The height the strip asks for with `lanes` lanes: about 70 pixels, more with many cameras,
    // up to kTimelineShownLanes lanes.
    static int32_t PreferredHeight(int32_t lanes);
    // What a window's layout gives it: the height for `lanes` lanes, or less when there is no room.
    void SetPreferredLanes(int32_t lanes);
    QSize sizeHint() const override;
    // The lane at y (-1 over the ruler or below the lanes), as scrolled.
    int32_t LaneAt(int32_t y) const;
    // What the tooltip says at a point: the time, and over a lane its camera and any event there.
    std::string ToolTipAt(const QPoint& point) const;
    // Shows the stretch from `first` to `last` (see ShowTimelineStretch); tells viewChanged.
    void ShowStretch(int64_t first, int64_t last);
    // The stretch shown: the times at the left and right edges; false before a summary.
    bool ShownStretch(int64_t* first, int64_t* last) const;

    TimelineScale scale;

signals:
    // A click or drag asked for every view to show `time`: key frames while dragging (`exact`
    // false), the exact pictures once let go.
    void seekRequested(qint64 time, bool exact);
    // The marked range changed (set or cleared).
    void markedRangeChanged();
    // Folding long gaps was turned on or off.
    void foldGapsChanged(bool fold);
    // The strip's menu is being filled; the window adds its own items.
    void menuFilling(QMenu* menu);
    // The stretch shown changed (zoom, pan, following the playhead, a new width or recording).
    void viewChanged();
    // The pointer came to rest at `time` over lane `lane` (-1: over the ruler), at `global` on the
    // screen; and it moved off, pressed or left.
    void hoverRested(int lane, qint64 time, QPoint global);
    void hoverEnded();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void OnSummaryBuilt();
    // Tells viewChanged when the stretch shown differs from the one told last.
    void TellViewChange();
    void EndHover();
    // Builds the summary on the loader's thread with `build`, the strip cleared for `lanes` lanes.
    using SummaryBuilder = std::function<int32_t(FootageSummary* target, ScanProgress* progress)>;
    void StartSummary(int32_t lanes, const SummaryBuilder& build);
    void ShowSummary();
    // Places the scroll bar when the lanes do not fit and gives the scale the width beside it.
    void LayOutLanes();
    int32_t LaneHeight() const;
    int32_t LaneTop(int32_t lane) const;
    void SeekTo(double x, bool exact);
    void SeekToTime(int64_t time);
    void DrawRuler(QPainter& painter) const;
    void DrawLanes(QPainter& painter) const;
    void DrawFolds(QPainter& painter) const;
    void DrawMarks(QPainter& painter) const;
    void DrawBookmarks(QPainter& painter) const;
    void DrawRangeAndPlayhead(QPainter& painter) const;
    void DrawProgress(QPainter& painter) const;
    void DrawMotion(QPainter& painter) const;
    // The first mark that may reach `time`: marks before it all end earlier.
    size_t FirstMarkReaching(int64_t time) const;

    ScanLoader loader;
    std::unique_ptr<FootageSummary> building;   // filled by the loader's thread
    std::unique_ptr<FootageSummary> summary;
    std::vector<TimelineFold> foldableGaps;   // the summary's, folded or not
    bool foldGaps = true;
    QScrollBar* laneScroll;
    int32_t laneCount = 0;
    int32_t preferredHeight = kTimelineDefaultHeight;
    int64_t playhead = -1;
    int64_t markFrom = -1;
    int64_t markTo = -1;
    std::vector<TimelineMark> marks;   // in order of first time
    std::vector<TimelineMark> bookmarks;   // in order of first time
    std::vector<std::vector<TimelineActivity>> motion;
    std::vector<TimelineMark> motionFound;
    bool showMotion = true;
    std::string motionProgress;
    int64_t longestMark = 0;           // how far back from a time a mark may still reach it
    enum class Drag { kNone, kSeek, kPan } drag = Drag::kNone;
    double lastX = 0;
    bool dragged = false;   // the press moved: a drag, not a click
    int64_t toldFirst = -1;   // the stretch viewChanged told last
    int64_t toldLast = -1;
    QTimer* hoverRest;        // the pointer stopped moving for a moment
    QPoint hoverPoint;
    bool hovering = false;
};

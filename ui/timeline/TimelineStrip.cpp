/*
 * Draws a recording's footage summary as a timeline strip: a ruler over one lane per camera that
 * shows where pictures and sound exist, with motion shading, event marks, bookmarks, folded gaps,
 * a marked range and the playhead. Mouse input becomes seeks, pans, zooms and resting-pointer
 * signals. A summary is built on `loader` into `building`, then moved into `summary` and shown,
 * which sets the axis held in `scale`; every mapping between pixels and times goes through the
 * TimelineScale functions. While `summary` is null or has no times (first below 0), the strip
 * draws only progress or a notice, and seeks, zooms, tooltips and hover signals do nothing.
 */
#include "ui/timeline/TimelineStrip.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

#include "recording/CameraName.h"
#include "recording/CaptionText.h"
#include "ui/timeline/TimelineFolds.h"
#include "ui/timeline/TimelineRuler.h"

namespace {

constexpr double kLabelPixels = 90.0;     // labels stand at least this far apart
constexpr int32_t kDragThreshold = 3;     // a press that moves less is a click
constexpr int kHoverRestMs = 30;           // a pointer still this long rests: its picture is asked for
constexpr int32_t kLanePadding = 3;
constexpr int32_t kMarkWidth = 3;

const QColor kBackground(0x26, 0x28, 0x2c);
const QColor kLaneBackground(0x33, 0x36, 0x3b);
const QColor kRulerText(0xd8, 0xd8, 0xd8);
const QColor kTick(0x8a, 0x8e, 0x96);
const QColor kVideo(0x4f, 0x9d, 0xe8);
const QColor kAudio(0x7c, 0xd3, 0x8c);
const QColor kMark(0xf2, 0xb1, 0x3a);
const QColor kRange(0xff, 0xff, 0xff, 0x38);
const QColor kRangeEdge(0xff, 0xff, 0xff, 0xa0);
const QColor kPlayhead(0xe8, 0x3c, 0x3c);
// Bookmarks: violet, apart from the events' amber and the footage's blue.
const QColor kBookmark(0xc0, 0x6c, 0xf0);
const QColor kBookmarkLine(0xc0, 0x6c, 0xf0, 0x90);
constexpr int32_t kBookmarkBandHeight = 4;
const QColor kMotion(0xff, 0x6a, 0x2a);
const QColor kMotionFound(0xff, 0xe0, 0x40);
const QColor kFoldHatch(0x5a, 0x5e, 0x66);

// The pixel column of a time, rounded down (or up), held a few pixels beyond the strip's edges: a
// time weeks away at the narrowest zoom stands billions of pixels off.
int32_t ColumnOf(const TimelineScale& scale, int64_t time, bool up)
{
    const double x = TimelinePixelOf(scale, time);
    // Clamped before the cast, so the value always fits an int32_t.
    const double held = std::clamp(up ? std::ceil(x) : std::floor(x), -8.0, scale.width + 8.0);
    return static_cast<int32_t>(held);
}

// Draws the runs between the strip's edges in one row, joining runs that meet within a pixel so a
// lane costs at most a rectangle per column, whatever the recording holds.
void DrawRuns(QPainter& painter, const TimelineScale& scale, const std::vector<FootageRun>& runs, int32_t top,
              int32_t height)
{
    const int64_t viewLast = TimelineViewLast(scale);
    int32_t pendingLeft = 0;
    // -1, so the first run in view is never treated as joining an empty pending span.
    int32_t pendingRight = -1;
    for (size_t i = FirstRunFrom(runs, scale.viewFirst); i < runs.size() && runs[i].first <= viewLast; ++i) {
        const int32_t left = std::max(ColumnOf(scale, runs[i].first, false), 0);
        // A run shorter than a pixel still gets one column, and no run reaches past the width.
        const int32_t right =
            std::min(std::max(ColumnOf(scale, runs[i].last, true), left + 1),
                     scale.width);
        // Runs come in order of start, so a run that starts at or before the pending right edge
        // joins it: columns [10,12] and [12,15] become one rectangle from 10 to 15, and [20,21]
        // then starts another.
        if (left <= pendingRight) {
            pendingRight = std::max(pendingRight, right);
            continue;
        }
        if (pendingRight > pendingLeft) {
            painter.fillRect(pendingLeft, top, pendingRight - pendingLeft, height, painter.brush());
        }
        pendingLeft = left;
        pendingRight = right;
    }
    // The last pending span is drawn after the loop.
    if (pendingRight > pendingLeft) {
        painter.fillRect(pendingLeft, top, pendingRight - pendingLeft, height, painter.brush());
    }
}

// The folds from the first that reaches `time` on.
std::vector<TimelineFold>::const_iterator FoldReaching(const TimelineScale& scale, int64_t time)
{
    // The fold this returns either contains time or lies wholly after it.
    return std::partition_point(scale.folds.begin(), scale.folds.end(),
                                [time](const TimelineFold& fold) { return fold.last <= time; });
}

// The columns of the folds drawn folded in the stretch shown, left to right.
std::vector<std::pair<int32_t, int32_t>> ClosedFoldColumns(const TimelineScale& scale)
{
    std::vector<std::pair<int32_t, int32_t>> columns;
    const int64_t viewLast = TimelineViewLast(scale);
    for (auto fold = FoldReaching(scale, scale.viewFirst); fold != scale.folds.end() && fold->first < viewLast;
         ++fold) {
        // Only closed folds count; an open fold is drawn as ordinary time.
        if (TimelineFoldClosed(scale, *fold)) {
            columns.emplace_back(ColumnOf(scale, fold->first, false), ColumnOf(scale, fold->last, true));
        }
    }
    return columns;
}

// Calls `draw` with each tick of `step` in the stretch shown, none inside a folded gap: a fold may
// hide days of ticks a tenth of a second apart.
template <typename Draw>
void ForEachTick(const TimelineScale& scale, const RulerStep& step, const Draw& draw)
{
    const int64_t viewLast = TimelineViewLast(scale);
    auto fold = FoldReaching(scale, scale.viewFirst);
    for (int64_t t = FirstRulerTick(scale.viewFirst, step); t <= viewLast; t += step.hundredths) {
        // The fold iterator only moves forward as the ticks rise, so the folds are walked once per
        // pass.
        while (fold != scale.folds.end() && fold->last <= t) {
            ++fold;
        }
        // A tick strictly inside a closed fold jumps to one step before the first tick at or after
        // the fold's end, so the loop's increment lands on that tick. With a step of 10 and a fold
        // from 1000 to 500000, tick 1010 jumps to 499990, and 500000 is drawn next. A tick exactly
        // at a fold's start is still drawn.
        if (fold != scale.folds.end() && fold->first < t && TimelineFoldClosed(scale, *fold)) {
            t = FirstRulerTick(fold->last, step) - step.hundredths;
            continue;
        }
        draw(t);
    }
}

bool RunsCover(const std::vector<FootageRun>& runs, int64_t from, int64_t to)
{
    const size_t i = FirstRunFrom(runs, from);
    // True when the run that FirstRunFrom gives for `from` exists and starts no later than `to`.
    return i < runs.size() && runs[i].first <= to;
}

}  // namespace

TimelineStrip::TimelineStrip(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("timeline"));
    // Tracked for the picture under a resting pointer.
    setMouseTracking(true);
    // paintEvent fills the whole rectangle before drawing, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    // Hidden until LayOutLanes finds more lanes than fit. Its value shifts every lane's top, hence
    // the repaint on each change.
    laneScroll = new QScrollBar(Qt::Vertical, this);
    laneScroll->setObjectName(QStringLiteral("timelineLanes"));
    laneScroll->setSingleStep(kTimelineMinLaneHeight);
    laneScroll->hide();
    connect(laneScroll, &QScrollBar::valueChanged, this, [this] { update(); });
    hoverRest = new QTimer(this);
    // Single-shot and restarted on every move in mouseMoveEvent, so it fires only once the pointer
    // has stood still for kHoverRestMs.
    hoverRest->setSingleShot(true);
    hoverRest->setInterval(kHoverRestMs);
    connect(hoverRest, &QTimer::timeout, this, [this] {
        // No signal over the scroll bar (x at or past the axis width) or while there are no times.
        if (summary == nullptr || summary->first < 0 || hoverPoint.x() >= scale.width) {
            return;
        }
        const int32_t lane = LaneAt(hoverPoint.y());
        // Over the ruler LaneAt gives -1, and the signal still goes out with lane -1.
        if (lane < 0 && hoverPoint.y() >= kTimelineRulerHeight) {
            EndHover();   // below the lanes
            return;
        }
        // Set before emitting, so that EndHover later sends hoverEnded.
        hovering = true;
        emit hoverRested(lane, TimelineTimeAt(scale, hoverPoint.x()), mapToGlobal(hoverPoint));
    });
}

TimelineStrip::~TimelineStrip()
{
    // The loader's work writes into `building` and its callbacks capture this strip, so the loader
    // is stopped before the members go.
    loader.Stop();
}

void TimelineStrip::Load(const std::string& mediaPath, const std::string& indexPath, int32_t lanes)
{
    // The paths are captured by value because the builder runs later, on the loader.
    StartSummary(lanes, [mediaPath, indexPath](FootageSummary* target, ScanProgress* progress) {
        return BuildFootageSummary(mediaPath.c_str(), indexPath.c_str(), target, progress);
    });
}

void TimelineStrip::LoadSet(const RecordingSet& set, int32_t lanes)
{
    // A set of one part is loaded as a plain recording.
    if (set.parts.size() == 1) {
        Load(set.parts.front().mediaPath, set.parts.front().indexPath, lanes);
        return;
    }
    StartSummary(lanes, [set](FootageSummary* target, ScanProgress* progress) {
        return BuildSetFootageSummary(set, target, progress);
    });
}

void TimelineStrip::StartSummary(int32_t lanes, const SummaryBuilder& build)
{
    // Clear stops any build still running and resets the marks, folds and axis before the new
    // build starts.
    Clear();
    laneCount = std::max(lanes, 0);
    // Laid out now, so the lanes and scroll bar match the lane count while the summary is being
    // built.
    LayOutLanes();
    // `building` owns the summary being built; the builder only gets its raw pointer.
    building = std::make_unique<FootageSummary>();
    FootageSummary* target = building.get();
    // The work runs on the loader; when it is done it calls OnSummaryBuilt, and each progress
    // notice repaints the percentage.
    loader.Start([build, target](ScanProgress* progress) { return build(target, progress); }, this,
                 [this] { OnSummaryBuilt(); }, [this] { update(); });
    update();
}

void TimelineStrip::Clear()
{
    loader.Stop();
    summary.reset();
    foldableGaps.clear();
    // Empty folds turn the axis linear.
    SetTimelineFolds(scale, {});
    laneCount = 0;
    LayOutLanes();
    playhead = -1;
    // markedRangeChanged is sent only when a range existed.
    const bool hadRange = markFrom >= 0;
    markFrom = -1;
    markTo = -1;
    marks.clear();
    longestMark = 0;
    drag = Drag::kNone;
    if (hadRange) {
        emit markedRangeChanged();
    }
    update();
}

void TimelineStrip::StopLoading()
{
    // Without a running build there is nothing to stop or repaint.
    if (!loader.Building()) {
        return;
    }
    loader.Stop();
    update();
}

void TimelineStrip::SetSummary(std::unique_ptr<FootageSummary> built, int32_t lanes)
{
    // Any build still in progress is stopped before the given summary takes its place.
    loader.Stop();
    laneCount = std::max(lanes, 0);
    summary = std::move(built);
    ShowSummary();
}

void TimelineStrip::OnSummaryBuilt()
{
    // A failed build draws an empty strip; a stale notice changes nothing.
    if (loader.TakeProduct(building, summary)) {
        ShowSummary();
    } else {
        update();
    }
}

void TimelineStrip::ShowSummary()
{
    LayOutLanes();
    foldableGaps.clear();
    if (summary != nullptr && summary->first >= 0) {
        // Gaps are found even when folding is off, so SetFoldGaps can apply them without scanning
        // again.
        foldableGaps = FindFoldableGaps(*summary);
        // The whole is set first and shows all of the recording, so SetTimelineFolds then sees a
        // view of the whole and shows the whole again with the folds.
        SetTimelineWhole(scale, summary->first, summary->last);
        SetTimelineFolds(scale, foldGaps ? foldableGaps : std::vector<TimelineFold>());
    }
    update();
}

void TimelineStrip::SetFoldGaps(bool fold)
{
    // Unchanged: no refolding and no signal.
    if (fold == foldGaps) {
        return;
    }
    foldGaps = fold;
    SetTimelineFolds(scale, foldGaps ? foldableGaps : std::vector<TimelineFold>());
    update();
    emit foldGapsChanged(fold);
}

void TimelineStrip::SetMotion(std::vector<std::vector<TimelineActivity>> lanes)
{
    motion = std::move(lanes);
    update();
}

void TimelineStrip::SetMotionFound(std::vector<TimelineMark> found)
{
    motionFound = std::move(found);
    update();
}

void TimelineStrip::SetShowMotion(bool show)
{
    showMotion = show;
    update();
}

void TimelineStrip::SetMotionProgress(const std::string& text)
{
    // Repaints only when the text changes.
    if (text != motionProgress) {
        motionProgress = text;
        update();
    }
}

// Each pixel column of a lane shaded as strongly as the most its pictures there changed; the
// intervals found outlined over the whole lane.
void TimelineStrip::DrawMotion(QPainter& painter) const
{
    if (!showMotion) {
        return;
    }
    const int32_t barHeight = LaneHeight() - 1;
    const int64_t viewLast = TimelineViewLast(scale);
    // Only lanes present both in the strip and in the motion data.
    for (int32_t lane = 0; lane < std::min(laneCount, static_cast<int32_t>(motion.size())); ++lane) {
        const std::vector<TimelineActivity>& activity = motion[static_cast<size_t>(lane)];
        // Activity must be ordered by time, both for lower_bound and for grouping samples by
        // column.
        const auto first = std::lower_bound(activity.begin(), activity.end(), scale.viewFirst,
                                            [](const TimelineActivity& a, int64_t t) { return a.time < t; });
        int column = -1;
        int level = 0;
        // Draws the pending column one pixel wide at the strongest level seen there; level 0 draws
        // nothing.
        const auto flush = [&] {
            if (column >= 0 && level > 0) {
                QColor shade = kMotion;
                // Alpha is 48 plus 3 per level, at most 230: level 20 gives 108, and level 61 or
                // above gives 230.
                shade.setAlpha(std::clamp(48 + level * 3, 48, 230));
                painter.fillRect(column, LaneTop(lane), 1, barHeight, shade);
            }
        };
        for (auto at = first; at != activity.end() && at->time <= viewLast; ++at) {
            const int x = static_cast<int>(std::floor(TimelinePixelOf(scale, at->time)));
            // A new column: draw the previous one and start afresh.
            if (x != column) {
                flush();
                column = x;
                level = 0;
            }
            level = std::max<int>(level, at->level);
        }
        flush();
    }
    painter.setPen(QPen(kMotionFound, 1));
    painter.setBrush(Qt::NoBrush);
    for (const TimelineMark& found : motionFound) {
        // Found intervals outside the lanes or outside the stretch shown are skipped.
        if (found.lane < 0 || found.lane >= laneCount || found.last < scale.viewFirst || found.first > viewLast) {
            continue;
        }
        const int left = static_cast<int>(std::floor(TimelinePixelOf(scale, found.first)));
        const int right = static_cast<int>(std::ceil(TimelinePixelOf(scale, found.last)));
        // At least one pixel wide. With a one-pixel pen the outline covers one row more than the
        // height given, so barHeight - 1 spans exactly the bar.
        painter.drawRect(left, LaneTop(found.lane), std::max(right - left, 1), barHeight - 1);
    }
    painter.setPen(Qt::NoPen);
}

void TimelineStrip::FillContextMenu(QMenu* menu)
{
    // 30000 hundredths divided by 6000 a minute, giving "5 minutes".
    const QString text = QStringLiteral("Fold gaps longer than %1 minutes").arg(kTimelineFoldMinGap / (60 * 100));
    QAction* fold = menu->addAction(text);
    fold->setCheckable(true);
    // Both checked states mirror the strip as it is now; toggling calls the matching setter.
    fold->setChecked(foldGaps);
    connect(fold, &QAction::toggled, this, [this](bool on) { SetFoldGaps(on); });
    QAction* showsMotion = menu->addAction(QStringLiteral("Show motion"));
    showsMotion->setCheckable(true);
    showsMotion->setChecked(showMotion);
    connect(showsMotion, &QAction::toggled, this, [this](bool on) { SetShowMotion(on); });
    // Other code adds its own entries to the same menu before it opens.
    emit menuFilling(menu);
}

int32_t TimelineStrip::PreferredHeight(int32_t lanes)
{
    // The room under the ruler in the default height, shared among the lanes and kept between the
    // lane height limits.
    const int32_t laneHeight =
        std::clamp((kTimelineDefaultHeight - kTimelineRulerHeight - 2 * kLanePadding) / std::max(lanes, 1),
                   kTimelineMinLaneHeight, kTimelineMaxLaneHeight);
    const int32_t shown = std::min(lanes, kTimelineShownLanes);
    // At most kTimelineShownLanes lanes are counted, and the result never drops below the default
    // height.
    return std::max(kTimelineDefaultHeight, kTimelineRulerHeight + 2 * kLanePadding + laneHeight * shown);
}

void TimelineStrip::LayOutLanes()
{
    // The room under the ruler.
    const int32_t below = height() - kTimelineRulerHeight;
    const int32_t needed = laneCount * kTimelineMinLaneHeight + 2 * kLanePadding;
    // Lanes scroll when, at their minimum height plus padding, they overflow this room.
    const bool scrolls = laneCount > 0 && needed > below;
    const int32_t barWidth = scrolls ? laneScroll->sizeHint().width() : 0;
    // The range is the overflow in pixels, and a page is the room shown.
    laneScroll->setRange(0, scrolls ? needed - below : 0);
    laneScroll->setPageStep(std::max(below, 1));
    laneScroll->setGeometry(width() - barWidth, kTimelineRulerHeight, barWidth, below);
    laneScroll->setVisible(scrolls);
    // The scroll bar's width comes off the axis, so the time mapping ends where the bar begins.
    SetTimelineWidth(scale, width() - barWidth);
}

void TimelineStrip::SetPreferredLanes(int32_t lanes)
{
    preferredHeight = PreferredHeight(lanes);
    // Any width is accepted; the hint's height is the most the strip grows to.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Maximum);
    updateGeometry();
}

QSize TimelineStrip::sizeHint() const
{
    return QSize(0, preferredHeight);
}

int32_t TimelineStrip::LaneHeight() const
{
    // 0 with no lanes, so LaneAt finds none.
    if (laneCount <= 0) {
        return 0;
    }
    // The room is shared evenly, never below the minimum; lanes that then overflow scroll.
    return std::max((height() - kTimelineRulerHeight - 2 * kLanePadding) / laneCount, kTimelineMinLaneHeight);
}

int32_t TimelineStrip::LaneTop(int32_t lane) const
{
    // Scrolling moves the lanes up, under the ruler.
    return kTimelineRulerHeight + kLanePadding + lane * LaneHeight() - laneScroll->value();
}

int32_t TimelineStrip::LaneAt(int32_t y) const
{
    const int32_t laneHeight = LaneHeight();
    // Both tests are needed: once scrolled, LaneTop(0) lies above the ruler; otherwise the padding
    // lies above the first lane.
    if (laneHeight <= 0 || y < kTimelineRulerHeight || y < LaneTop(0)) {
        return -1;
    }
    const int32_t lane = (y - LaneTop(0)) / laneHeight;
    // Below the last lane there is none.
    return lane < laneCount ? lane : -1;
}

void TimelineStrip::SetPlayhead(int64_t time, bool follow, bool backwards)
{
    // The same time again does no work and causes no repaint.
    if (time == playhead) {
        return;
    }
    playhead = time;
    // No following while dragging, so the view does not jump under a pan or a seek drag; a
    // negative time means there is no playhead.
    if (follow && time >= 0 && drag == Drag::kNone) {
        FollowTimeline(scale, time, backwards);
    }
    update();
}

void TimelineStrip::MarkStartAtPlayhead()
{
    if (playhead < 0) {
        return;
    }
    markFrom = playhead;
    // Keeps from at or before to: a range of 100..200 with a start at 300 becomes 300..300.
    if (markTo < markFrom) {
        markTo = markFrom;
    }
    emit markedRangeChanged();
    update();
}

void TimelineStrip::MarkEndAtPlayhead()
{
    if (playhead < 0) {
        return;
    }
    markTo = playhead;
    // Without a start, or with one after the new end, the range collapses to the end.
    if (markFrom < 0 || markFrom > markTo) {
        markFrom = markTo;
    }
    emit markedRangeChanged();
    update();
}

bool TimelineStrip::ClearMarkedRange()
{
    if (markFrom < 0) {
        return false;
    }
    markFrom = -1;
    markTo = -1;
    emit markedRangeChanged();
    update();
    return true;
}

bool TimelineStrip::MarkedRange(int64_t* from, int64_t* to) const
{
    // The outputs are left untouched when nothing is marked.
    if (markFrom < 0) {
        return false;
    }
    *from = markFrom;
    *to = markTo;
    return true;
}

void TimelineStrip::SetMarks(std::vector<TimelineMark> newMarks)
{
    marks = std::move(newMarks);
    // Stable, so marks with equal starts keep their given order.
    std::stable_sort(marks.begin(), marks.end(),
                     [](const TimelineMark& a, const TimelineMark& b) { return a.first < b.first; });
    // The longest mark bounds how far before a time any mark reaching that time can start;
    // FirstMarkReaching relies on it.
    longestMark = 0;
    for (const TimelineMark& mark : marks) {
        longestMark = std::max(longestMark, mark.last - mark.first);
    }
    update();
}

void TimelineStrip::SetBookmarks(std::vector<TimelineMark> newBookmarks)
{
    bookmarks = std::move(newBookmarks);
    std::stable_sort(bookmarks.begin(), bookmarks.end(),
                     [](const TimelineMark& a, const TimelineMark& b) { return a.first < b.first; });
    update();
}

int32_t TimelineStrip::BookmarkAt(const QPoint& point) const
{
    // Only the band just above the ruler's bottom, where bookmarks are drawn, plus one pixel above
    // it.
    if (point.y() < kTimelineRulerHeight - kBookmarkBandHeight - 1 || point.y() >= kTimelineRulerHeight) {
        return -1;
    }
    // The last that starts at or before the pointer's pixels and reaches them.
    const int64_t from = TimelineTimeAt(scale, point.x() - kMarkWidth);
    // The window spans from kMarkWidth pixels before the pointer through the pointer's own column,
    // because a bookmark is drawn at least that wide.
    const int64_t to = TimelineTimeAt(scale, point.x() + 1);
    int32_t found = -1;
    for (size_t i = 0; i < bookmarks.size() && bookmarks[i].first <= to; ++i) {
        // A last before first counts as a single moment at first.
        if (std::max(bookmarks[i].last, bookmarks[i].first) >= from) {
            // Keeps the last match, because later bookmarks are drawn over earlier ones.
            found = static_cast<int32_t>(i);
        }
    }
    return found;
}

size_t TimelineStrip::FirstMarkReaching(int64_t time) const
{
    // Any mark reaching time starts no earlier than this: with the longest mark 500 long and time
    // 2000, the scan begins at the first mark starting at or after 1500.
    const int64_t from = time - longestMark;
    return static_cast<size_t>(
        std::partition_point(marks.begin(), marks.end(), [from](const TimelineMark& mark) { return mark.first < from; }) -
        marks.begin());
}

int32_t TimelineStrip::MarkAt(const QPoint& point) const
{
    const int32_t lane = LaneAt(point.y());
    if (lane < 0 || marks.empty()) {
        return -1;
    }
    // A mark is at least kMarkWidth pixels wide: the pointer may stand on any of them.
    const int64_t from = TimelineTimeAt(scale, point.x() - kMarkWidth);
    const int64_t to = TimelineTimeAt(scale, point.x() + 1);
    // Scans from the first mark that may reach `from` until the marks start after `to`; the first
    // one in the pointer's lane wins.
    for (size_t i = FirstMarkReaching(from); i < marks.size() && marks[i].first <= to; ++i) {
        if (marks[i].lane == lane && marks[i].last >= from) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

std::string TimelineStrip::ToolTipAt(const QPoint& point) const
{
    if (summary == nullptr || summary->first < 0) {
        // An empty tip makes event() hide any tooltip shown.
        return std::string();
    }
    const int64_t time = TimelineTimeAt(scale, point.x());
    char text[64] = {};
    // The buffer is reused below for the gap length.
    FormatWallClockCaption(time, text, sizeof text);
    std::string tip = text;
    const int32_t bookmark = BookmarkAt(point);
    if (bookmark >= 0) {
        tip += "\nBookmark: " + bookmarks[static_cast<size_t>(bookmark)].text;
    }
    const auto fold = FoldReaching(scale, time);
    // Only a closed fold that the pointer is inside adds the gap's length.
    if (fold != scale.folds.end() && fold->first < time && TimelineFoldClosed(scale, *fold)) {
        FormatGapLength(fold->last - fold->first, text, sizeof text);
        tip += std::string("\nNo footage for ") + text;
    }
    const int32_t lane = LaneAt(point.y());
    // Over the ruler, or over a lane the summary lacks, the tip stops at the time.
    if (lane < 0 || lane >= static_cast<int32_t>(summary->lanes.size())) {
        return tip;
    }
    const FootageLane& footage = summary->lanes[static_cast<size_t>(lane)];
    tip += "\n" + CameraName(footage.channelNumber) + " (" + CameraAddress(footage.channelNumber) + ")";
    // What lies under the pointer's pixel, at the finest level.
    const int64_t pixelEnd = TimelineTimeAt(scale, point.x() + 1);
    // Level 0 holds the finest runs.
    if (!RunsCover(footage.video[0], time, pixelEnd)) {
        // Sound without pictures gives "sound only"; neither gives "no pictures".
        tip += RunsCover(footage.audio[0], time, pixelEnd) ? ": sound only" : ": no pictures";
    }
    const int32_t mark = MarkAt(point);
    if (mark >= 0) {
        tip += "\n" + marks[static_cast<size_t>(mark)].text;
    }
    return tip;
}

void TimelineStrip::SeekTo(double x, bool exact)
{
    if (summary == nullptr || summary->first < 0) {
        return;
    }
    // The time of the pixel column pointed at (positions may come with a hair of rounding).
    const double column = std::clamp(std::round(x), 0.0, static_cast<double>(scale.width));
    // Clamped to the recording. The playhead is set at once, so the line moves before any answer
    // to seekRequested.
    const int64_t time = std::clamp(TimelineTimeAt(scale, column), scale.wholeFirst, scale.wholeLast);
    playhead = time;
    update();
    emit seekRequested(time, exact);
}

void TimelineStrip::SeekToTime(int64_t time)
{
    // Neither clamped nor snapped to a column, and the seek is exact.
    playhead = time;
    update();
    emit seekRequested(time, true);
}

void TimelineStrip::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayOutLanes();
}

void TimelineStrip::mousePressEvent(QMouseEvent* event)
{
    // A press ends any hover picture.
    EndHover();
    lastX = event->position().x();
    // The middle button, or Shift with the left button, pans; other buttons leave drag as it was.
    const bool pan = event->button() == Qt::MiddleButton ||
                     (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ShiftModifier) != 0);
    if (pan) {
        drag = Drag::kPan;
        setCursor(Qt::ClosedHandCursor);
    } else if (event->button() == Qt::LeftButton) {
        drag = Drag::kSeek;
        // Not dragged yet, so the release treats the press as a click.
        dragged = false;
    }
    event->accept();
}

void TimelineStrip::mouseMoveEvent(QMouseEvent* event)
{
    const double x = event->position().x();
    if (drag == Drag::kPan) {
        // Moving the pointer right brings earlier times into view.
        PanTimeline(scale, lastX - x);
        lastX = x;
        update();
    } else if (drag == Drag::kSeek && (dragged || std::abs(x - lastX) >= kDragThreshold)) {
        dragged = true;
        lastX = x;
        SeekTo(x, false);
    }
    // Hovering counts only when no button drags.
    if (drag == Drag::kNone) {
        hoverPoint = event->position().toPoint();
        // Restarting delays the hover signal until the pointer rests.
        hoverRest->start();
    }
    event->accept();
}

void TimelineStrip::leaveEvent(QEvent* event)
{
    EndHover();
    QWidget::leaveEvent(event);
}

void TimelineStrip::EndHover()
{
    hoverRest->stop();
    // hoverEnded is sent only to pair a hoverRested that went out.
    if (hovering) {
        hovering = false;
        emit hoverEnded();
    }
}

void TimelineStrip::ShowStretch(int64_t first, int64_t last)
{
    ShowTimelineStretch(scale, first, last);
    update();
    // Told at once, rather than waiting for the next paint.
    TellViewChange();
}

bool TimelineStrip::ShownStretch(int64_t* first, int64_t* last) const
{
    if (summary == nullptr || summary->first < 0) {
        return false;
    }
    *first = scale.viewFirst;
    *last = TimelineViewLast(scale);
    return true;
}

void TimelineStrip::TellViewChange()
{
    int64_t first = -1;
    int64_t last = -1;
    // Nothing is told without times, or when the stretch equals what was last told.
    if (!ShownStretch(&first, &last) || (first == toldFirst && last == toldLast)) {
        return;
    }
    toldFirst = first;
    toldLast = last;
    emit viewChanged();
}

void TimelineStrip::mouseReleaseEvent(QMouseEvent* event)
{
    if (drag == Drag::kSeek && event->button() == Qt::LeftButton) {
        // A click on an event's mark goes to the event's beginning.
        const int32_t mark = dragged ? -1 : MarkAt(event->position().toPoint());
        if (mark >= 0) {
            SeekToTime(marks[static_cast<size_t>(mark)].first);
        } else {
            SeekTo(event->position().x(), true);
        }
    }
    if (drag == Drag::kPan) {
        unsetCursor();
    }
    // Every release ends the drag, whatever the button.
    drag = Drag::kNone;
    event->accept();
}

void TimelineStrip::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt delivers this in place of the second press, so drag stays kNone and the following release
    // seeks nothing; the first click's release has already sought.
    ShowWholeTimeline(scale);
    update();
    event->accept();
}

void TimelineStrip::wheelEvent(QWheelEvent* event)
{
    // Qt reports 120 units a notch; a wheel that moves only horizontally gives 0 and zooms
    // nothing.
    const double notches = event->angleDelta().y() / 120.0;
    if (notches != 0.0 && summary != nullptr && summary->first >= 0) {
        // Each notch forwards divides the span by kTimelineWheelZoom, keeping the time under the
        // pointer in place.
        ZoomTimelineAround(scale, event->position().x(), std::pow(kTimelineWheelZoom, -notches));
        update();
    }
    // Accepted even when nothing was done, so the wheel does not scroll a parent.
    event->accept();
}

void TimelineStrip::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    FillContextMenu(&menu);
    // exec blocks until the menu closes, so the menu on the stack outlives every use of its
    // actions.
    menu.exec(event->globalPos());
    event->accept();
}

bool TimelineStrip::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const std::string tip = ToolTipAt(help->pos());
        if (tip.empty()) {
            QToolTip::hideText();
        } else {
            QToolTip::showText(help->globalPos(), QString::fromStdString(tip), this);
        }
        // Tooltips are handled here in full; every other event goes to QWidget.
        return true;
    }
    return QWidget::event(event);
}

void TimelineStrip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), kBackground);
    if (summary == nullptr || summary->first < 0) {
        DrawProgress(painter);
        return;
    }
    // Everything stops at the scroll bar, and the lanes scroll under the ruler.
    const QRect axis(0, 0, scale.width, height());
    const QRect lanes = axis.adjusted(0, kTimelineRulerHeight, 0, 0);
    // The ruler is drawn first across the whole axis; the lanes are clipped below the ruler, so
    // scrolled lanes slide under it.
    painter.setClipRect(axis);
    DrawRuler(painter);
    painter.setClipRect(lanes);
    DrawLanes(painter);
    painter.setClipRect(axis);
    // Folds are drawn after the lanes, filling their columns over both the footage and the ruler.
    DrawFolds(painter);
    painter.setClipRect(lanes);
    DrawMotion(painter);
    DrawMarks(painter);
    painter.setClipRect(axis);
    // Bookmarks, the range and the playhead are drawn over everything else.
    DrawBookmarks(painter);
    DrawRangeAndPlayhead(painter);
    // Every change of the stretch shown is drawn: told here, whatever made it.
    QMetaObject::invokeMethod(this, [this] { TellViewChange(); }, Qt::QueuedConnection);
    if (!motionProgress.empty()) {
        // On a patch of its own, over the ruler's labels.
        const QString text = QString::fromStdString(motionProgress);
        const int width = painter.fontMetrics().horizontalAdvance(text) + 8;
        const QRect place(scale.width - width, 0, width, kTimelineRulerHeight);
        painter.fillRect(place, kBackground);
        painter.setPen(kRulerText);
        painter.drawText(place, Qt::AlignCenter, text);
    }
}

void TimelineStrip::DrawRuler(QPainter& painter) const
{
    // Keeps fractions, which ChooseRulerStep needs where one pixel stands for less than a
    // hundredth.
    const double perPixel = static_cast<double>(scale.viewSpan) / scale.width;
    const RulerStep step = ChooseRulerStep(perPixel, kLabelPixels);
    // Four short ticks between two labelled ones where they stand far enough apart.
    const int64_t minor = step.hundredths % 4 == 0 || step.hundredths % 5 != 0 ? step.hundredths / 4
                                                                                : step.hundredths / 5;
    painter.setPen(kTick);
    // A step divisible by 5 but not by 4 is split into fifths (50 gives 10); any other step into
    // quarters (1500 gives 375). Minor ticks are drawn only when they stand at least 6 pixels
    // apart.
    if (minor > 0 && minor / perPixel >= 6.0) {
        ForEachTick(scale, {minor, step.kind}, [&](int64_t t) {
            const int x = ColumnOf(scale, t, false);
            // A short tick in the ruler's last three rows.
            painter.drawLine(x, kTimelineRulerHeight - 3, x, kTimelineRulerHeight - 1);
        });
    }
    QFont font = painter.font();
    font.setPixelSize(10);
    painter.setFont(font);
    // A label that would run into the one before or into a folded gap's is left out.
    const std::vector<std::pair<int32_t, int32_t>> folds = ClosedFoldColumns(scale);
    // The right edge of the last label drawn plus a 4-pixel gap, which the next label must clear.
    int labelEnd = INT_MIN;
    char label[32] = {};
    ForEachTick(scale, step, [&](int64_t t) {
        const int x = ColumnOf(scale, t, false);
        painter.setPen(kTick);
        // Labelled ticks run from the ruler down through the lanes.
        painter.drawLine(x, kTimelineRulerHeight - 6, x, height());
        FormatRulerLabel(t, step.kind, label, sizeof label);
        const QString text = QString::fromLatin1(label);
        const int left = x + 3;
        const int right = left + painter.fontMetrics().horizontalAdvance(text);
        const bool hitsFold = std::any_of(folds.begin(), folds.end(), [&](const std::pair<int32_t, int32_t>& fold) {
            return right > fold.first && left < fold.second;
        });
        // The tick is still drawn when its label is left out.
        if (left < labelEnd || hitsFold) {
            return;
        }
        painter.setPen(kRulerText);
        painter.drawText(left, 11, text);
        labelEnd = right + 4;
    });
}

void TimelineStrip::DrawLanes(QPainter& painter) const
{
    const int32_t laneHeight = LaneHeight();
    const int32_t lanes = std::min(laneCount, static_cast<int32_t>(summary->lanes.size()));
    // The summary level is picked from the hundredths that one pixel stands for.
    const int32_t level = FootageLevelFor(TimelineHundredthsPerPixel(scale));
    // A pixel between lanes keeps them apart.
    const int32_t barHeight = laneHeight - 1;
    const int32_t audioHeight = std::max(barHeight / 3, 1);
    // Starts one lane before the first lane scrolled into view (at 0 at the least) and stops at
    // the first lane whose top lies below the strip.
    for (int32_t lane = std::max(laneScroll->value() / laneHeight - 1, 0); lane < lanes && LaneTop(lane) < height();
         ++lane) {
        const FootageLane& footage = summary->lanes[static_cast<size_t>(lane)];
        const int32_t top = LaneTop(lane);
        painter.fillRect(0, top, scale.width, barHeight, kLaneBackground);
        painter.setBrush(kVideo);
        // From 6 pixels a lane, the video leaves the bar's bottom third to sound: an 18-pixel lane
        // gives a 17-pixel bar, with 12 pixels of video over 5 of sound. In thinner lanes, sound
        // is drawn over the bottom of the video.
        DrawRuns(painter, scale, footage.video[level], top, barHeight - (laneHeight >= 6 ? audioHeight : 0));
        painter.setBrush(kAudio);
        DrawRuns(painter, scale, footage.audio[level], top + barHeight - audioHeight, audioHeight);
    }
    // Clears the brush that DrawRuns filled with.
    painter.setBrush(Qt::NoBrush);
}

void TimelineStrip::DrawMarks(QPainter& painter) const
{
    // A band along the top of the lane, so the footage under an event stays in sight.
    const int32_t laneHeight = LaneHeight();
    // A third of the lane (at least 2 pixels) from 6 pixels a lane; thinner lanes are almost
    // filled.
    const int32_t markHeight = laneHeight >= 6 ? std::max(laneHeight / 3, 2) : std::max(laneHeight - 1, 1);
    const int64_t viewLast = TimelineViewLast(scale);
    // Marks that meet within a lane's pixels are drawn as one: a paint costs at most a rectangle
    // a column a lane, however many events the recording holds.
    std::vector<int> pendingLeft(static_cast<size_t>(laneCount), 0);
    // One pending span per lane, because marks come in order of start but their lanes interleave.
    std::vector<int> pendingRight(static_cast<size_t>(laneCount), -1);
    const auto flush = [&](int32_t lane) {
        const size_t at = static_cast<size_t>(lane);
        if (pendingRight[at] > pendingLeft[at]) {
            painter.fillRect(pendingLeft[at], LaneTop(lane), pendingRight[at] - pendingLeft[at], markHeight, kMark);
        }
    };
    // From the first mark that may reach the view, until the marks start after its end.
    for (size_t i = FirstMarkReaching(scale.viewFirst); i < marks.size() && marks[i].first <= viewLast; ++i) {
        const TimelineMark& mark = marks[i];
        if (mark.lane < 0 || mark.lane >= laneCount || mark.last < scale.viewFirst) {
            continue;
        }
        const int left = std::max(ColumnOf(scale, mark.first, false), 0);
        // At least kMarkWidth wide, and held to no more than kMarkWidth past the width.
        const int right = std::min(std::max(ColumnOf(scale, mark.last, true),
                                            left + kMarkWidth),
                                   scale.width + kMarkWidth);
        const size_t at = static_cast<size_t>(mark.lane);
        if (left <= pendingRight[at]) {
            pendingRight[at] = std::max(pendingRight[at], right);
            continue;
        }
        flush(mark.lane);
        pendingLeft[at] = left;
        pendingRight[at] = right;
    }
    for (int32_t lane = 0; lane < laneCount; ++lane) {
        flush(lane);
    }
}

void TimelineStrip::DrawFolds(QPainter& painter) const
{
    // A folded gap: hatched across the lanes, its length in the ruler where it fits.
    const QBrush hatch(kFoldHatch, Qt::BDiagPattern);
    const int64_t viewLast = TimelineViewLast(scale);
    char text[32] = {};
    for (auto fold = FoldReaching(scale, scale.viewFirst); fold != scale.folds.end() && fold->first < viewLast;
         ++fold) {
        if (!TimelineFoldClosed(scale, *fold)) {
            continue;
        }
        // One column in, so the footage's last column before the gap stays visible.
        const int left = ColumnOf(scale, fold->first, false) + 1;
        const int right = ColumnOf(scale, fold->last, true);
        const QRect column(left, 0, right - left, height());
        // The background over the ruler and the lanes hides the ticks and footage drawn there.
        painter.fillRect(column, kBackground);
        painter.fillRect(column.adjusted(0, kTimelineRulerHeight, 0, 0), hatch);
        painter.setPen(kTick);
        painter.drawLine(left, kTimelineRulerHeight, left, height());
        painter.drawLine(right - 1, kTimelineRulerHeight, right - 1, height());
        FormatGapLength(fold->last - fold->first, text, sizeof text);
        const QString label = QString::fromLatin1(text);
        // The length is written only where it fits inside the fold.
        if (painter.fontMetrics().horizontalAdvance(label) <= column.width()) {
            painter.setPen(kRulerText);
            painter.drawText(QRect(left, 0, right - left, kTimelineRulerHeight - 1), Qt::AlignCenter, label);
        }
    }
}

void TimelineStrip::DrawBookmarks(QPainter& painter) const
{
    const int64_t viewLast = TimelineViewLast(scale);
    painter.setPen(kBookmarkLine);
    for (const TimelineMark& bookmark : bookmarks) {
        // A last before first counts as a single moment.
        const int64_t last = std::max(bookmark.last, bookmark.first);
        if (bookmark.first > viewLast || last < scale.viewFirst) {
            continue;
        }
        const int left = ColumnOf(scale, bookmark.first, false);
        const int right = std::max(ColumnOf(scale, last, true), left + kMarkWidth);
        // A band just above the ruler's bottom, and a line from there down through the lanes.
        painter.fillRect(left, kTimelineRulerHeight - kBookmarkBandHeight, right - left, kBookmarkBandHeight, kBookmark);
        painter.drawLine(left, kTimelineRulerHeight, left, height());
    }
}

void TimelineStrip::DrawRangeAndPlayhead(QPainter& painter) const
{
    if (markFrom >= 0) {
        const int left = ColumnOf(scale, markFrom, false);
        // At least one column wide.
        const int right = std::max(ColumnOf(scale, markTo, true), left + 1);
        painter.fillRect(left, 0, right - left, height(), kRange);
        painter.setPen(kRangeEdge);
        painter.drawLine(left, 0, left, height());
        painter.drawLine(right, 0, right, height());
    }
    if (playhead < 0) {
        return;
    }
    const double at = TimelinePixelOf(scale, playhead);
    // More than a pixel off the strip: not drawn.
    if (at < -1.0 || at > scale.width + 1.0) {
        return;
    }
    const int x = static_cast<int>(std::lround(at));
    painter.setPen(QPen(kPlayhead, 2));
    painter.drawLine(x, 0, x, height());
    // The full date and time beside the line, on whichever side has room.
    char text[64] = {};
    FormatWallClockCaption(playhead, text, sizeof text);
    const QString label = QString::fromLatin1(text);
    const int labelWidth = painter.fontMetrics().horizontalAdvance(label) + 6;
    // The label goes right of the line when it fits, else left: on an 800-pixel strip with the
    // line at 750, a 120-pixel label lands at 628.
    const int left = x + labelWidth + 2 <= scale.width ? x + 2 : x - labelWidth - 2;
    painter.fillRect(left, 0, labelWidth, kTimelineRulerHeight - 1, kPlayhead);
    painter.setPen(Qt::white);
    painter.drawText(left + 3, 11, label);
}

void TimelineStrip::DrawProgress(QPainter& painter) const
{
    QString text;
    if (loader.Building()) {
        // The percentage of loader.Fraction, with a bar along the bottom as wide as that fraction
        // of the strip.
        const int percent = static_cast<int>(loader.Fraction() * 100.0);
        text = QStringLiteral("Reading the recording's times… %1 %").arg(percent);
        painter.fillRect(0, height() - 4, static_cast<int>(width() * loader.Fraction()), 4, kVideo);
    } else if (summary != nullptr) {
        text = QStringLiteral("No times in this recording");
    } else {
        // Neither building nor holding a summary: the strip stays blank.
        return;
    }
    painter.setPen(kRulerText);
    painter.drawText(rect(), Qt::AlignCenter, text);
}

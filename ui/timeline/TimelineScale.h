// The time axis of the timeline strip: which stretch of the recording its width shows, and the
// moves a person makes on it (zoom around a point, pan, back to the whole, follow the playhead).
// Times are caption times, UTC hundredths of a second since 1970.
//
// Long gaps may be folded: each takes at most kTimelineFoldPixels across, whatever its length, so
// the footage on either side keeps the width. Every mapping between pixels and times below goes
// through the folds; with none the axis is linear.
#pragma once

#include <cstdint>
#include <vector>

// The narrowest stretch the strip shows across its width: two seconds.
constexpr int64_t kTimelineMinSpan = 200;
// The width of a folded gap; a gap narrower than this at the zoom shown is drawn as it is.
constexpr double kTimelineFoldPixels = 64.0;

// A gap between two moments of footage.
struct TimelineFold {
    int64_t first = 0;   // the last footage before it
    int64_t last = 0;    // the first footage after it
};

struct TimelineScale {
    int64_t wholeFirst = 0;   // the whole recording
    int64_t wholeLast = 0;
    int64_t viewFirst = 0;    // the time at the left edge
    // The zoom: the time the width would show with nothing folded.
    int64_t viewSpan = kTimelineMinSpan;
    int32_t width = 1;        // pixels
    // Sorted and disjoint, within the whole; set with SetTimelineFolds.
    std::vector<TimelineFold> folds;
    // For the zoom shown, kept by the functions below: the pixels the folds before each one take
    // off the linear axis (one more entry than folds, the first 0).
    std::vector<double> foldShift;
};

// Sets the whole recording and shows all of it.
void SetTimelineWhole(TimelineScale& scale, int64_t first, int64_t last);
// Sets the width in pixels, keeping the zoom.
void SetTimelineWidth(TimelineScale& scale, int32_t width);
// Folds `folds` (none: the axis turns linear). A view of the whole shows the whole again; any
// other keeps its zoom and the time in the middle of the width.
void SetTimelineFolds(TimelineScale& scale, std::vector<TimelineFold> folds);
void ShowWholeTimeline(TimelineScale& scale);

// The time pixel column `x` stands for (its left edge), and the column of a time.
int64_t TimelineTimeAt(const TimelineScale& scale, double x);
double TimelinePixelOf(const TimelineScale& scale, int64_t time);
// The time at the right edge.
int64_t TimelineViewLast(const TimelineScale& scale);
// Hundredths of a second one pixel stands for outside the folds, at least 1.
int64_t TimelineHundredthsPerPixel(const TimelineScale& scale);
// Whether the fold is drawn folded at the zoom shown (it would be wider drawn as it is).
bool TimelineFoldClosed(const TimelineScale& scale, const TimelineFold& fold);

// Shows the stretch from `first` to `last` across the width, kept within the recording and at
// least kTimelineMinSpan wide.
void ShowTimelineStretch(TimelineScale& scale, int64_t first, int64_t last);
// Multiplies the span by `factor` (below 1 zooms in), keeping the time under `x` in place as far
// as the recording's ends and the span's limits allow.
void ZoomTimelineAround(TimelineScale& scale, double x, double factor);
// Moves the stretch shown by `pixels` (positive: later times come into view).
void PanTimeline(TimelineScale& scale, double pixels);
// When `time` lies outside the stretch shown, pages on so that it stands a tenth of the width in
// from the edge it entered by (the left one playing forwards, the right one backwards). True when
// the stretch moved.
bool FollowTimeline(TimelineScale& scale, int64_t time, bool backwards);

// The time axis of the timeline strip: which stretch of the recording its width shows, and the
// moves a person makes on it (zoom around a point, pan, back to the whole, follow the playhead).
// Times are caption times, UTC hundredths of a second since 1970.
#pragma once

#include <cstdint>

// The narrowest stretch the strip shows across its width: two seconds.
constexpr int64_t kTimelineMinSpan = 200;

struct TimelineScale {
    int64_t wholeFirst = 0;   // the whole recording
    int64_t wholeLast = 0;
    int64_t viewFirst = 0;    // the time at the left edge
    int64_t viewSpan = kTimelineMinSpan;   // the time across the width
    int32_t width = 1;        // pixels
};

// Sets the whole recording and shows all of it.
void SetTimelineWhole(TimelineScale& scale, int64_t first, int64_t last);
// Sets the width in pixels, keeping the stretch shown.
void SetTimelineWidth(TimelineScale& scale, int32_t width);
void ShowWholeTimeline(TimelineScale& scale);

// The time pixel column `x` stands for (its left edge), and the column of a time.
int64_t TimelineTimeAt(const TimelineScale& scale, double x);
double TimelinePixelOf(const TimelineScale& scale, int64_t time);
// Hundredths of a second one pixel stands for, at least 1.
int64_t TimelineHundredthsPerPixel(const TimelineScale& scale);

// Multiplies the span by `factor` (below 1 zooms in), keeping the time under `x` in place as far
// as the recording's ends and the span's limits allow.
void ZoomTimelineAround(TimelineScale& scale, double x, double factor);
// Moves the stretch shown by `pixels` (positive: later times come into view).
void PanTimeline(TimelineScale& scale, double pixels);
// When `time` lies outside the stretch shown, pages on so that it stands a tenth of the width in
// from the edge it entered by (the left one playing forwards, the right one backwards). True when
// the stretch moved.
bool FollowTimeline(TimelineScale& scale, int64_t time, bool backwards);

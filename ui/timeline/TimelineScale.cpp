/*
 * Maps between pixel columns and times along the timeline strip's axis, and carries out zoom and
 * pan moves on a TimelineScale. Each fold is drawn at its linear width or at kTimelineFoldPixels,
 * whichever is less. foldShift caches, for each fold, how many pixels the folds before it remove
 * from the linear axis at the current span, and every mapping adds those shifts. Each public
 * function that changes the span, width, folds or view ends in Clamp, which bounds the span,
 * rebuilds foldShift and keeps the view inside the recording.
 */
#include "ui/timeline/TimelineScale.h"

#include <algorithm>
#include <cmath>

namespace {

int64_t WholeSpan(const TimelineScale& scale)
{
    return std::max<int64_t>(scale.wholeLast - scale.wholeFirst, 0);
}

double Length(const TimelineFold& fold)
{
    return static_cast<double>(fold.last - fold.first);
}

// The pixels a fold takes with `span` across the width: its own width, or less where it is narrower.
double FoldWidth(const TimelineFold& fold, int32_t width, int64_t span)
{
    return std::min(kTimelineFoldPixels, Length(fold) * width / static_cast<double>(span));
}

// The pixels the whole takes with `span` across the width.
double WholePixels(const TimelineScale& scale, int64_t span)
{
    // Unfolded time is linear at the span; each fold adds only its capped width.
    int64_t folded = 0;
    double foldPixels = 0.0;
    for (const TimelineFold& fold : scale.folds) {
        folded += fold.last - fold.first;
        foldPixels += FoldWidth(fold, scale.width, span);
    }
    return static_cast<double>(WholeSpan(scale) - folded) * scale.width / static_cast<double>(span) + foldPixels;
}

// The narrowest span that shows the whole recording: the whole's own length when nothing is
// folded, less when folds leave room (the pixels shrink as the span grows).
int64_t WidestSpan(const TimelineScale& scale)
{
    // With nothing folded, the whole at its own length fits exactly; a span shorter than
    // kTimelineMinSpan is never used.
    int64_t fits = std::max(WholeSpan(scale), kTimelineMinSpan);
    if (scale.folds.empty()) {
        return fits;
    }
    // The tiny tolerance absorbs floating-point error in the pixel sum.
    const double room = scale.width + 1e-6;
    int64_t tooNarrow = kTimelineMinSpan;
    if (WholePixels(scale, tooNarrow) <= room) {
        return tooNarrow;
    }
    // Binary search in which tooNarrow overflows the width and fits does not; fits starts out
    // fitting because folds only shrink the whole. A 10000-hundredth whole holding one
    // 9000-hundredth fold at width 100 fits from a span of about 2778, where the 1000 unfolded
    // hundredths take 36 pixels and the fold takes 64.
    while (fits - tooNarrow > 1) {
        const int64_t middle = tooNarrow + (fits - tooNarrow) / 2;
        if (WholePixels(scale, middle) <= room) {
            fits = middle;
        } else {
            tooNarrow = middle;
        }
    }
    return fits;
}

bool ShowsWhole(const TimelineScale& scale)
{
    // The whole counts as shown when the view starts at its beginning with at least the widest
    // span.
    return scale.viewFirst == scale.wholeFirst && scale.viewSpan >= WidestSpan(scale);
}

void RefreshFoldShift(TimelineScale& scale)
{
    // One entry more than there are folds. Entry k+1 adds fold k's drawn width minus its linear
    // width, which is negative for a fold drawn narrower than linear.
    scale.foldShift.assign(scale.folds.size() + 1, 0.0);
    for (size_t k = 0; k < scale.folds.size(); ++k) {
        const TimelineFold& fold = scale.folds[k];
        scale.foldShift[k + 1] = scale.foldShift[k] + FoldWidth(fold, scale.width, scale.viewSpan) -
                                 Length(fold) * scale.width / static_cast<double>(scale.viewSpan);
    }
}

double ShiftBefore(const TimelineScale& scale, size_t fold)
{
    // An index past the entries counts as no shift.
    return fold < scale.foldShift.size() ? scale.foldShift[fold] : 0.0;
}

// The pixels the folds before `time` take off the linear axis, a fold it lies in in proportion.
double ShiftAt(const TimelineScale& scale, int64_t time)
{
    if (scale.folds.empty()) {
        return 0.0;
    }
    // The first fold that has not ended by time; every fold before it lies wholly before time.
    const auto after = std::partition_point(scale.folds.begin(), scale.folds.end(),
                                            [time](const TimelineFold& fold) { return fold.last <= time; });
    const size_t k = static_cast<size_t>(after - scale.folds.begin());
    double shift = ShiftBefore(scale, k);
    // Inside a fold, that fold's share of the shift grows in proportion to how far into it time
    // lies.
    if (after != scale.folds.end() && after->first < time) {
        const double into = static_cast<double>(time - after->first);
        shift += into * FoldWidth(*after, scale.width, scale.viewSpan) / Length(*after) -
                 into * scale.width / static_cast<double>(scale.viewSpan);
    }
    return shift;
}

// The pixels from `origin` to `time` (negative before it).
double Offset(const TimelineScale& scale, int64_t origin, int64_t time)
{
    return static_cast<double>(time - origin) * scale.width / static_cast<double>(scale.viewSpan) +
           ShiftAt(scale, time) - ShiftAt(scale, origin);
}

// The time `pixels` from `origin`: within a fold in proportion to its length, elsewhere at the zoom.
int64_t TimeAtOffset(const TimelineScale& scale, int64_t origin, double pixels)
{
    const double base = ShiftAt(scale, origin);
    // The pixel where a fold starts, relative to origin. The fold must be a reference into
    // scale.folds, because its index is taken from its address.
    const auto foldStart = [&](const TimelineFold& fold) {
        const size_t k = static_cast<size_t>(&fold - scale.folds.data());
        return static_cast<double>(fold.first - origin) * scale.width / static_cast<double>(scale.viewSpan) +
               ShiftBefore(scale, k) - base;
    };
    // The first fold whose drawn end lies past pixels; the folds are sorted and disjoint, so those
    // ends rise.
    const auto after = std::partition_point(scale.folds.begin(), scale.folds.end(), [&](const TimelineFold& fold) {
        return foldStart(fold) + FoldWidth(fold, scale.width, scale.viewSpan) <= pixels;
    });
    // Inside that fold, time advances by the fold's length in proportion to the share of its drawn
    // width crossed.
    if (after != scale.folds.end() && pixels >= foldStart(*after)) {
        const double into = pixels - foldStart(*after);
        return after->first + std::llround(into * Length(*after) / FoldWidth(*after, scale.width, scale.viewSpan));
    }
    const double shift = ShiftBefore(scale, static_cast<size_t>(after - scale.folds.begin())) - base;
    // Otherwise the time is linear at the zoom, after removing the shift of the folds to the left.
    return origin + std::llround((pixels - shift) * static_cast<double>(scale.viewSpan) / scale.width);
}

// The span within its limits and the stretch within the recording. A recording shorter than the
// narrowest span is shown from its start.
void Clamp(TimelineScale& scale)
{
    scale.viewSpan = std::clamp(scale.viewSpan, kTimelineMinSpan, WidestSpan(scale));
    // Rebuilt before the mapping below, which reads foldShift for the new span.
    RefreshFoldShift(scale);
    // The latest left edge that still puts wholeLast at the right edge, never before wholeFirst,
    // so the bounds of std::clamp stay ordered.
    const int64_t lastFirst = std::max(TimeAtOffset(scale, scale.wholeLast, -scale.width), scale.wholeFirst);
    scale.viewFirst = std::clamp(scale.viewFirst, scale.wholeFirst, lastFirst);
}

}  // namespace

void SetTimelineWhole(TimelineScale& scale, int64_t first, int64_t last)
{
    scale.wholeFirst = first;
    // A last before first becomes an empty whole at first.
    scale.wholeLast = std::max(first, last);
    ShowWholeTimeline(scale);
}

void SetTimelineWidth(TimelineScale& scale, int32_t width)
{
    // Folds keep their pixels as the width changes, so a view of the whole would no longer fit.
    const bool whole = ShowsWhole(scale);
    // At least one pixel, because several mappings divide by the width.
    scale.width = std::max(width, 1);
    if (whole) {
        ShowWholeTimeline(scale);
    } else {
        Clamp(scale);
    }
}

void SetTimelineFolds(TimelineScale& scale, std::vector<TimelineFold> folds)
{
    const bool whole = ShowsWhole(scale);
    const double half = scale.width / 2.0;
    // Taken under the old folds, before they change.
    const int64_t middle = TimelineTimeAt(scale, half);
    scale.folds = std::move(folds);
    if (whole) {
        ShowWholeTimeline(scale);
        return;
    }
    // The first Clamp rebuilds foldShift for the new folds, so that TimeAtOffset can centre middle
    // again; the second Clamp keeps the new start within the recording.
    Clamp(scale);
    scale.viewFirst = TimeAtOffset(scale, middle, -half);
    Clamp(scale);
}

void ShowWholeTimeline(TimelineScale& scale)
{
    scale.viewFirst = scale.wholeFirst;
    scale.viewSpan = WidestSpan(scale);
    Clamp(scale);
}

int64_t TimelineTimeAt(const TimelineScale& scale, double x)
{
    return TimeAtOffset(scale, scale.viewFirst, x);
}

double TimelinePixelOf(const TimelineScale& scale, int64_t time)
{
    return Offset(scale, scale.viewFirst, time);
}

int64_t TimelineViewLast(const TimelineScale& scale)
{
    return TimeAtOffset(scale, scale.viewFirst, scale.width);
}

int64_t TimelineHundredthsPerPixel(const TimelineScale& scale)
{
    // Integer division: a span of 200 across 400 pixels gives 0, which is raised to 1.
    return std::max<int64_t>(scale.viewSpan / scale.width, 1);
}

bool TimelineFoldClosed(const TimelineScale& scale, const TimelineFold& fold)
{
    // Closed when the gap, drawn linearly, would be wider than kTimelineFoldPixels.
    return Length(fold) * scale.width / static_cast<double>(scale.viewSpan) > kTimelineFoldPixels;
}

void ZoomTimelineAround(TimelineScale& scale, double x, double factor)
{
    // Pinned under the old zoom; the view is then anchored again so that this time stays at x.
    const int64_t pinned = TimelineTimeAt(scale, x);
    scale.viewSpan = std::llround(static_cast<double>(scale.viewSpan) * factor);
    Clamp(scale);
    scale.viewFirst = TimeAtOffset(scale, pinned, -x);
    Clamp(scale);
}

void ShowTimelineStretch(TimelineScale& scale, int64_t first, int64_t last)
{
    // The span is set and clamped first, so the start is then bounded for that span.
    scale.viewSpan = std::max<int64_t>(last - first, kTimelineMinSpan);
    Clamp(scale);
    scale.viewFirst = first;
    Clamp(scale);
}

void PanTimeline(TimelineScale& scale, double pixels)
{
    scale.viewFirst = TimeAtOffset(scale, scale.viewFirst, pixels);
    Clamp(scale);
}

bool FollowTimeline(TimelineScale& scale, int64_t time, bool backwards)
{
    if (time >= scale.viewFirst && time <= TimelineViewLast(scale)) {
        return false;
    }
    const int64_t before = scale.viewFirst;
    // Forwards, time lands a tenth of the width in from the left. Backwards, viewFirst goes the
    // width minus the margin before it: 450 pixels on a 500-pixel strip.
    const double margin = scale.width / 10.0;
    scale.viewFirst = TimeAtOffset(scale, time, backwards ? margin - scale.width : -margin);
    Clamp(scale);
    // Also false when Clamp holds the start at an end of the recording.
    return scale.viewFirst != before;
}

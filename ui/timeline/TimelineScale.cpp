#include "ui/timeline/TimelineScale.h"

#include <algorithm>
#include <cmath>

namespace {

int64_t WholeSpan(const TimelineScale& scale)
{
    return std::max<int64_t>(scale.wholeLast - scale.wholeFirst, 0);
}

// The span within its limits and the stretch within the recording. A recording shorter than the
// narrowest span is shown from its start.
void Clamp(TimelineScale& scale)
{
    const int64_t whole = WholeSpan(scale);
    const int64_t widest = std::max(whole, kTimelineMinSpan);
    scale.viewSpan = std::clamp(scale.viewSpan, kTimelineMinSpan, widest);
    const int64_t lastFirst = scale.wholeFirst + std::max<int64_t>(whole - scale.viewSpan, 0);
    scale.viewFirst = std::clamp(scale.viewFirst, scale.wholeFirst, lastFirst);
}

}  // namespace

void SetTimelineWhole(TimelineScale& scale, int64_t first, int64_t last)
{
    scale.wholeFirst = first;
    scale.wholeLast = std::max(first, last);
    ShowWholeTimeline(scale);
}

void SetTimelineWidth(TimelineScale& scale, int32_t width)
{
    scale.width = std::max(width, 1);
}

void ShowWholeTimeline(TimelineScale& scale)
{
    scale.viewFirst = scale.wholeFirst;
    scale.viewSpan = WholeSpan(scale);
    Clamp(scale);
}

int64_t TimelineTimeAt(const TimelineScale& scale, double x)
{
    return scale.viewFirst + std::llround(x * static_cast<double>(scale.viewSpan) / scale.width);
}

double TimelinePixelOf(const TimelineScale& scale, int64_t time)
{
    return static_cast<double>(time - scale.viewFirst) * scale.width / static_cast<double>(scale.viewSpan);
}

int64_t TimelineHundredthsPerPixel(const TimelineScale& scale)
{
    return std::max<int64_t>(scale.viewSpan / scale.width, 1);
}

void ZoomTimelineAround(TimelineScale& scale, double x, double factor)
{
    const int64_t pinned = TimelineTimeAt(scale, x);
    scale.viewSpan = std::llround(static_cast<double>(scale.viewSpan) * factor);
    Clamp(scale);
    scale.viewFirst = pinned - std::llround(x * static_cast<double>(scale.viewSpan) / scale.width);
    Clamp(scale);
}

void PanTimeline(TimelineScale& scale, double pixels)
{
    scale.viewFirst += std::llround(pixels * static_cast<double>(scale.viewSpan) / scale.width);
    Clamp(scale);
}

bool FollowTimeline(TimelineScale& scale, int64_t time, bool backwards)
{
    if (time >= scale.viewFirst && time <= scale.viewFirst + scale.viewSpan) {
        return false;
    }
    const int64_t before = scale.viewFirst;
    const int64_t margin = scale.viewSpan / 10;
    scale.viewFirst = backwards ? time - scale.viewSpan + margin : time - margin;
    Clamp(scale);
    return scale.viewFirst != before;
}

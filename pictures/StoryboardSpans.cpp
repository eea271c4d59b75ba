/*
 * Cuts a caption-time range into storyboard spans and works out the narrower range a chosen span
 * leads to. Both functions are plain arithmetic on hundredths, with no shared state.
 */
#include "pictures/StoryboardSpans.h"

#include <algorithm>

std::vector<StoryboardSpan> StoryboardSpans(int64_t first, int64_t last, int32_t count)
{
    std::vector<StoryboardSpan> spans;
    if (last <= first || count < 1) {
        return spans;
    }
    const int64_t range = last - first;
    // No span narrower than a hundredth: a range shorter than `count` gets one span a hundredth.
    const int64_t parts = std::min<int64_t>(count, range);
    // Worked example with first 0, last 10 and count 4: whole is 2 and rest is 2, so the
    // boundaries are 0, 2, 5, 7 and 10, and the spans are 2, 3, 2 and 3 long.
    const int64_t whole = range / parts;
    const int64_t rest = range % parts;
    // Boundary i at first + range * i / parts, without the product's overflow.
    const auto boundary = [&](int64_t i) { return first + whole * i + rest * i / parts; };
    spans.reserve(static_cast<size_t>(parts));
    for (int64_t i = 0; i < parts; ++i) {
        StoryboardSpan span;
        span.first = boundary(i);
        span.last = boundary(i + 1);
        span.instant = span.first + (span.last - span.first) / 2;
        spans.push_back(span);
    }
    return spans;
}

void NarrowStoryboard(int64_t first, int64_t last, const StoryboardSpan& span, int64_t* narrowFirst,
                      int64_t* narrowLast)
{
    const int64_t range = std::max<int64_t>(last - first, 0);
    // Example: a range of 4000 gives 4000 / 4 = 1000, which narrows. A range of 1000 also gives a
    // width of 1000, which is not less than the range, so the whole range comes back.
    const int64_t width = std::max(range / kStoryboardNarrowing, kStoryboardLeastRange);
    if (width >= range) {
        *narrowFirst = first;
        *narrowLast = last;
        return;
    }
    const int64_t instant = std::clamp(span.instant, first, last);
    // Here width < range, so last - width > first and the clamp bounds are ordered. The start
    // moves inward when the instant lies near either end.
    const int64_t start = std::clamp(instant - width / 2, first, last - width);
    *narrowFirst = start;
    *narrowLast = start + width;
}

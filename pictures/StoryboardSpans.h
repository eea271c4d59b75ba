// Where a storyboard's pictures stand: a range of time cut into equal spans, one picture each,
// taken at the middle of its span; and the narrower range a picture leads to.
#pragma once

#include <cstdint>
#include <vector>

struct StoryboardSpan {
    int64_t first = 0;     // caption hundredths, the span [first, last)
    int64_t last = 0;
    int64_t instant = 0;   // where its picture is looked for: the key frame at or before it
};

// A narrowing keeps this fraction of the range, around the picture chosen: five narrowings take a
// day to about a minute and a half.
constexpr int32_t kStoryboardNarrowing = 4;
// No range narrower than this (hundredths): a picture every few seconds at most.
constexpr int64_t kStoryboardLeastRange = 100 * 10;

// `count` equal spans of [first, last) (their lengths a hundredth apart at most; no more spans than
// the range has hundredths); none when the range is empty or `count` < 1.
std::vector<StoryboardSpan> StoryboardSpans(int64_t first, int64_t last, int32_t count);
// The range a narrowing on `span` leads to: a quarter of [first, last) centred on the span's
// instant, kept inside [first, last) and at least kStoryboardLeastRange wide (or the whole range
// when that is narrower).
void NarrowStoryboard(int64_t first, int64_t last, const StoryboardSpan& span, int64_t* narrowFirst,
                      int64_t* narrowLast);

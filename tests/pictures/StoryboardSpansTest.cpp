/*
 * Checks StoryboardSpans and NarrowStoryboard. StoryboardSpans cuts a range of hundredths into
 * equal spans, each with its instant at the middle. NarrowStoryboard takes a quarter of a range
 * around a chosen span's instant, kept inside the range and no narrower than
 * kStoryboardLeastRange.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "pictures/StoryboardSpans.h"

namespace {

// A day in hundredths: 8,640,000.
constexpr int64_t kDay = int64_t{24} * 3600 * 100;
constexpr int64_t kMorning = int64_t{1772600400} * 100;   // some day's midnight, in hundredths

}  // namespace

// The spans cover the range end to end, in order, each as long as the others to a hundredth,
// each picture taken at its middle.
TEST(StoryboardSpans, EvenSpansInOrder)
{
    struct Case {
        int64_t first;
        int64_t last;
        int32_t count;
        size_t spans;
    };
    // For 10 .. 13 in 5, only 3 spans come, as each must last at least a hundredth. For -500 ..
    // 500 in 3, the lengths are 333, 333 and 334 in some order.
    const Case cases[] = {
        {kMorning, kMorning + kDay, 100, 100}, {0, 1000, 7, 7},  {-500, 500, 3, 3},
        {10, 13, 5, 3},                         {0, 1, 1, 1},      {kMorning, kMorning + kDay, 1, 1},
    };
    for (const Case& c : cases) {
        const std::string where = std::to_string(c.first) + ".." + std::to_string(c.last) + " in " +
                                  std::to_string(c.count);
        const std::vector<StoryboardSpan> spans = StoryboardSpans(c.first, c.last, c.count);
        ASSERT_EQ(spans.size(), c.spans) << where;
        EXPECT_EQ(spans.front().first, c.first) << where;
        EXPECT_EQ(spans.back().last, c.last) << where;
        int64_t shortest = INT64_MAX;
        int64_t longest = 0;
        for (size_t i = 0; i < spans.size(); ++i) {
            const StoryboardSpan& span = spans[i];
            ASSERT_LT(span.first, span.last) << where;
            if (i > 0) {
                EXPECT_EQ(span.first, spans[i - 1].last) << where;
            }
            EXPECT_GE(span.instant, span.first) << where;
            EXPECT_LT(span.instant, span.last) << where;
            // Twice the instant differs from first + last by at most 1, so the instant is the
            // middle, rounded; span 0 .. 333 may put it at 166 or 167.
            EXPECT_LE(std::llabs(2 * span.instant - span.first - span.last), 1) << where;
            shortest = std::min(shortest, span.last - span.first);
            longest = std::max(longest, span.last - span.first);
        }
        EXPECT_LE(longest - shortest, 1) << where;
    }
}

TEST(StoryboardSpans, NoSpansOfAnEmptyRangeOrCount)
{
    // An empty or reversed range, or a zero or negative count, gives no spans.
    EXPECT_TRUE(StoryboardSpans(100, 100, 10).empty());
    EXPECT_TRUE(StoryboardSpans(100, 50, 10).empty());
    EXPECT_TRUE(StoryboardSpans(0, 1000, 0).empty());
    EXPECT_TRUE(StoryboardSpans(0, 1000, -3).empty());
}

// Five narrowings, whichever picture is chosen each time, take a day to a minute or two that
// still holds the instant chosen last; every range lies inside the one before.
TEST(StoryboardSpans, FiveNarrowingsTakeADayToAboutAMinute)
{
    const std::vector<std::vector<int32_t>> choices = {
        {0, 0, 0, 0, 0}, {9, 9, 9, 9, 9}, {4, 7, 2, 9, 0}, {5, 5, 5, 5, 5}, {1, 8, 3, 6, 4},
    };
    for (const std::vector<int32_t>& chosen : choices) {
        int64_t first = kMorning;
        int64_t last = kMorning + kDay;
        int64_t instant = 0;
        for (const int32_t pick : chosen) {
            const std::vector<StoryboardSpan> spans = StoryboardSpans(first, last, 10);
            ASSERT_EQ(spans.size(), 10u);
            const StoryboardSpan span = spans[static_cast<size_t>(pick)];
            int64_t narrowFirst = 0;
            int64_t narrowLast = 0;
            NarrowStoryboard(first, last, span, &narrowFirst, &narrowLast);
            EXPECT_GE(narrowFirst, first);
            EXPECT_LE(narrowLast, last);
            // The narrowed range must still hold the chosen instant, starting at or before it and
            // ending after it.
            EXPECT_LE(narrowFirst, span.instant);
            EXPECT_GT(narrowLast, span.instant);
            // Each narrowing keeps a quarter of the range, to within a hundredth. Five narrowings
            // take 8,640,000 to 8,640,000 / 1024 = 8437.5 hundredths, about 84 s, within the
            // bounds checked after the loop.
            EXPECT_NEAR(static_cast<double>(narrowLast - narrowFirst), (last - first) / 4.0, 1.0);
            first = narrowFirst;
            last = narrowLast;
            instant = span.instant;
        }
        EXPECT_GE(last - first, 60 * 100);
        EXPECT_LE(last - first, 120 * 100);
        EXPECT_LE(first, instant);
        EXPECT_GT(last, instant);
    }
}

// Narrowing stops at the least range: a range a little wider narrows to it, a narrower one stays.
TEST(StoryboardSpans, NarrowingStopsAtTheLeastRange)
{
    struct Case {
        int64_t first;
        int64_t last;
        int64_t instant;
        int64_t narrowFirst;
        int64_t narrowLast;
    };
    // A quarter of 2000 is 500, yet the first and third cases come out 1000 wide: the least range.
    // It is centred on 1000 in the first case and kept inside 0 .. 2000 at either end in the
    // second and third. 0 .. 800 is already narrower and stays. A quarter of 40000 is 10000,
    // ending at 40000.
    const Case cases[] = {
        {0, 2000, 1000, 500, 1500},
        {0, 2000, 100, 0, kStoryboardLeastRange},
        {0, 2000, 1990, 1000, 2000},
        {0, 800, 400, 0, 800},
        {0, 40000, 39999, 30000, 40000},
    };
    for (const Case& c : cases) {
        // Only the instant is set, so the result is expected to depend on it and on the range
        // alone.
        StoryboardSpan span;
        span.instant = c.instant;
        int64_t narrowFirst = 0;
        int64_t narrowLast = 0;
        NarrowStoryboard(c.first, c.last, span, &narrowFirst, &narrowLast);
        EXPECT_EQ(narrowFirst, c.narrowFirst) << c.first << ".." << c.last << " at " << c.instant;
        EXPECT_EQ(narrowLast, c.narrowLast) << c.first << ".." << c.last << " at " << c.instant;
    }
}

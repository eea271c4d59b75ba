// Playing only some stretches: which packets show, where play jumps and where it stops, either way.
#include <gtest/gtest.h>

#include <vector>

#include "playback/PlayRanges.h"

namespace {

PlayRange Stretch(int64_t first, int64_t last)
{
    return PlayRange{first, last, static_cast<int32_t>(first), static_cast<int32_t>(last)};
}

}  // namespace

TEST(PlayRanges, JoinsOverlappingAndTouchingStretchesInTimeOrder)
{
    std::vector<PlayRange> ranges = {Stretch(50, 60), Stretch(10, 20), Stretch(15, 30), Stretch(30, 40),
                                     Stretch(70, 65), Stretch(45, 55)};
    JoinPlayRanges(&ranges);
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges[0].first, 10);
    EXPECT_EQ(ranges[0].last, 40);
    EXPECT_EQ(ranges[0].lastRecord, 40);
    EXPECT_EQ(ranges[1].first, 45);
    EXPECT_EQ(ranges[1].last, 60);
    EXPECT_EQ(ranges[1].lastRecord, 60);
}

TEST(PlayRanges, TheCursorShowsInsideJumpsOverGapsOnceAndStopsBeyondTheLast)
{
    PlayRangeCursor cursor;
    EXPECT_EQ(cursor.Next(5, 1), kPlayRangeInside);   // none set: everything plays
    cursor.Set({Stretch(10, 20), Stretch(40, 50)});
    const struct {
        int64_t time;
        int32_t direction;
        int32_t expected;
        int64_t target;   // the first (forwards) or last instant jumped to
    } packets[] = {
        {0, 1, kPlayRangeJump, 10},
        {8, 1, kPlayRangeInside, 0},    // a straggler just after the jump
        {10, 1, kPlayRangeInside, 0},
        {20, 1, kPlayRangeInside, 0},
        {21, 1, kPlayRangeJump, 40},
        {45, 1, kPlayRangeInside, 0},
        {51, 1, kPlayRangeEnd, 0},
        // Backwards from beyond the last: to its end, then over the gap to the first one's end.
        {55, -1, kPlayRangeJump, 50},
        {52, -1, kPlayRangeInside, 0},
        {40, -1, kPlayRangeInside, 0},
        {39, -1, kPlayRangeJump, 20},
        {9, -1, kPlayRangeEnd, 0},
    };
    for (const auto& packet : packets) {
        const int32_t where = cursor.Next(packet.time, packet.direction);
        EXPECT_EQ(where, packet.expected) << "at " << packet.time << " direction " << packet.direction;
        if (where == kPlayRangeJump) {
            EXPECT_EQ(packet.direction > 0 ? cursor.Target().first : cursor.Target().last, packet.target)
                << "at " << packet.time;
        }
    }
    // After a seek, a packet before the stretch jumped to last is no straggler.
    cursor.Forget();
    EXPECT_EQ(cursor.Next(35, -1), kPlayRangeJump);
    EXPECT_EQ(cursor.Next(35, 1), kPlayRangeJump);
    EXPECT_EQ(cursor.Target().first, 40);
}

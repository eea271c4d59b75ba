/*
 * Tests PictureBudget::Decide. For each picture of a view it chooses to hand the picture to the
 * decode queue, skip it, or replace what waits in the queue with a key frame. It also puts a view
 * into key-frame-only mode when the view's queue is full. Each test drives one budget through
 * calls stamped with times and reads the result back through KeyFramesOnly, KeyFrameOnlyCount,
 * GivenUp and TakeChanged.
 */
#include <gtest/gtest.h>

#include "playback/DecodeQueue.h"
#include "playback/PictureBudget.h"

namespace {

// A queued count equal to the queue depth is what Decide treats as a full queue.
constexpr int32_t kFull = kDecodeQueueDepth;

// Paced play with the full queue depth as the limit; a priority of -1 means no view has priority.
PictureHanding Paced(PictureBudget& budget, int32_t view, bool key, int32_t queued, int64_t now, int32_t priority = -1)
{
    return budget.Decide(view, key, queued, kFull, true, priority, now);
}

}  // namespace

// The view goes key-frame-only at time 100. At 1000 it is still in that mode, because less than a
// second has passed since 100. The key frame at 1200 ends the mode. GivenUp of 3 matches the three
// skips, at 100, 120 and 1100. TakeChanged is false before the switch and true after it.
TEST(PictureBudget, AViewThatCannotKeepUpShowsKeyFramesUntilItHasKeptUpASecond)
{
    PictureBudget budget;
    budget.Reset(4);
    EXPECT_EQ(Paced(budget, 1, false, kFull - 1, 0), PictureHanding::kHand) << "room in the queue";
    EXPECT_FALSE(budget.TakeChanged());

    EXPECT_EQ(Paced(budget, 1, false, kFull, 100), PictureHanding::kSkip) << "full: the reader would wait";
    EXPECT_TRUE(budget.KeyFramesOnly(1));
    EXPECT_EQ(budget.KeyFrameOnlyCount(), 1);
    EXPECT_TRUE(budget.TakeChanged());
    EXPECT_EQ(Paced(budget, 1, false, 0, 120), PictureHanding::kSkip) << "no picture between key frames";
    EXPECT_EQ(Paced(budget, 1, true, 2, 140), PictureHanding::kReplaceQueued) << "the latest key frame due";
    EXPECT_EQ(Paced(budget, 1, true, 1, 160), PictureHanding::kHand) << "busy with one: no older waits";
    EXPECT_EQ(Paced(budget, 1, true, 0, 1000), PictureHanding::kHand);
    EXPECT_TRUE(budget.KeyFramesOnly(1)) << "not yet a second since the queue was full";
    EXPECT_EQ(Paced(budget, 1, false, 0, 1100), PictureHanding::kSkip);
    EXPECT_EQ(Paced(budget, 1, true, 0, 1200), PictureHanding::kHand);
    EXPECT_FALSE(budget.KeyFramesOnly(1)) << "kept up a second: every picture from this key frame on";
    EXPECT_EQ(Paced(budget, 1, false, 0, 1240), PictureHanding::kHand);
    EXPECT_EQ(budget.GivenUp(), 3);
    EXPECT_EQ(budget.KeyFrameOnlyCount(), 0);
}

// While the priority view's queue is full, the other views switch to key frames only in turn and
// the priority view's picture is still handed. Once all three have switched, the priority view's
// key frame replaces its queued picture.
TEST(PictureBudget, ViewsGiveUpByTurnThePriorityViewLast)
{
    PictureBudget budget;
    budget.Reset(3);
    const int32_t priority = 0;
    // The priority view's queue is full: another view gives up its pictures, the priority view waits.
    EXPECT_EQ(Paced(budget, 0, false, kFull, 0, priority), PictureHanding::kHand);
    EXPECT_TRUE(budget.KeyFramesOnly(1));
    EXPECT_FALSE(budget.KeyFramesOnly(0));
    EXPECT_EQ(Paced(budget, 0, false, kFull, 10, priority), PictureHanding::kHand);
    EXPECT_TRUE(budget.KeyFramesOnly(2));
    // No other view is left: the priority view gives up too, a key frame replacing what waits.
    EXPECT_EQ(Paced(budget, 0, true, kFull, 20, priority), PictureHanding::kReplaceQueued);
    EXPECT_TRUE(budget.KeyFramesOnly(0));
    EXPECT_EQ(budget.KeyFrameOnlyCount(), 3);
}

// Both views offer a key frame at 1000, but only one leaves key-frame-only mode. The other leaves
// kResumeSpacingMs later.
TEST(PictureBudget, ViewsTakeEveryPictureAgainOneAtATime)
{
    PictureBudget budget;
    budget.Reset(2);
    Paced(budget, 0, false, kFull, 0);
    Paced(budget, 1, false, kFull, 0);
    ASSERT_EQ(budget.KeyFrameOnlyCount(), 2);
    Paced(budget, 0, true, 0, 1000);
    Paced(budget, 1, true, 0, 1000);
    EXPECT_EQ(budget.KeyFrameOnlyCount(), 1) << "one view at a time, so a grid settles";
    Paced(budget, 1, true, 0, 1000 + kResumeSpacingMs);
    EXPECT_EQ(budget.KeyFrameOnlyCount(), 0);
}

// Unpaced, a full queue still gets the picture. A key-frame-only view skips until its next key
// frame and then leaves the mode at once, whatever the time. An unknown view index is simply
// handed, and Reset clears every view's mode.
TEST(PictureBudget, UnpacedEveryViewTakesEveryPictureFromItsNextKeyFrame)
{
    PictureBudget budget;
    budget.Reset(2);
    Paced(budget, 1, false, kFull, 0);
    ASSERT_TRUE(budget.KeyFramesOnly(1));
    EXPECT_EQ(budget.Decide(0, false, kFull, kFull, false, -1, 5), PictureHanding::kHand) << "Fastest waits";
    EXPECT_EQ(budget.Decide(1, false, 0, kFull, false, -1, 10), PictureHanding::kSkip) << "its group is gone";
    EXPECT_EQ(budget.Decide(1, true, 0, kFull, false, -1, 20), PictureHanding::kHand);
    EXPECT_FALSE(budget.KeyFramesOnly(1));
    EXPECT_EQ(budget.Decide(7, false, kFull, kFull, true, -1, 30), PictureHanding::kHand) << "no such view";

    budget.Reset(2);
    EXPECT_EQ(budget.KeyFrameOnlyCount(), 0);
}

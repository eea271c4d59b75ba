#include "playback/PictureBudget.h"

#include <algorithm>

void PictureBudget::Reset(int32_t count)
{
    viewCount = std::clamp(count, 0, kMaxChannels);
    changed = keyOnlyCount > 0;
    std::fill(std::begin(keyOnly), std::end(keyOnly), false);
    keyOnlyCount = 0;
    turn = 0;
    lastTroubleMs = -1;
    lastResumeMs = -1;
}

bool PictureBudget::TakeChanged()
{
    const bool was = changed;
    changed = false;
    return was;
}

void PictureBudget::SetKeyOnly(int32_t view, bool only, int64_t nowMs)
{
    if (keyOnly[view] == only) {
        return;
    }
    keyOnly[view] = only;
    keyOnlySince[view] = nowMs;
    keyOnlyCount += only ? 1 : -1;
    changed = true;
}

int32_t PictureBudget::NextToGiveUp(int32_t view, int32_t priority) const
{
    if (view != priority) {
        return view;
    }
    for (int32_t i = 0; i < viewCount; ++i) {
        const int32_t candidate = (turn + i) % viewCount;
        if (candidate != priority && !keyOnly[candidate]) {
            return candidate;
        }
    }
    return view;
}

PictureHanding PictureBudget::Decide(int32_t view, bool keyFrame, int32_t queued, int32_t queueDepth, bool paced,
                                     int32_t priority, int64_t nowMs)
{
    if (view < 0 || view >= viewCount) {
        return PictureHanding::kHand;
    }
    if (!paced) {
        // Every picture: a view showing key frames takes every picture again from its next one.
        if (keyOnly[view] && keyFrame) {
            SetKeyOnly(view, false, nowMs);
        }
        if (keyOnly[view]) {
            ++givenUp;
            return PictureHanding::kSkip;
        }
        return PictureHanding::kHand;
    }
    if (keyOnly[view]) {
        if (!keyFrame) {
            ++givenUp;
            return PictureHanding::kSkip;
        }
        if (queued > 1) {
            // Older key frames still wait: the latest due takes their place.
            lastTroubleMs = nowMs;
            return PictureHanding::kReplaceQueued;
        }
        if (queued == 0 && lastTroubleMs >= 0 && nowMs - lastTroubleMs >= kKeepUpBeforeResumeMs &&
            nowMs - keyOnlySince[view] >= kKeepUpBeforeResumeMs &&
            (lastResumeMs < 0 || nowMs - lastResumeMs >= kResumeSpacingMs)) {
            SetKeyOnly(view, false, nowMs);
            lastResumeMs = nowMs;
        }
        return PictureHanding::kHand;
    }
    if (queued < queueDepth) {
        return PictureHanding::kHand;
    }
    // The queue is full: handing the picture would hold the reader back, and the clock with it.
    lastTroubleMs = nowMs;
    const int32_t givesUp = NextToGiveUp(view, priority);
    SetKeyOnly(givesUp, true, nowMs);
    turn = (givesUp + 1) % viewCount;
    if (givesUp != view) {
        return PictureHanding::kHand;   // another view gives up: this one waits its turn
    }
    if (keyFrame) {
        return PictureHanding::kReplaceQueued;
    }
    ++givenUp;
    return PictureHanding::kSkip;
}

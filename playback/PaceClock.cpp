#include "playback/PaceClock.h"

#include <algorithm>
#include <cmath>

namespace {

// Differences of wrapping 32-bit counters, as signed values.
int64_t WrappedDifference(int32_t later, int32_t earlier)
{
    return static_cast<int32_t>(static_cast<uint32_t>(later) - static_cast<uint32_t>(earlier));
}

void Anchor(PaceClock& clock, int32_t rate, bool backwards, int32_t frameTime, int32_t nowTick)
{
    clock.anchored = true;
    clock.anchorTick = nowTick;
    clock.anchorTime = frameTime;
    clock.lastTime = frameTime;
    clock.rate = rate;
    clock.backwards = backwards;
}

// Recording time from the anchor to `frameTime`, counted in the direction of play.
int64_t AheadOfAnchor(const PaceClock& clock, int32_t frameTime)
{
    const int64_t distance = WrappedDifference(frameTime, clock.anchorTime);
    return clock.backwards ? -distance : distance;
}

// The wall tick at which `frameTime` is due.
int64_t DueTick(const PaceClock& clock, int32_t frameTime, double factor)
{
    return clock.anchorTick + std::llround(static_cast<double>(AheadOfAnchor(clock, frameTime)) / factor);
}

}  // namespace

int32_t ClampRate(int32_t rate)
{
    return rate == kFastestRate ? kFastestRate : std::clamp(rate, kSlowestRate, kTopRate);
}

int32_t SpeedIndexRate(int32_t speedIndex)
{
    switch (speedIndex) {
    case 1: return 200;
    case 2: return 500;
    case 4: return 2000;
    case 5: return kFastestRate;
    default: return kNormalRate;
    }
}

int32_t GapWaitMs(int32_t rate)
{
    if (rate <= kNormalRate) {
        return kMaxPaceDelayMs;
    }
    return static_cast<int32_t>(static_cast<int64_t>(kMaxPaceDelayMs) * kNormalRate / rate);
}

int32_t PaceDelay(PaceClock& clock, int32_t rate, bool backwards, int32_t frameTime, int32_t nowTick)
{
    clock.lateMs = 0;
    if (rate == kFastestRate) {
        clock.anchored = false;
        clock.behind = false;
        return 0;
    }
    const double factor = RateFactor(rate);
    if (!clock.anchored || clock.rate != rate || clock.backwards != backwards) {
        Anchor(clock, rate, backwards, frameTime, nowTick);
        return 0;
    }
    int64_t step = WrappedDifference(frameTime, clock.lastTime);
    if (backwards) {
        step = -step;
    }
    if (step < 0) {
        // The recording's time runs against the direction of play: shown at once, no waiting.
        Anchor(clock, rate, backwards, frameTime, nowTick);
        return 0;
    }
    const int32_t gapWait = GapWaitMs(rate);
    if (static_cast<double>(step) / factor > gapWait) {
        // A gap in the recording: this packet is due the longest wait after the one before it.
        const int64_t lastDue = DueTick(clock, clock.lastTime, factor);
        Anchor(clock, rate, backwards, frameTime, static_cast<int32_t>(lastDue + gapWait));
    }
    clock.lastTime = frameTime;
    const int64_t wait = WrappedDifference(static_cast<int32_t>(DueTick(clock, frameTime, factor)), nowTick);
    if (wait < -kMaxBehindMs) {
        // Too late to catch up without rushing through a stretch: go on from here at the speed asked.
        clock.behind = true;
        clock.lateMs = static_cast<int32_t>(-wait);
        Anchor(clock, rate, backwards, frameTime, nowTick);
        return 0;
    }
    if (wait <= 0) {
        // Late: nothing is slept until the packets are due again, so the clock keeps true time;
        // the views that cannot keep up give up pictures meanwhile.
        clock.lateMs = static_cast<int32_t>(-wait);
        if (wait < -kBehindSlackMs) {
            clock.behind = true;
        }
        return 0;
    }
    clock.behind = false;
    return wait >= kMaxPaceDelayMs ? kMaxPaceDelayMs : static_cast<int32_t>(wait);
}

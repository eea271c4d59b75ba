// Playback's one clock. An anchor ties a wall-clock tick to the recording time due then; each
// video packet is due when its distance from the anchor's recording time, divided by the speed,
// has passed on the wall clock. So every speed plays the recording's own time multiplied by its
// factor, whatever the number of channels, and the time a delivery took is never waited again.
// The anchor is taken anew wherever that tie breaks: a pause, seek or step, a change of speed or
// direction, a jump in the recording's time, and decoding or reading so far behind that catching
// up would mean rushing through a stretch (kMaxBehindMs).
#pragma once

#include <cstdint>

// A speed is a rate: thousandths of the recording's own pace, so "Normal" is 1000 and 64x is
// 64000. kFastestRate plays as fast as the pictures can be decoded, unpaced, every picture.
constexpr int32_t kFastestRate = 0;
constexpr int32_t kSlowestRate = 200;   // 0.2x
constexpr int32_t kNormalRate = 1000;
constexpr int32_t kTopRate = 64000;     // 64x

struct PaceClock {
    bool anchored = false;
    int32_t anchorTick = 0;       // wall clock in milliseconds
    int32_t anchorTime = 0;       // the frame time due at anchorTick
    int32_t lastTime = 0;         // frame time of the video packet paced last
    int32_t rate = 0;             // the speed and direction the anchor holds for
    bool backwards = false;
    bool behind = false;          // packets come later than they are due: decoding cannot keep up
    int32_t lateMs = 0;           // how late the packet paced last came (0 when on time)
};

constexpr int32_t kMaxPaceDelayMs = 2000;   // the longest wait at "Normal" or slower, whatever the gap
constexpr int32_t kBehindSlackMs = 100;     // later than this, playback counts as behind
// Later than this, the time lost is given up: the clock starts anew from the packet read rather
// than rush through what should have been seconds.
constexpr int32_t kMaxBehindMs = 1000;

// The factor recording time runs at against the wall clock; inline: the loop asks for every packet.
inline double RateFactor(int32_t rate)
{
    return static_cast<double>(rate) / kNormalRate;
}

// A rate asked for, clamped to kSlowestRate..kTopRate; kFastestRate stays.
int32_t ClampRate(int32_t rate);

// The five speeds of the first players, 1 (Slowest) to 5 (Fastest), still taken by
// `kvrtool play --speed`: 0.2x, 0.5x, 1x, 2x and Fastest. Normal for any other index.
int32_t SpeedIndexRate(int32_t speedIndex);

// The longest wall wait a gap in the recording costs at `rate`: 2 s at "Normal" and slower, 2 s
// divided by the factor above it, so a gap never holds a fast sweep back longer than it should.
int32_t GapWaitMs(int32_t rate);

// Milliseconds to sleep, 0..kMaxPaceDelayMs, after the video packet of `frameTime` has been
// delivered at `nowTick`; moves the anchor where it must.
int32_t PaceDelay(PaceClock& clock, int32_t rate, bool backwards, int32_t frameTime, int32_t nowTick);

// Playing only some stretches of the recording (the intervals a motion search found): the
// playback thread asks, for each packet it reads, whether the packet lies inside a stretch, before
// the next one (jump there), or beyond the last (pause). Times are caption hundredths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct PlayRange {
    int64_t first = 0;          // the stretch's first and last instant
    int64_t last = 0;
    int32_t firstRecord = 0;    // the last record at or before each
    int32_t lastRecord = 0;
};

constexpr int32_t kPlayRangeInside = 0;   // show the packet
constexpr int32_t kPlayRangeJump = 1;     // go to Target(): its first instant forwards, its last backwards
constexpr int32_t kPlayRangeEnd = 2;      // nothing more that way: pause at Target()'s far end (its
                                          // last instant forwards, its first backwards)

// Sorts `ranges` by their first instant and joins those that overlap or touch.
void JoinPlayRanges(std::vector<PlayRange>* ranges);

// Where playing stands among the stretches. Playback thread only.
class PlayRangeCursor {
public:
    // Sorted and joined (JoinPlayRanges); none: everything plays.
    void Set(std::vector<PlayRange> joined);
    bool Active() const { return !ranges.empty(); }

    // What to do with a packet of instant `time` read playing `direction` (1 forwards, -1
    // backwards). Packets a little out of time order just after a jump into a stretch count as
    // inside it, so that a jump is never taken twice to the same stretch.
    int32_t Next(int64_t time, int32_t direction);
    const PlayRange& Target() const { return ranges[static_cast<size_t>(jumped)]; }
    // A seek or step has moved the reading: no packet is a straggler of the last jump any more.
    void Forget() { jumped = -1; }

private:
    std::vector<PlayRange> ranges;
    int32_t jumped = -1;          // the stretch jumped to last, and which way
    int32_t jumpedDirection = 0;
};

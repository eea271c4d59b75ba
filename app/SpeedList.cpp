/*
 * Maps each position of the speed list to its label and playback rate through one table, and words
 * the tooltip on how playback keeps up.
 */
#include "app/SpeedList.h"

#include "playback/PaceClock.h"

namespace {

struct SpeedEntry {
    const char* text;
    int32_t rate;
};

constexpr SpeedEntry kSpeeds[kSpeedListCount] = {
    {"Slowest", 200}, {"Slow", 500},    {"Normal", kNormalRate}, {"Fast", 2000},   {"4x", 4000},
    {"8x", 8000},     {"16x", 16000},   {"32x", 32000},          {"64x", 64000},   {"Fastest", kFastestRate},
};

}  // namespace

const char* SpeedListText(int32_t position)
{
    return position >= 0 && position < kSpeedListCount ? kSpeeds[position].text : nullptr;
}

int32_t SpeedRateForSelection(int32_t position)
{
    return position >= 0 && position < kSpeedListCount ? kSpeeds[position].rate : kNormalRate;
}

std::string SpeedListStatus(bool behind, int32_t keyFrameOnlyViews, int32_t views)
{
    constexpr char kReason[] = ": decoding cannot keep up with this speed";
    std::string keyFrames;
    if (keyFrameOnlyViews > 0) {
        // The total is never below the key-frame-only count: 3 with views 2 reads as 3 of 3.
        const int32_t of = views > keyFrameOnlyViews ? views : keyFrameOnlyViews;
        keyFrames = of == 1 ? "the view shows key frames only"
                            : std::to_string(keyFrameOnlyViews) + " of " + std::to_string(of) +
                                  (keyFrameOnlyViews == 1 ? " views shows" : " views show") + " key frames only";
    }
    if (behind) {
        return "Playing behind" + (keyFrames.empty() ? std::string() : ", and " + keyFrames) + kReason;
    }
    if (keyFrames.empty()) {
        return std::string();
    }
    // Only the single-view wording starts with a lowercase letter to capitalise, since a count
    // begins with a digit. For example, not behind with 1 of 1 gives "The view shows key frames
    // only" plus the reason.
    keyFrames[0] = static_cast<char>(keyFrames[0] == 't' ? 'T' : keyFrames[0]);
    return keyFrames + kReason;
}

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

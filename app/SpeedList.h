// The speed list of the main dialog: its texts, top to bottom, and the rate (see PaceClock) each
// position stands for.
#pragma once

#include <cstdint>

constexpr int32_t kSpeedListCount = 10;
constexpr int32_t kSpeedListNormal = 2;   // the position selected at start-up

// The text at `position`, 0 to kSpeedListCount - 1; null elsewhere.
const char* SpeedListText(int32_t position);
// The rate of the speed at `position`; "Normal"'s for no selection or any other position.
int32_t SpeedRateForSelection(int32_t position);

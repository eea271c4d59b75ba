// The speed list of the main dialog: its texts, top to bottom, the rate (see PaceClock) each
// position stands for, and what its tooltip tells of how playback keeps up.
#pragma once

#include <cstdint>
#include <string>

constexpr int32_t kSpeedListCount = 10;
constexpr int32_t kSpeedListNormal = 2;   // the position selected at start-up

// The text at `position`, 0 to kSpeedListCount - 1; null elsewhere.
const char* SpeedListText(int32_t position);
// The rate of the speed at `position`; "Normal"'s for no selection or any other position.
int32_t SpeedRateForSelection(int32_t position);

// How playback keeps up with the speed, for the list's tooltip: whether it runs behind, and how many
// of the `views` show key frames only ("3 of 16 views show key frames only: decoding cannot keep up
// with this speed"); "" while it keeps up.
std::string SpeedListStatus(bool behind, int32_t keyFrameOnlyViews, int32_t views);

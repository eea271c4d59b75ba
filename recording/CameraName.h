// The one name the player gives a camera wherever it names one: its views' title bars, the
// timeline, the events list, the export dialog and the tracks and sidecars of exports, and
// kvrtool's output.
#pragma once

#include <cstdint>
#include <string>

// "Camera N" with N = the channel number + 1 (unit x 4 + channel). It depends on nothing but the
// channel, so a camera keeps its name in every recording of a set and in an export of it alone,
// and a recorder built of four-channel units counts its inputs the same way.
std::string CameraName(int32_t channelNumber);

// "unit U channel C", the recorder's own address of the camera, for where both are listed.
std::string CameraAddress(int32_t channelNumber);

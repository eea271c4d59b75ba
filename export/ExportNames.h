// Words an export uses for what it copies, in its messages, its damage reasons and its tracks'
// titles.
#pragma once

#include <cstdint>
#include <string>

#include "recording/CameraName.h"

// What a track of the channel is titled: its camera's name, or for one of several runs of one
// codec "Camera 1 (H.264)".
std::string TrackName(int32_t channel, uint8_t videoType, int32_t runs);
// "G.711", "G.723", "IMA ADPCM", or "audio codec N".
std::string AudioCodecName(int32_t codec);
// What a packet holds: "H.264 video", "G.711 audio", "packet type 0x12".
std::string PacketName(const uint8_t* packet);

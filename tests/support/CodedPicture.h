// One picture of a test scene coded as a camera would send it: a JPEG packet, or the next picture
// of an H.264 or MPEG-4 stream with its sequence number in its group.
#pragma once

#include <cstdint>
#include <vector>

#include "recording/RecordingWriter.h"
#include "video/StreamEncoder.h"
#include "video/VideoCodecId.h"

// Codes `bgr` (top row first) into `spec` (its time and channel set already): for JPEG, the whole
// packet at `jpegQuality`; for a stream, through `encoder` (opened for the codec), `key` telling
// whether it is a key frame and `sequence` counting on in its group. False when coding fails.
bool CodePicture(VideoCodecId codec, const std::vector<uint8_t>& bgr, uint32_t width, uint32_t height,
                 int32_t jpegQuality, StreamEncoder& encoder, uint8_t* sequence, PacketSpec* spec, bool* key);

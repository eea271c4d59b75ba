// A small picture of one camera at one instant (a key frame, scaled down): what the timeline's
// hover, the storyboard and contact sheets show. Pixels are the screen's 32-bit ones (blue,
// green, red, 255), top row first, rows without gaps.
#pragma once

#include <cstdint>
#include <vector>

struct SmallPicture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> bgra;   // width * height * 4 bytes
    int32_t channel = -1;        // the channel number as the index records name it
    int32_t record = -1;         // the key frame's record, counted through the whole set
    int64_t time = -1;           // its caption's time, UTC hundredths of a second since 1970
};

// The widest small picture made, and the narrowest.
constexpr int32_t kSmallPictureMostWidth = 1024;
constexpr int32_t kSmallPictureLeastWidth = 16;

// Result codes of the pictures' makers.
constexpr int32_t kPictureOk = 0;
constexpr int32_t kPictureNoKeyFrame = -1;   // the camera has no key frame at or before the time
constexpr int32_t kPictureDamaged = -2;      // the key frame is there but does not decode
constexpr int32_t kPictureNotOpen = -3;      // the recording could not be opened
constexpr int32_t kPictureNoMemory = -4;
constexpr int32_t kPictureBadWidth = -5;     // outside kSmallPictureLeastWidth..kSmallPictureMostWidth

// The motion index of one camera: for each picture analysed, in record order, its record, its
// time and its grid of changed cells. Built in two passes: the key frames over the whole
// recording first (a first answer within seconds), then every picture at the analysis rate,
// which takes the first pass's place.
#pragma once

#include <cstdint>
#include <vector>

#include "motion/MotionGrid.h"

// Pictures analysed a second of recording in the full pass, at least.
constexpr int32_t kMotionPicturesPerSecond = 5;

struct MotionPicture {
    int32_t record = 0;   // the picture's index record, counted through the whole set
    int64_t time = 0;     // its caption's time, UTC hundredths of a second since 1970
    uint8_t cells[kMotionCells] = {};
};

enum class MotionPass : int32_t { kNone = 0, kKeyFrames = 1, kEveryPicture = 2 };

struct MotionIndex {
    int32_t channel = -1;         // the channel number as the index records name it (unit * 4 + channel - 1)
    int32_t pictureWidth = 0;     // the size regions are given in: the channel's decoded pictures
    int32_t pictureHeight = 0;
    MotionPass pass = MotionPass::kNone;
    std::vector<MotionPicture> pictures;
};

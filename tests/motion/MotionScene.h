// Recordings of a still scene with sensor noise in which boxes move at known times through known
// places: what motion search must find, and nothing else.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "video/VideoCodecId.h"

constexpr int32_t kSceneWidth = 352;
constexpr int32_t kSceneHeight = 288;
constexpr int32_t kSceneFps = 10;
constexpr int32_t kSceneKeyInterval = 10;   // a key frame a second

// A 40 x 40 box on the row at `y`: at `fromX` until `fromMs`, moving evenly to `toX` by `toMs`,
// there from then on.
struct BoxMove {
    int32_t fromMs = 0;
    int32_t toMs = 0;
    int32_t y = 0;
    int32_t fromX = 0;
    int32_t toX = 0;
};

struct MotionScene {
    VideoCodecId codec = kVideoCodecH264;
    int32_t seconds = 30;
    int32_t startMs = 0;        // the first picture's time after 2026-03-04 05:00:00
    uint16_t channel = 1;
    std::vector<BoxMove> boxes;
    uint32_t noiseSeed = 1;
};

// Writes the scene's recording pair. False when it cannot be encoded or written.
bool WriteMotionScene(const std::string& media, const std::string& index, const MotionScene& scene);

// The caption time (UTC hundredths) of the picture `ms` after the scenes' start of time.
int64_t SceneTime(int32_t ms);

// Recordings of several cameras written by the tests from the synthetic sources, each camera
// starting a little after the recording does, so that no two share their first frame's time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "video/VideoCodecId.h"

struct TestCamera {
    uint16_t unit = 0;
    uint16_t channel = 1;
    VideoCodecId codec = kVideoCodecH264;
    int32_t keyInterval = 5;
    int32_t delayMs = 0;          // its first packet after the recording's start
    int32_t audioCodec = -1;      // audio on track 0 from the start of its video; -1: none
    bool events = false;          // every picture carries the synthetic event in progress
};

// 176x144 at 10 frames a second for `seconds`, from 2026-01-02T03:04:05. True when written.
bool WriteCameraRecording(const std::string& media, const std::string& index, const std::vector<TestCamera>& cameras,
                          int32_t seconds);

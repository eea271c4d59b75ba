// Questions put to a motion index: when did something move inside these rectangles? A picture
// counts as moving when one of the cells the rectangles touch changed more than the camera's own
// noise allows at the chosen sensitivity; moving pictures close together make one interval.
// Only the index is read: a new region, sensitivity or duration costs no decoding.
#pragma once

#include <cstdint>
#include <vector>

#include "motion/MotionIndex.h"

constexpr int32_t kMotionSensitivityLeast = 1;
constexpr int32_t kMotionSensitivityMost = 10;
constexpr int32_t kMotionSensitivityDefault = 5;

// Moving pictures at most this far apart belong to one interval.
constexpr int64_t kMotionJoinHundredths = 100;

struct MotionRegion {
    int32_t x = 0;   // in the picture's own pixels
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

struct MotionQuery {
    std::vector<MotionRegion> regions;   // none: the whole picture
    int32_t sensitivity = kMotionSensitivityDefault;
    int64_t minHundredths = 0;           // shorter intervals are left out
    int64_t fromTime = -1;               // pictures before it are not looked at; -1: from the start
    int64_t toTime = -1;                 // nor after it; -1: to the end
};

struct MotionInterval {
    int32_t firstRecord = 0;
    int32_t lastRecord = 0;
    int64_t firstTime = 0;
    int64_t lastTime = 0;
    int32_t peak = 0;   // the largest cell change inside the regions, 0 to 255
};

constexpr int32_t kMotionQueryOk = 0;
constexpr int32_t kMotionQueryBadSensitivity = -1;
constexpr int32_t kMotionQueryBadRegion = -2;   // empty, or wholly outside the picture

// The change above which a cell counts as moving, for this camera at this sensitivity.
int32_t MotionThreshold(const MotionIndex& index, int32_t sensitivity);

// The intervals in time order into `intervals`. kMotionQueryOk or a failure above.
int32_t FindMotion(const MotionIndex& index, const MotionQuery& query, std::vector<MotionInterval>* intervals);

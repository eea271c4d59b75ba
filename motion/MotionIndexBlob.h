// A motion index as the cache keeps it. Cells that changed by less than kMotionStoredFloor are
// kept as unchanged: no sensitivity counts so little as motion, and a still scene's pictures then
// take a few bytes each. Everything read back is checked: a damaged or foreign blob is refused
// whole, never half taken.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "motion/MotionIndex.h"

constexpr int32_t kMotionStoredFloor = 3;

constexpr int32_t kMotionBlobOk = 0;
constexpr int32_t kMotionBlobDamaged = -1;

void EncodeMotionIndex(const MotionIndex& index, std::vector<uint8_t>* blob);
// kMotionBlobOk with `index` filled, or kMotionBlobDamaged with `index` left empty.
int32_t DecodeMotionIndex(const uint8_t* blob, size_t length, MotionIndex* index);

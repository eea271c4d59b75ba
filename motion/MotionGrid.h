// What motion search knows of one analysed picture: a grid of 16 x 12 cells, each holding how
// much its part of the picture changed against the picture analysed before. Pictures are
// compared by their luma reduced to 4 x 4 samples a cell (64 x 48), each sample the mean of its
// block of pixels: averaging that many pixels leaves little of a sensor's noise, and the grid is
// fine enough to tell a doorway from the wall beside it on a D1 picture.
#pragma once

#include <cstdint>

constexpr int32_t kMotionColumns = 16;
constexpr int32_t kMotionRows = 12;
constexpr int32_t kMotionCells = kMotionColumns * kMotionRows;
constexpr int32_t kMotionSamplesPerCell = 4;
constexpr int32_t kMotionLumaWidth = kMotionColumns * kMotionSamplesPerCell;
constexpr int32_t kMotionLumaHeight = kMotionRows * kMotionSamplesPerCell;

struct MotionLuma {
    uint8_t samples[kMotionLumaWidth * kMotionLumaHeight] = {};
};

// Reduces a luma plane (`stride` bytes a row, top row first) to the motion samples. -1 when the
// plane is smaller than the samples or a size is not positive.
int32_t ReduceLuma(const uint8_t* plane, int32_t width, int32_t height, int32_t stride, MotionLuma* out);

// Each cell's change from `before` to `after`: the mean absolute difference of its samples, less
// the picture's median cell change (a change of light or of coding quality over the whole
// picture, as at a key frame, is not motion), never below 0.
void CellChanges(const MotionLuma& before, const MotionLuma& after, uint8_t cells[kMotionCells]);

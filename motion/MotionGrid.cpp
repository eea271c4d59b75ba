/*
 * Reduces a luma plane to the motion samples by averaging blocks of pixels, and turns two such
 * sample sets into per-cell changes with the picture-wide median change taken off.
 */
#include "motion/MotionGrid.h"

#include <algorithm>
#include <cstdlib>

int32_t ReduceLuma(const uint8_t* plane, int32_t width, int32_t height, int32_t stride, MotionLuma* out)
{
    if (plane == nullptr || width < kMotionLumaWidth || height < kMotionLumaHeight || stride < width) {
        return -1;
    }
    for (int32_t sy = 0; sy < kMotionLumaHeight; ++sy) {
        // Block edges come from proportional division in 64 bits, so the blocks tile the plane
        // without gaps: with width 720, sample 0 spans x 0 to 11 and sample 1 spans 11 to 22.
        const int32_t top = static_cast<int32_t>(static_cast<int64_t>(sy) * height / kMotionLumaHeight);
        const int32_t bottom = static_cast<int32_t>(static_cast<int64_t>(sy + 1) * height / kMotionLumaHeight);
        for (int32_t sx = 0; sx < kMotionLumaWidth; ++sx) {
            const int32_t left = static_cast<int32_t>(static_cast<int64_t>(sx) * width / kMotionLumaWidth);
            const int32_t right = static_cast<int32_t>(static_cast<int64_t>(sx + 1) * width / kMotionLumaWidth);
            uint64_t sum = 0;
            for (int32_t y = top; y < bottom; ++y) {
                const uint8_t* row = plane + static_cast<int64_t>(y) * stride;
                for (int32_t x = left; x < right; ++x) {
                    sum += row[x];
                }
            }
            const uint64_t count = static_cast<uint64_t>(bottom - top) * static_cast<uint64_t>(right - left);
            // The size checks make every block at least one pixel a side, so count is never 0;
            // adding count / 2 rounds the mean to nearest.
            out->samples[sy * kMotionLumaWidth + sx] = static_cast<uint8_t>((sum + count / 2) / count);
        }
    }
    return 0;
}

void CellChanges(const MotionLuma& before, const MotionLuma& after, uint8_t cells[kMotionCells])
{
    constexpr int32_t kSamples = kMotionSamplesPerCell * kMotionSamplesPerCell;
    int32_t raw[kMotionCells];
    for (int32_t row = 0; row < kMotionRows; ++row) {
        for (int32_t column = 0; column < kMotionColumns; ++column) {
            int32_t sum = 0;
            for (int32_t y = 0; y < kMotionSamplesPerCell; ++y) {
                const int32_t at = (row * kMotionSamplesPerCell + y) * kMotionLumaWidth + column * kMotionSamplesPerCell;
                for (int32_t x = 0; x < kMotionSamplesPerCell; ++x) {
                    sum += std::abs(static_cast<int32_t>(after.samples[at + x]) - before.samples[at + x]);
                }
            }
            // Each cell's mean absolute difference over its 16 samples, rounded: a sum of 40 gives
            // (40 + 8) / 16 = 3.
            raw[row * kMotionColumns + column] = (sum + kSamples / 2) / kSamples;
        }
    }
    int32_t sorted[kMotionCells];
    std::copy(raw, raw + kMotionCells, sorted);
    // nth_element works on a copy and puts the value at index 96 of the 192 cells in place; raw
    // keeps cell order for the subtraction below.
    std::nth_element(sorted, sorted + kMotionCells / 2, sorted + kMotionCells);
    const int32_t median = sorted[kMotionCells / 2];
    for (int32_t i = 0; i < kMotionCells; ++i) {
        // Cells at or below the median become 0.
        cells[i] = static_cast<uint8_t>(std::clamp(raw[i] - median, 0, 255));
    }
}

/*
 * Answers motion queries from an index alone, with no state kept between calls. CellsOf turns the
 * query's rectangles into a mask of grid cells. MotionThreshold derives a noise level from every
 * cell change in the camera's own index. FindMotion scores each picture in the time window by its
 * largest change inside the mask, keeps pictures above the threshold, joins them into intervals,
 * and drops intervals shorter than minHundredths as they close.
 */
#include "motion/MotionQuery.h"

#include <algorithm>
#include <array>

namespace {

// A still scene's cells change by its noise: most of them by little, a few by more. A cell
// counts as moving above a multiple of the level three cells in four stay under, plus a margin;
// the less sensitive the search, the higher both (tenths, by sensitivity 1 to 10).
constexpr std::array<int32_t, 10> kNoiseTenths = {60, 50, 45, 40, 35, 30, 27, 24, 20, 15};
constexpr std::array<int32_t, 10> kMargins = {24, 20, 16, 12, 10, 9, 7, 5, 4, 3};

// Which cells the regions touch; all of them for none.
std::array<bool, kMotionCells> CellsOf(const MotionIndex& index, const std::vector<MotionRegion>& regions,
                                       int32_t* result)
{
    std::array<bool, kMotionCells> cells{};
    *result = kMotionQueryOk;
    // With no regions the result stays kMotionQueryOk and every cell is in.
    if (regions.empty()) {
        cells.fill(true);
        return cells;
    }
    // Sizes under 1 are taken as 1, so the divisions below never divide by zero.
    const int64_t width = std::max(index.pictureWidth, 1);
    const int64_t height = std::max(index.pictureHeight, 1);
    for (const MotionRegion& region : regions) {
        // The region is clipped to the picture in 64 bits, so x + width cannot overflow.
        const int64_t left = std::max<int64_t>(region.x, 0);
        const int64_t top = std::max<int64_t>(region.y, 0);
        const int64_t right = std::min<int64_t>(int64_t{region.x} + region.width, width);
        const int64_t bottom = std::min<int64_t>(int64_t{region.y} + region.height, height);
        // A region of no positive size, or one wholly outside the picture after clipping, fails
        // the whole query, even when earlier regions already marked cells.
        if (region.width <= 0 || region.height <= 0 || left >= right || top >= bottom) {
            *result = kMotionQueryBadRegion;
            return cells;
        }
        // Cell c spans [c * width / columns, (c + 1) * width / columns).
        const int64_t firstColumn = left * kMotionColumns / width;
        // The last pixel inside (right - 1) picks the last column, so a region ending exactly on a
        // cell edge does not touch the next cell; the min keeps rounding inside the grid.
        const int64_t lastColumn = std::min<int64_t>((right - 1) * kMotionColumns / width, kMotionColumns - 1);
        const int64_t firstRow = top * kMotionRows / height;
        const int64_t lastRow = std::min<int64_t>((bottom - 1) * kMotionRows / height, kMotionRows - 1);
        for (int64_t row = firstRow; row <= lastRow; ++row) {
            for (int64_t column = firstColumn; column <= lastColumn; ++column) {
                // Cells are stored row by row, kMotionColumns to a row.
                cells[static_cast<size_t>(row * kMotionColumns + column)] = true;
            }
        }
    }
    return cells;
}

}  // namespace

int32_t MotionThreshold(const MotionIndex& index, int32_t sensitivity)
{
    // Clamped so that any value picks a table entry: sensitivity 1 takes index 0, the highest
    // multiplier and margin.
    const size_t at = static_cast<size_t>(std::clamp(sensitivity, kMotionSensitivityLeast, kMotionSensitivityMost) - 1);
    // One count per change value, over every cell of every picture in the index.
    std::array<int64_t, 256> histogram{};
    int64_t count = 0;
    for (const MotionPicture& picture : index.pictures) {
        for (const uint8_t cell : picture.cells) {
            ++histogram[cell];
        }
        count += kMotionCells;
    }
    int32_t level = 0;
    // Stops at the first level at which the cells changed by no more than it reach three quarters
    // of all cells, at most 255. For an empty index count is 0, so the loop stops at once with
    // level 0 and the threshold is the margin alone.
    for (int64_t below = 0; level < 255 && (below += histogram[static_cast<size_t>(level)]) * 4 < count * 3;) {
        ++level;
    }
    // Tenths rounded up: level 20 at sensitivity 5 gives (20 * 35 + 9) / 10 = 70, plus the margin
    // 10, so 80.
    return (level * kNoiseTenths[at] + 9) / 10 + kMargins[at];
}

int32_t FindMotion(const MotionIndex& index, const MotionQuery& query, std::vector<MotionInterval>* intervals)
{
    // Cleared first, so a failure leaves no intervals.
    intervals->clear();
    // Out-of-range sensitivity is refused here, even though MotionThreshold would clamp it.
    if (query.sensitivity < kMotionSensitivityLeast || query.sensitivity > kMotionSensitivityMost) {
        return kMotionQueryBadSensitivity;
    }
    int32_t result = kMotionQueryOk;
    const std::array<bool, kMotionCells> inside = CellsOf(index, query.regions, &result);
    if (result != kMotionQueryOk) {
        return result;
    }
    const int32_t threshold = MotionThreshold(index, query.sensitivity);
    // A single moving picture spans 0 hundredths, so it is kept only when minHundredths is 0 or
    // less.
    const auto close = [&](const MotionInterval& interval) {
        if (interval.lastTime - interval.firstTime >= query.minHundredths) {
            intervals->push_back(interval);
        }
    };
    bool open = false;
    MotionInterval current;
    for (const MotionPicture& picture : index.pictures) {
        // A negative bound leaves that side open.
        if ((query.fromTime >= 0 && picture.time < query.fromTime) || (query.toTime >= 0 && picture.time > query.toTime)) {
            continue;
        }
        int32_t score = 0;
        for (int32_t cell = 0; cell < kMotionCells; ++cell) {
            if (inside[static_cast<size_t>(cell)]) {
                score = std::max<int32_t>(score, picture.cells[cell]);
            }
        }
        // A score equal to the threshold does not count as moving.
        if (score <= threshold) {
            continue;
        }
        // The gap is measured from the last moving picture: moving pictures at 1000 and 1100 join,
        // at 1000 and 1101 they do not. Still pictures between them do not break an interval.
        if (open && picture.time - current.lastTime <= kMotionJoinHundredths) {
            current.lastRecord = picture.record;
            current.lastTime = picture.time;
            current.peak = std::max(current.peak, score);
            continue;
        }
        if (open) {
            close(current);
        }
        current = MotionInterval{picture.record, picture.record, picture.time, picture.time, score};
        open = true;
    }
    // The interval still open at the end is closed like the others.
    if (open) {
        close(current);
    }
    return kMotionQueryOk;
}

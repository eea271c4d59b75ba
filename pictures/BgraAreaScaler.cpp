/*
 * Scales 4-byte pictures by exact area averaging in integers, and works out heights that keep a
 * picture's proportions.
 */
#include "pictures/BgraAreaScaler.h"

#include <algorithm>

int32_t ProportionalHeight(int32_t width, int32_t fromWidth, int32_t fromHeight)
{
    if (width <= 0 || fromWidth <= 0 || fromHeight <= 0) {
        return 0;
    }
    // Rounded to nearest by adding half the divisor: 160 wide at 352 x 288 gives (160 * 288 * 2 +
    // 352) / 704 = 92512 / 704 = 131.
    const int64_t height = (static_cast<int64_t>(width) * fromHeight * 2 + fromWidth) / (int64_t{2} * fromWidth);
    // Very flat sources still give 1: 1 wide at 1000 x 1 gives (2 + 1000) / 2000 = 0, raised to 1.
    return static_cast<int32_t>(std::clamp<int64_t>(height, 1, INT32_MAX));
}

bool ScaleBgraArea(const uint8_t* from, int32_t fromWidth, int32_t fromHeight, size_t fromStride, uint8_t* to,
                   int32_t toWidth, int32_t toHeight)
{
    if (fromWidth <= 0 || fromHeight <= 0 || toWidth <= 0 || toHeight <= 0 ||
        fromStride < static_cast<size_t>(fromWidth) * 4) {
        return false;
    }
    // On a grid fine enough for both: source pixel i spans [i * toWidth, (i + 1) * toWidth), target
    // pixel x spans [x * fromWidth, (x + 1) * fromWidth); a pixel's weight is the overlap, exactly.
    const int64_t sw = fromWidth;
    const int64_t sh = fromHeight;
    const int64_t dw = toWidth;
    const int64_t dh = toHeight;
    // Each target pixel covers sw * sh grid units in all, so the weighted sum divided by this is
    // its average; adding half of it rounds.
    const uint64_t area = static_cast<uint64_t>(sw * sh);
    for (int64_t y = 0; y < dh; ++y) {
        const int64_t top = y * sh;
        const int64_t bottom = top + sh;
        uint8_t* out = to + static_cast<size_t>(y * dw * 4);
        for (int64_t x = 0; x < dw; ++x) {
            const int64_t left = x * sw;
            const int64_t right = left + sw;
            uint64_t sum[3] = {};
            // Starts at the source row holding the target's top edge and stops at the first row
            // starting at or past its bottom. For 3 rows to 2 (sh 3, dh 2), target row 0 spans [0,
            // 3), source rows 0 and 1 span [0, 2) and [2, 4), so they weigh 2 and 1.
            for (int64_t j = top / dh; j < sh && j * dh < bottom; ++j) {
                const int64_t rowWeight = std::min((j + 1) * dh, bottom) - std::max(j * dh, top);
                const uint8_t* row = from + static_cast<size_t>(j) * fromStride;
                for (int64_t i = left / dw; i < sw && i * dw < right; ++i) {
                    const auto weight = static_cast<uint64_t>(rowWeight * (std::min((i + 1) * dw, right) -
                                                                           std::max(i * dw, left)));
                    const uint8_t* pixel = row + i * 4;
                    sum[0] += weight * pixel[0];
                    sum[1] += weight * pixel[1];
                    sum[2] += weight * pixel[2];
                }
            }
            for (int c = 0; c < 3; ++c) {
                out[c] = static_cast<uint8_t>((sum[c] + area / 2) / area);
            }
            // The source's fourth byte is never read.
            out[3] = 255;
            out += 4;
        }
    }
    return true;
}

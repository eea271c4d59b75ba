// The scaling of a 4-byte picture (blue, green, red, and a fourth byte) to any size, each pixel
// the exact average of the area of the source it covers: the small pictures of JPEG cameras,
// decoded near the size asked, brought to it exactly.
#pragma once

#include <cstddef>
#include <cstdint>

// The height of a picture `width` wide with the proportions of `fromWidth` x `fromHeight`,
// rounded, at least 1; 0 when a size is not positive.
int32_t ProportionalHeight(int32_t width, int32_t fromWidth, int32_t fromHeight);

// `from` (`fromWidth` x `fromHeight`, rows `fromStride` bytes apart) into `to` (`toWidth` x
// `toHeight`, rows without gaps), larger or smaller; the fourth byte of every pixel written is 255.
// False when a size is not positive or the source's rows overlap.
bool ScaleBgraArea(const uint8_t* from, int32_t fromWidth, int32_t fromHeight, size_t fromStride, uint8_t* to,
                   int32_t toWidth, int32_t toHeight);

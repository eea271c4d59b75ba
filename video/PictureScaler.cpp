/*
 * Scales a decoded packed BGR picture to a shown size as four bytes a pixel with area averaging,
 * keeping one swscale context in the scaler. ScalePicture checks both sizes, fetches or re-creates
 * the cached context, reads bottom-up pictures from their last row with a negative stride, and
 * sets the target's size and codec only after a full conversion.
 */
#include "video/PictureScaler.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include "video/DecodedFrame.h"

namespace {

bool UsableSize(uint32_t width, uint32_t height)
{
    // Empty sizes are refused before the buffer-size check.
    return width > 0 && height > 0 && FrameSizeFits(width, height);
}

}  // namespace

int32_t ScalePicture(PictureScaler* scaler, const DecodedFrame& from, bool bottomUp, uint32_t width, uint32_t height,
                     DecodedFrame* to)
{
    if (from.pixels == nullptr || to->pixels == nullptr || !UsableSize(from.width, from.height) ||
        width == 0 || height == 0 || !ShownSizeFits(width, height)) {
        return -1;
    }
    const int fromWidth = static_cast<int>(from.width);
    const int fromHeight = static_cast<int>(from.height);
    scaler->context = sws_getCachedContext(scaler->context, fromWidth, fromHeight, AV_PIX_FMT_BGR24,
                                           static_cast<int>(width), static_cast<int>(height), AV_PIX_FMT_BGRA,
                                           SWS_AREA, nullptr, nullptr, nullptr);
    if (scaler->context == nullptr) {
        return -1;
    }
    // A picture stored bottom row first is read from its last row upwards.
    const int stride = fromWidth * 3;
    const uint8_t* source[4] = {from.pixels, nullptr, nullptr, nullptr};
    int sourceStride[4] = {stride, 0, 0, 0};
    if (bottomUp) {
        // For a 4 x 3 picture the stride is 12, so reading starts 24 bytes in, at the last row,
        // and each step of -12 moves up one row.
        source[0] = from.pixels + static_cast<size_t>(stride) * static_cast<size_t>(fromHeight - 1);
        sourceStride[0] = -stride;
    }
    uint8_t* target[4] = {to->pixels, nullptr, nullptr, nullptr};
    const int targetStride[4] = {static_cast<int>(width * kShownBytesPerPixel), 0, 0, 0};
    // Fewer output rows than `height` counts as failure, and `to` keeps its old size and codec.
    if (sws_scale(scaler->context, source, sourceStride, 0, fromHeight, target, targetStride) != static_cast<int>(height)) {
        return -1;
    }
    to->width = width;
    to->height = height;
    to->codec = from.codec;
    return 0;
}

void FreePictureScaler(PictureScaler* scaler)
{
    sws_freeContext(scaler->context);
    // Cleared so that the next ScalePicture makes a new context instead of reusing the freed one.
    scaler->context = nullptr;
}

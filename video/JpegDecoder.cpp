#include "video/JpegDecoder.h"

#include <turbojpeg.h>

#include <new>

#include "video/DecodedFrame.h"

JpegDecoder* CreateJpegDecoder()
{
    auto* decoder = new (std::nothrow) JpegDecoder;
    if (decoder == nullptr) {
        return nullptr;
    }
    decoder->handle = tjInitDecompress();
    if (decoder->handle == nullptr) {
        delete decoder;
        return nullptr;
    }
    return decoder;
}

void FreeJpegDecoder(JpegDecoder* decoder)
{
    if (decoder == nullptr) {
        return;
    }
    if (decoder->handle != nullptr) {
        tjDestroy(decoder->handle);
    }
    delete decoder;
}

void ResetJpegDecoder(JpegDecoder* decoder)
{
    if (decoder->handle != nullptr) {
        tjDestroy(decoder->handle);
    }
    decoder->handle = tjInitDecompress();
}

int32_t ReadJpegImage(JpegDecoder* decoder, const uint8_t* data, uint32_t length, DecodedFrame* frame)
{
    int32_t width = 0;
    int32_t height = 0;
    if (ReadJpegSize(decoder, data, length, &width, &height) != 0) {
        // A picture the buffer cannot hold is dropped; its size is not kept either, so nobody
        // reads that many pixels out of the buffer.
        return -1;
    }
    frame->width = static_cast<uint32_t>(width);
    frame->height = static_cast<uint32_t>(height);
    // Warnings (damaged or truncated data) count as failures too: the picture is not whole.
    if (tjDecompress2(decoder->handle, data, length, frame->pixels, width, width * 3, height, TJPF_BGR,
                      TJFLAG_BOTTOMUP) != 0) {
        return -1;
    }
    return 0;
}

namespace {

// A decompressor to use: the one kept, or a new one after a failed re-creation.
bool ReadyHandle(JpegDecoder* decoder)
{
    if (decoder->handle == nullptr) {
        ResetJpegDecoder(decoder);
    }
    return decoder->handle != nullptr;
}

// Decodes the stream in `format` (`bytesPerPixel` bytes a pixel), top row first, scaled down by
// the decompressor's own scaling to the smallest size of at least `minWidth` x `minHeight` it
// offers (its own size when smaller).
int32_t ReadJpegScaled(JpegDecoder* decoder, const uint8_t* data, uint32_t length, int32_t minWidth, int32_t minHeight,
                       int format, size_t bytesPerPixel, uint8_t* pixels, size_t capacity, int32_t* fullWidth,
                       int32_t* fullHeight, int32_t* width, int32_t* height)
{
    int32_t pictureWidth = 0;
    int32_t pictureHeight = 0;
    if (ReadJpegSize(decoder, data, length, &pictureWidth, &pictureHeight) != 0) {
        return -1;
    }
    // The smallest scaled size still at least as large as asked: the fewest samples decoded.
    int factorCount = 0;
    const tjscalingfactor* factors = tjGetScalingFactors(&factorCount);
    int scaledWidth = pictureWidth;
    int scaledHeight = pictureHeight;
    for (int i = 0; factors != nullptr && i < factorCount; ++i) {
        const int w = TJSCALED(pictureWidth, factors[i]);
        const int h = TJSCALED(pictureHeight, factors[i]);
        if (w >= minWidth && h >= minHeight && w <= pictureWidth && static_cast<int64_t>(w) * h <
                                                                          static_cast<int64_t>(scaledWidth) * scaledHeight) {
            scaledWidth = w;
            scaledHeight = h;
        }
    }
    const size_t rowBytes = static_cast<size_t>(scaledWidth) * bytesPerPixel;
    if (rowBytes * static_cast<size_t>(scaledHeight) > capacity) {
        return -1;
    }
    if (tjDecompress2(decoder->handle, data, length, pixels, scaledWidth, static_cast<int>(rowBytes), scaledHeight,
                      format, 0) != 0) {
        ResetJpegDecoder(decoder);
        return -1;
    }
    *fullWidth = pictureWidth;
    *fullHeight = pictureHeight;
    *width = scaledWidth;
    *height = scaledHeight;
    return 0;
}

}  // namespace

int32_t ReadJpegSize(JpegDecoder* decoder, const uint8_t* data, uint32_t length, int32_t* width, int32_t* height)
{
    if (!ReadyHandle(decoder)) {
        return -1;
    }
    int pictureWidth = 0;
    int pictureHeight = 0;
    int subsampling = 0;
    int colorspace = 0;
    if (tjDecompressHeader3(decoder->handle, data, length, &pictureWidth, &pictureHeight, &subsampling, &colorspace) !=
            0 ||
        pictureWidth <= 0 || pictureHeight <= 0 ||
        !FrameSizeFits(static_cast<uint32_t>(pictureWidth), static_cast<uint32_t>(pictureHeight))) {
        return -1;
    }
    *width = pictureWidth;
    *height = pictureHeight;
    return 0;
}

int32_t ReadJpegGrayScaled(JpegDecoder* decoder, const uint8_t* data, uint32_t length, int32_t minWidth,
                           int32_t minHeight, uint8_t* gray, size_t capacity, int32_t* fullWidth, int32_t* fullHeight,
                           int32_t* width, int32_t* height)
{
    return ReadJpegScaled(decoder, data, length, minWidth, minHeight, TJPF_GRAY, 1, gray, capacity, fullWidth,
                          fullHeight, width, height);
}

int32_t ReadJpegColourScaled(JpegDecoder* decoder, const uint8_t* data, uint32_t length, int32_t minWidth,
                             int32_t minHeight, uint8_t* bgrx, size_t capacity, int32_t* fullWidth,
                             int32_t* fullHeight, int32_t* width, int32_t* height)
{
    // The decompressor writes 255 into the unused fourth byte.
    return ReadJpegScaled(decoder, data, length, minWidth, minHeight, TJPF_BGRX, 4, bgrx, capacity, fullWidth,
                          fullHeight, width, height);
}

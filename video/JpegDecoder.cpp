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
    if (decoder->handle == nullptr) {
        ResetJpegDecoder(decoder);
        if (decoder->handle == nullptr) {
            return -1;
        }
    }
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colorspace = 0;
    if (tjDecompressHeader3(decoder->handle, data, length, &width, &height, &subsampling, &colorspace) != 0) {
        return -1;
    }
    if (width <= 0 || height <= 0 || !FrameSizeFits(static_cast<uint32_t>(width), static_cast<uint32_t>(height))) {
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

int32_t ReadJpegGrayScaled(JpegDecoder* decoder, const uint8_t* data, uint32_t length, int32_t minWidth,
                           int32_t minHeight, uint8_t* gray, size_t capacity, int32_t* fullWidth, int32_t* fullHeight,
                           int32_t* width, int32_t* height)
{
    if (decoder->handle == nullptr) {
        ResetJpegDecoder(decoder);
        if (decoder->handle == nullptr) {
            return -1;
        }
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
    if (static_cast<size_t>(scaledWidth) * static_cast<size_t>(scaledHeight) > capacity) {
        return -1;
    }
    if (tjDecompress2(decoder->handle, data, length, gray, scaledWidth, scaledWidth, scaledHeight, TJPF_GRAY, 0) != 0) {
        ResetJpegDecoder(decoder);
        return -1;
    }
    *fullWidth = pictureWidth;
    *fullHeight = pictureHeight;
    *width = scaledWidth;
    *height = scaledHeight;
    return 0;
}

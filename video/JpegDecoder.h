// The JPEG side of a view's decoder: one decompressor, kept from packet to packet and made
// afresh after a failure so that the next packet starts clean.
#pragma once

#include <cstddef>
#include <cstdint>

struct DecodedFrame;

struct JpegDecoder {
    void* handle = nullptr;   // the decompressor; none after a failed re-creation
};

// Null when the decoder cannot be made.
JpegDecoder* CreateJpegDecoder();
void FreeJpegDecoder(JpegDecoder* decoder);
// Drops the decompressor's state and makes a new one.
void ResetJpegDecoder(JpegDecoder* decoder);

// Decodes a whole JPEG stream into the frame, bottom row first, packed BGR, grayscale expanded
// to three equal components. The header's size is set in the frame before the image data is
// read and stays when that fails. 0, or -1 on failure.
int32_t ReadJpegImage(JpegDecoder* decoder, const uint8_t* data, uint32_t length, DecodedFrame* frame);

// Decodes the stream's luma only, scaled down by the decompressor's own scaling to the smallest
// size of at least `minWidth` x `minHeight` it offers (its own size when smaller), top row first,
// into `gray` (at most `capacity` bytes). The picture's own size goes to `fullWidth` and
// `fullHeight`, the decoded one to `width` and `height`. 0, or -1 on failure or when the scaled
// picture would not fit.
int32_t ReadJpegGrayScaled(JpegDecoder* decoder, const uint8_t* data, uint32_t length, int32_t minWidth,
                           int32_t minHeight, uint8_t* gray, size_t capacity, int32_t* fullWidth, int32_t* fullHeight,
                           int32_t* width, int32_t* height);

// The stream's own size from its header into `width` and `height`. 0, or -1 when the header
// cannot be read or the picture would not fit a frame buffer.
int32_t ReadJpegSize(JpegDecoder* decoder, const uint8_t* data, uint32_t length, int32_t* width, int32_t* height);

// As ReadJpegGrayScaled, in colour: 4 bytes a pixel (blue, green, red, 255), top row first, rows
// without gaps, into `bgrx` (at most `capacity` bytes).
int32_t ReadJpegColourScaled(JpegDecoder* decoder, const uint8_t* data, uint32_t length, int32_t minWidth,
                             int32_t minHeight, uint8_t* bgrx, size_t capacity, int32_t* fullWidth,
                             int32_t* fullHeight, int32_t* width, int32_t* height);

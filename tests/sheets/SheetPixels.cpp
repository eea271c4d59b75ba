/*
 * Reads a written sheet back as RGB pixels, top row first, choosing the reader from the file's
 * first two bytes: a JPEG start marker goes to the project's JPEG decoder, anything else non-empty
 * to Cairo's PNG reader. A file that is empty, missing or unreadable gives width 0 and no pixels.
 * Near and InkIn then compare those pixels with an expected colour, counting the ones that stray.
 */
#include "tests/sheets/SheetPixels.h"

#include <cairo.h>

#include <cstdlib>

#include "tests/support/FileBytes.h"
#include "video/DecodedFrame.h"
#include "video/JpegDecoder.h"

namespace {

// Cairo's image surface keeps each pixel as a native 32-bit word with red in bits 16–23, green in
// 8–15 and blue in 0–7; alpha is dropped. Rows start `stride` bytes apart, which may be more than
// width × 4.
SheetPixels ReadPng(const std::string& path)
{
    SheetPixels sheet;
    cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        sheet.width = cairo_image_surface_get_width(surface);
        sheet.height = cairo_image_surface_get_height(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        const uint8_t* rows = cairo_image_surface_get_data(surface);
        for (int32_t y = 0; y < sheet.height; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(rows + static_cast<size_t>(y) * stride);
            for (int32_t x = 0; x < sheet.width; ++x) {
                const uint32_t pixel = row[x];
                sheet.pixels.push_back(Rgb{static_cast<int32_t>(pixel >> 16 & 0xff), static_cast<int32_t>(pixel >> 8 & 0xff),
                                           static_cast<int32_t>(pixel & 0xff)});
            }
        }
    }
    // Cairo returns an error surface rather than null on failure, so destroying it here covers
    // both paths.
    cairo_surface_destroy(surface);
    return sheet;
}

SheetPixels ReadJpeg(const std::vector<uint8_t>& bytes)
{
    SheetPixels sheet;
    DecodedFrame frame;
    JpegDecoder* decoder = CreateJpegDecoder();
    if (decoder != nullptr && AllocateFramePixels(&frame) &&
        ReadJpegImage(decoder, bytes.data(), static_cast<uint32_t>(bytes.size()), &frame) == 0) {
        sheet.width = static_cast<int32_t>(frame.width);
        sheet.height = static_cast<int32_t>(frame.height);
        // The decoder gives the bottom row first.
        for (int32_t y = sheet.height - 1; y >= 0; --y) {
            // Each decoded row is width × 3 bytes in blue, green, red order, hence the swap below.
            const uint8_t* row = frame.pixels + static_cast<size_t>(y) * frame.width * 3;
            for (int32_t x = 0; x < sheet.width; ++x) {
                sheet.pixels.push_back(Rgb{row[x * 3 + 2], row[x * 3 + 1], row[x * 3]});
            }
        }
    }
    // Both frees run on every path, including when the decoder or the frame's pixels could not be
    // had.
    FreeFramePixels(&frame);
    FreeJpegDecoder(decoder);
    return sheet;
}

}  // namespace

SheetPixels ReadSheet(const std::string& path)
{
    const std::vector<uint8_t> bytes = ReadFileBytes(path);
    if (bytes.size() >= 2 && bytes[0] == 0xff && bytes[1] == 0xd8) {
        return ReadJpeg(bytes);
    }
    return bytes.empty() ? SheetPixels{} : ReadPng(path);
}

bool Near(const Rgb& a, const Rgb& b, int32_t tolerance)
{
    // Each component is compared on its own, with the bound inclusive: (100,100,100) and
    // (112,90,100) are Near at tolerance 12 but not at 11.
    return abs(a.red - b.red) <= tolerance && abs(a.green - b.green) <= tolerance && abs(a.blue - b.blue) <= tolerance;
}

// At does not check bounds, so the box must lie inside the sheet; a box of zero width or height
// counts 0.
int32_t InkIn(const SheetPixels& sheet, const SheetBox& box, const Rgb& background, int32_t tolerance)
{
    int32_t ink = 0;
    for (int32_t y = box.y; y < box.y + box.height; ++y) {
        for (int32_t x = box.x; x < box.x + box.width; ++x) {
            ink += Near(sheet.At(x, y), background, tolerance) ? 0 : 1;
        }
    }
    return ink;
}

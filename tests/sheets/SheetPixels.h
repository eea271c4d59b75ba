// A written contact sheet read back for its pixels: a PNG through Cairo, a JPEG through the
// project's own decoder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sheets/ContactSheet.h"

struct Rgb {
    int32_t red = 0;
    int32_t green = 0;
    int32_t blue = 0;
};

struct SheetPixels {
    int32_t width = 0;   // 0: the file is neither a PNG nor a JPEG that can be read
    int32_t height = 0;
    std::vector<Rgb> pixels;   // top row first

    Rgb At(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

SheetPixels ReadSheet(const std::string& path);

// Whether each component lies within `tolerance` of the other's.
bool Near(const Rgb& a, const Rgb& b, int32_t tolerance);
// The pixels of `box` (inside the sheet) further than `tolerance` from `background`: text drawn.
int32_t InkIn(const SheetPixels& sheet, const SheetBox& box, const Rgb& background, int32_t tolerance);

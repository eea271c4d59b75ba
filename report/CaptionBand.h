// A report picture: a camera's frame at its own size with a band under it, the camera's name on
// the left and the frame's time as its caption shows it on the right.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>

constexpr int32_t kCaptionBandHeight = 28;
// The band's colour, and that of its text (grey levels).
constexpr uint8_t kCaptionBandGrey = 0x20;
constexpr uint8_t kCaptionTextGrey = 0xf0;

// The frame (packed blue, green, red, top row first) with its band, or null when it cannot be
// drawn. The caller destroys it. Safe to call from several threads at once.
cairo_surface_t* CaptionedFrame(const uint8_t* bgr, int32_t width, int32_t height, const std::string& camera,
                                const std::string& caption);

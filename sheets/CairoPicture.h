// What drawings made without a window share: a frame's pixels as a Cairo surface, a Pango layout
// of a given font, and a drawing as PNG bytes in memory.
#pragma once

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cstdint>
#include <mutex>
#include <vector>

// A surface (CAIRO_FORMAT_RGB24) holding a copy of `pixels`: `bytesPerPixel` 3 (blue, green, red)
// or 4 (blue, green, red, unused), rows without gaps, top row first. Null when it cannot be made;
// the caller destroys it.
cairo_surface_t* PictureSurface(const uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel);

// Held around laying out and drawing text wherever several threads draw at once (a report's pages
// and its pictures' captions): Pango's font maps and fontconfig's caches are shared within the
// process and not all of their versions take calls from several threads at a time.
std::mutex& TextLock();

// A layout for `cr` in `font` ("DejaVu Sans 10"), wrapping at words (within a word where one is
// too long) and, with `lines` > 0, cut with an ellipsis after that many lines. The caller unrefs it.
PangoLayout* MakeTextLayout(cairo_t* cr, const char* font, PangoAlignment alignment, int32_t lines);

// How hard a PNG is squeezed: kSmall as Cairo's own writer does (every filter tried, deflate at its
// default level), kFast about five times faster for files a fifth larger (one filter, the fastest
// deflate), for pictures made by the hundred.
enum class PngEffort { kSmall, kFast };

// An image surface (RGB24 or ARGB32, drawn as opaque) encoded as an 8-bit RGB PNG into `bytes`.
// False when it cannot be.
bool EncodePng(cairo_surface_t* surface, PngEffort effort, std::vector<uint8_t>* bytes);

/*
 * Helpers shared by drawings made off screen. PictureSurface copies packed frame pixels into a new
 * Cairo surface, and TextLock and MakeTextLayout serve text drawing. EncodePng checks an image
 * surface and hands it to WritePng, which feeds libpng one RGB row at a time into a byte vector.
 * Under AddressSanitizer the file also supplies the leak checker's suppressions.
 */
#include "sheets/CairoPicture.h"

#include <png.h>

#include <csetjmp>
#include <cstddef>
#include <cstring>

cairo_surface_t* PictureSurface(const uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel)
{
    if (pixels == nullptr || width <= 0 || height <= 0 || (bytesPerPixel != 3 && bytesPerPixel != 4)) {
        return nullptr;
    }
    cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    if (cairo_surface_status(picture) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(picture);
        return nullptr;
    }
    // Flushing before writing to the data directly, and marking it dirty afterwards, keeps Cairo
    // from overwriting or ignoring the new pixels.
    cairo_surface_flush(picture);
    uint8_t* rows = cairo_image_surface_get_data(picture);
    // The surface's rows may be padded, since `stride` can exceed width * 4, so pixels are copied
    // row by row.
    const size_t stride = static_cast<size_t>(cairo_image_surface_get_stride(picture));
    const size_t rowBytes = static_cast<size_t>(width) * bytesPerPixel;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* in = pixels + static_cast<size_t>(y) * rowBytes;
        uint8_t* out = rows + static_cast<size_t>(y) * stride;
        if (bytesPerPixel == 4) {
            memcpy(out, in, rowBytes);
            continue;
        }
        // Cairo's pixel is a 32-bit 0x00RRGGBB in the machine's own byte order.
        for (int32_t x = 0; x < width; ++x, in += 3, out += 4) {
            // Blue goes to the low byte and red to bits 16-23, so the value is 0x00RRGGBB on any
            // machine, and memcpy stores it in the machine's own order.
            const uint32_t pixel = static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 |
                                   static_cast<uint32_t>(in[2]) << 16;
            memcpy(out, &pixel, 4);
        }
    }
    cairo_surface_mark_dirty(picture);
    return picture;
}

std::mutex& TextLock()
{
    // A function-local static is built once, even when first reached from several threads at once,
    // and every caller gets the same mutex.
    static std::mutex lock;
    return lock;
}

PangoLayout* MakeTextLayout(cairo_t* cr, const char* font, PangoAlignment alignment, int32_t lines)
{
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* description = pango_font_description_from_string(font);
    pango_layout_set_font_description(layout, description);
    pango_font_description_free(description);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    if (lines > 0) {
        pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
        // A negative height in Pango counts lines: 2 becomes -2, at most two lines before the
        // ellipsis. Wrapping and ellipsizing take effect only once a width is set on the layout.
        pango_layout_set_height(layout, -lines);
    }
    pango_layout_set_alignment(layout, alignment);
    return layout;
}

namespace {

void AppendBytes(png_structp png, png_bytep data, png_size_t length)
{
    // The io pointer is the vector passed to png_set_write_fn; each chunk is appended, so the PNG
    // grows in memory.
    auto* bytes = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    bytes->insert(bytes->end(), data, data + length);
}

// Writing into memory leaves nothing to flush.
void FlushNothing(png_structp) {}

// libpng reports its errors with a long jump back here: nothing with a destructor lives in this
// function, and `row` (width * 3 bytes) and `bytes` belong to the caller.
bool WritePng(cairo_surface_t* surface, PngEffort effort, uint8_t* row, std::vector<uint8_t>* bytes)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // A failed create, or any later libpng error landing here, destroys what was made and returns
    // false.
    if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    const int32_t width = cairo_image_surface_get_width(surface);
    const int32_t height = cairo_image_surface_get_height(surface);
    const size_t stride = static_cast<size_t>(cairo_image_surface_get_stride(surface));
    const uint8_t* rows = cairo_image_surface_get_data(surface);
    png_set_write_fn(png, bytes, AppendBytes, FlushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (effort == PngEffort::kFast) {
        // kFast uses only the Up filter and deflate level 1; kSmall keeps libpng's defaults.
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
        png_set_compression_level(png, 1);
    }
    png_write_info(png, info);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* in = rows + static_cast<size_t>(y) * stride;
        for (int32_t x = 0; x < width; ++x, in += 4) {
            // The top byte is dropped, so an ARGB32 surface's alpha is ignored and the PNG comes
            // out opaque.
            uint32_t pixel = 0;   // 0x??RRGGBB in the machine's own byte order
            memcpy(&pixel, in, 4);
            row[x * 3] = static_cast<uint8_t>(pixel >> 16);
            row[x * 3 + 1] = static_cast<uint8_t>(pixel >> 8);
            row[x * 3 + 2] = static_cast<uint8_t>(pixel);
        }
        png_write_row(png, row);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool EncodePng(cairo_surface_t* surface, PngEffort effort, std::vector<uint8_t>* bytes)
{
    // Cleared first, so a false return before encoding leaves `bytes` empty; a libpng failure can
    // still leave part of an encoding in it.
    bytes->clear();
    const cairo_format_t format = cairo_image_surface_get_format(surface);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
        (format != CAIRO_FORMAT_RGB24 && format != CAIRO_FORMAT_ARGB32) || cairo_image_surface_get_width(surface) <= 0 ||
        cairo_image_surface_get_height(surface) <= 0) {
        return false;
    }
    // Writes any pending drawing into the surface's data before it is read.
    cairo_surface_flush(surface);
    // One RGB row at 3 bytes per pixel. The buffer lives here, outside the function libpng may
    // jump across, so its destructor still runs.
    std::vector<uint8_t> row(static_cast<size_t>(cairo_image_surface_get_width(surface)) * 3);
    return WritePng(surface, effort, row.data(), bytes);
}

// Fontconfig keeps its configuration for the life of the process and frees none of it at exit;
// the leak checker of sanitizer builds is told so, and still judges everything else.
#if defined(__SANITIZE_ADDRESS__)
#define KVR_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KVR_LEAK_CHECKED 1
#endif
#endif
#ifdef KVR_LEAK_CHECKED
// The leak sanitizer runtime looks this function up by name and reads its text as suppression
// rules, one per line.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
#endif

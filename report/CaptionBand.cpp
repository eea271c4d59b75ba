/*
 * Builds a report picture. The frame is copied onto a taller RGB24 surface, the strip below it is
 * filled with the band grey, and the caption and the camera name are each drawn in it as one Pango
 * line. The caption is drawn first, so its measured width decides how much room the name gets.
 */
#include "report/CaptionBand.h"

#include <algorithm>

#include "report/ReportText.h"
#include "sheets/CairoPicture.h"

namespace {

constexpr char kBandFont[] = "DejaVu Sans 10";
constexpr int32_t kBandMargin = 6;

// One line of `text` in `width` pixels from `left`, cut with an ellipsis; the width it took.
int32_t DrawBandText(cairo_t* cr, const std::string& text, PangoAlignment alignment, int32_t left, int32_t top,
                     int32_t width)
{
    PangoLayout* layout = MakeTextLayout(cr, kBandFont, alignment, 1);
    const std::string valid = ValidText(text);
    pango_layout_set_text(layout, valid.c_str(), static_cast<int>(valid.size()));
    // Pango widths are in Pango units. The width is at least one pixel, so a name squeezed to zero
    // or less width still gets a valid layout width.
    pango_layout_set_width(layout, std::max(1, width) * PANGO_SCALE);
    int textWidth = 0;
    int textHeight = 0;
    pango_layout_get_pixel_size(layout, &textWidth, &textHeight);
    cairo_move_to(cr, left, top + (kCaptionBandHeight - textHeight) / 2);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
    return textWidth;
}

}  // namespace

cairo_surface_t* CaptionedFrame(const uint8_t* bgr, int32_t width, int32_t height, const std::string& camera,
                                const std::string& caption)
{
    cairo_surface_t* frame = PictureSurface(bgr, width, height, 3);
    if (frame == nullptr) {
        return nullptr;
    }
    // The frame keeps its rows at the top, and the band takes rows height to height + 27 below it.
    cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height + kCaptionBandHeight);
    cairo_t* cr = cairo_create(picture);
    cairo_set_source_surface(cr, frame, 0, 0);
    cairo_paint(cr);
    cairo_surface_destroy(frame);
    constexpr double band = kCaptionBandGrey / 255.0;
    constexpr double ink = kCaptionTextGrey / 255.0;
    cairo_set_source_rgb(cr, band, band, band);
    cairo_rectangle(cr, 0, height, width, kCaptionBandHeight);
    cairo_fill(cr);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
    cairo_set_source_rgb(cr, ink, ink, ink);
    {
        // Both lines are laid out and drawn only while holding the mutex that TextLock returns.
        const std::lock_guard<std::mutex> hold(TextLock());
        // The time whole where it fits; the name takes what is left.
        const int32_t inner = width - 2 * kBandMargin;
        const int32_t timeWidth = DrawBandText(cr, caption, PANGO_ALIGN_RIGHT, kBandMargin, height, inner);
        // On a 640-pixel frame, inner is 628. A caption 200 pixels wide leaves the name 628 - 200
        // - 6 = 422. A caption wider than inner - 6 leaves the name one pixel.
        DrawBandText(cr, camera, PANGO_ALIGN_LEFT, kBandMargin, height, inner - timeWidth - kBandMargin);
    }
    const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    // A failed drawing or a failed surface is freed here and yields null, so the caller gets
    // either a whole picture or nothing.
    if (!drawn || cairo_surface_status(picture) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(picture);
        return nullptr;
    }
    // Finishes any drawing cairo still has pending before the caller reads the pixels.
    cairo_surface_flush(picture);
    return picture;
}

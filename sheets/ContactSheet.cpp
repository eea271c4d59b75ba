/*
 * Draws tiles in a grid on one image and saves it as PNG or JPEG, the format chosen by the path's
 * ending. WriteContactSheet checks the format, the layout (through ContactSheetSize) and every
 * tile. It then draws on an RGB24 surface with DrawSheet, encodes with EncodeSheet and only then
 * writes with WriteBeside, so any earlier failure leaves the path untouched. ContactSheetSize and
 * SheetTileBox share one geometry: a margin around and between tiles, an optional title band at
 * the top and a text band under each tile.
 */
#include "sheets/ContactSheet.h"

#include <cairo.h>
#include <fcntl.h>
#include <pango/pangocairo.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "sheets/CairoPicture.h"
#include "video/JpegEncoder.h"

namespace {

enum class SheetFormat { kNone, kPng, kJpeg };

constexpr char kTextFont[] = "DejaVu Sans 10";
constexpr char kTitleFont[] = "DejaVu Sans Bold 10";
// Greys on Cairo's 0..1 scale: a dark background, a lighter grey for tiles without a picture and
// near-white text.
constexpr double kBackground = 0x20 / 255.0;
constexpr double kPlaceholder = 0x58 / 255.0;
constexpr double kTextColour = 0xe8 / 255.0;
constexpr int32_t kJpegQuality = 90;
// Room between a tile and the first line of its text.
constexpr int32_t kTextGap = 2;

SheetFormat FormatOf(const std::string& path)
{
    // Only a dot after the last slash starts an ending: "shots.v2/sheet" has none. "A.JPEG" counts
    // as JPEG because the ending is lowercased.
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return SheetFormat::kNone;
    }
    std::string ending = path.substr(dot + 1);
    // tolower gets the byte as unsigned char, so bytes above 0x7F stay defined.
    std::transform(ending.begin(), ending.end(), ending.begin(), [](unsigned char c) { return std::tolower(c); });
    return ending == "png" ? SheetFormat::kPng : ending == "jpg" || ending == "jpeg" ? SheetFormat::kJpeg : SheetFormat::kNone;
}

bool TileIsSane(const SheetTile& tile)
{
    // A tile without pixels is drawn as a placeholder, so its sizes are not checked.
    return tile.bgra == nullptr || (tile.width > 0 && tile.height > 0 && tile.width <= kSheetMostTileSide &&
                                    tile.height <= kSheetMostTileSide);
}

int32_t ColumnsFor(size_t count, const SheetLayout& layout)
{
    // Fewer tiles than columns narrows the sheet: 3 tiles with 4 columns make 3 columns.
    return static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(layout.columns), count));
}

int32_t TitleBand(const SheetLayout& layout)
{
    return layout.title.empty() ? 0 : kSheetTitleHeight;
}

// The picture drawn into its box, centred, proportions kept; 1:1 when it fits the box exactly.
bool DrawPicture(cairo_t* cr, const SheetTile& tile, const SheetBox& box)
{
    cairo_surface_t* picture = PictureSurface(tile.bgra, tile.width, tile.height, 4);
    if (picture == nullptr) {
        return false;
    }

    // The picture is fitted by its tighter side: 640x480 in a 320x320 box scales by 0.5 to 320x240
    // and sits 40 pixels down. The max with 1 keeps a tiny scale from producing an empty picture.
    const double scale = std::min(static_cast<double>(box.width) / tile.width, static_cast<double>(box.height) / tile.height);
    const int32_t drawnWidth = std::max(1, static_cast<int32_t>(std::lround(tile.width * scale)));
    const int32_t drawnHeight = std::max(1, static_cast<int32_t>(std::lround(tile.height * scale)));
    const int32_t left = box.x + (box.width - drawnWidth) / 2;
    const int32_t top = box.y + (box.height - drawnHeight) / 2;
    cairo_save(cr);
    cairo_rectangle(cr, left, top, drawnWidth, drawnHeight);
    // The clip stops filtering from spilling past the drawn rectangle. Pad extend repeats the edge
    // pixels, so the GOOD filter does not blend in transparency at the borders.
    cairo_clip(cr);
    cairo_translate(cr, left, top);
    cairo_scale(cr, static_cast<double>(drawnWidth) / tile.width, static_cast<double>(drawnHeight) / tile.height);
    cairo_set_source_surface(cr, picture, 0, 0);
    const bool exact = drawnWidth == tile.width && drawnHeight == tile.height;
    // Nearest sampling at 1:1 keeps every pixel exact; GOOD smooths the picture when it is scaled.
    cairo_pattern_set_filter(cairo_get_source(cr), exact ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_paint(cr);
    // Restoring drops the clip and transform before the next tile; the surface is destroyed only
    // after it has been painted.
    cairo_restore(cr);
    cairo_surface_destroy(picture);
    return true;
}

// At most two lines of `text` in a band `width` wide from (x, y), the rest cut with an ellipsis.
void DrawText(cairo_t* cr, PangoLayout* layout, const std::string& text, int32_t x, int32_t y, int32_t width)
{
    pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
    // Pango widths are in its own units, PANGO_SCALE per pixel. Setting the width is what makes
    // the layout wrap and cut.
    pango_layout_set_width(layout, width * PANGO_SCALE);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
}

int32_t DrawSheet(const std::vector<SheetTile>& tiles, const SheetLayout& layout, int32_t width, cairo_t* cr)
{
    cairo_set_source_rgb(cr, kBackground, kBackground, kBackground);
    cairo_paint(cr);
    // Grey antialiasing: the sheet is a picture, not a screen with a known subpixel order.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);

    // One layout serves every tile's text; only the text and width change.
    PangoLayout* text = MakeTextLayout(cr, kTextFont, PANGO_ALIGN_CENTER, 2);
    bool drawn = true;
    // The loop stops at the first picture that cannot be made, the title is skipped, and the
    // result is kSheetDrawFailed.
    for (size_t i = 0; i < tiles.size() && drawn; ++i) {
        const SheetBox box = SheetTileBox(tiles.size(), layout, i);
        if (tiles[i].bgra != nullptr) {
            drawn = DrawPicture(cr, tiles[i], box);
        } else {
            cairo_set_source_rgb(cr, kPlaceholder, kPlaceholder, kPlaceholder);
            cairo_rectangle(cr, box.x, box.y, box.width, box.height);
            cairo_fill(cr);
        }
        cairo_set_source_rgb(cr, kTextColour, kTextColour, kTextColour);
        // The text starts kTextGap below the tile's box, inside the band ContactSheetSize leaves
        // for it.
        DrawText(cr, text, tiles[i].text, box.x, box.y + box.height + kTextGap, box.width);
    }
    g_object_unref(text);
    if (drawn && !layout.title.empty()) {
        PangoLayout* title = MakeTextLayout(cr, kTitleFont, PANGO_ALIGN_LEFT, 2);
        cairo_set_source_rgb(cr, kTextColour, kTextColour, kTextColour);
        // The title spans the sheet inside the margins, in the band TitleBand reserves above the
        // first row.
        DrawText(cr, title, layout.title, kSheetMargin, kSheetMargin, width - 2 * kSheetMargin);
        g_object_unref(title);
    }
    // cairo_status catches any error Cairo recorded on the context while drawing.
    return drawn && cairo_status(cr) == CAIRO_STATUS_SUCCESS ? kSheetOk : kSheetDrawFailed;
}

// The sheet's pixels, packed blue, green, red, top row first, for the JPEG encoder.
std::vector<uint8_t> PackedBgr(cairo_surface_t* sheet)
{
    const int32_t width = cairo_image_surface_get_width(sheet);
    const int32_t height = cairo_image_surface_get_height(sheet);
    const int stride = cairo_image_surface_get_stride(sheet);
    const uint8_t* rows = cairo_image_surface_get_data(sheet);
    // Packed without row padding, unlike the surface with its stride.
    std::vector<uint8_t> bgr(static_cast<size_t>(width) * height * 3);
    uint8_t* out = bgr.data();
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = rows + static_cast<size_t>(y) * stride;
        for (int32_t x = 0; x < width; ++x) {
            uint32_t pixel = 0;   // 0x00RRGGBB in the machine's own byte order
            memcpy(&pixel, row + static_cast<size_t>(x) * 4, 4);
            *out++ = static_cast<uint8_t>(pixel);
            *out++ = static_cast<uint8_t>(pixel >> 8);
            *out++ = static_cast<uint8_t>(pixel >> 16);
        }
    }
    return bgr;
}

int32_t EncodeSheet(cairo_surface_t* sheet, SheetFormat format, std::vector<uint8_t>* bytes)
{
    // Drawing is flushed into the surface's data before either encoder reads it.
    cairo_surface_flush(sheet);
    if (format == SheetFormat::kPng) {
        // A sheet is encoded only once, so PNG uses the smaller, slower setting.
        return EncodePng(sheet, PngEffort::kSmall, bytes) ? kSheetOk : kSheetDrawFailed;
    }
    // Any format other than PNG arrives here as JPEG, because the caller has already turned away
    // kNone.
    const std::vector<uint8_t> bgr = PackedBgr(sheet);
    return EncodeJpeg(bgr.data(), static_cast<uint32_t>(cairo_image_surface_get_width(sheet)),
                      static_cast<uint32_t>(cairo_image_surface_get_height(sheet)), kJpegQuality, false, bytes) == 0
               ? kSheetOk
               : kSheetDrawFailed;
}

bool WriteAll(int descriptor, const std::vector<uint8_t>& bytes)
{
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t now = write(descriptor, bytes.data() + written, bytes.size() - written);
        // A write interrupted by a signal is retried; after a short write the loop continues from
        // where it stopped.
        if (now < 0 && errno == EINTR) {
            continue;
        }
        // A write of zero bytes counts as failure, so the loop cannot spin forever.
        if (now <= 0) {
            return false;
        }
        written += static_cast<size_t>(now);
    }
    return true;
}

// The bytes under a name of their own beside `path` (made new, never over another file), then
// moved onto it; whatever fails, the temporary file is gone and `path` is as it was.
int32_t WriteBeside(const std::string& path, const std::vector<uint8_t>& bytes)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The temporary file is named beside the target so the rename stays within one directory,
        // e.g. "sheet.png.4321-0.partial". The process id and attempt number keep concurrent
        // writers apart.
        const std::string temporary = path + "." + std::to_string(getpid()) + "-" + std::to_string(attempt) + ".partial";
        // O_EXCL fails on a name that already exists instead of opening it, and a taken name moves
        // on to the next attempt. Any other open error ends the write.
        const int descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor < 0) {
            if (errno == EEXIST) {
                continue;
            }
            return kSheetWriteFailed;
        }
        const bool written = WriteAll(descriptor, bytes);
        // close is checked because a write error can first show up when the file is closed.
        const bool closed = close(descriptor) == 0;
        // rename replaces `path` in one step, so readers see either the old file or the whole new
        // one.
        if (written && closed && rename(temporary.c_str(), path.c_str()) == 0) {
            return kSheetOk;
        }
        unlink(temporary.c_str());
        return kSheetWriteFailed;
    }
    // All 100 temporary names were taken.
    return kSheetWriteFailed;
}

}  // namespace

int32_t ContactSheetSize(size_t count, const SheetLayout& layout, int32_t* width, int32_t* height)
{
    // A sheet needs at least one tile, at least one column and positive tile sides. The count and
    // the tile sides are bounded before any arithmetic is done.
    if (count == 0 || count > static_cast<size_t>(kSheetMostSide) || layout.columns < 1 || layout.tileWidth < 1 ||
        layout.tileHeight < 1 || layout.tileWidth > kSheetMostTileSide || layout.tileHeight > kSheetMostTileSide) {
        return kSheetBadLayout;
    }
    const int64_t columns = ColumnsFor(count, layout);
    // Rows round up: 10 tiles in 4 columns take 3 rows.
    const int64_t rows = (static_cast<int64_t>(count) + columns - 1) / columns;
    // Each column adds a tile and the margin after it, on top of one leading margin. Each row adds
    // a tile, its text band and a margin, below the top margin and any title.
    const int64_t sheetWidth = kSheetMargin + columns * (layout.tileWidth + kSheetMargin);
    const int64_t sheetHeight =
        kSheetMargin + TitleBand(layout) + rows * (layout.tileHeight + kSheetTextHeight + kSheetMargin);
    // Cairo's limit on either side, and its rows must be addressable with an int.
    if (sheetWidth > kSheetMostSide || sheetHeight > kSheetMostSide || sheetWidth * 4 * sheetHeight > INT32_MAX) {
        return kSheetBadLayout;
    }
    *width = static_cast<int32_t>(sheetWidth);
    *height = static_cast<int32_t>(sheetHeight);
    return kSheetOk;
}

bool IsContactSheetPath(const std::string& path)
{
    return FormatOf(path) != SheetFormat::kNone;
}

SheetBox SheetTileBox(size_t count, const SheetLayout& layout, size_t index)
{
    // The max with 1 avoids dividing by zero when `count` is 0 and ColumnsFor gives 0.
    const size_t columns = static_cast<size_t>(std::max(1, ColumnsFor(count, layout)));
    SheetBox box;
    // Tiles fill each row left to right: with 4 columns, index 5 sits in column 1 of row 1.
    box.x = kSheetMargin + static_cast<int32_t>(index % columns) * (layout.tileWidth + kSheetMargin);
    box.y = kSheetMargin + TitleBand(layout) +
            static_cast<int32_t>(index / columns) * (layout.tileHeight + kSheetTextHeight + kSheetMargin);
    box.width = layout.tileWidth;
    box.height = layout.tileHeight;
    return box;
}

int32_t WriteContactSheet(const std::vector<SheetTile>& tiles, const SheetLayout& layout, const std::string& path)
{
    const SheetFormat format = FormatOf(path);
    if (format == SheetFormat::kNone) {
        return kSheetBadFormat;
    }
    int32_t width = 0;
    int32_t height = 0;
    // Every tile is checked before anything is drawn.
    if (ContactSheetSize(tiles.size(), layout, &width, &height) != kSheetOk ||
        !std::all_of(tiles.begin(), tiles.end(), TileIsSane)) {
        return kSheetBadLayout;
    }
    cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    if (cairo_surface_status(sheet) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(sheet);
        return kSheetDrawFailed;
    }
    cairo_t* cr = cairo_create(sheet);
    int32_t result = DrawSheet(tiles, layout, width, cr);
    // The context is destroyed before encoding, which ends its use of the surface.
    cairo_destroy(cr);
    std::vector<uint8_t> bytes;
    if (result == kSheetOk) {
        result = EncodeSheet(sheet, format, &bytes);
    }
    cairo_surface_destroy(sheet);
    // Only a fully drawn and encoded sheet is written. Otherwise the draw or encode result is
    // returned and `path` is never touched.
    return result == kSheetOk ? WriteBeside(path, bytes) : result;
}

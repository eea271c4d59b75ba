// A contact sheet drawn without a window (Cairo, with Pango for the text): pictures in rows, in
// the order given, each with a line of text under it, and a title above them all; written as a
// PNG (Cairo's own) or a JPEG. A missing picture is drawn as a grey placeholder with its text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct SheetTile {
    const uint8_t* bgra = nullptr;   // width * height * 4 bytes (blue, green, red, 255), top row
    int32_t width = 0;               // first; null: a placeholder of the sheet's tile size
    int32_t height = 0;
    std::string text;                // under the picture
};

struct SheetLayout {
    int32_t columns = 5;
    int32_t tileWidth = 160;         // every tile's picture is drawn in this box, proportions kept
    int32_t tileHeight = 120;
    std::string title;               // above the tiles; none when empty
};

constexpr int32_t kSheetOk = 0;
constexpr int32_t kSheetBadLayout = -1;   // no tiles, or sizes out of reason
constexpr int32_t kSheetDrawFailed = -2;
constexpr int32_t kSheetWriteFailed = -3;  // the file cannot be written (nothing is left behind)
constexpr int32_t kSheetBadFormat = -4;    // the path ends neither in .png nor .jpg/.jpeg

// The sheet's measures, in pixels: a margin around and between the tiles, a band of two lines
// of text under each tile, and one of two lines for the title (when there is one). Fixed, so a
// sheet's size follows from its layout alone, whatever the fonts measure.
constexpr int32_t kSheetMargin = 8;
constexpr int32_t kSheetTextHeight = 36;
constexpr int32_t kSheetTitleHeight = 40;
// The largest tile box and picture, and the largest sheet (Cairo's own limit on either side).
constexpr int32_t kSheetMostTileSide = 4096;
constexpr int32_t kSheetMostSide = 32767;

// A rectangle of the sheet, in pixels from its top left corner.
struct SheetBox {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// The size of the sheet of `count` tiles: kSheetOk, or kSheetBadLayout when the layout is out of
// reason or the sheet would be too large. Fewer tiles than columns make a narrower sheet.
int32_t ContactSheetSize(size_t count, const SheetLayout& layout, int32_t* width, int32_t* height);
// The box of tile `index` of `count` (its picture; its text lies under it). Only for a layout
// ContactSheetSize accepts.
SheetBox SheetTileBox(size_t count, const SheetLayout& layout, size_t index);

// True when `path` ends in .png, .jpg or .jpeg (any case): a sheet can be written there.
bool IsContactSheetPath(const std::string& path);

// Draws the sheet and writes it to `path`, as its ending says. Writes to a temporary file beside
// it and renames it, so a failure never leaves half a file.
int32_t WriteContactSheet(const std::vector<SheetTile>& tiles, const SheetLayout& layout, const std::string& path);

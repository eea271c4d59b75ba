// Contact sheets: tiles of known colours written as PNG and JPEG and read back, each colour at its
// tile's place, pictures of other proportions kept whole inside their box, the text drawn; and
// the paths and layouts refused with nothing left behind.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "sheets/ContactSheet.h"
#include "tests/sheets/SheetPixels.h"
#include "tests/support/TempDir.h"

namespace {

// A picture of one colour, in the tiles' byte order.
std::vector<uint8_t> Flat(int32_t width, int32_t height, const Rgb& colour)
{
    // Four bytes a pixel (blue, green, red, then 255 for full alpha), width × height pixels in
    // all, so every pixel of the tile is the same colour.
    std::vector<uint8_t> bgra;
    for (int32_t i = 0; i < width * height; ++i) {
        bgra.insert(bgra.end(), {static_cast<uint8_t>(colour.blue), static_cast<uint8_t>(colour.green),
                                 static_cast<uint8_t>(colour.red), 255});
    }
    return bgra;
}

// Counts every entry directly in `folder`, subfolders included, without descending; the tests use
// it to show that nothing extra was written.
size_t FilesIn(const std::string& folder)
{
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) {
        ++count;
    }
    return count;
}

// Shrinks the box by `by` on every side; e.g. a 64×48 box at (10,10) inset by 3 becomes 58×42 at
// (13,13).
SheetBox Inset(const SheetBox& box, int32_t by)
{
    return SheetBox{box.x + by, box.y + by, box.width - 2 * by, box.height - 2 * by};
}

// The caption band of height kSheetTextHeight that lies directly below a tile's box.
SheetBox TextUnder(const SheetBox& box)
{
    return SheetBox{box.x, box.y + box.height, box.width, kSheetTextHeight};
}

// Four colours far apart in every component, so a tile of one cannot pass for another or for the
// background.
const Rgb kColours[] = {{220, 30, 30}, {30, 200, 40}, {40, 60, 230}, {240, 220, 20}};

}  // namespace

TEST(ContactSheet, TilesStandInOrderAtTheirPlacesInPngAndJpeg)
{
    TempDir dir;
    const SheetLayout layout{3, 64, 48, "rec.kvr, Camera 1"};
    std::vector<std::vector<uint8_t>> pictures;
    std::vector<SheetTile> tiles;
    for (size_t i = 0; i < std::size(kColours); ++i) {
        pictures.push_back(Flat(64, 48, kColours[i]));
        tiles.push_back(SheetTile{pictures.back().data(), 64, 48, "Mar 05,2010 14:07:0" + std::to_string(i) + ".000"});
    }
    // Null pixels with zero size make a tile that is drawn as a placeholder; it is checked further
    // down as a flat grey box with its caption.
    tiles.push_back(SheetTile{nullptr, 0, 0, "no picture"});   // the fifth: a placeholder
    int32_t width = 0;
    int32_t height = 0;
    // Five tiles in three columns make two rows, so the height counts two tile-and-caption rows
    // under the title.
    ASSERT_EQ(ContactSheetSize(tiles.size(), layout, &width, &height), kSheetOk);
    EXPECT_EQ(width, kSheetMargin + 3 * (64 + kSheetMargin));
    EXPECT_EQ(height, kSheetMargin + kSheetTitleHeight + 2 * (48 + kSheetTextHeight + kSheetMargin));

    for (const char* name : {"sheet.png", "sheet.JPG"}) {
        SCOPED_TRACE(name);
        // Index 6 is the first letter of the extension: 'p' in "sheet.png", 'J' in "sheet.JPG". A
        // PNG is lossless and must match exactly, while a JPEG is allowed 12 per component.
        const bool png = name[6] == 'p';
        const int32_t tolerance = png ? 0 : 12;
        ASSERT_EQ(WriteContactSheet(tiles, layout, dir.File(name)), kSheetOk);
        const SheetPixels sheet = ReadSheet(dir.File(name));
        ASSERT_EQ(sheet.width, width);
        ASSERT_EQ(sheet.height, height);
        // The top-left corner lies in the margin, so it gives the background colour without the
        // test having to assume it.
        const Rgb background = sheet.At(0, 0);
        for (size_t i = 0; i < std::size(kColours); ++i) {
            const SheetBox box = SheetTileBox(tiles.size(), layout, i);
            EXPECT_EQ(box.x, kSheetMargin + static_cast<int32_t>(i % 3) * (64 + kSheetMargin));
            // The whole box is the picture's colour (a JPEG's edges blur into the margin).
            EXPECT_EQ(InkIn(sheet, Inset(box, png ? 0 : 3), kColours[i], tolerance), 0) << "tile " << i;
            // More than 20 pixels in the caption band differing from the background by over 40
            // shows that the caption text was drawn.
            EXPECT_GT(InkIn(sheet, TextUnder(box), background, 40), 20) << "text under tile " << i;
        }
        const SheetBox placeholder = SheetTileBox(tiles.size(), layout, 4);
        // (32,24) is the middle of the 64×48 placeholder box. The colour is taken from the sheet,
        // then checked to be grey: unlike the background, with red, green and blue within 2 of
        // each other.
        const Rgb grey = sheet.At(placeholder.x + 32, placeholder.y + 24);
        EXPECT_FALSE(Near(grey, background, 16));
        EXPECT_TRUE(Near(grey, Rgb{grey.red, grey.red, grey.red}, 2));
        EXPECT_EQ(InkIn(sheet, Inset(placeholder, png ? 0 : 3), grey, tolerance), 0);
        EXPECT_GT(InkIn(sheet, TextUnder(placeholder), background, 40), 20);
        // The title, and nothing in the sixth place of the second row.
        EXPECT_GT(InkIn(sheet, SheetBox{kSheetMargin, kSheetMargin, width - 2 * kSheetMargin, kSheetTitleHeight},
                        background, 40), 50);
        // Asking for index 5 as if there were six tiles gives the box that stays empty in a
        // five-tile sheet. The height is grown by the caption band so that no stray caption is
        // missed either.
        SheetBox empty = SheetTileBox(6, layout, 5);
        empty.height += kSheetTextHeight;
        EXPECT_EQ(InkIn(sheet, Inset(empty, png ? 0 : 3), background, tolerance), 0);
    }
    // Only sheet.png and sheet.JPG remain in the folder.
    EXPECT_EQ(FilesIn(dir.Path()), 2u);   // no temporary file stays
}

// Each picture is scaled by the smaller of the two box-to-picture ratios and centred. 40×10 in
// 80×60 takes min(2,6)=2 → 80×20, offset (60−20)/2 = 20 rows down. 20×60 takes min(4,1)=1 → 20×60,
// offset (80−20)/2 = 30 columns in.
TEST(ContactSheet, APictureOfOtherProportionsIsDrawnWholeInTheMiddleOfItsBox)
{
    TempDir dir;
    const SheetLayout layout{4, 80, 60, ""};
    const std::vector<uint8_t> wide = Flat(40, 10, kColours[0]);   // drawn 80 x 20
    const std::vector<uint8_t> tall = Flat(20, 60, kColours[2]);   // drawn as it is
    const std::vector<SheetTile> tiles = {{wide.data(), 40, 10, ""}, {tall.data(), 20, 60, ""}};
    ASSERT_EQ(WriteContactSheet(tiles, layout, dir.File("sheet.png")), kSheetOk);
    const SheetPixels sheet = ReadSheet(dir.File("sheet.png"));
    // With fewer tiles than columns, the sheet is only as wide as the tiles it has.
    ASSERT_EQ(sheet.width, kSheetMargin + 2 * (80 + kSheetMargin));   // two tiles, two columns
    const Rgb background = sheet.At(0, 0);
    const SheetBox first = SheetTileBox(2, layout, 0);
    EXPECT_EQ(InkIn(sheet, SheetBox{first.x, first.y + 20, 80, 20}, kColours[0], 0), 0);
    // Rows 0–18 above and rows 41–59 below must be background; rows 19 and 40, at the picture's
    // edges, are not checked.
    EXPECT_EQ(InkIn(sheet, SheetBox{first.x, first.y, 80, 19}, background, 0), 0);
    EXPECT_EQ(InkIn(sheet, SheetBox{first.x, first.y + 41, 80, 19}, background, 0), 0);
    const SheetBox second = SheetTileBox(2, layout, 1);
    EXPECT_EQ(InkIn(sheet, SheetBox{second.x + 30, second.y, 20, 60}, kColours[2], 0), 0);
    EXPECT_EQ(InkIn(sheet, SheetBox{second.x, second.y, 30, 60}, background, 0), 0);
    EXPECT_EQ(InkIn(sheet, SheetBox{second.x + 50, second.y, 30, 60}, background, 0), 0);
}

TEST(ContactSheet, APathThatCannotBeWrittenFailsAndLeavesNothing)
{
    TempDir dir;
    const std::vector<uint8_t> picture = Flat(16, 12, kColours[1]);
    const std::vector<SheetTile> tiles = {{picture.data(), 16, 12, "a"}};
    // A folder named like the output file makes the write fail at that path. "folder" serves only
    // as a name elsewhere in the tree.
    std::filesystem::create_directory(dir.File("taken.png"));
    std::filesystem::create_directory(dir.File("folder"));

    struct Case {
        std::string path;
        int32_t result;
    };
    // The format comes from the final name's extension, in either case: "folder.png/sheet" ends in
    // "sheet" and is refused as a format, not as a missing folder.
    const Case cases[] = {
        {dir.File("missing/sheet.png"), kSheetWriteFailed},
        {dir.File("taken.png"), kSheetWriteFailed},   // a folder stands there
        {dir.File("sheet.bmp"), kSheetBadFormat},
        {dir.File("sheet"), kSheetBadFormat},
        {dir.File("folder.png/sheet"), kSheetBadFormat},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WriteContactSheet(tiles, SheetLayout{}, c.path), c.result) << c.path;
    }
    // Only the two folders made above remain, so no refused write left a file or temporary behind.
    EXPECT_EQ(FilesIn(dir.Path()), 2u);
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("taken.png")));
    // The folder standing at "taken.png" is neither replaced nor written into.
    EXPECT_EQ(FilesIn(dir.File("taken.png")), 0u);
}

// Every case returns kSheetBadLayout and, as the final check shows, writes nothing at all.
TEST(ContactSheet, LayoutsOutOfReasonAreRefused)
{
    TempDir dir;
    const std::vector<uint8_t> picture = Flat(16, 12, kColours[1]);
    const SheetTile good{picture.data(), 16, 12, "a"};
    const SheetTile sizeless{picture.data(), 0, 12, "a"};
    // One past kSheetMostTileSide, the largest side a tile may have.
    const SheetTile huge{picture.data(), 16, kSheetMostTileSide + 1, "a"};

    struct Case {
        const char* what;
        std::vector<SheetTile> tiles;
        SheetLayout layout;
    };
    const Case cases[] = {
        {"no tiles", {}, SheetLayout{}},
        {"no columns", {good}, SheetLayout{0, 160, 120, ""}},
        {"a tile box of no height", {good}, SheetLayout{5, 160, 0, ""}},
        {"a tile box too wide", {good}, SheetLayout{5, kSheetMostTileSide + 1, 120, ""}},
        {"a picture without a width", {good, sizeless}, SheetLayout{}},
        {"a picture too tall", {huge}, SheetLayout{}},
        // 400 tiles in one row: far past the widest sheet.
        {"a sheet too wide", std::vector<SheetTile>(400, good), SheetLayout{400, 160, 120, ""}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WriteContactSheet(c.tiles, c.layout, dir.File("sheet.png")), kSheetBadLayout) << c.what;
    }
    EXPECT_EQ(FilesIn(dir.Path()), 0u);
}

// kvrtool storyboard: a recording whose every second is one flat colour (an H.264 key frame a
// second) drawn as a sheet, each tile the colour of the second its span's middle falls in; the
// placeholders for a key frame that does not decode and for spans before the footage; and the
// command lines it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "export/PacketClock.h"
#include "recording/RecordingWriter.h"
#include "sheets/ContactSheet.h"
#include "tests/motion/MotionScene.h"
#include "tests/sheets/SheetPixels.h"
#include "tests/support/KvrtoolRun.h"
#include "tests/support/TempDir.h"
#include "tests/support/TimedPackets.h"
#include "video/StreamEncoder.h"

namespace {

// The pictures are 4:3, the ratio LayoutFor assumes when it makes each tile's height three
// quarters of its width.
constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 240;
// Five frames a second for ten seconds gives 50 frames. Frames 5s to 5s+4 are all painted
// kSecondColours[s], and frame times step 200 ms, so the last frame sits at 9.8 s.
constexpr int32_t kFps = 5;
constexpr int32_t kSeconds = 10;

// The colour of each second, far enough apart to tell after coding.
const Rgb kSecondColours[kSeconds] = {{200, 40, 40},  {40, 200, 40},  {40, 40, 200},  {210, 210, 40}, {200, 40, 200},
                                      {40, 200, 200}, {240, 140, 30}, {120, 60, 180}, {20, 90, 40},   {240, 240, 240}};

// Ten seconds of channel 0, a key frame at each second; the key frame of `damagedSecond` (-1:
// none) carries bytes that decode to no picture.
bool WriteColourSeconds(const std::string& media, int32_t damagedSecond)
{
    RecordingWriter writer;
    // The index path is the media path with its last three characters replaced, so colours.kvr
    // pairs with colours.idx. If either Create or Open fails, the whole write reports false.
    StreamEncoder encoder;
    if (writer.Create(media, media.substr(0, media.size() - 3) + "idx") != 0 ||
        encoder.Open(kVideoCodecH264, kWidth, kHeight, kFps, kFps) != 0) {
        return false;
    }
    // Each packet's stream sequence restarts at 0 on a key frame and counts up after it, kept in
    // one byte.
    uint8_t sequence = 0;
    for (int32_t frame = 0; frame < kSeconds * kFps; ++frame) {
        const Rgb& colour = kSecondColours[frame / kFps];
        std::vector<uint8_t> bgr;
        // Every pixel is three bytes in blue, green, red order, so each frame is 320 * 240 * 3
        // bytes of one colour.
        for (int32_t i = 0; i < kWidth * kHeight; ++i) {
            bgr.insert(bgr.end(), {static_cast<uint8_t>(colour.blue), static_cast<uint8_t>(colour.green),
                                   static_cast<uint8_t>(colour.red)});
        }
        // Times step 1000 / 5 = 200 per frame; for example, frame 7 gets 1400.
        PacketSpec spec = VideoPacket(0, frame * 1000 / kFps, 0, 1).spec;
        spec.type = 0x45;
        bool key = false;
        if (encoder.Encode(bgr.data(), &spec.payload, &key) != 0) {
            return false;
        }
        // Only the key frame of the chosen second is overwritten, and the frames after it in that
        // second are left coded as they are. The filler keeps the payload's length. A
        // damagedSecond of -1 never matches, because frame / kFps is never negative.
        if (key && frame / kFps == damagedSecond) {
            spec.payload.assign(spec.payload.size(), 0x5a);
        }
        sequence = key ? 0 : static_cast<uint8_t>(sequence + 1);
        spec.sequence = sequence;
        if (writer.WritePacket(spec, key ? 0x00 : 0x20) < 0) {
            return false;
        }
    }
    // Close must also succeed for the recording to count as written.
    return writer.Close() == 0;
}

// The second whose colour is nearest the middle of tile `index`; -1 for a placeholder (grey).
int32_t SecondShown(const SheetPixels& sheet, const SheetLayout& layout, size_t count, size_t index)
{
    // The box comes from the same SheetTileBox the sheet code uses, so the sample point is the
    // tile's own centre.
    const SheetBox box = SheetTileBox(count, layout, index);
    const Rgb middle = sheet.At(box.x + box.width / 2, box.y + box.height / 2);
    // A neutral grey within 2 of itself and darker than 200 counts as a placeholder. Second 9's
    // {240, 240, 240} is neutral too, but its red of 240 keeps it a colour.
    if (Near(middle, Rgb{middle.red, middle.red, middle.red}, 2) && middle.red < 200) {
        return -1;
    }
    int32_t nearest = 0;
    int32_t nearestDistance = INT32_MAX;
    // The nearest second is found by the sum of absolute channel differences; ties keep the
    // earlier second.
    for (int32_t second = 0; second < kSeconds; ++second) {
        const Rgb& c = kSecondColours[second];
        const int32_t distance = abs(c.red - middle.red) + abs(c.green - middle.green) + abs(c.blue - middle.blue);
        if (distance < nearestDistance) {
            nearest = second;
            nearestDistance = distance;
        }
    }
    // A centre that is 60 or more from every second's colour gives -2, which matches no expected
    // entry.
    return nearestDistance < 60 ? nearest : -2;
}

// The sheet's layout for `count` tiles of `width` pixels of the 4:3 pictures.
SheetLayout LayoutFor(size_t count, int32_t width)
{
    // Columns are ceil(sqrt(count)): 10 tiles give 4 columns, 4 give 2, and 1 gives 1. Tile
    // heights are 160 → 120, 80 → 60 and 16 → 12.
    return SheetLayout{static_cast<int32_t>(std::ceil(std::sqrt(static_cast<double>(count)))), width, width * 3 / 4,
                       "title"};
}

std::vector<int32_t> SecondsShown(const std::string& path, size_t count, int32_t width)
{
    const SheetPixels sheet = ReadSheet(path);
    const SheetLayout layout = LayoutFor(count, width);
    int32_t sheetWidth = 0;
    int32_t sheetHeight = 0;
    // The size is checked first, so tiles are never sampled from a sheet of the wrong shape. On a
    // mismatch the empty result also fails the caller's comparison.
    if (ContactSheetSize(count, layout, &sheetWidth, &sheetHeight) != kSheetOk || sheet.width != sheetWidth ||
        sheet.height != sheetHeight) {
        ADD_FAILURE() << path << " is " << sheet.width << " x " << sheet.height << ", not " << sheetWidth << " x "
                      << sheetHeight;
        return {};
    }
    std::vector<int32_t> seconds;
    for (size_t i = 0; i < count; ++i) {
        seconds.push_back(SecondShown(sheet, layout, count, i));
    }
    return seconds;
}

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Each test gets a fresh TempDir. dir must stay declared before media, because media's initializer
// calls dir.File.
class KvrtoolStoryboard : public testing::Test {
protected:
    ToolRun Storyboard(const std::string& options) { return Kvrtool("storyboard " + Quoted(media) + " " + options); }

    TempDir dir;
    std::string media = dir.File("colours.kvr");
};

}  // namespace

TEST_F(KvrtoolStoryboard, EachTileIsTheKeyFrameAtOrBeforeItsSpansMiddleInTimeOrder)
{
    ASSERT_TRUE(WriteColourSeconds(media, -1));
    struct Case {
        const char* out;
        int32_t tiles;
        int32_t width;
        std::vector<int32_t> seconds;   // the footage runs 0 to 9.8 s: spans of 9.81 s / tiles
    };
    // Spans of 9.81 / 4 ≈ 2.45 s have middles near 1.23, 3.68, 6.13 and 8.58 s, hence seconds 1,
    // 3, 6 and 8. One tile has its middle at 4.9 s, so it shows second 4. Ten tiles have middles
    // at 0.49, 1.47 … 9.32 s, one per second.
    const Case cases[] = {
        {"board.png", 10, 160, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"board.jpg", 4, 80, {1, 3, 6, 8}},
        {"one.png", 1, 16, {4}},
    };
    for (const Case& c : cases) {
        const std::string out = dir.File(c.out);
        const ToolRun run =
            Storyboard("--channel 0 --tiles " + std::to_string(c.tiles) + " --width " + std::to_string(c.width) + " --out " + Quoted(out));
        // The test stops here on a failed run, so it never reads back a sheet that was not
        // written.
        ASSERT_EQ(run.status, 0) << c.out << ": " << run.err;
        EXPECT_TRUE(Has(run.out, std::to_string(c.tiles) + " tiles drawn, " + std::to_string(c.tiles) +
                                     " pictures decoded, 0 placeholders"))
            << run.out;
        EXPECT_EQ(SecondsShown(out, static_cast<size_t>(c.tiles), c.width), c.seconds) << c.out;
    }
}

TEST_F(KvrtoolStoryboard, PlaceholdersStandForAKeyFrameThatDoesNotDecodeAndForSpansBeforeTheFootage)
{
    ASSERT_TRUE(WriteColourSeconds(media, 3));
    const std::string out = dir.File("board.png");
    const ToolRun damaged = Storyboard("--channel 0 --tiles 10 --out " + Quoted(out));
    ASSERT_EQ(damaged.status, 0) << damaged.err;
    EXPECT_TRUE(Has(damaged.out, "10 tiles drawn, 9 pictures decoded, 1 placeholders")) << damaged.out;
    EXPECT_TRUE(Has(damaged.err, "1 key frames do not decode")) << damaged.err;
    // Tile 3's middle falls in second 3, whose key frame does not decode. It becomes a placeholder
    // rather than showing second 2's picture.
    EXPECT_EQ(SecondsShown(out, 10, 160), (std::vector<int32_t>{0, 1, 2, -1, 4, 5, 6, 7, 8, 9}));

    // From ten seconds before the footage: the first span's middle lies before every key frame.
    const std::string from = FormatWallClock(SceneTime(0) - 1000);
    // The same output path is written again, replacing the ten-tile sheet.
    const ToolRun early = Storyboard("--channel 0 --tiles 2 --from " + from + " --out " + Quoted(out));
    ASSERT_EQ(early.status, 0) << early.err;
    EXPECT_TRUE(Has(early.out, "2 tiles drawn, 1 pictures decoded, 1 placeholders")) << early.out;
    EXPECT_TRUE(Has(early.err, "1 spans lie before the camera's first key frame")) << early.err;
    // The sheet is read back at 160 pixels a tile, as in the damaged run above, which also passes
    // no --width.
    EXPECT_EQ(SecondsShown(out, 2, 160), (std::vector<int32_t>{-1, 4}));
}

TEST_F(KvrtoolStoryboard, WrongCommandLinesMissingRecordingsAndChannelsAndUnwritablePathsAreRefused)
{
    ASSERT_TRUE(WriteColourSeconds(media, -1));
    const std::string out = Quoted(dir.File("board.png"));
    struct Case {
        std::string options;
        int status;
        const char* says;
    };
    // Status 2 marks a refused command line. Status 1 marks a missing channel, an output folder
    // that does not exist, or a --from past the footage.
    const Case cases[] = {
        {"--out " + out, 2, "--channel is required"},
        {"--channel 0", 2, "--out is required"},
        {"--channel 0 --out " + Quoted(dir.File("board.bmp")), 2, "--out must end in .png, .jpg or .jpeg"},
        {"--channel 0 --tiles 0 --out " + out, 2, "--tiles takes a whole number from 1 to 400"},
        {"--channel 0 --tiles 401 --out " + out, 2, "--tiles takes a whole number from 1 to 400"},
        {"--channel 0 --width 15 --out " + out, 2, "--width takes a whole number from 16 to 1024"},
        {"--channel 0 --width --out " + out, 2, "--width takes"},
        {"--channel 0 --from 2026-03-04T05:00:09Z --to 2026-03-04T05:00:01Z --out " + out, 2, "ends before it begins"},
        {"--channel 0 --from yesterday --out " + out, 2, "--from takes"},
        {"--channel 7 --out " + out, 1, "has no channel 7"},
        {"--channel 0 --out " + Quoted(dir.File("missing/board.png")), 1, "its folder does not exist"},
        {"--channel 0 --from 2030-01-01T00:00:00Z --out " + out, 1, "is empty: the footage runs from"},
    };
    for (const Case& c : cases) {
        const ToolRun run = Storyboard(c.options);
        EXPECT_EQ(run.status, c.status) << c.options << ": " << run.err;
        EXPECT_TRUE(Has(run.err, c.says)) << c.options << ": " << run.err;
    }
    // A recording path that does not exist is refused with the system's file error and status 1.
    const ToolRun missing = Kvrtool("storyboard " + Quoted(dir.File("none.kvr")) + " --channel 0 --out " + out);
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(Has(missing.err, "none.kvr: No such file or directory")) << missing.err;
    // None of the refused runs left the default board.png behind.
    EXPECT_FALSE(std::filesystem::exists(dir.File("board.png")));
}

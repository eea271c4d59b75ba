// The window-free pieces of the player: the command-line text, the dialog-unit conversion and
// the speed list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/CommandLineText.h"
#include "app/DialogTemplate.h"
#include "app/SpeedList.h"
#include "playback/PaceClock.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"

namespace {

// argv[0] is the program name, so a placeholder is put in front and each test lists only the real
// arguments. Taking the vector by value keeps the caller's list unchanged.
std::string TextOf(std::vector<const char*> arguments)
{
    arguments.insert(arguments.begin(), "kvrplayer");
    return CommandLineText(static_cast<int>(arguments.size()), arguments.data());
}

TEST(CommandLineTextTest, ArgumentsJoinWholeWithQuotesAndBlanksKept)
{
    // The arguments are joined with single blanks, keeping quotes, inner blanks and trailing
    // blanks. Leading blanks are dropped and empty arguments add nothing. So a lone blank gives
    // empty text, and options such as -platform pass through.
    EXPECT_EQ(TextOf({}), "");
    EXPECT_EQ(TextOf({"/data/cam.kvr"}), "/data/cam.kvr");
    EXPECT_EQ(TextOf({"/data/my", "recording.kvr"}), "/data/my recording.kvr");
    EXPECT_EQ(TextOf({"/data/two  blanks.kvr"}), "/data/two  blanks.kvr");
    EXPECT_EQ(TextOf({"\"/data/cam.kvr\""}), "\"/data/cam.kvr\"");
    EXPECT_EQ(TextOf({"/data/cam.kvr "}), "/data/cam.kvr ");
    EXPECT_EQ(TextOf({"  /data/cam.kvr"}), "/data/cam.kvr");
    EXPECT_EQ(TextOf({"", "cam.kvr"}), "cam.kvr");
    EXPECT_EQ(TextOf({" "}), "");
    EXPECT_EQ(TextOf({"-platform", "x.kvr"}), "-platform x.kvr");
}

// A path with blanks that exists stays one path; several arguments that are not one path are a set.
TEST(CommandLineTextTest, SeveralArgumentsAreASetUnlessTogetherTheyNameAPath)
{
    // Only "my recording.kvr" exists; "my" and "b.kvr" are never written. Joining first with
    // "recording.kvr" therefore names a real file, while first and second together name nothing
    // and stay two paths.
    TempDir dir;
    const std::string blanks = dir.File("my recording.kvr");
    ASSERT_TRUE(WriteFileBytes(blanks, {1}));
    const std::string first = dir.File("my");
    const std::string second = dir.File("b.kvr");
    const auto paths = [](std::vector<const char*> arguments) {
        arguments.insert(arguments.begin(), "kvrplayer");
        const auto argc = static_cast<int>(arguments.size());
        // CommandLinePaths gets both the separate arguments and their joined text, so it can check
        // the joined form as one path.
        return CommandLinePaths(argc, arguments.data(), CommandLineText(argc, arguments.data()));
    };
    const std::string secondHalf = "recording.kvr";
    EXPECT_EQ(paths({first.c_str(), secondHalf.c_str()}), std::vector<std::string>{blanks});
    EXPECT_EQ(paths({first.c_str(), second.c_str()}), (std::vector<std::string>{first, second}));
    // A single argument is returned as given, whether it is missing or a directory.
    EXPECT_EQ(paths({"/missing/one.kvr"}), std::vector<std::string>{"/missing/one.kvr"});
    EXPECT_EQ(paths({dir.Path().c_str()}), std::vector<std::string>{dir.Path()});
    EXPECT_TRUE(paths({}).empty());
}

TEST(CommandLineTextTest, OnlyTheExactOptionsAreRequests)
{
    // Only the exact strings count. A trailing blank, a second argument, other letter case, a
    // short form, quotes or a path prefix all mean running with a file.
    EXPECT_EQ(ClassifyCommandLine("--help"), CommandLineRequest::kHelp);
    EXPECT_EQ(ClassifyCommandLine("--version"), CommandLineRequest::kVersion);
    for (const char* path : {"", "--help ", "--help x.kvr", "--HELP", "-h", "--version.kvr", "\"--help\"", "./--help",
                             "./--version"}) {
        EXPECT_EQ(ClassifyCommandLine(path), CommandLineRequest::kRun) << path;
    }
}

TEST(DialogUnitTest, ScalingRoundsHalvesAwayFromZero)
{
    struct Case {
        int32_t units;
        int32_t base;
        int32_t divisor;
        int32_t pixels;
    };
    // The rounding traced: 7*6/4 = 10.5 becomes 11, and -7*6/4 = -10.5 becomes -11. 2*1/4 = 0.5
    // gives 1, while 362*13/8 = 588.25 gives 588. A zero divisor yields 0.
    const Case cases[] = {
        {484, 6, 4, 726}, {362, 13, 8, 588}, {7, 6, 4, 11},  {7, 7, 4, 12}, {1, 6, 4, 2},
        {15, 13, 8, 24},  {0, 7, 4, 0},      {-7, 6, 4, -11}, {2, 1, 4, 1}, {3, 5, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ScaleDialogUnits(c.units, c.base, c.divisor), c.pixels)
            << c.units << " * " << c.base << " / " << c.divisor;
    }
}

TEST(DialogUnitTest, RectanglesUseQuarterWidthsAndEighthHeights)
{
    // Traced: x 7*6/4 = 10.5 becomes 11; y 311*13/8 = 505.375 becomes 505; width 241*6/4 = 361.5
    // becomes 362; height 15*13/8 = 24.375 becomes 24.
    const PixelRect rect = DialogRectToPixels(DialogUnitRect{7, 311, 241, 15}, DialogBaseUnits{6, 13});
    EXPECT_EQ(rect.x, 11);
    EXPECT_EQ(rect.y, 505);
    EXPECT_EQ(rect.width, 362);
    EXPECT_EQ(rect.height, 24);
    // The classic 8-point dialog face: 52 letters over 312 pixels give a base width of 6.
    EXPECT_EQ(BaseUnitsFromLetters(312, 13).x, 6);
    // 338/52 = 6.5 rounds to 7, and 337/52 is just under 6.5, so 6. The height is passed through
    // unchanged as y.
    EXPECT_EQ(BaseUnitsFromLetters(338, 13).x, 7);   // 6.5 rounds up
    EXPECT_EQ(BaseUnitsFromLetters(337, 13).x, 6);
    EXPECT_EQ(BaseUnitsFromLetters(312, 13).y, 13);
}

TEST(DialogUnitTest, MainTemplateHoldsEveryControlOnce)
{
    const DialogTemplate& dialog = MainDialogTemplate();
    EXPECT_EQ(dialog.width, 484);
    EXPECT_EQ(dialog.height, 362);
    EXPECT_STREQ(dialog.caption, "KVR Player");
    // The count must match exactly and each id must be found, so no control is missing or
    // repeated; 1007 is checked as absent.
    const int32_t ids[] = {1000, 1001, 1002, 1003, 1004, 1005, 1006, 1008, 1009, 1013, 1014, 1015, 1016};
    EXPECT_EQ(dialog.controlCount, static_cast<int32_t>(std::size(ids)));
    for (const int32_t id : ids) {
        EXPECT_NE(FindTemplateControl(dialog, id), nullptr) << id;
    }
    EXPECT_EQ(FindTemplateControl(dialog, 1007), nullptr);
    EXPECT_STREQ(FindTemplateControl(dialog, 1015)->text, "Original Size");
    EXPECT_EQ(FindTemplateControl(dialog, 1016)->rect.height, 26);
}

TEST(SpeedListTest, PositionsGiveRatesAndNormalOtherwise)
{
    struct Entry { const char* text; int32_t rate; };
    const Entry entries[] = {{"Slowest", 200}, {"Slow", 500},   {"Normal", 1000}, {"Fast", 2000},
                             {"4x", 4000},     {"8x", 8000},    {"16x", 16000},   {"32x", 32000},
                             {"64x", 64000},   {"Fastest", kFastestRate}};
    // Asserted first so the loop below never reads past the table.
    ASSERT_EQ(kSpeedListCount, static_cast<int32_t>(std::size(entries)));
    for (int32_t position = 0; position < kSpeedListCount; ++position) {
        EXPECT_STREQ(SpeedListText(position), entries[position].text);
        EXPECT_EQ(SpeedRateForSelection(position), entries[position].rate);
    }
    EXPECT_STREQ(SpeedListText(kSpeedListNormal), "Normal");
    // Below zero, at the count or far beyond: the rate falls back to normal and there is no text.
    for (const int32_t other : {-1, kSpeedListCount, 100}) {
        EXPECT_EQ(SpeedRateForSelection(other), kNormalRate);
        EXPECT_EQ(SpeedListText(other), nullptr);
    }
}

// What the list's tooltip adds while playback cannot keep up: nothing while it can, the views
// that show key frames only out of all of them, and both when it also runs behind.
TEST(SpeedListTest, StatusCountsTheViewsShowingKeyFramesOnly)
{
    struct Case { bool behind; int32_t keyOnly; int32_t views; const char* status; };
    // "shows" is used for exactly one view, and "The view" when that one is the only view. When
    // the view count is below the key-only count, the key-only count is used for both.
    const Case cases[] = {
        {false, 0, 16, ""},
        {true, 0, 16, "Playing behind: decoding cannot keep up with this speed"},
        {false, 3, 16, "3 of 16 views show key frames only: decoding cannot keep up with this speed"},
        {false, 1, 16, "1 of 16 views shows key frames only: decoding cannot keep up with this speed"},
        {true, 16, 16, "Playing behind, and 16 of 16 views show key frames only: decoding cannot keep up with this speed"},
        {false, 1, 1, "The view shows key frames only: decoding cannot keep up with this speed"},
        // A count published before the views were: never more views than those counted.
        {false, 2, 0, "2 of 2 views show key frames only: decoding cannot keep up with this speed"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SpeedListStatus(c.behind, c.keyOnly, c.views), c.status) << c.keyOnly << " of " << c.views;
    }
}

}  // namespace

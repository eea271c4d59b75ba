// kvrtool storyboard: a contact sheet of one camera over a stretch of time, its key frames spread
// evenly over the range, each with its time under it, written as a PNG or a JPEG.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Tav/TavPacketUtil.h"
#include "pictures/KeyFramePictures.h"
#include "recording/CameraName.h"
#include "recording/CaptionText.h"
#include "recording/MediaFileMng.h"
#include "recording/RecordingSet.h"
#include "sheets/ContactSheet.h"
#include "tools/CameraRange.h"
#include "tools/CommandLine.h"
#include "tools/Commands.h"
#include "tools/ToolRecording.h"
#include "tools/storyboard/StoryboardTiles.h"

namespace {

// The limits here (1 to 400 tiles, 16 to 1024 pixels, 20 and 160 by default) are enforced through
// the constants below and the small-picture width bounds.
const char kStoryboardUsage[] =
    "usage: kvrtool storyboard RECORDING.kvr...|FOLDER --channel N [--from TIME] [--to TIME]\n"
    "                          [--tiles N] [--width PX] --out FILE.png|FILE.jpg\n"
    "\n"
    "Draws a contact sheet of one camera: the range cut into equal spans, for each the key frame\n"
    "at or before its middle, scaled to the width asked, with its time under it (UTC, as the\n"
    "captions show it), in rows in order of time, under a title naming the recording, the camera\n"
    "and the range. A span before the camera's first key frame, or whose key frame does not\n"
    "decode, is a grey placeholder with its time. Prints the tiles drawn, the pictures decoded and\n"
    "the time it took.\n"
    "A folder (every .kvr directly in it) or several recordings are one set.\n"
    "\n"
    "  --channel N   the camera: channel N (unit x 4 + channel - 1, as 'kvrtool info' lists\n"
    "                them: Camera N + 1)\n"
    "  --from TIME   the range's start, given as the caption shows it (Mar 05,2010 14:07:40.000)\n"
    "                or as 2010-03-05 14:07:40 or 2010-03-05T14:07:40.25Z, the fraction optional\n"
    "                (UTC); the recording's first time unless given\n"
    "  --to TIME     the range's end; the recording's last time unless given\n"
    "  --tiles N     the number of pictures, 1 to 400; 20 unless given\n"
    "  --width PX    each picture's width in pixels, 16 to 1024, its height keeping the\n"
    "                picture's proportions; 160 unless given\n"
    "  --out FILE    the sheet to write: a PNG, or a JPEG for a name ending in .jpg or .jpeg;\n"
    "                an existing file is replaced only once the new one is whole\n"
    "\n"
    "The recording is only read. Exit status 1 when it cannot be read or lacks the channel, or\n"
    "the sheet cannot be written.\n";

// kDefaultTiles and kMostTiles bound --tiles; kDefaultWidth is the --width used when none is
// given.
constexpr int32_t kDefaultTiles = 20;
constexpr int32_t kMostTiles = 400;
constexpr int32_t kDefaultWidth = 160;

// Adds the sheet options to the shared camera range. The code below reads channel as given only
// when it is 0 or more, and from and to as unset while they are negative.
struct StoryboardOptions : CameraRangeOptions {
    int32_t tiles = kDefaultTiles;
    int32_t width = kDefaultWidth;
    std::string outPath;
};

// A whole number from `low` to `high`, its bounds named when it is wrong.
int TakeCount(const char* name, const char* value, int32_t low, int32_t high, int32_t* number)
{
    // Unlike the play command's count, this reports a missing value too, so every case other than
    // an accepted number returns kOptionReported.
    if (value != nullptr && TakeInteger(value, low, high, number) == 2) {
        return 2;
    }
    // With a value, the message ends "; not 'value'"; without one, it ends after the bounds.
    fprintf(stderr, "kvrtool storyboard: %s takes a whole number from %d to %d%s%s%s\n", name, low, high,
            value != nullptr ? "; not '" : "", value != nullptr ? value : "", value != nullptr ? "'" : "");
    return kOptionReported;
}

// -1 when the options are complete, else the exit status.
int ParseStoryboardOptions(int argc, char** argv, StoryboardOptions* options)
{
    const int walked = WalkRecordingArguments(argc, argv, "storyboard", kStoryboardUsage, &options->paths,
                                              [options](const char* name, const char* value) {
        // The shared camera range options are tried first. Only a name they do not know falls
        // through to the options below.
        const int range = TakeCameraRangeOption(name, value, options);
        if (range != kOptionUnknown) {
            return range;
        }
        if (strcmp(name, "--tiles") == 0) {
            return TakeCount(name, value, 1, kMostTiles, &options->tiles);
        }
        if (strcmp(name, "--width") == 0) {
            return TakeCount(name, value, kSmallPictureLeastWidth, kSmallPictureMostWidth, &options->width);
        }
        if (strcmp(name, "--out") == 0) {
            return TakeText(value, &options->outPath);
        }
        return kOptionUnknown;
    });
    if (walked >= 0) {
        return walked;
    }
    // A recording or folder, a channel and an output path are all required; a channel still below
    // 0 counts as missing.
    const int missing = RequireArguments(argc, "storyboard", kStoryboardUsage,
                                         {{"a recording or folder", !options->paths.empty()},
                                          {"--channel", options->channel >= 0},
                                          {"--out", !options->outPath.empty()}});
    if (missing >= 0) {
        return missing;
    }
    // The extension is checked before any recording is read, so a bad name costs nothing.
    if (!IsContactSheetPath(options->outPath)) {
        fprintf(stderr, "kvrtool storyboard: --out must end in .png, .jpg or .jpeg; not '%s'\n",
                options->outPath.c_str());
        return 2;
    }
    // The last check, on the order of the two ends of the range; its result is this function's
    // result.
    return CheckRangeOrder("storyboard", *options);
}

// True, after saying why not, when the sheet can be written at `path`: its folder is there and
// writable, no folder stands at the path itself, and it is no file of the recording.
bool OutputUsable(const std::string& path, const ToolRecordings& recordings)
{
    // The folder is everything before the last slash: "a.png" gives ".", "/a.png" gives "/", and
    // "out/a.png" gives "out".
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    struct stat status {};
    // The checks run in order and stop at the first problem. An existing file at the path passes,
    // and only a folder there is refused.
    const char* problem = stat(folder.c_str(), &status) != 0 ? "its folder does not exist"
                          : !S_ISDIR(status.st_mode)          ? "its folder is not a folder"
                          : access(folder.c_str(), W_OK) != 0  ? "its folder cannot be written"
                          : stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) ? "is a folder"
                                                                                          : nullptr;
    if (problem != nullptr) {
        fprintf(stderr, "kvrtool: %s: %s\n", path.c_str(), problem);
        return false;
    }
    // For a set this returns true without comparing the path; only a single recording's media path
    // is compared with the output.
    return recordings.IsSet() || !OutputIsRecordingFile(path, recordings.mediaPath);
}

// The earliest and latest dated records' times of the recordings: false when none has a date.
bool RecordingTimes(const ToolRecordings& recordings, int64_t* first, int64_t* last)
{
    // Used only for a single recording; a set already carries its parts' times.
    RecordingSet measured;
    const RecordingSet* set = &recordings.set;
    if (!recordings.IsSet()) {
        // One recording is opened without reading its times; laying it out as a set reads them.
        if (BuildRecordingSet({recordings.mediaPath}, "", &measured) != 0) {
            return false;
        }
        set = &measured;
    }
    *first = -1;
    *last = -1;
    // first is the smallest firstTime of 0 or more, and last is the largest lastTime. For parts
    // with times (-1, -1), (500, 900) and (300, 700), first is 300 and last is 900.
    for (const SetPart& part : set->parts) {
        if (part.firstTime >= 0 && (*first < 0 || part.firstTime < *first)) {
            *first = part.firstTime;
        }
        *last = std::max(*last, part.lastTime);
    }
    // Both ends must have been found.
    return *first >= 0 && *last >= 0;
}

std::string Caption(int64_t time)
{
    char caption[kCaptionCapacity] = {};
    FormatWallClockCaption(time, caption, sizeof caption);
    return caption;
}

// The sheet's tiles and layout for the board: the tallest picture sets the tiles' box, the
// columns make it about as many rows as columns.
SheetLayout BoardLayout(const Storyboard& board, int32_t width, std::vector<SheetTile>* tiles)
{
    // Every tile gets the requested width. The height is the tallest decoded picture or, with no
    // pictures, width * 3 / 4 (120 for 160).
    SheetLayout layout;
    layout.tileWidth = width;
    layout.tileHeight = 0;
    for (const SmallPicture& picture : board.pictures) {
        layout.tileHeight = std::max(layout.tileHeight, picture.height);
    }
    if (layout.tileHeight == 0) {
        layout.tileHeight = width * 3 / 4;
    }
    // ceil(sqrt(tiles)): 20 tiles give 5 columns and 4 rows, and 400 give 20 columns.
    layout.columns = static_cast<int32_t>(std::ceil(std::sqrt(static_cast<double>(board.tiles.size()))));
    for (const StoryboardTile& tile : board.tiles) {
        SheetTile sheetTile;
        // A negative picture index leaves bgra null, which makes the tile a placeholder. Those
        // tiles are counted again in the final summary.
        if (tile.picture >= 0) {
            const SmallPicture& picture = board.pictures[static_cast<size_t>(tile.picture)];
            // Points into board.pictures without copying, so the board must outlive the tiles
            // until WriteContactSheet has run.
            sheetTile.bgra = picture.bgra.data();
            sheetTile.width = picture.width;
            sheetTile.height = picture.height;
        }
        // Placeholders get a caption with their time as well.
        sheetTile.text = Caption(tile.time);
        tiles->push_back(sheetTile);
    }
    return layout;
}

void WarnOfPlaceholders(const std::string& label, const Storyboard& board)
{
    // Counted separately: spans before the first key frame, and key frames that fail to decode.
    if (board.missing > 0) {
        fprintf(stderr, "kvrtool: warning: %s: %d spans lie before the camera's first key frame: placeholders\n",
                label.c_str(), board.missing);
    }
    if (board.damaged > 0) {
        fprintf(stderr, "kvrtool: warning: %s: %d key frames do not decode: placeholders\n", label.c_str(),
                board.damaged);
    }
}

}  // namespace

int CheckStoryboardArguments(int argc, char** argv)
{
    StoryboardOptions options;
    return ParseStoryboardOptions(argc, argv, &options);
}

int RunStoryboardCommand(int argc, char** argv)
{
    StoryboardOptions options;
    const int parsed = ParseStoryboardOptions(argc, argv, &options);
    if (parsed >= 0) {
        return parsed;
    }
    // The time printed at the end covers opening, decoding and writing.
    const auto start = std::chrono::steady_clock::now();
    TavSetReportStream(stderr);   // standard output tells what was written, and nothing else
    ToolRecordings recordings;
    MediaFileMng manager;
    // The output is checked only once the recordings are resolved, because it is compared with the
    // recording's own file.
    if (OpenCameraRecordings(options, &recordings, manager) != 0 || !OutputUsable(options.outPath, recordings)) {
        return 1;
    }
    // Copied before Close; the key-frame reader below opens the recordings on its own.
    const std::string name = manager.Set().name;   // the recording's file name, or the set's
    manager.Close();
    const std::string& label = recordings.label;
    int64_t first = options.from;
    int64_t last = options.to;
    // Recorded times are read only when a bound was left out; a bound that was given is kept as it
    // is.
    if (first < 0 || last < 0) {
        int64_t recordedFirst = -1;
        int64_t recordedLast = -1;
        if (!RecordingTimes(recordings, &recordedFirst, &recordedLast)) {
            fprintf(stderr, "kvrtool: %s: no record has a date to take the range from; give --from and --to\n",
                    label.c_str());
            return 1;
        }
        first = first < 0 ? recordedFirst : first;
        last = last < 0 ? recordedLast : last;
        // Possible when only one bound was given and it falls outside the footage, for example a
        // --from later than the last record.
        if (last < first) {
            fprintf(stderr, "kvrtool: %s: the range %s to %s is empty: the footage runs from %s to %s\n", label.c_str(),
                    Caption(first).c_str(), Caption(last).c_str(), Caption(recordedFirst).c_str(),
                    Caption(recordedLast).c_str());
            return 1;
        }
    }

    KeyFramePictures pictures;
    const int32_t opened =
        pictures.Open([&recordings](MediaFileMng& reader) { return OpenRecordingsReader(recordings, reader); });
    Storyboard board;
    // The range's last hundredth is in it.
    const std::vector<StoryboardSpan> spans = StoryboardSpans(first, last + 1, options.tiles);
    // Either failure gives one message. kPictureNotOpen chooses the reading message; any other
    // failure is reported as lack of memory.
    if (opened != kPictureOk || GatherStoryboard(pictures, options.channel, spans, options.width, &board) != kPictureOk) {
        fprintf(stderr, "kvrtool: %s: %s\n", label.c_str(),
                opened == kPictureNotOpen ? "the recording cannot be read again" : "not enough memory for the pictures");
        return 1;
    }
    // The reader is closed once the board holds its decoded pictures; the tiles still point into
    // the board.
    pictures.Close();
    WarnOfPlaceholders(label, board);

    std::vector<SheetTile> tiles;
    SheetLayout layout = BoardLayout(board, options.width, &tiles);
    // The sheet's title names the recording or set, the camera and the range, separated by em
    // dashes.
    layout.title = name + " \u2014 " + CameraName(options.channel) +
                   " \u2014 " + Caption(first) + " to " + Caption(last);
    const int32_t written = WriteContactSheet(tiles, layout, options.outPath);
    if (written != kSheetOk) {
        // errno is read straight after WriteContactSheet fails, before other calls can change it.
        // The size limit is named from kSheetMostSide.
        const std::string why = written == kSheetBadLayout ? "the sheet would be larger than " + std::to_string(kSheetMostSide) +
                                                                 " pixels a side; ask for fewer tiles or a smaller --width"
                                : written == kSheetWriteFailed ? std::string("cannot be written: ") + strerror(errno)
                                                               : "the sheet cannot be drawn (not enough memory)";
        fprintf(stderr, "kvrtool: %s: %s\n", options.outPath.c_str(), why.c_str());
        return 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Placeholders are counted as the tiles left with no picture pixels.
    printf("wrote %s: %zu tiles drawn, %zu pictures decoded, %d placeholders, in %.2f s\n", options.outPath.c_str(),
           tiles.size(), board.pictures.size(),
           static_cast<int>(std::count_if(tiles.begin(), tiles.end(), [](const SheetTile& t) { return t.bgra == nullptr; })),
           seconds);
    return 0;
}

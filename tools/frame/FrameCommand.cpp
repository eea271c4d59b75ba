// kvrtool frame: the picture of one video record, decoded as the player would show it, as a
// BMP file.
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "Tav/TavPacketUtil.h"
#include "recording/CameraName.h"
#include "recording/MediaFileMng.h"
#include "tools/BmpWriter.h"
#include "tools/CommandLine.h"
#include "tools/Commands.h"
#include "tools/ReadOnlyRecording.h"
#include "tools/RecordingSummary.h"
#include "tools/ToolRecording.h"
#include "video/CameraFeed.h"
#include "video/RecordFrame.h"

namespace {

// The help and error text handed to both argument helpers below. Its promises about the key frame
// search and about exit status 1 with nothing written are kept by DecodeRecordFrame and
// RunFrameCommand, so a change in either should be mirrored here.
const char kFrameUsage[] =
    "usage: kvrtool frame RECORDING.kvr --record N --out FILE.bmp\n"
    "\n"
    "Decodes the video packet of index record N (counted from 0, as the player's position\n"
    "slider counts them) as the player would show it stretched in its view: a fresh decoder\n"
    "for the packet's channel is fed that channel's video packets from the key frame at or\n"
    "before record N (a JPEG picture or a packet of sequence 0) up to record N, with the\n"
    "player's frame-sequence check and its frame-size adjustments (field-stacked frames keep\n"
    "one field with doubled rows; 352 x 112 and 352 x 144 frames lose every other column;\n"
    "704 x 240 and 704 x 288 frames get doubled rows). The picture is written upright as a\n"
    "24-bit BMP.\n"
    "\n"
    "  --record N   the index record, which must be a video record (kind with low nibble 0)\n"
    "  --out FILE   the BMP file to write (never a file of the recording); an existing file\n"
    "               is replaced only once the new one is complete\n"
    "\n"
    "Exit status 1, with nothing written, when the record is not video, its channel has no\n"
    "key frame before it, its packet is dropped or cannot be decoded, or the recording cannot\n"
    "be read.\n";

// Filled by ParseFrameOptions. A record of -1 means --record was not given, which is why the
// required-argument check tests record >= 0; TakeInteger only stores values from 0 to INT32_MAX.
struct FrameOptions {
    std::string mediaPath;
    std::string outPath;
    int32_t record = -1;
};

// Requires more than four characters, so ".bmp" alone is refused while "a.bmp" passes. The
// comparison ignores case, so "PIC.BMP" is accepted too.
bool EndsWithBmp(const std::string& path)
{
    return path.size() > 4 && strcasecmp(path.c_str() + path.size() - 4, ".bmp") == 0;
}

// -1 when the options are complete, else the exit status.
int ParseFrameOptions(int argc, char** argv, FrameOptions* options)
{
    // The callback sees one option at a time and answers with the result of TakeInteger or
    // TakeText, kOptionUnknown for names it does not own, or kOptionReported once it has printed
    // its own error.
    const int walked = WalkArguments(argc, argv, "frame", kFrameUsage, &options->mediaPath,
                                     [options](const char* name, const char* value) {
        if (strcmp(name, "--record") == 0) {
            return TakeInteger(value, 0, INT32_MAX, &options->record);
        }
        if (strcmp(name, "--out") != 0) {
            return kOptionUnknown;
        }
        // value can be null when --out comes without a value; the extension check is skipped then
        // and TakeText is left to deal with it.
        if (value != nullptr && !EndsWithBmp(value)) {
            fprintf(stderr, "kvrtool frame: --out takes a file name ending in .bmp, not '%s'\n", value);
            return kOptionReported;
        }
        return TakeText(value, &options->outPath);
    });
    // A non-negative result is already an exit status, such as help printed or a bad option, so
    // parsing stops before the required-argument check.
    if (walked >= 0) {
        return walked;
    }
    return RequireArguments(argc, "frame", kFrameUsage,
                            {{"a recording", !options->mediaPath.empty()},
                             {"--record", options->record >= 0},
                             {"--out", !options->outPath.empty()}});
}

// The one-line reason a record's picture cannot be had.
std::string Failure(int32_t result, const FrameOptions& options, const RecordFrameInfo& info)
{
    // Builds the message only from the RecordFrameInfo fields that DecodeRecordFrame filled for
    // this result. For example, failedRecord is read only for kRecordFrameUnreadable and keyRecord
    // only for kRecordFrameDropped.
    const std::string record = "record " + std::to_string(options.record);
    const std::string channel = "channel " + std::to_string(info.channelNumber);
    switch (result) {
    case kRecordFrameBeyondEnd:
        return record + " does not exist: the index holds " + std::to_string(info.records) + " records";
    case kRecordFrameNotVideo:
        // DecodeRecordFrame returns kRecordFrameNotVideo in two cases: the index kind is not
        // video, or the kind is video but the packet is not. Testing the kind again tells the two
        // apart.
        return IndexKindIsVideo(info.kind) ? record + " is a video record, but its packet holds " + DescribePacketType(info.type)
                                           : record + " is not a video record (kind " + DescribeIndexKind(info.kind) + ")";
    case kRecordFrameUnreadable:
        return "the packet of record " + std::to_string(info.failedRecord) + " cannot be read";
    case kRecordFrameNoKeyFrame:
        return channel + " has no key frame at or before " + record;
    case kRecordFrameDropped:
        return record + " is dropped: " + channel + " has a gap in its frame sequence since the key frame at record " +
               std::to_string(info.keyRecord);
    // Covers kRecordFrameNotDecoded and any other code. That result also arises when the decoder
    // returned a non-negative value but left a zero-sized frame, so the decoder result is shown
    // only when it is negative.
    default:
        return record + " (" + DescribePacketType(info.type) + ") cannot be decoded" +
               (info.decodeResult < 0 ? " (decoder result " + std::to_string(info.decodeResult) + ")" : "");
    }
}

}  // namespace

// Parses into throwaway options, so the command line is checked without opening the recording. The
// result is -1 when it is valid, else the exit status.
int CheckFrameArguments(int argc, char** argv)
{
    FrameOptions options;
    return ParseFrameOptions(argc, argv, &options);
}

int RunFrameCommand(int argc, char** argv)
{
    FrameOptions options;
    const int parsed = ParseFrameOptions(argc, argv, &options);
    if (parsed >= 0) {
        return parsed;
    }
    // Refuses an --out path that is one of the recording's own files before anything is opened or
    // written.
    if (OutputIsRecordingFile(options.outPath, options.mediaPath)) {
        return 1;
    }
    TavSetReportStream(stderr);   // standard output tells what was written, and nothing else
    ReadOnlyRecording recording;
    if (recording.Open(options.mediaPath) != 0) {
        return 1;
    }
    CameraFeed view;
    // The view holds the frame buffer and the decoder, so it must exist before DecodeRecordFrame
    // feeds packets into it.
    if (view.Create(true) != 0) {
        fputs("kvrtool frame: not enough memory for a frame buffer and decoder\n", stderr);
        return 1;
    }
    RecordFrameInfo info;
    // info is filled even when decoding fails, because Failure reads it to word the reason.
    const int32_t result = DecodeRecordFrame(recording.manager, options.record, &view, &info);
    if (result != kRecordFrameOk) {
        fprintf(stderr, "kvrtool: %s: %s\n", options.mediaPath.c_str(), Failure(result, options, info).c_str());
        return 1;
    }
    int error = 0;
    // Reached only after a successful decode, so a failed record never produces a file. error
    // receives the system error code that strerror turns into text.
    if (WriteBmpFile(options.outPath, view.Frame(), &error) != 0) {
        fprintf(stderr, "kvrtool: %s: cannot be written: %s\n", options.outPath.c_str(), strerror(error));
        return 1;
    }
    // The size reported is the frame layout after the player's size adjustments, not the size
    // coded in the packet.
    const DecodedFrame& frame = view.FrameLayout();
    printf("wrote %s: record %d, channel %d (%s), %s, %u x %u, decoded from the key frame at record %d\n",
           options.outPath.c_str(), options.record, info.channelNumber, CameraName(info.channelNumber).c_str(),
           DescribePacketType(info.type).c_str(), frame.width, frame.height, info.keyRecord);
    return 0;
}

// What the commands that look at cameras over a stretch of time take alike (events, motion,
// storyboard): the recordings, --channel, --from and --to; and the recordings opened with the
// camera checked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class MediaFileMng;
struct ToolRecordings;

struct CameraRangeOptions {
    std::vector<std::string> paths;
    int32_t channel = -1;   // -1: not given
    int64_t from = -1;      // caption hundredths (UTC since 1970); -1: from the start
    int64_t to = -1;        // -1: to the end
};

// Takes --channel, --from or --to as an OptionTaker does; kOptionUnknown for any other option.
int TakeCameraRangeOption(const char* name, const char* value, CameraRangeOptions* options);
// -1 when the range is in order, else 2 after "kvrtool COMMAND: the range ends before it begins".
int CheckRangeOrder(const char* command, const CameraRangeOptions& options);

// Opens `reader` on the recordings without a word (a thread's own reader; the recordings were
// opened once and reported on already): 0, or the reader's failure code.
int32_t OpenRecordingsReader(const ToolRecordings& recordings, MediaFileMng& reader);
// Resolves the paths into `recordings`, opens them in `manager` and checks that they hold the
// channel: 0, or 1 after saying why.
int OpenCameraRecordings(const CameraRangeOptions& options, ToolRecordings* recordings, MediaFileMng& manager);

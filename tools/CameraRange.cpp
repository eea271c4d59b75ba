/*
 * Parses the range options shared by the camera commands and opens their recordings, either as a
 * set or as one media file with its index. It then checks that the requested channel is among the
 * opened channels.
 */
#include "tools/CameraRange.h"

#include <cstdio>
#include <cstring>

#include "recording/IndexPath.h"
#include "recording/MediaFileMng.h"
#include "tools/CommandLine.h"
#include "tools/ToolRecording.h"

namespace {

bool HasChannel(const MediaFileMng& manager, int32_t channel)
{
    // Linear search over the first channelCount entries.
    for (int32_t i = 0; i < manager.channelCount; ++i) {
        if (manager.channels[i] == channel) {
            return true;
        }
    }
    return false;
}

}  // namespace

int TakeCameraRangeOption(const char* name, const char* value, CameraRangeOptions* options)
{
    if (strcmp(name, "--channel") == 0) {
        // Each value option returns 2 on success, so the walker skips the value as well.
        return TakeInteger(value, 0, INT32_MAX, &options->channel);
    }
    if (strcmp(name, "--from") == 0) {
        return TakeTime(value, &options->from);
    }
    if (strcmp(name, "--to") == 0) {
        return TakeTime(value, &options->to);
    }
    return kOptionUnknown;
}

int CheckRangeOrder(const char* command, const CameraRangeOptions& options)
{
    // Checked only when both ends are given; a range whose ends are equal is allowed.
    if (options.from >= 0 && options.to >= 0 && options.to < options.from) {
        fprintf(stderr, "kvrtool %s: the range ends before it begins\n", command);
        return 2;
    }
    return -1;
}

int32_t OpenRecordingsReader(const ToolRecordings& recordings, MediaFileMng& reader)
{
    // A single recording's index path is derived from its media path.
    return recordings.IsSet() ? reader.OpenSet(recordings.set)
                              : reader.Open(recordings.mediaPath.c_str(), IndexPathFor(recordings.mediaPath).c_str());
}

int OpenCameraRecordings(const CameraRangeOptions& options, ToolRecordings* recordings, MediaFileMng& manager)
{
    // Opening is tried only after resolving has succeeded.
    if (ResolveToolRecordings(options.paths, recordings) != 0 || OpenToolRecordings(manager, *recordings) != 0) {
        return 1;
    }
    if (!HasChannel(manager, options.channel)) {
        fprintf(stderr, "kvrtool: %s: the %s has no channel %d\n", recordings->label.c_str(),
                recordings->IsSet() ? "set" : "recording", options.channel);
        return 1;
    }
    return 0;
}

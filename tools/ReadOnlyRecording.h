// A recording opened by a tool that reads it through the media file manager without playing
// it: no views are made for its channels.
#pragma once

#include <cstdint>
#include <string>

#include "recording/MediaFileMng.h"

class ReadOnlyRecording {
public:
    ReadOnlyRecording() = default;
    ReadOnlyRecording(const ReadOnlyRecording&) = delete;
    ReadOnlyRecording& operator=(const ReadOnlyRecording&) = delete;

    // Opens the pair read-only. On failure one line on standard error: for a file that cannot be
    // opened or is empty, what OpenRecordingForTool says; for files that are no recording, or
    // whose footage cannot be found, the reader's reason ("not a recording: ..."). 0, or -1.
    int32_t Open(const std::string& mediaPath);

    MediaFileMng manager;
};

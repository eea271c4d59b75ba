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

    // Opens the pair as OpenRecordingForTool does, with its one-line reason on failure. 0, or -1.
    int32_t Open(const std::string& mediaPath);

    MediaFileMng manager;
};

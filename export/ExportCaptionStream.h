// The caption track of an export file beside one video track: a cue for each picture with the
// recorder's date and time, lasting until the next picture, as a text subtitle any player
// shows (SubRip text in Matroska, 3GPP timed text in MP4). Each cue is held back until the next
// one tells how long it lasts.
#pragma once

#include <cstdint>
#include <string>

#include "export/MuxerPackets.h"

class ExportCaptionStream {
public:
    // Adds the stream to `format`, whose header is not written yet, titled `name`. 0, or -1
    // with `message` set.
    int32_t Add(AVFormatContext* format, bool mp4, const std::string& name, std::string* message);
    // A cue from `ms` after the file's start until the next; times must increase. 0 or -1.
    int32_t Write(const std::string& text, int64_t ms);
    // Writes the cue held back, lasting `lastMs` (the last picture's time on screen). 0 or -1.
    int32_t Flush(int64_t lastMs);

    // "SubRip" or "mov_text".
    const char* FormatName() const { return mp4 ? "mov_text" : "SubRip"; }

private:
    int32_t WriteHeld(int64_t duration);

    AVFormatContext* format = nullptr;
    AVStream* stream = nullptr;
    bool mp4 = false;
    AvPacketPtr held;
    int64_t heldMs = -1;
};

// One video stream of an export file: a channel's coded frames copied as they are, each held
// back until the next one tells how long it lasts.
#pragma once

#include <cstdint>
#include <string>

#include "export/MuxerPackets.h"

class ExportVideoStream {
public:
    // Adds the stream to `format`, whose header is not written yet: the first key frame as it
    // will be written tells the picture size and the codec's headers. A non-empty `name` titles
    // the track. 0, or -1 with `message` set.
    int32_t Add(AVFormatContext* format, uint8_t videoType, const uint8_t* keyFrame, int32_t keyFrameLength,
                const std::string& name, std::string* message);
    // A frame at `ms` after the file's start; times must increase. 0 or -1.
    int32_t Write(const uint8_t* data, int32_t length, int64_t ms, bool key);
    // Writes the frame held back, lasting as long as the one before it. 0 or -1.
    int32_t Flush();
    // How long the last frame written lasts (that of the one before it); 0 before two frames.
    int64_t LastDuration() const { return lastDuration; }

    // "H.264", "MPEG-4" or "JPEG"; "" for a type no container here takes.
    static std::string CodecName(uint8_t videoType);
    // Whether a key frame of that type, as it will be written, decodes far enough to tell its
    // picture size: what a stream needs to begin with it.
    static bool TellsPictureSize(uint8_t videoType, const uint8_t* keyFrame, int32_t keyFrameLength);
    // Whether coded bytes of that type can go into a container as they are: H.264 needs a start
    // code before its units, or the writers keep nothing of it.
    static bool Writable(uint8_t videoType, const uint8_t* data, int32_t length);

private:
    int32_t WriteHeld(int64_t duration);

    AVFormatContext* format = nullptr;
    AVStream* stream = nullptr;
    AvPacketPtr held;
    int64_t heldMs = -1;
    int64_t lastDuration = 0;
};

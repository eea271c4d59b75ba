// One audio stream of an export file: a channel's audio track 0, one channel at the rate it was
// recorded, stored as the container takes it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "export/MuxerPackets.h"

// How the audio is stored.
enum class ExportAudioKind {
    None,
    MuLaw,   // the G.711 bytes as recorded
    Pcm16,   // 16-bit little-endian samples
    Alac,    // 16-bit samples coded losslessly (MP4 takes neither mu-law nor plain PCM)
};

constexpr int32_t kExportAudioRate = 8000;

class ExportAudioStream {
public:
    // Adds the stream to `format`, whose header is not written yet; a non-empty `name` titles
    // the track. 0, or -1 with `message` set.
    int32_t Add(AVFormatContext* format, ExportAudioKind kind, const std::string& name, std::string* message);
    // Mu-law bytes (MuLaw) at `ms` after the file's start. 0 or -1.
    int32_t WriteBytes(const uint8_t* data, int32_t length, int64_t ms);
    // Samples at `ms` (Pcm16); ALAC begins at the first call's `ms` and runs on without gaps. 0 or -1.
    int32_t WriteSamples(const int16_t* samples, size_t count, int64_t ms);
    // Codes what ALAC holds back. 0 or -1.
    int32_t Flush();

    std::string FormatName() const;

private:
    int32_t Encode(bool flush);
    int32_t WriteEncoded();

    AVFormatContext* format = nullptr;
    AVStream* stream = nullptr;
    AvCodecContextPtr encoder;
    AvFramePtr frame;
    ExportAudioKind kind = ExportAudioKind::None;
    std::vector<int16_t> pendingSamples;   // ALAC: samples short of a whole frame
    int64_t encodedSamples = 0;
    int64_t startSamples = 0;
};

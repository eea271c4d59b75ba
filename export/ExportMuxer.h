// The container side of an export: a Matroska or MP4 file written with libavformat, holding a
// video stream of copied packets for each channel of the file, for each channel that has some a
// mono audio stream, and for each a caption track when asked for: every video stream first, then
// the audio, then the captions, each in channel order.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "export/ExportAudioStream.h"
#include "export/ExportCaptionStream.h"
#include "export/ExportVideoStream.h"

struct AVFormatContext;

// One channel of the file.
struct MuxerTrack {
    uint8_t videoType = 0;               // the packet type byte of the channel's video
    const uint8_t* keyFrame = nullptr;   // the first key frame as it will be written
    int32_t keyFrameLength = 0;
    ExportAudioKind audio = ExportAudioKind::None;
    std::string name;                    // the title of its streams; empty: none
    std::string captionName;             // the title of its caption track; empty: no caption track
};

struct MuxerSetup {
    std::string path;               // the file to write (created or truncated)
    bool mp4 = false;               // else Matroska
    std::vector<MuxerTrack> tracks;
    std::string creationTime;       // ISO 8601 UTC
    std::string title;
    std::string comment;
};

class ExportMuxer {
public:
    ExportMuxer() = default;
    ~ExportMuxer();
    ExportMuxer(const ExportMuxer&) = delete;
    ExportMuxer& operator=(const ExportMuxer&) = delete;

    // Sets up the streams and writes the container's header. 0, or -1 with `message` set.
    int32_t Open(const MuxerSetup& setup, std::string* message);
    // A video packet of track `track` at `ms` after the file's start; each track's times must
    // increase. 0 or -1.
    int32_t WriteVideo(size_t track, const uint8_t* data, int32_t length, int64_t ms, bool key);
    // The track's audio (see ExportAudioStream). 0 or -1.
    int32_t WriteAudioBytes(size_t track, const uint8_t* data, int32_t length, int64_t ms);
    int32_t WriteAudioSamples(size_t track, const int16_t* samples, size_t count, int64_t ms);
    // The caption of the track's picture at `ms` (see ExportCaptionStream). 0 or -1; 0 for a
    // track without captions.
    int32_t WriteCaption(size_t track, const std::string& text, int64_t ms);
    // Writes what is held back and the container's index, and closes the file. 0, or -1 with
    // `message` set.
    int32_t Finish(std::string* message);

    // "H.264", "MPEG-4" or "JPEG"; "" for a type no container here takes.
    static std::string VideoCodecName(uint8_t videoType) { return ExportVideoStream::CodecName(videoType); }
    // How the track's audio is stored; "" without audio.
    std::string AudioFormatName(size_t track) const;
    // How the track's captions are stored; "" without.
    std::string CaptionFormatName(size_t track) const;

private:
    ExportAudioStream* Audio(size_t track) const;
    void Release();

    AVFormatContext* format = nullptr;
    std::vector<std::unique_ptr<ExportVideoStream>> videos;
    std::vector<std::unique_ptr<ExportAudioStream>> audios;   // null for a track without audio
    std::vector<std::unique_ptr<ExportCaptionStream>> captions;   // null for a track without
    bool headerWritten = false;
};

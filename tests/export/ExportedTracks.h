// An exported file read back with libavformat stream by stream, as a player that offers every
// track sees it: each stream's packets as stored, at their times.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

#include "Tav/TavPacketUtil.h"

struct ExportedStream {
    bool video = false;
    bool text = false;                   // a caption track
    std::string codec;                   // libavcodec's name
    std::string title;                   // its title; in MP4 its handler's name
    std::vector<int64_t> ms;             // every packet's time in milliseconds
    std::vector<bool> key;
    std::vector<int64_t> durations;      // in milliseconds
    std::vector<std::vector<uint8_t>> packets;
};

struct ExportedTracks {
    bool opened = false;
    std::string creationTime;
    std::string title;
    std::vector<ExportedStream> streams;   // in the file's order

    std::vector<const ExportedStream*> Captions() const
    {
        std::vector<const ExportedStream*> found;
        for (const ExportedStream& stream : streams) {
            if (stream.text) {
                found.push_back(&stream);
            }
        }
        return found;
    }

    // The video streams, or the audio streams.
    std::vector<const ExportedStream*> Of(bool video) const
    {
        std::vector<const ExportedStream*> found;
        for (const ExportedStream& stream : streams) {
            if (stream.video == video && !stream.text) {
                found.push_back(&stream);
            }
        }
        return found;
    }
};

inline ExportedTracks ReadExportedTracks(const std::string& path)
{
    ExportedTracks file;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) != 0) {
        return file;
    }
    file.opened = avformat_find_stream_info(format, nullptr) >= 0;
    const AVDictionaryEntry* created = av_dict_get(format->metadata, "creation_time", nullptr, 0);
    file.creationTime = created != nullptr ? created->value : "";
    const AVDictionaryEntry* title = av_dict_get(format->metadata, "title", nullptr, 0);
    file.title = title != nullptr ? title->value : "";
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream* stream = format->streams[i];
        ExportedStream read;
        read.video = stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
        read.text = stream->codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE;
        read.codec = avcodec_get_name(stream->codecpar->codec_id);
        const AVDictionaryEntry* title = av_dict_get(stream->metadata, "title", nullptr, 0);
        if (title == nullptr) {
            title = av_dict_get(stream->metadata, "handler_name", nullptr, 0);
        }
        read.title = title != nullptr ? title->value : "";
        file.streams.push_back(read);
    }
    AVPacket* packet = av_packet_alloc();
    while (packet != nullptr && av_read_frame(format, packet) == 0) {
        ExportedStream& stream = file.streams[static_cast<size_t>(packet->stream_index)];
        stream.ms.push_back(av_rescale_q(packet->pts, format->streams[packet->stream_index]->time_base, AVRational{1, 1000}));
        stream.key.push_back((packet->flags & AV_PKT_FLAG_KEY) != 0);
        stream.durations.push_back(
            av_rescale_q(packet->duration, format->streams[packet->stream_index]->time_base, AVRational{1, 1000}));
        stream.packets.emplace_back(packet->data, packet->data + packet->size);
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&format);
    return file;
}

// The bytes a recorded video packet holds for a player: the whole JPEG stream, else the payload.
inline std::vector<uint8_t> CodedFrame(const std::vector<uint8_t>& packet)
{
    const uint8_t* data = TavIsJpeg(packet.data()) ? packet.data() : TavGetPayload(packet.data());
    const size_t length = TavIsJpeg(packet.data()) ? packet.size() : static_cast<size_t>(TavGetPayloadLength(packet.data()));
    return std::vector<uint8_t>(data, data + length);
}

using NalUnits = std::vector<std::vector<uint8_t>>;

// The NAL units of H.264 as recorded, each after a start code (00 00 01, or 00 00 00 01).
inline NalUnits StartCodeUnits(const std::vector<uint8_t>& bytes)
{
    NalUnits units;
    const uint8_t code[] = {0, 0, 1};
    auto at = std::search(bytes.begin(), bytes.end(), code, code + 3);
    while (at != bytes.end()) {
        const auto begin = at + 3;
        at = std::search(begin, bytes.end(), code, code + 3);
        const auto end = at != bytes.end() && at > begin && *(at - 1) == 0 ? at - 1 : at;
        units.emplace_back(begin, end);
    }
    return units;
}

// The NAL units of H.264 as Matroska and MP4 store them, each after its length in four bytes.
inline NalUnits LengthPrefixedUnits(const std::vector<uint8_t>& bytes)
{
    NalUnits units;
    for (size_t at = 0; at + 4 <= bytes.size();) {
        const size_t length = size_t{bytes[at]} << 24 | size_t{bytes[at + 1]} << 16 | size_t{bytes[at + 2]} << 8 | bytes[at + 3];
        const size_t end = std::min(bytes.size(), at + 4 + length);
        units.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at + 4), bytes.begin() + static_cast<std::ptrdiff_t>(end));
        at = end;
    }
    return units;
}

// True when packet `index` of the stream is the recorded video packet, copied as it is: to the
// byte, or for H.264 unit by unit, since both containers put lengths in place of start codes.
inline bool StoredAsRecorded(const ExportedStream& stream, size_t index, const std::vector<uint8_t>& recordedPacket)
{
    const std::vector<uint8_t> recorded = CodedFrame(recordedPacket);
    return stream.codec == "h264" ? LengthPrefixedUnits(stream.packets[index]) == StartCodeUnits(recorded)
                                  : stream.packets[index] == recorded;
}

// What the streams of an export file share: packets made from copied bytes, and their writing
// at a time in milliseconds from the file's start.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;

// Owners of libav's objects, each freed as libav frees it.
struct AvPacketFree {
    void operator()(AVPacket* packet) const;
};
struct AvFrameFree {
    void operator()(AVFrame* frame) const;
};
struct AvCodecContextFree {
    void operator()(AVCodecContext* context) const;
};
using AvPacketPtr = std::unique_ptr<AVPacket, AvPacketFree>;
using AvFramePtr = std::unique_ptr<AVFrame, AvFrameFree>;
using AvCodecContextPtr = std::unique_ptr<AVCodecContext, AvCodecContextFree>;

// A packet holding a copy of the bytes; null when memory runs out.
AVPacket* MuxerPacketOf(const uint8_t* data, int32_t length);
// Writes the packet into `stream` at `ms`, its duration given in milliseconds. 0 or -1.
int32_t WriteMuxerPacket(AVFormatContext* format, AVStream* stream, AVPacket* packet, int64_t ms);
// libav's words for an error code.
std::string MuxerErrorText(int error);

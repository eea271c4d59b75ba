/*
 * Wraps libav's frees of packets, frames and codec contexts for unique_ptr, copies caller bytes
 * into newly allocated packets, and writes packets into a stream after converting their
 * millisecond times into the stream's time base.
 */
#include "export/MuxerPackets.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

constexpr AVRational kMilliseconds = {1, 1000};

}  // namespace

void AvPacketFree::operator()(AVPacket* packet) const
{
    av_packet_free(&packet);
}

void AvFrameFree::operator()(AVFrame* frame) const
{
    av_frame_free(&frame);
}

void AvCodecContextFree::operator()(AVCodecContext* context) const
{
    avcodec_free_context(&context);
}

AVPacket* MuxerPacketOf(const uint8_t* data, int32_t length)
{
    AVPacket* packet = av_packet_alloc();
    // When av_new_packet fails, av_packet_free sets the pointer to null, so the copy below is
    // skipped and null is returned.
    if (packet != nullptr && av_new_packet(packet, length) != 0) {
        av_packet_free(&packet);
    }
    if (packet != nullptr) {
        memcpy(packet->data, data, static_cast<size_t>(length));
    }
    return packet;
}

int32_t WriteMuxerPacket(AVFormatContext* format, AVStream* stream, AVPacket* packet, int64_t ms)
{
    packet->stream_index = stream->index;
    // For example, 1500 ms in a 1/90000 time base becomes pts 135000; the duration is converted
    // from milliseconds in the same way.
    packet->pts = av_rescale_q(ms, kMilliseconds, stream->time_base);
    packet->dts = packet->pts;
    packet->duration = av_rescale_q(packet->duration, kMilliseconds, stream->time_base);
    const int result = av_interleaved_write_frame(format, packet);
    return result < 0 ? -1 : 0;
}

std::string MuxerErrorText(int error)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return text;
}

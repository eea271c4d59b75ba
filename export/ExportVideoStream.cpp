/*
 * Adds one video stream to an FFmpeg output file and copies a channel's coded frames into it
 * without re-encoding. Add decodes the first key frame once to learn the picture size and, except
 * for JPEG, pulls the codec's global headers from that frame. Write then keeps each frame back
 * until the next one arrives, so the gap between their times becomes the held frame's duration,
 * and Flush writes the last frame. Add must run before Write, while the file's header is still
 * unwritten.
 */
#include "export/ExportVideoStream.h"

#include <algorithm>
#include <climits>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
}

#include "Tav/TavPacketUtil.h"
#include "export/MuxerPackets.h"

namespace {

constexpr int32_t kH264Type = 0x45;
constexpr int32_t kMpeg4Type = 0x44;

// Any type not listed gives AV_CODEC_ID_NONE, which Add, TellsPictureSize and CodecName all treat
// as a type that cannot be exported.
AVCodecID VideoCodecFor(uint8_t type)
{
    switch (type) {
    case kTavJpegType:
        return AV_CODEC_ID_MJPEG;
    case kMpeg4Type:
        return AV_CODEC_ID_MPEG4;
    case kH264Type:
        return AV_CODEC_ID_H264;
    default:
        return AV_CODEC_ID_NONE;
    }
}

// The picture size, from decoding the key frame once (only to learn it; nothing decoded is kept).
bool ProbePictureSize(AVCodecID id, const uint8_t* data, int32_t length, int* width, int* height)
{
    const AVCodec* decoder = avcodec_find_decoder(id);
    AVCodecContext* context = decoder != nullptr ? avcodec_alloc_context3(decoder) : nullptr;
    AVPacket* packet = MuxerPacketOf(data, length);
    AVFrame* picture = av_frame_alloc();
    bool found = false;
    if (context != nullptr && packet != nullptr && picture != nullptr && avcodec_open2(context, decoder, nullptr) == 0 &&
        avcodec_send_packet(context, packet) == 0) {
        // Sending a null packet drains the decoder, so a decoder that holds frames back still
        // hands out this one picture.
        avcodec_send_packet(context, nullptr);
        // When no picture comes out, the size the context holds after taking the packet is used
        // instead; a zero in either dimension leaves found false.
        if (avcodec_receive_frame(context, picture) == 0) {
            *width = picture->width;
            *height = picture->height;
        } else {
            *width = context->width;
            *height = context->height;
        }
        found = *width > 0 && *height > 0;
    }
    // These free calls accept null pointers, so the same cleanup serves every failure above.
    av_frame_free(&picture);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    return found;
}

// The stream's global headers (H.264 parameter sets, the MPEG-4 VOL) taken from the key frame.
void ExtractHeaders(AVCodecID id, const uint8_t* data, int32_t length, AVCodecParameters* parameters)
{
    // The extract_extradata filter returns the packet with the headers it found attached as
    // AV_PKT_DATA_NEW_EXTRADATA side data; if any step fails, the stream simply gets no extradata.
    const AVBitStreamFilter* filter = av_bsf_get_by_name("extract_extradata");
    AVBSFContext* context = nullptr;
    if (filter == nullptr || av_bsf_alloc(filter, &context) != 0) {
        return;
    }
    context->par_in->codec_id = id;
    AVPacket* packet = MuxerPacketOf(data, length);
    if (packet != nullptr && av_bsf_init(context) == 0 && av_bsf_send_packet(context, packet) == 0 &&
        av_bsf_receive_packet(context, packet) == 0) {
        size_t size = 0;
        const uint8_t* headers = av_packet_get_side_data(packet, AV_PKT_DATA_NEW_EXTRADATA, &size);
        // extradata_size is an int, hence the upper bound; the buffer is zero-allocated with the
        // padding FFmpeg expects after extradata.
        if (headers != nullptr && size > 0 && size < INT32_MAX) {
            parameters->extradata = static_cast<uint8_t*>(av_mallocz(size + AV_INPUT_BUFFER_PADDING_SIZE));
            if (parameters->extradata != nullptr) {
                memcpy(parameters->extradata, headers, size);
                parameters->extradata_size = static_cast<int>(size);
            }
        }
    }
    av_packet_free(&packet);
    av_bsf_free(&context);
}

}  // namespace

bool ExportVideoStream::TellsPictureSize(uint8_t videoType, const uint8_t* keyFrame, int32_t keyFrameLength)
{
    int width = 0;
    int height = 0;
    const AVCodecID codec = VideoCodecFor(videoType);
    return codec != AV_CODEC_ID_NONE && ProbePictureSize(codec, keyFrame, keyFrameLength, &width, &height);
}

bool ExportVideoStream::Writable(uint8_t videoType, const uint8_t* data, int32_t length)
{
    // Only H.264 is checked: bytes such as 00 00 01 65 pass, while bytes with no 00 00 01 anywhere
    // fail, as does any length under 3.
    if (VideoCodecFor(videoType) != AV_CODEC_ID_H264) {
        return true;
    }
    const uint8_t startCode[] = {0, 0, 1};
    return length >= 3 && std::search(data, data + length, startCode, startCode + 3) != data + length;
}

std::string ExportVideoStream::CodecName(uint8_t videoType)
{
    switch (VideoCodecFor(videoType)) {
    case AV_CODEC_ID_MJPEG:
        return "JPEG";
    case AV_CODEC_ID_MPEG4:
        return "MPEG-4";
    case AV_CODEC_ID_H264:
        return "H.264";
    default:
        return "";
    }
}

int32_t ExportVideoStream::Add(AVFormatContext* file, uint8_t videoType, const uint8_t* keyFrame,
                               int32_t keyFrameLength, const std::string& name, std::string* message)
{
    format = file;
    const AVCodecID codec = VideoCodecFor(videoType);
    int width = 0;
    int height = 0;
    if (codec == AV_CODEC_ID_NONE || !ProbePictureSize(codec, keyFrame, keyFrameLength, &width, &height)) {
        *message = "the first key frame does not tell its picture size";
        return -1;
    }
    stream = avformat_new_stream(format, nullptr);
    if (stream == nullptr) {
        *message = "the container writer cannot be made";
        return -1;
    }
    // A millisecond time base, matching the ms values that Write is given.
    stream->time_base = AVRational{1, 1000};
    AVCodecParameters* parameters = stream->codecpar;
    parameters->codec_type = AVMEDIA_TYPE_VIDEO;
    parameters->codec_id = codec;
    parameters->width = width;
    parameters->height = height;
    // JPEG frames carry no global headers, so nothing is extracted for them.
    if (codec != AV_CODEC_ID_MJPEG) {
        ExtractHeaders(codec, keyFrame, keyFrameLength, parameters);
    }
    if (!name.empty()) {
        av_dict_set(&stream->metadata, "title", name.c_str(), 0);
        // MP4 players name a track by its handler.
        if (strcmp(format->oformat->name, "mp4") == 0) {
            av_dict_set(&stream->metadata, "handler_name", name.c_str(), 0);
        }
    }
    return 0;
}

int32_t ExportVideoStream::WriteHeld(int64_t duration)
{
    if (held == nullptr) {
        return 0;
    }
    held->duration = duration;
    const int32_t result = WriteMuxerPacket(format, stream, held.get(), heldMs);
    held.reset();
    return result;
}

int32_t ExportVideoStream::Write(const uint8_t* data, int32_t length, int64_t ms, bool key)
{
    // Worked times: for frames at 0, 40 and 90 ms, the call at 40 writes frame 0 lasting 40, the
    // call at 90 writes frame 40 lasting 50, and Flush writes frame 90 lasting 50 again. With a
    // single frame, Flush writes it with duration 0.
    if (held != nullptr) {
        lastDuration = ms - heldMs;
        if (WriteHeld(lastDuration) != 0) {
            return -1;
        }
    }
    held.reset(MuxerPacketOf(data, length));
    if (held == nullptr) {
        return -1;
    }
    if (key) {
        held->flags |= AV_PKT_FLAG_KEY;
    }
    heldMs = ms;
    return 0;
}

int32_t ExportVideoStream::Flush()
{
    return WriteHeld(lastDuration);
}

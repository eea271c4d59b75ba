/*
 * Puts one mono audio track into an FFmpeg output file in one of three forms: recorded G.711
 * mu-law bytes copied as they are, 16-bit little-endian PCM, or ALAC encoded from 16-bit samples.
 * Add must come first and fixes the form; mu-law then goes through WriteBytes and the other two
 * through WriteSamples, each with a time in milliseconds. ALAC samples are buffered in
 * `pendingSamples` and coded in whole coder frames, timed by a running sample count, so Flush must
 * run before the file is finished or the last partial frame is lost.
 */
#include "export/ExportAudioStream.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include "export/MuxerPackets.h"

std::string ExportAudioStream::FormatName() const
{
    // In the order of ExportAudioKind.
    static const char* const kNames[] = {"", "G.711 mu-law as recorded, 8000 Hz mono", "16-bit PCM, 8000 Hz mono",
                                         "ALAC (lossless) of 16-bit PCM, 8000 Hz mono"};
    // The table is indexed by the kind's value, so its entries must stay in the enum's order.
    return kNames[static_cast<size_t>(kind)];
}

int32_t ExportAudioStream::Add(AVFormatContext* file, ExportAudioKind storedAs, const std::string& name,
                               std::string* message)
{
    format = file;
    kind = storedAs;
    stream = avformat_new_stream(format, nullptr);
    if (stream == nullptr) {
        *message = "the container writer cannot be made";
        return -1;
    }
    // Plain PCM and mu-law packets are timed in milliseconds; ALAC replaces this with the coder's
    // sample clock below.
    stream->time_base = AVRational{1, 1000};
    if (kind == ExportAudioKind::Alac) {
        const AVCodec* alac = avcodec_find_encoder(AV_CODEC_ID_ALAC);
        encoder.reset(alac != nullptr ? avcodec_alloc_context3(alac) : nullptr);
        frame.reset(av_frame_alloc());
        if (encoder == nullptr || frame == nullptr) {
            *message = "no lossless audio coder for MP4";
            return -1;
        }
        encoder->sample_fmt = AV_SAMPLE_FMT_S16P;
        encoder->sample_rate = kExportAudioRate;
        encoder->time_base = AVRational{1, kExportAudioRate};
        av_channel_layout_default(&encoder->ch_layout, 1);
        // Containers such as MP4 want the coder's setup in the stream header rather than in the
        // packets.
        if ((format->oformat->flags & AVFMT_GLOBALHEADER) != 0) {
            encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        }
        const int opened = avcodec_open2(encoder.get(), alac, nullptr);
        if (opened < 0 || avcodec_parameters_from_context(stream->codecpar, encoder.get()) < 0) {
            *message = "the lossless audio coder cannot be opened: " + MuxerErrorText(opened);
            return -1;
        }
        stream->time_base = encoder->time_base;
    } else {
        AVCodecParameters* sound = stream->codecpar;
        sound->codec_type = AVMEDIA_TYPE_AUDIO;
        sound->codec_id = kind == ExportAudioKind::MuLaw ? AV_CODEC_ID_PCM_MULAW : AV_CODEC_ID_PCM_S16LE;
        sound->sample_rate = kExportAudioRate;
        av_channel_layout_default(&sound->ch_layout, 1);
        sound->bits_per_coded_sample = kind == ExportAudioKind::MuLaw ? 8 : 16;
        sound->block_align = kind == ExportAudioKind::MuLaw ? 1 : 2;
    }
    if (!name.empty()) {
        av_dict_set(&stream->metadata, "title", name.c_str(), 0);
        // The MP4 writer shows `handler_name` as the track's name, so the title is set there too.
        if (strcmp(format->oformat->name, "mp4") == 0) {
            av_dict_set(&stream->metadata, "handler_name", name.c_str(), 0);
        }
    }
    return 0;
}

int32_t ExportAudioStream::WriteBytes(const uint8_t* data, int32_t length, int64_t ms)
{
    // Only mu-law arrives as recorded bytes; the other kinds must come through WriteSamples.
    if (kind != ExportAudioKind::MuLaw) {
        return -1;
    }
    if (length <= 0) {
        return 0;
    }
    AVPacket* packet = MuxerPacketOf(data, length);
    if (packet == nullptr) {
        return -1;
    }
    // One byte per sample, so the length is the sample count; integer division truncates, e.g. 160
    // bytes at 8000 Hz give 20 ms.
    packet->duration = int64_t{length} * 1000 / kExportAudioRate;
    packet->flags |= AV_PKT_FLAG_KEY;
    const int32_t result = WriteMuxerPacket(format, stream, packet, ms);
    av_packet_free(&packet);
    return result;
}

int32_t ExportAudioStream::WriteSamples(const int16_t* samples, size_t count, int64_t ms)
{
    if (count == 0) {
        return 0;
    }
    if (kind == ExportAudioKind::Alac) {
        // The track's start is fixed from the first call's time; later times are ignored and the
        // samples are laid end to end, e.g. 1500 ms at 8000 Hz starts at sample 12000.
        if (encodedSamples == 0 && pendingSamples.empty()) {
            startSamples = ms * kExportAudioRate / 1000;
        }
        pendingSamples.insert(pendingSamples.end(), samples, samples + count);
        return Encode(false);
    }
    if (kind != ExportAudioKind::Pcm16) {
        return -1;
    }
    AVPacket* packet = av_packet_alloc();
    if (packet == nullptr || av_new_packet(packet, static_cast<int>(2 * count)) != 0) {
        av_packet_free(&packet);
        return -1;
    }
    // Bytes are written low first by hand, so the output is little-endian on any host.
    for (size_t i = 0; i < count; ++i) {
        const auto sample = static_cast<uint16_t>(samples[i]);
        packet->data[2 * i] = static_cast<uint8_t>(sample & 0xFF);
        packet->data[2 * i + 1] = static_cast<uint8_t>(sample >> 8);
    }
    packet->duration = static_cast<int64_t>(count) * 1000 / kExportAudioRate;
    packet->flags |= AV_PKT_FLAG_KEY;
    const int32_t result = WriteMuxerPacket(format, stream, packet, ms);
    av_packet_free(&packet);
    return result;
}

// Writes every packet the coder has ready. 0 or -1.
int32_t ExportAudioStream::WriteEncoded()
{
    AVPacket* packet = av_packet_alloc();
    // Takes packets until the coder has none ready (or has ended after a flush).
    while (packet != nullptr && avcodec_receive_packet(encoder.get(), packet) == 0) {
        // The stream's time base may be changed by the container writer at header time, so each
        // packet is rescaled from the coder's clock.
        av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
        packet->stream_index = stream->index;
        if (av_interleaved_write_frame(format, packet) < 0) {
            av_packet_free(&packet);
            return -1;
        }
    }
    av_packet_free(&packet);
    return 0;
}

int32_t ExportAudioStream::Encode(bool flush)
{
    // A frame size of 0 means the coder takes frames of any size; 4096 samples are used then.
    const auto frameSize = static_cast<size_t>(encoder->frame_size > 0 ? encoder->frame_size : 4096);
    size_t taken = 0;
    // Only whole frames are coded, except on flush, when the short rest goes as a last frame.
    while (pendingSamples.size() - taken >= frameSize || (flush && taken < pendingSamples.size())) {
        const size_t count = std::min(frameSize, pendingSamples.size() - taken);
        av_frame_unref(frame.get());
        frame->nb_samples = static_cast<int>(count);
        frame->format = encoder->sample_fmt;
        frame->sample_rate = encoder->sample_rate;
        if (av_channel_layout_copy(&frame->ch_layout, &encoder->ch_layout) < 0 || av_frame_get_buffer(frame.get(), 0) < 0) {
            return -1;
        }
        // Planar mono: plane 0 holds every sample.
        memcpy(frame->data[0], pendingSamples.data() + taken, count * sizeof(int16_t));
        // Counted in samples from the first call's start, matching the coder's 1/rate time base.
        frame->pts = startSamples + encodedSamples;
        encodedSamples += static_cast<int64_t>(count);
        taken += count;
        if (avcodec_send_frame(encoder.get(), frame.get()) < 0 || WriteEncoded() != 0) {
            return -1;
        }
    }
    // The coded samples are dropped once, after the loop, rather than once per frame.
    pendingSamples.erase(pendingSamples.begin(), pendingSamples.begin() + static_cast<std::ptrdiff_t>(taken));
    if (!flush) {
        return 0;
    }
    // A null frame puts the coder into draining, so WriteEncoded can take its last packets.
    avcodec_send_frame(encoder.get(), nullptr);
    return WriteEncoded();
}

int32_t ExportAudioStream::Flush()
{
    // The other kinds write each call at once and have nothing held back.
    return kind == ExportAudioKind::Alac ? Encode(true) : 0;
}

/*
 * Routes each video packet to one of two decoders held in a FrameDecoder. JPEG packets go whole to
 * a JPEG decoder; MPEG-4 and H.264 payloads go to a stream decoder. `activeCodec` names the
 * decoder alive. Switching kinds frees the other decoder, or reopens the stream decoder for the
 * new codec and marks it fresh, so its first packet is decoded twice. Afterwards, the conversion
 * and plane accessors work only while a stream codec is active and its decoder exists.
 */
#include "video/FrameDecoder.h"

#include <new>

#include "Tav/TavPacketUtil.h"
#include "video/DecodedFrame.h"
#include "video/JpegDecoder.h"
#include "video/StreamDecoder.h"

namespace {

bool IsStreamCodec(VideoCodecId codec)
{
    return codec == kVideoCodecMpeg4 || codec == kVideoCodecH264;
}

// Frees the decoder of the given kind.
void ReleaseDecoder(FrameDecoder* decoder, VideoCodecId codec)
{
    // Each pointer is nulled after freeing, so the null checks elsewhere make a new decoder
    // instead of reaching the freed one.
    if (codec == kVideoCodecJpeg) {
        FreeJpegDecoder(decoder->jpegProperties);
        decoder->jpegProperties = nullptr;
    } else if (IsStreamCodec(codec)) {
        DeleteStreamDecoder(decoder->streamDecoder);
        decoder->streamDecoder = nullptr;
    }
}

int32_t DecodeJpegPacket(const uint8_t* packet, uint32_t totalLength, FrameDecoder* decoder, DecodedFrame* frame)
{
    // A JPEG decoder already alive is reused. Otherwise a live stream decoder is released first,
    // so only one kind holds memory.
    if (decoder->jpegProperties == nullptr) {
        if (IsStreamCodec(decoder->activeCodec)) {
            ReleaseDecoder(decoder, decoder->activeCodec);
            // Nothing is alive any more; a failed creation below must not leave the released
            // stream decoder named as the active one.
            decoder->activeCodec = kVideoCodecNone;
        }
        decoder->jpegProperties = CreateJpegDecoder();
        if (decoder->jpegProperties == nullptr) {
            return kDecodeJpegCreateFailed;
        }
    }
    // This is set even when the JPEG decoder already existed, so a later stream packet sees JPEG
    // as active and frees it.
    decoder->activeCodec = kVideoCodecJpeg;
    frame->width = 0;
    frame->height = 0;
    // The whole packet is one JPEG stream: its header sits in an application segment.
    if (ReadJpegImage(decoder->jpegProperties, packet, totalLength, frame) != 0) {
        // A rejected image resets the JPEG decoder, but it stays alive as the active one.
        ResetJpegDecoder(decoder->jpegProperties);
        return kDecodeRejected;
    }
    return kDecodeOk;
}

// Makes the stream decoder if there is none, and (re)opens it for `codec`.
void SwitchStreamCodec(FrameDecoder* decoder, VideoCodecId codec)
{
    // When creation fails, the pointer stays null, `fresh` stays unset, and DecodeStreamPacket
    // rejects the packet.
    if (decoder->streamDecoder == nullptr) {
        decoder->streamDecoder = CreateStreamDecoder();
        if (decoder->streamDecoder == nullptr) {
            return;
        }
    }
    // Closing before opening reuses the existing decoder for the new codec instead of making
    // another.
    CloseStreamDecoder(decoder->streamDecoder);
    OpenStreamDecoder(decoder->streamDecoder, codec);
    decoder->fresh = true;
}

int32_t DecodeStreamPacket(const uint8_t* packet, FrameDecoder* decoder, DecodedFrame* frame, VideoCodecId codec,
                           bool convert)
{
    // Coming from JPEG, the JPEG decoder is freed and the stream decoder reopened. Between stream
    // codecs, it is reopened only on a change of codec, so packets of one codec continue a single
    // decode.
    if (decoder->activeCodec == kVideoCodecJpeg) {
        ReleaseDecoder(decoder, kVideoCodecJpeg);
        SwitchStreamCodec(decoder, codec);
    } else if (decoder->activeCodec != codec) {
        SwitchStreamCodec(decoder, codec);
    }
    decoder->activeCodec = codec;
    StreamDecoder* stream = decoder->streamDecoder;
    if (stream == nullptr) {
        return kDecodeRejected;
    }
    // The key-frame setting is passed with every packet, so a change of `keyFramesOnly` applies
    // from the next decode on.
    SkipNonKeyPictures(stream, decoder->keyFramesOnly);
    const uint8_t* payload = TavGetPayload(packet);
    const int32_t length = TavGetPayloadLength(packet);
    int32_t outcome = DecodeAndConvert(stream, payload, length, frame, convert);
    if (decoder->fresh) {
        // The first packet after an opening goes in twice: the decoder gives its picture out
        // only once it has seen where the next one starts.
        outcome = DecodeAndConvert(stream, payload, length, frame, convert);
        // This is cleared after the second pass, so only the first packet after an opening is
        // doubled.
        decoder->fresh = false;
    }
    // Only DecodeAndConvert's 0 counts as success; with `fresh`, only the second pass's outcome is
    // returned.
    return outcome == 0 ? kDecodeOk : kDecodeRejected;
}

}  // namespace

FrameDecoder* CreateFrameDecoder()
{
    return new (std::nothrow) FrameDecoder;
}

void DestroyFrameDecoder(FrameDecoder* decoder)
{
    if (decoder == nullptr) {
        return;
    }
    // Both decoders are released whatever `activeCodec` names.
    ReleaseDecoder(decoder, kVideoCodecJpeg);
    DeleteStreamDecoder(decoder->streamDecoder);
    delete decoder;
}

int32_t DecodeVideoPacket(const uint8_t* packet, uint32_t totalLength, FrameDecoder* decoder, DecodedFrame* frame,
                          bool convert)
{
    if (packet == nullptr || decoder == nullptr || frame == nullptr) {
        return kDecodeNotVideo;
    }
    VideoCodecId codec = kVideoCodecNone;
    if (TavIsJpeg(packet)) {
        codec = kVideoCodecJpeg;
    } else if (TavIsMpeg4(packet)) {
        codec = kVideoCodecMpeg4;
    } else if (TavIsH264(packet)) {
        codec = kVideoCodecH264;
    }
    // With a stream codec and no conversion, the frame keeps the codec of the picture it still
    // holds. A packet of no known codec sets kVideoCodecNone.
    if (convert || !IsStreamCodec(codec)) {
        frame->codec = codec;   // a picture kept in the decoder's planes leaves the frame as it is
    }
    if (codec == kVideoCodecNone) {
        return kDecodeNotVideo;
    }
    // A packet shorter than the header is rejected before any decoder is made or switched.
    if (frame->pixels == nullptr || totalLength < static_cast<uint32_t>(kTavHeaderSize)) {
        return kDecodeRejected;
    }
    if (codec == kVideoCodecJpeg) {
        return DecodeJpegPacket(packet, totalLength, decoder, frame);
    }
    // The payload must lie inside what the caller handed over, whatever the header claims.
    const int32_t payloadLength = TavGetPayloadLength(packet);
    // This is the payload's offset from the packet start plus its claimed length, summed in 64
    // bits so it cannot wrap. For example, a payload starting 40 bytes in with length 1000 needs a
    // `totalLength` of at least 1040.
    const int64_t payloadEnd = static_cast<int64_t>(TavGetPayload(packet) - packet) + payloadLength;
    if (payloadLength < 0 || payloadEnd > static_cast<int64_t>(totalLength)) {
        return kDecodeRejected;
    }
    return DecodeStreamPacket(packet, decoder, frame, codec, convert);
}

int32_t ConvertDecodedPicture(FrameDecoder* decoder, uint32_t width, uint32_t height, DecodedFrame* to)
{
    // Only a live stream decoder keeps planes to convert, so JPEG or no decoder gives -1.
    if (decoder == nullptr || !IsStreamCodec(decoder->activeCodec) || decoder->streamDecoder == nullptr) {
        return -1;
    }
    const int32_t result = ConvertLastPicture(decoder->streamDecoder, width, height, to);
    if (result == 0) {
        // The codec is stamped only on success, so a failed conversion leaves `to`'s codec as it
        // was.
        to->codec = decoder->activeCodec;
    }
    return result;
}

int32_t ConvertKeptPicture(FrameDecoder* decoder, DecodedFrame* frame)
{
    if (decoder == nullptr || !IsStreamCodec(decoder->activeCodec) || decoder->streamDecoder == nullptr ||
        ConvertLastPictureIntoFrame(decoder->streamDecoder, frame) != 0) {
        return -1;
    }
    frame->codec = decoder->activeCodec;
    return 0;
}

uint64_t StreamPicturesConverted(const FrameDecoder* decoder)
{
    // The count reads zero while no stream decoder exists.
    return decoder != nullptr && decoder->streamDecoder != nullptr ? decoder->streamDecoder->picturesConverted : 0;
}

uint64_t StreamPicturesDecoded(const FrameDecoder* decoder)
{
    return decoder != nullptr && decoder->streamDecoder != nullptr ? decoder->streamDecoder->picturesDecoded : 0;
}

PlanarPicture DecodedPlanes(const FrameDecoder* decoder)
{
    if (decoder == nullptr || !IsStreamCodec(decoder->activeCodec) || decoder->streamDecoder == nullptr) {
        return PlanarPicture{};
    }
    return LastPicture(decoder->streamDecoder);
}

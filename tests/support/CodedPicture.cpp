/*
 * Codes one BGR picture as a whole JPEG packet or as the next picture of the encoder's stream,
 * filling the caller's PacketSpec; a JPEG picture is always reported as a key frame.
 */
#include "tests/support/CodedPicture.h"

#include "video/JpegEncoder.h"

bool CodePicture(VideoCodecId codec, const std::vector<uint8_t>& bgr, uint32_t width, uint32_t height,
                 int32_t jpegQuality, StreamEncoder& encoder, uint8_t* sequence, PacketSpec* spec, bool* key)
{
    *key = true;
    if (codec == kVideoCodecJpeg) {
        std::vector<uint8_t> coded;
        if (EncodeJpeg(bgr.data(), width, height, jpegQuality, false, &coded) != 0) {
            return false;
        }
        *spec = MakeJpegPacketSpec(*spec, coded);
        return true;
    }
    spec->type = codec == kVideoCodecH264 ? 0x45 : 0x44;
    if (encoder.Encode(bgr.data(), &spec->payload, key) != 0) {
        return false;
    }
    *sequence = *key ? 0 : static_cast<uint8_t>(*sequence + 1);
    spec->sequence = *sequence;
    return true;
}

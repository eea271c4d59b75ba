/*
 * Turns channels, codec numbers and packets into the words an export shows, taking video names
 * from ExportVideoStream::CodecName.
 */
#include "export/ExportNames.h"

#include <cstdio>

#include "Tav/TavPacketUtil.h"
#include "audio/AudioCodecId.h"
#include "export/ExportVideoStream.h"

std::string TrackName(int32_t channel, uint8_t videoType, int32_t runs)
{
    return runs > 1 ? CameraName(channel) + " (" + ExportVideoStream::CodecName(videoType) + ")" : CameraName(channel);
}

std::string AudioCodecName(int32_t codec)
{
    return codec == kAudioCodecG711   ? "G.711"
           : codec == kAudioCodecG723 ? "G.723"
           : codec == kAudioCodecIma  ? "IMA ADPCM"
                                      : "audio codec " + std::to_string(codec);
}

std::string PacketName(const uint8_t* packet)
{
    if (TavIsAudio(packet)) {
        return AudioCodecName(TavGetCodec(packet)) + " audio";
    }
    // A type byte no container takes has an empty video name and falls through to the hex form,
    // such as "packet type 0x12".
    const std::string video = ExportVideoStream::CodecName(packet[0]);
    if (!video.empty()) {
        return video + " video";
    }
    char text[32];
    snprintf(text, sizeof text, "packet type 0x%02X", packet[0]);
    return text;
}

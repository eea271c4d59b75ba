#include "export/TrackCopier.h"

#include "Tav/TavPacketUtil.h"
#include "audio/AudioCodecId.h"
#include "export/ExportMuxer.h"
#include "export/ExportNames.h"
#include "export/PacketClock.h"
#include "recording/IndexRecord.h"
#include "recording/MediaFileMng.h"

namespace {

// A JPEG packet is one whole JPEG stream, its header inside the first marker segment; other
// video goes without the packet's header.
void CodedBytes(const uint8_t* packet, int32_t length, const uint8_t** data, int32_t* dataLength)
{
    *data = TavIsJpeg(packet) ? packet : TavGetPayload(packet);
    *dataLength = TavIsJpeg(packet) ? length : TavGetPayloadLength(packet);
}

}  // namespace

TrackCopier::TrackCopier(const ExportRequest& request, const RecordingSet& sources, const ExportPlan& plan,
                         ExportTrack* track, std::vector<DamagedPacket>* damaged)
    : request(request), sources(sources), plan(plan), track(track), damaged(damaged)
{
}

int32_t TrackCopier::PrepareAudio(std::string* message)
{
    if (CopiesAudio() && pcm.Start(plan.audioCodec) != 0) {
        *message = "channel " + std::to_string(plan.channel) + " has " + AudioCodecName(plan.audioCodec) +
                   ", which cannot be decoded";
        return kExportUnsupported;
    }
    return kExportOk;
}

ExportAudioKind TrackCopier::AudioKind(bool mp4) const
{
    if (!CopiesAudio()) {
        return ExportAudioKind::None;
    }
    return mp4 ? ExportAudioKind::Alac : plan.audioCodec == kAudioCodecG711 ? ExportAudioKind::MuLaw : ExportAudioKind::Pcm16;
}

void TrackCopier::Attach(ExportMuxer* file, size_t trackIndex, int64_t clockOrigin, bool mp4)
{
    muxer = file;
    index = trackIndex;
    origin = clockOrigin;
    audioKind = AudioKind(mp4);
    track->audioFormat = muxer->AudioFormatName(index);
}

TrackCopier::Verdict TrackCopier::Judge(uint8_t kind, const uint8_t* packet, std::string* reason) const
{
    if (TavGetChannelNumber(packet) != plan.channel) {
        *reason = "holds a packet of channel " + std::to_string(TavGetChannelNumber(packet));
        return Verdict::Damaged;
    }
    if (IndexKindIsVideo(kind) && TavIsVideo(packet)) {
        if (plan.nextVideoType != 0 && packet[0] == plan.nextVideoType) {
            return Verdict::Unkeyed;   // the next run's codec before its first key frame
        }
        if (packet[0] != plan.videoType) {
            *reason = "holds " + PacketName(packet) + " where the channel's video is " +
                      ExportMuxer::VideoCodecName(plan.videoType);
            return Verdict::Damaged;
        }
    } else if (IndexKindIsVideo(kind)) {
        *reason = "a video record whose packet holds " + PacketName(packet);
        return Verdict::Damaged;
    } else if (!TavIsAudio(packet) || !CopiesAudio() || TavGetAudioTrack(packet) != 0) {
        return Verdict::Other;
    } else if (TavGetCodec(packet) != plan.audioCodec) {
        *reason = "holds " + PacketName(packet) + " where the channel's audio is " + AudioCodecName(plan.audioCodec);
        return Verdict::Damaged;
    }
    if (PacketWallClock(packet) < 0) {
        *reason = "its header holds no date";
        return Verdict::Damaged;
    }
    return TavIsAudio(packet) ? Verdict::Audio : Verdict::Video;
}

int32_t TrackCopier::KeyFrameIn(uint8_t kind, const uint8_t* packet, int32_t length, std::vector<uint8_t>* bytes,
                                int64_t* time) const
{
    std::string reason;
    if (length <= 0 || Judge(kind, packet, &reason) != Verdict::Video) {
        return 0;
    }
    *time = PacketWallClock(packet);
    if (!InRange(*time)) {
        return -1;
    }
    if (!TavIsKeyFrame(packet)) {
        return 0;
    }
    const uint8_t* data = nullptr;
    int32_t dataLength = 0;
    CodedBytes(packet, length, &data, &dataLength);
    bytes->assign(data, data + dataLength);
    return 1;
}

void TrackCopier::Damaged(int32_t position, const std::string& reason)
{
    DamagedPacket packet{position, reason, 0, position, plan.channel};
    const size_t at = SegmentOf(sources, position);
    if (at < sources.segments.size()) {
        const SetSegment& segment = sources.segments[at];
        packet.part = segment.part;
        packet.partRecord = segment.localStart + (position - segment.globalStart);
    }
    damaged->push_back(packet);
    ++track->damaged;
}

void TrackCopier::Reached(int32_t position, int64_t time)
{
    track->lastRecord = position;
    if (time > track->lastTime) {
        track->lastTime = time;
    }
}

int32_t TrackCopier::Take(int32_t position, uint8_t kind, const uint8_t* packet, int32_t length, std::string* message)
{
    if (!ended && position > plan.last) {
        ended = true;   // the next run of the channel takes it from here
    }
    if (ended || position < plan.first) {
        return ended ? kTrackEnded : kExportOk;
    }
    if (length == kMediaReadFailed) {
        Damaged(position, "its packet cannot be read: its lengths or its bytes are damaged");
        return kExportOk;
    }
    if (length <= 0) {
        return kExportOk;
    }
    std::string reason;
    int32_t taken = kExportOk;
    switch (Judge(kind, packet, &reason)) {
    case Verdict::Damaged:
        Damaged(position, reason);
        break;
    case Verdict::Video:
        taken = TakeVideo(packet, length, position, message);
        break;
    case Verdict::Unkeyed:
        ++track->unkeyedFrames;
        break;
    case Verdict::Audio:
        taken = TakeAudio(packet, position, message);
        break;
    case Verdict::Other:
        break;
    }
    ended = taken == kTrackEnded;
    return taken;
}

int32_t TrackCopier::TakeVideo(const uint8_t* packet, int32_t length, int32_t position, std::string* message)
{
    const int64_t time = PacketWallClock(packet);
    if (!InRange(time)) {
        return kTrackEnded;
    }
    const bool key = TavIsKeyFrame(packet);
    if (!started && !key) {
        return kExportOk;   // the planned key frame was damaged: wait for the next one
    }
    if (!started) {
        track->firstRecord = position;
        track->firstTime = time;
        started = true;
    }
    int64_t ms = (time - origin) * 10;
    if (ms <= lastVideoMs) {
        ms = lastVideoMs + 1;   // containers need rising times; the gap of 1 ms keeps the order
        ++track->retimedFrames;
    }
    lastVideoMs = ms;
    const uint8_t* data = nullptr;
    int32_t dataLength = 0;
    CodedBytes(packet, length, &data, &dataLength);
    if (muxer->WriteVideo(index, data, dataLength, ms, key) != 0) {
        *message = "writing the video failed";
        return kExportWriteFailed;
    }
    ++track->videoFrames;
    Reached(position, time);
    return kExportOk;
}

int32_t TrackCopier::TakeAudio(const uint8_t* packet, int32_t position, std::string* message)
{
    const int64_t time = PacketWallClock(packet);
    if (!InRange(time)) {
        return kTrackEnded;
    }
    if (!started || time < track->firstTime) {
        return kExportOk;   // sound from before the first picture has nothing to go with
    }
    int64_t ms = (time - origin) * 10;
    ms = ms <= lastAudioMs ? lastAudioMs + 1 : ms;
    lastAudioMs = ms;
    int32_t written = 0;
    if (audioKind == ExportAudioKind::MuLaw) {
        written = muxer->WriteAudioBytes(index, TavGetPayload(packet), TavGetPayloadLength(packet), ms);
        track->audioSamples += TavGetPayloadLength(packet);
    } else {
        pcm.Decode(TavGetPayload(packet), TavGetPayloadLength(packet), &samples);
        written = muxer->WriteAudioSamples(index, samples.data(), samples.size(), ms);
        track->audioSamples += static_cast<int64_t>(samples.size());
    }
    if (written != 0) {
        *message = "writing the audio failed";
        return kExportWriteFailed;
    }
    ++track->audioPackets;
    Reached(position, time);
    return kExportOk;
}

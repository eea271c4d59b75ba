/*
 * TrackCopier gets each record of its channel from the read pass through Take. Take drops records
 * before startAt and stops for good past plan.last, lists unreadable ones as damaged, and sends
 * the rest through Judge to TakeVideo or TakeAudio. Before any Take, the caller can use KeyFrameIn
 * to find the opening key frame and BeginAt to start there. PrepareAudio must succeed and Attach
 * must supply the muxer, since TakeVideo and TakeAudio write through it. Wall-clock times become
 * file milliseconds through FileMs and are forced to rise. Counts and damaged records build up in
 * the caller's ExportTrack and list.
 */
#include "export/TrackCopier.h"

#include <algorithm>
#include <cmath>

#include "Tav/TavPacketUtil.h"
#include "audio/AudioCodecId.h"
#include "export/ExportMuxer.h"
#include "export/ExportNames.h"
#include "export/ExportVideoStream.h"
#include "export/PacketClock.h"
#include "recording/IndexRecord.h"
#include "recording/MediaFileMng.h"

void CodedVideoBytes(const uint8_t* packet, int32_t length, const uint8_t** data, int32_t* dataLength)
{
    // A JPEG packet is one whole JPEG stream, its header inside the first marker segment.
    *data = TavIsJpeg(packet) ? packet : TavGetPayload(packet);
    *dataLength = TavIsJpeg(packet) ? length : TavGetPayloadLength(packet);
}

// Request, sources and plan are held by reference and must outlive the copier; startAt stays
// plan.first until BeginAt moves it.
TrackCopier::TrackCopier(const ExportRequest& request, const RecordingSet& sources, const ExportPlan& plan,
                         ExportTrack* track, std::vector<DamagedPacket>* damaged)
    : request(request), sources(sources), plan(plan), track(track), damaged(damaged), startAt(plan.first)
{
}

int32_t TrackCopier::PrepareAudio(std::string* message)
{
    // The decoder is started only when audio is copied; a nonzero answer from Start means the
    // codec is refused.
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
    // An MP4 file always gets ALAC; otherwise G.711 keeps its mu-law bytes and any other codec is
    // decoded to 16-bit PCM.
    return mp4 ? ExportAudioKind::Alac : plan.audioCodec == kAudioCodecG711 ? ExportAudioKind::MuLaw : ExportAudioKind::Pcm16;
}

void TrackCopier::Attach(ExportMuxer* file, size_t trackIndex, int64_t clockOrigin, bool mp4)
{
    muxer = file;
    index = trackIndex;
    origin = clockOrigin;
    // The kind is fixed here per container, and the format names are read back from the muxer once
    // the index is known.
    audioKind = AudioKind(mp4);
    track->audioFormat = muxer->AudioFormatName(index);
    track->captionFormat = muxer->CaptionFormatName(index);
}

TrackCopier::Verdict TrackCopier::Judge(uint8_t kind, const uint8_t* packet, std::string* reason) const
{
    // The channel is checked before anything else, so a packet of another channel is damaged
    // whatever its record kind.
    if (TavGetChannelNumber(packet) != plan.channel) {
        *reason = "holds a packet of channel " + std::to_string(TavGetChannelNumber(packet));
        return Verdict::Damaged;
    }
    if (IndexKindIsVideo(kind) && TavIsVideo(packet)) {
        // A packet of the codec the next run uses is counted as unkeyed rather than damaged.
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
    // Both video and audio need a date, since every file time is derived from it.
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
    // Uses the same Judge, range and writability tests and the same CodedVideoBytes as TakeVideo,
    // so a frame found here is the one TakeVideo would write first.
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
    CodedVideoBytes(packet, length, &data, &dataLength);
    if (!ExportVideoStream::Writable(packet[0], data, dataLength)) {
        return 0;
    }
    bytes->assign(data, data + dataLength);
    return 1;
}

void TrackCopier::Damaged(int32_t position, const std::string& reason)
{
    // Defaults to part 0 with the global position as the record; when a segment holds the
    // position, it is mapped into that part instead. For example, globalStart 100, localStart 20
    // and position 105 give partRecord 25.
    DamagedPacket packet{position, reason, 0, position, "", plan.channel};
    const size_t at = SegmentOf(sources, position);
    if (at < sources.segments.size()) {
        const SetSegment& segment = sources.segments[at];
        packet.part = segment.part;
        packet.partRecord = segment.localStart + (position - segment.globalStart);
        packet.media = sources.parts[static_cast<size_t>(segment.part)].mediaPath;
    }
    damaged->push_back(packet);
    ++track->damaged;
}

void TrackCopier::Reached(int32_t position, int64_t time)
{
    track->lastRecord = position;
    // Audio and video times interleave, so lastTime only rises while lastRecord follows the last
    // record taken.
    if (time > track->lastTime) {
        track->lastTime = time;
    }
}

int32_t TrackCopier::Take(int32_t position, uint8_t kind, const uint8_t* packet, int32_t length, std::string* message)
{
    // Once set, ended stays set: every later record returns kTrackEnded at once.
    if (!ended && position > plan.last) {
        ended = true;   // the next run of the channel takes it from here
    }
    if (ended || position < startAt) {
        return ended ? kTrackEnded : kExportOk;
    }
    if (length == kMediaReadFailed) {
        Damaged(position, "its packet cannot be read: its lengths or its bytes are damaged");
        return kExportOk;
    }
    // A length of zero or below, other than a read failure, is passed over without being listed.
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
    // Only a time past toTime or the end of the pieces ends the track; a write failure is passed
    // back without setting it.
    ended = taken == kTrackEnded;
    return taken;
}

int32_t TrackCopier::FollowPieces(int32_t position, int64_t time, bool key)
{
    const std::vector<ExportPiece>& pieces = plan.pieces;
    // A picture dated past the current piece's end closes that piece.
    if (inPiece && time > pieces[piece].toTime) {
        inPiece = false;
        ++piece;
    }
    // A piece whose key frames were all damaged is passed by.
    while (!inPiece && piece < pieces.size() && time > pieces[piece].toTime) {
        ++piece;
    }
    if (piece >= pieces.size()) {
        return kTrackEnded;
    }
    // A piece opens only on a key frame at or after its first record, so each piece in the file
    // starts decodable.
    if (!inPiece && key && position >= pieces[piece].first) {
        inPiece = true;
        pieceOrigin = time;
        // The pieces follow one another in the file, a picture's step apart.
        pieceOffsetMs = lastVideoMs < 0 ? (time - origin) * 10 : lastVideoMs + std::max<int64_t>(lastStepMs, 1);
        ExportPieceResult share;
        share.fromTime = pieces[piece].fromTime;
        share.toTime = pieces[piece].toTime;
        share.firstRecord = position;
        share.firstTime = time;
        track->pieces.push_back(share);
    }
    return kExportOk;
}

int64_t TrackCopier::FileMs(int64_t time) const
{
    if (request.keyFramesOnly) {
        // A time-lapse ignores the clock: the frame count is converted at lapseFps, so at 5 fps
        // the frame taken when videoFrames is 25 goes at 5000 ms, and the first at 0.
        return std::llround(static_cast<double>(track->videoFrames) * 1000.0 / request.lapseFps);
    }
    if (!plan.pieces.empty()) {
        // Hundredths times 10 give milliseconds, counted from the piece's first picture and
        // shifted to where the piece went.
        return pieceOffsetMs + (time - pieceOrigin) * 10;
    }
    return (time - origin) * 10;
}

int32_t TrackCopier::TakeVideo(const uint8_t* packet, int32_t length, int32_t position, std::string* message)
{
    const int64_t time = PacketWallClock(packet);
    if (!InRange(time)) {
        return kTrackEnded;
    }
    const bool key = TavIsKeyFrame(packet);
    const uint8_t* data = nullptr;
    int32_t dataLength = 0;
    CodedVideoBytes(packet, length, &data, &dataLength);
    // Unwritable bytes are listed as damaged even when the frame would be skipped as a non-key
    // frame below.
    if (!ExportVideoStream::Writable(packet[0], data, dataLength)) {
        Damaged(position, "its H.264 bytes hold no start code");
        return kExportOk;
    }
    if (request.keyFramesOnly && !key) {
        return kExportOk;
    }
    // Pieces are followed before the wait for a key frame, so a picture outside every piece never
    // starts the track.
    if (!plan.pieces.empty()) {
        const int32_t followed = FollowPieces(position, time, key);
        if (followed != kExportOk || !inPiece) {
            return followed;
        }
    }
    if (!started && !key) {
        return kExportOk;   // the planned key frame was damaged: wait for the next one
    }
    if (!started) {
        track->firstRecord = position;
        track->firstTime = time;
        started = true;
    }
    int64_t ms = FileMs(time);
    // For example, with lastVideoMs at 1000 and a computed 1000, the picture goes at 1001 and is
    // counted as retimed.
    if (ms <= lastVideoMs) {
        ms = lastVideoMs + 1;   // containers need rising times; the gap of 1 ms keeps the order
        ++track->retimedFrames;
    }
    // The step is 0 after the first picture; FollowPieces raises it to at least 1 ms.
    lastStepMs = lastVideoMs < 0 ? 0 : ms - lastVideoMs;
    lastVideoMs = ms;
    if (muxer->WriteVideo(index, data, dataLength, ms, key) != 0) {
        *message = "writing the video failed";
        return kExportWriteFailed;
    }
    if (request.captions) {
        // Each caption goes at the same millisecond as its picture.
        if (muxer->WriteCaption(index, cue.Text(packet), ms) != 0) {
            *message = "writing the captions failed";
            return kExportWriteFailed;
        }
        ++track->captionCues;
    }
    ++track->videoFrames;
    if (request.keyFramesOnly) {
        track->lapseRecords.push_back(position);
    }
    if (inPiece) {
        ExportPieceResult& share = track->pieces.back();
        share.lastRecord = position;
        share.lastTime = std::max(share.lastTime, time);
        ++share.videoFrames;
    }
    Reached(position, time);
    return kExportOk;
}

int32_t TrackCopier::TakeAudio(const uint8_t* packet, int32_t position, std::string* message)
{
    const int64_t time = PacketWallClock(packet);
    if (!InRange(time)) {
        return kTrackEnded;
    }
    // Audio waits until the first picture has been written and drops anything dated before it.
    if (!started || time < track->firstTime) {
        return kExportOk;   // sound from before the first picture has nothing to go with
    }
    // Inside pieces, sound is kept only between the opening picture of the current piece and that
    // piece's end.
    if (!plan.pieces.empty() && (!inPiece || time < pieceOrigin || time > plan.pieces[piece].toTime)) {
        return kExportOk;   // sound between the pieces goes with them
    }
    int64_t ms = FileMs(time);
    // Audio keeps its own rising clock, separate from video, so equal audio times are spaced 1 ms
    // apart.
    ms = ms <= lastAudioMs ? lastAudioMs + 1 : ms;
    lastAudioMs = ms;
    int32_t written = 0;
    if (audioKind == ExportAudioKind::MuLaw) {
        written = muxer->WriteAudioBytes(index, TavGetPayload(packet), TavGetPayloadLength(packet), ms);
        // Mu-law stores one byte per sample, so the payload length is the sample count.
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

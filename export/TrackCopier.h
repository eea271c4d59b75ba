// One track's share of an export: it judges each record of its channel that the read pass
// hands it, copies the video of its run of one codec (its key frames alone for a time-lapse, the
// pictures of its pieces alone when only stretches go), the audio of track 0 where it is asked
// for and a caption for each picture, into its track of an export file, and lists what is
// damaged.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "export/CaptionCue.h"
#include "export/ChannelExport.h"
#include "export/ExportAudioStream.h"
#include "export/ExportPlan.h"
#include "export/MonoPcm.h"
#include "recording/RecordingSet.h"

class ExportMuxer;

// The bytes of a video packet as they are written: a JPEG packet whole (it is one JPEG stream,
// its header inside the first marker segment), other video without the packet's header.
void CodedVideoBytes(const uint8_t* packet, int32_t length, const uint8_t** data, int32_t* dataLength);

// Take's answer once the range has ended for the channel.
constexpr int32_t kTrackEnded = 1;

class TrackCopier {
public:
    // `track` receives the counts, `damaged` the packets left out; both outlive the copier.
    TrackCopier(const ExportRequest& request, const RecordingSet& sources, const ExportPlan& plan, ExportTrack* track,
                std::vector<DamagedPacket>* damaged);

    // Makes the audio decoder when the channel's audio is copied. kExportOk, or
    // kExportUnsupported with `message` set.
    int32_t PrepareAudio(std::string* message);
    // The key frame the copy will begin with, when the packet of a video record at or after the
    // plan's first is it: 1, with its bytes as they will be written and its time; 0 when it is
    // not; -1 when the range has ended before it.
    int32_t KeyFrameIn(uint8_t kind, const uint8_t* packet, int32_t length, std::vector<uint8_t>* bytes,
                       int64_t* time) const;
    // The copy begins with the key frame at `position` (one KeyFrameIn found), not the plan's.
    void BeginAt(int32_t position) { startAt = position; }
    // How the channel's audio is stored in a file of that container; None when none is copied.
    ExportAudioKind AudioKind(bool mp4) const;
    // Track `index` of `muxer`, a file of that container, is where the packets go, their times
    // counted from `origin` (hundredths of the wall clock).
    void Attach(ExportMuxer* muxer, size_t index, int64_t origin, bool mp4);
    // The record at `position` is the channel's: its packet of `length` bytes (kMediaReadFailed
    // when it cannot be read), `kind` from its index record. kExportOk, kTrackEnded, or
    // kExportWriteFailed with `message` set.
    int32_t Take(int32_t position, uint8_t kind, const uint8_t* packet, int32_t length, std::string* message);

    const ExportPlan& Plan() const { return plan; }
    const std::string& Name() const { return track->name; }
    const std::string& CaptionName() const { return track->captionTrack; }
    bool CopiesAudio() const { return request.audio && plan.audioCodec >= 0; }
    bool Started() const { return started; }
    bool Ended() const { return ended; }

private:
    enum class Verdict { Damaged, Video, Unkeyed, Audio, Other };
    // What a packet of the channel is to the export; `reason` says why when damaged.
    Verdict Judge(uint8_t kind, const uint8_t* packet, std::string* reason) const;
    bool InRange(int64_t time) const { return request.toTime == kExportNoTime || time <= request.toTime; }
    int32_t TakeVideo(const uint8_t* packet, int32_t length, int32_t position, std::string* message);
    int32_t TakeAudio(const uint8_t* packet, int32_t position, std::string* message);
    void Damaged(int32_t position, const std::string& reason);
    void Reached(int32_t position, int64_t time);
    // Moves through the plan's pieces with a picture: into the one it begins, out of the one it
    // passes. kExportOk, or kTrackEnded after the last piece.
    int32_t FollowPieces(int32_t position, int64_t time, bool key);
    // Where in the file a packet dated `time` goes, in milliseconds, before rising times are kept.
    int64_t FileMs(int64_t time) const;

    const ExportRequest& request;
    const RecordingSet& sources;
    const ExportPlan& plan;
    ExportTrack* track;
    std::vector<DamagedPacket>* damaged;
    ExportMuxer* muxer = nullptr;
    size_t index = 0;
    int64_t origin = 0;
    ExportAudioKind audioKind = ExportAudioKind::None;
    MonoPcm pcm;
    std::vector<int16_t> samples;
    int32_t startAt = 0;          // the records before it are not the track's
    bool started = false;
    bool ended = false;
    int64_t lastVideoMs = -1;
    int64_t lastAudioMs = -1;
    int64_t lastStepMs = 0;       // between the last two pictures written
    CaptionCue cue;
    size_t piece = 0;             // the plan's piece reached
    bool inPiece = false;
    int64_t pieceOrigin = 0;      // the time of the piece's first picture
    int64_t pieceOffsetMs = 0;    // and where in the file it went
};

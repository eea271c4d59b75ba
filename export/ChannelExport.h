// Evidence export: one channel of a recording (or of a set of recordings played as one), or
// several, or a stretch of them, copied into a Matroska or MP4 file that any player opens, with
// a chain-of-custody sidecar (FILE.json) beside it. Several channels go into one file, a video
// track each on one clock, or with `split` into a file each beside the one sidecar. Video
// packets are copied as they are, never decoded and coded again; each frame keeps its own time
// from its packet header. The output is written under a temporary name and moved into place
// only when it and its sidecar are complete. Safe to run on a worker thread, with progress
// reports and a cancel flag.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "recording/RecordingSet.h"

// Result codes of ExportChannel; the result's `message` says why in one line.
constexpr int32_t kExportOk = 0;
constexpr int32_t kExportBadRequest = -1;        // a channel, range or output name that makes no sense
constexpr int32_t kExportRecordingUnusable = -2; // the recording cannot be opened or read
constexpr int32_t kExportNoVideo = -3;           // a channel asked for has no video (in the range)
constexpr int32_t kExportUnsupported = -4;       // a codec the chosen container cannot carry as it is
constexpr int32_t kExportOutputRefused = -5;     // exists (without `force`), or in a recording's folder
constexpr int32_t kExportWriteFailed = -6;       // the output or the sidecar cannot be written
constexpr int32_t kExportCanceled = -7;
constexpr int32_t kExportNoAudio = -8;           // audio asked of one channel, none on track 0 in the range

constexpr int32_t kExportNoRecord = -1;
constexpr int64_t kExportNoTime = -1;

constexpr double kExportDefaultLapseFps = 25;
constexpr double kExportLeastLapseFps = 0.1;
constexpr double kExportMostLapseFps = 1000;

// A stretch of one channel to export, both ends included (UTC hundredths, as the caption).
struct ExportStretch {
    int32_t channel = -1;
    int64_t fromTime = 0;
    int64_t toTime = 0;
};

struct ExportRequest {
    std::string mediaPath;            // the recording's media file; its index lies beside it
    // A set laid out by BuildRecordingSet, read in place of `mediaPath` when it holds any
    // recording; its records are the set's positions.
    RecordingSet recordings;
    int32_t channel = -1;             // channel number, unit x 4 + channel - 1
    // Several channel numbers, taken in place of `channel` when not empty (repeats count once):
    // one video track each, in channel order, with each one's audio track 0 where `audio` asks
    // and the channel has some in the range.
    std::vector<int32_t> channels;
    // One file per channel, named by ExportSplitPath, beside the one sidecar, in place of one
    // file holding every channel.
    bool split = false;
    // The range; at most one bound of each end. Times are UTC hundredths since 1970 (as the
    // caption shows them, see PacketClock.h); records are index positions (of the set), both
    // ends included.
    int64_t fromTime = kExportNoTime;
    int32_t fromRecord = kExportNoRecord;
    int64_t toTime = kExportNoTime;
    int32_t toRecord = kExportNoRecord;
    bool audio = false;               // add the channel's audio track 0
    // A text track beside each video track: every picture's date and time as the view's caption
    // shows it, and its event text when it has one, each cue lasting until the next picture.
    bool captions = true;
    // A time-lapse: only the key frames, each shown for 1 / lapseFps of a second (no audio).
    bool keyFramesOnly = false;
    double lapseFps = kExportDefaultLapseFps;
    // Only these stretches of each channel (motion found, say), each padded by `stretchPad`
    // before and after and begun at its key frame at or before, joined in time order; with
    // several channels, a file each. Set with none for a channel: nothing of it goes.
    bool onlyStretches = false;
    std::vector<ExportStretch> stretches;
    int64_t stretchPad = 0;           // hundredths
    std::string stretchSource;        // how the stretches were found, for the sidecar
    std::string outPath;              // ends in .mkv or .mp4 (any case)
    bool force = false;               // replace existing outputs and the sidecar
    std::string toolName = "kvrtool"; // who made the export, for the sidecar
    std::string toolVersion;
};

// What the export is doing, for a progress bar: records of the range done out of all of them,
// and bytes fingerprinted out of all bytes to fingerprint.
enum class ExportStage { HashingRecording, Copying, HashingOutput };
struct ExportProgress {
    ExportStage stage = ExportStage::HashingRecording;
    int64_t done = 0;
    int64_t total = 0;
};
using ExportProgressCallback = std::function<void(const ExportProgress&)>;

struct DamagedPacket {
    int32_t record = 0;
    std::string reason;
    int32_t part = 0;                 // the recording of the set it lies in
    int32_t partRecord = 0;           // and its index position there
    std::string media;                // that recording's media file
    int32_t channel = -1;             // the channel it was taken for
};

// What one stretch of a track copied, when only stretches are exported.
struct ExportPieceResult {
    int64_t fromTime = kExportNoTime;   // the stretch asked for, padded and held within the range
    int64_t toTime = kExportNoTime;
    int32_t firstRecord = kExportNoRecord;   // its key frame
    int32_t lastRecord = kExportNoRecord;
    int64_t firstTime = kExportNoTime;
    int64_t lastTime = kExportNoTime;
    int64_t videoFrames = 0;
};

// What went into one track: a channel's, or one run of a channel whose codec changes in the
// range (a track for each run of one codec, all on the file's one clock).
struct ExportTrack {
    int32_t channel = -1;
    // "Camera 1", or "Camera 1 (H.264)" for a run; its streams' title with
    // several tracks or `split`
    std::string name;
    int32_t run = 0;                  // its place among the channel's runs, from 0
    int32_t runs = 1;                 // how many runs of one codec the channel has in the range
    std::string videoCodec;
    std::string audioFormat;          // empty without audio: not asked for, or none in the range
    int32_t requestedFirstRecord = kExportNoRecord;
    std::string startRule;
    int32_t firstRecord = kExportNoRecord;
    int32_t lastRecord = kExportNoRecord;
    int64_t firstTime = kExportNoTime;
    int64_t lastTime = kExportNoTime;
    int64_t videoFrames = 0;
    int64_t retimedFrames = 0;
    int64_t audioPackets = 0;
    int64_t audioSamples = 0;
    int64_t damaged = 0;              // packets of the channel left out (listed in the result's)
    // Pictures of the channel's next codec before that codec's first key frame: whole, but no
    // track can decode them.
    int64_t unkeyedFrames = 0;
    std::string captionTrack;         // the title of its caption track; empty without one
    std::string captionFormat;        // "SubRip" or "mov_text"
    int64_t captionCues = 0;
    std::vector<int32_t> lapseRecords;        // a time-lapse's key frames, by record
    std::vector<ExportPieceResult> pieces;    // only stretches: each one's share
    std::string outPath;              // the file holding the track: its own with `split`
    int64_t outputBytes = 0;          // that file's size and fingerprint
    std::string outputSha256;
};

// Where a recording of the range ends its footage before its index does.
struct ExportCut {
    std::string recording;            // its media file
    int64_t endsAt = kExportNoTime;   // the time of its last footage
    std::string reason;               // CutDescription's words
};

// With several channels the fields before `tracks` sum up the tracks: the earliest first and
// the latest last record and time, the counts added, the codecs of all named.
struct ExportResult {
    std::string message;              // on failure: why, in one line
    std::string outPath;              // the file written; with `split` the first channel's
    std::string sidecarPath;
    std::string container;            // "matroska" or "mp4"
    std::string videoCodec;           // "H.264", "MPEG-4" or "JPEG"
    std::string audioFormat;          // empty without audio
    int32_t requestedFirstRecord = kExportNoRecord;   // where the range asked to begin
    int32_t firstRecord = kExportNoRecord;            // the key frame the export begins with
    int32_t lastRecord = kExportNoRecord;             // the last record exported
    std::string startRule;            // how the first record was chosen
    int64_t firstTime = kExportNoTime;  // wall clock of the first and last packet exported
    int64_t lastTime = kExportNoTime;
    int64_t videoFrames = 0;
    int64_t audioPackets = 0;
    int64_t audioSamples = 0;         // per channel, at `audioRate`
    int32_t audioRate = 0;
    int64_t retimedFrames = 0;        // frames dated no later than the one before: moved 1 ms on
    std::vector<DamagedPacket> damaged;
    int64_t outputBytes = 0;          // of every file written
    std::string outputSha256;         // of the one file; empty with `split` (see the tracks)
    std::vector<ExportTrack> tracks;  // one per channel (per run of one codec), in channel order
    // Of several channels asked for, those with no pictures in the range: left out, not an error.
    std::vector<int32_t> channelsWithoutVideo;
    // Of the channels asked for, those with no stretch to export: left out, not an error.
    std::vector<int32_t> channelsWithoutStretches;
    std::vector<std::string> outPaths;   // every file written but the sidecar
    std::vector<ExportCut> cuts;         // recordings cut short where the range runs into the cut
    // Recordings of the set that went away (or can no longer be read) since it was laid out: the
    // rest was laid out anew and exported, its records counted through the set as read.
    std::vector<std::string> recordingsGone;
};

// Exports as the request says. kExportOk, or a code above with result->message set. `progress`
// may be empty; `cancel` may be null; a raised cancel flag ends the export soon with
// kExportCanceled and nothing written. Nothing is ever written beside a recording or over it.
int32_t ExportChannel(const ExportRequest& request, const ExportProgressCallback& progress,
                      const std::atomic<bool>* cancel, ExportResult* result);

// The sidecar's path for an output path: the extension replaced by ".json".
std::string ExportSidecarPath(const std::string& outPath);
// A channel's own file when the export is split: "OUT.mkv" gives "OUT-u0c1.mkv" for channel 0;
// a run of one codec of a channel whose codec changes adds the codec, "OUT-u0c1-h264.mkv", and
// the run's count among the channel's runs of that codec after the first, "OUT-u0c1-h264-2.mkv".
std::string ExportSplitPath(const std::string& outPath, int32_t channel, const std::string& runCodec = "",
                            int32_t codecRun = 1);
// The channels of the request's recording or set that have video, ascending. kExportOk, or
// kExportRecordingUnusable with `message` set.
int32_t ExportableChannels(const ExportRequest& request, std::vector<int32_t>* channels, std::string* message);

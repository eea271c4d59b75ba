// kvrtool export: channels of a recording or of a set, or a stretch of them, copied without
// re-encoding into a Matroska or MP4 file (or a file each), with its chain-of-custody sidecar.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

#include "Tav/TavPacketUtil.h"
#include "export/ChannelExport.h"
#include "export/ExportSidecar.h"
#include "export/ExportWarnings.h"
#include "export/JsonWriter.h"
#include "export/PacketClock.h"
#include "motion/MotionQueryText.h"
#include "tools/CommandLine.h"
#include "recording/IndexPath.h"
#include "tools/Commands.h"
#include "tools/DamageWarnings.h"
#include "tools/MotionSearch.h"
#include "tools/ReadOnlyRecording.h"
#include "tools/RecordingSummary.h"
#include "tools/ToolRecording.h"

namespace {

// Printed by the walker and by RequireArguments on a usage error.
const char kExportUsage[] =
    "usage: kvrtool export RECORDING.kvr...|FOLDER --channel N [--channel N]... | --all-channels\n"
    "                      [--from TIME | --from-record R] [--to TIME | --to-record R] [--audio]\n"
    "                      --out FILE.mkv|FILE.mp4 [--split] [--force] [--json] [--no-captions]\n"
    "                      [--key-frames-only [--lapse-fps F]]\n"
    "                      [--motion-only [--region X,Y,W,H]... [--sensitivity 1-10]\n"
    "                                     [--min-seconds S] [--pad S]]\n"
    "\n"
    "Copies the video packets of channel N (unit x 4 + channel - 1, as 'kvrtool info' lists\n"
    "them) into a Matroska (.mkv) or MP4 (.mp4) file as they are recorded, never decoding and\n"
    "coding them again: H.264 and MPEG-4 into either, JPEG pictures into Matroska. Every frame\n"
    "keeps its own time from its packet header (to the hundredth of a second), so uneven frame\n"
    "rates and gaps stay as recorded; the file's creation time is the first frame's time.\n"
    "A folder (every .kvr directly in it) or several recordings are one set, exported as one\n"
    "file across its recordings; its records are counted through the whole set.\n"
    "\n"
    "  --channel N       the channel to export; given again, several channels go into one file,\n"
    "                    a video track each titled 'Camera N' (N = channel + 1), in channel\n"
    "                    order, on one clock that starts at the earliest first frame, so that\n"
    "                    they keep in step\n"
    "                    (many players show only the first video track of an MP4 file)\n"
    "  --all-channels    every channel of the recording or set that has video\n"
    "  --from TIME       begin with the first frame dated at or after TIME, given as the\n"
    "                    caption shows it (Mar 05,2010 14:07:40.000) or as 2010-03-05 14:07:40\n"
    "                    or 2010-03-05T14:07:40.25Z, the fraction optional (UTC)\n"
    "  --from-record R   begin at index record R (counted from 0)\n"
    "  --to TIME         end with the last packet dated at or before TIME\n"
    "  --to-record R     end with index record R\n"
    "                    The export begins at the channel's key frame at or before the start\n"
    "                    (the first one after it when there is none), so that it decodes; with\n"
    "                    several channels the range is the same for all, each from its own key\n"
    "                    frame.\n"
    "  --audio           add the channel's audio track 0: G.711 as recorded in Matroska; G.723\n"
    "                    and IMA ADPCM decoded to 16-bit PCM; in MP4, which takes neither\n"
    "                    mu-law nor plain PCM, the 16-bit samples coded losslessly (ALAC);\n"
    "                    always one channel at 8000 samples per second. Of several channels,\n"
    "                    one without audio in the range goes without, as the sidecar says.\n"
    "  --out FILE        the file to write, never in a recording's folder; FILE.json, its\n"
    "                    sidecar, records the sizes and SHA-256 of both files of each recording\n"
    "                    and of the export, the range, the counts and any damaged packets\n"
    "  --split           a file for each channel, FILE-uUcC.mkv (or .mp4), beside the one\n"
    "                    sidecar FILE.json, in place of one file holding every channel\n"
    "                    (FILE-uUcC-h264.mkv and so on for a run of one codec, below)\n"
    "  --force           replace existing files and FILE.json\n"
    "  --no-captions     leave out the caption track: without it, each video track has a text\n"
    "                    track beside it (SubRip in Matroska, timed text in MP4) giving each\n"
    "                    picture's date and time as the view's caption shows it, and its event\n"
    "                    text, each until the next picture, so that any player showing subtitles\n"
    "                    shows the recorder's time\n"
    "  --key-frames-only a time-lapse without coding again: only the key frames, each shown for\n"
    "                    1/F of a second (--lapse-fps F, 25 unless given, 0.1 to 1000), the\n"
    "                    captions still giving each picture's own time; the sidecar records the\n"
    "                    speed factor and the records copied. No audio.\n"
    "  --motion-only     only the intervals in which something moved (the motion search of\n"
    "                    'kvrtool motion', with its --region, --sensitivity and --min-seconds),\n"
    "                    each widened by --pad S seconds before and after (2 unless given) and\n"
    "                    begun at its key frame at or before, joined in time order: a file for\n"
    "                    each camera, the sidecar listing the intervals\n"
    "  --json            print the result as JSON\n"
    "\n"
    "Every file is written under a temporary name and put in place only once all are complete:\n"
    "a failed export leaves nothing behind. Damaged packets of the channels in the range are\n"
    "left out, counted in one warning for each cause and listed in the sidecar. A channel\n"
    "whose codec changes in the range (MPEG-4 in one recording, H.264 in the next) gets a\n"
    "track for each run of one codec, from that codec's first key frame, titled 'Camera N\n"
    "(H.264)', on the same clock. Where the range runs into a recording cut short,\n"
    "a warning and the sidecar say where its footage ends and why. A file that is no recording\n"
    "is refused with why. Exit status 1 when nothing could be exported.\n";

// Everything the command line gives. request is passed on to ExportChannel, while the other fields
// are checked here first and folded into request at the end of parsing.
struct ExportOptions {
    std::vector<std::string> paths;
    ExportRequest request;
    std::vector<int32_t> channels;   // as given, --channel after --channel
    bool allChannels = false;
    bool json = false;
    bool noCaptions = false;
    bool lapseRate = false;          // --lapse-fps given
    bool motionOnly = false;
    bool motionOptions = false;      // --region, --sensitivity, --min-seconds or --pad given
    // Whether --pad was given; without it, the default pad replaces stretchPad after parsing.
    bool pad = false;
    // Filled by TakeMotionOption; its times are set from the request only when motion is searched.
    MotionQuery query;
};

// 2 seconds, in the hundredths the stretches use.
constexpr int64_t kDefaultMotionPad = 200;   // hundredths

// Reads --lapse-fps into fps. It returns a positive value when the value is taken; otherwise it
// returns a code the walker acts on, and for a bad number it prints its own message first.
int TakeLapseRate(const char* value, double* fps)
{
    char* end = nullptr;
    // strtod runs only when a value is there; a missing value returns kOptionWrongValue for the
    // walker to report.
    const double rate = value != nullptr ? strtod(value, &end) : 0;
    if (value == nullptr) {
        return kOptionWrongValue;
    }
    // Rejects an empty or partly numeric value and any rate outside the least and most the export
    // takes. The range test is written as a negation, so NaN fails too. Example: 0.05 and "2x" are
    // both refused.
    if (end == value || *end != '\0' || !(rate >= kExportLeastLapseFps && rate <= kExportMostLapseFps)) {
        fprintf(stderr, "kvrtool export: --lapse-fps takes a number of pictures a second from 0.1 to 1000, not '%s'\n",
                value);
        return kOptionReported;
    }
    *fps = rate;
    return 2;
}

// One channel goes the way a lone channel always has; several go as a list.
void UseChannels(const std::vector<int32_t>& channels, ExportRequest* request)
{
    // One channel sets channel and leaves the list empty; several, or none, set channel to -1 and
    // keep the list as given. The list is empty under --all-channels before the channels are
    // known, and this is called again once they are.
    request->channel = channels.size() == 1 ? channels.front() : -1;
    request->channels = channels.size() == 1 ? std::vector<int32_t>{} : channels;
}

// -1 when the options are complete, else the exit status.
int ParseExportOptions(int argc, char** argv, ExportOptions* options)
{
    ExportRequest& request = options->request;
    const int walked = WalkRecordingArguments(argc, argv, "export", kExportUsage, &options->paths,
                                     [options, &request](const char* name, const char* value) {
        if (strcmp(name, "--channel") == 0) {
            int32_t channel = 0;
            // Only an accepted value is appended, and repeated channels are kept as given.
            const int taken = TakeInteger(value, 0, INT32_MAX, &channel);
            if (taken > 0) {
                options->channels.push_back(channel);
            }
            return taken;
        }
        // --from and --to take caption-style or ISO times, while --from-record and --to-record
        // take record numbers. Pairs that clash are refused after the walk.
        if (strcmp(name, "--from") == 0) {
            return TakeTime(value, &request.fromTime);
        }
        if (strcmp(name, "--to") == 0) {
            return TakeTime(value, &request.toTime);
        }
        if (strcmp(name, "--from-record") == 0) {
            return TakeInteger(value, 0, INT32_MAX, &request.fromRecord);
        }
        if (strcmp(name, "--to-record") == 0) {
            return TakeInteger(value, 0, INT32_MAX, &request.toRecord);
        }
        if (strcmp(name, "--out") == 0) {
            return TakeText(value, &request.outPath);
        }
        if (strcmp(name, "--lapse-fps") == 0) {
            options->lapseRate = true;
            return TakeLapseRate(value, &request.lapseFps);
        }
        if (strcmp(name, "--pad") == 0) {
            // Both flags are set before the value is checked. A value that is present but wrong
            // gets this option's own message; a missing one gets the walker's.
            options->motionOptions = options->pad = true;
            const int taken = TakeSeconds(value, &request.stretchPad);
            if (taken == kOptionWrongValue && value != nullptr) {
                fprintf(stderr, "kvrtool export: --pad takes a number of seconds, 0 or more, not '%s'\n", value);
                return kOptionReported;
            }
            return taken;
        }
        // The motion options are tried after the export's own; any option taken here sets
        // motionOptions, for the check that such options go with --motion-only.
        const int motion = TakeMotionOption("export", name, value, &options->query);
        if (motion != kOptionUnknown) {
            options->motionOptions = true;
            return motion;
        }
        // Whatever is left is either one of these flags or unknown to the walker.
        return TakeFlag(name, {{"--audio", &request.audio},
                               {"--no-captions", &options->noCaptions},
                               {"--key-frames-only", &request.keyFramesOnly},
                               {"--motion-only", &options->motionOnly},
                               {"--force", &request.force},
                               {"--json", &options->json},
                               {"--split", &request.split},
                               {"--all-channels", &options->allChannels}});
    });
    if (walked >= 0) {
        return walked;
    }
    // --all-channels meets the channel requirement on its own.
    const bool channels = !options->channels.empty() || options->allChannels;
    const int missing = RequireArguments(argc, "export", kExportUsage,
                                         {{"a recording or folder", !options->paths.empty()},
                                          {"--channel (or --all-channels)", channels},
                                          {"--out", !request.outPath.empty()}});
    if (missing >= 0) {
        return missing;
    }
    // Applied before the conflict checks, so the request holds the channels given. With
    // --all-channels alone, the list stays empty until the run resolves it.
    UseChannels(options->channels, &request);
    // Only the first conflict in this order is reported, with status 2.
    const char* both = request.fromTime != kExportNoTime && request.fromRecord != kExportNoRecord ? "--from and --from-record"
                       : request.toTime != kExportNoTime && request.toRecord != kExportNoRecord  ? "--to and --to-record"
                       : options->allChannels && !options->channels.empty()                      ? "--channel and --all-channels"
                       : request.keyFramesOnly && request.audio                                  ? "--key-frames-only and --audio"
                                                                                                 : nullptr;
    if (both != nullptr) {
        fprintf(stderr, "kvrtool export: %s cannot be given together\n", both);
        return 2;
    }
    // Options that need another: --lapse-fps needs --key-frames-only, and any motion option needs
    // --motion-only.
    const char* alone = options->lapseRate && !request.keyFramesOnly     ? "--lapse-fps goes with --key-frames-only"
                        : options->motionOptions && !options->motionOnly ? "--region, --sensitivity, --min-seconds and "
                                                                           "--pad go with --motion-only"
                                                                         : nullptr;
    if (alone != nullptr) {
        fprintf(stderr, "kvrtool export: %s\n", alone);
        return 2;
    }
    // The flags are inverted or renamed into the request only here, after every check has passed.
    request.captions = !options->noCaptions;
    request.onlyStretches = options->motionOnly;
    // Without --pad the default of 2 seconds is used; with it, the parsed value stays, even 0.
    request.stretchPad = options->pad ? request.stretchPad : kDefaultMotionPad;
    return -1;
}

// Mirrors the sidecar's fields; damagedRecords lists only the record number of each damaged
// packet, not its cause.
void PrintJson(const ExportRequest& request, const ExportResult& result)
{
    JsonWriter json;
    json.BeginObject();
    json.Field("out", result.outPath);
    json.Field("sidecar", result.sidecarPath);
    json.Field("container", result.container);
    json.Field("videoCodec", result.videoCodec);
    json.Field("requestedFirstRecord", result.requestedFirstRecord);
    json.Field("firstRecord", result.firstRecord);
    json.Field("lastRecord", result.lastRecord);
    json.Field("startRule", result.startRule);
    json.Field("firstTime", FormatWallClock(result.firstTime));
    json.Field("lastTime", FormatWallClock(result.lastTime));
    json.Field("videoFrames", result.videoFrames);
    json.Field("retimedFrames", result.retimedFrames);
    json.Field("audioFormat", result.audioFormat);
    json.Field("audioPackets", result.audioPackets);
    json.Field("audioSamples", result.audioSamples);
    json.Key("damagedRecords");
    json.BeginArray();
    for (const DamagedPacket& damaged : result.damaged) {
        json.Int(damaged.record);
    }
    json.EndArray();
    json.Field("size", result.outputBytes);
    json.Field("sha256", result.outputSha256);
    // Each channel as the sidecar tells it.
    PutExportTracks(json, request, result);
    PutExportCuts(json, result);
    json.EndObject();
    printf("%s\n", json.Text().c_str());
}

// What a lone channel's export has always printed.
void PrintOneChannel(const ExportRequest& request, const ExportResult& result)
{
    // Reads tracks.front(), so it needs at least one track; it is used only when there is one
    // track and no split.
    printf("wrote %s: channel %d, %lld %s frames, records %d to %d, %s to %s", result.outPath.c_str(),
           result.tracks.front().channel, static_cast<long long>(result.videoFrames), result.videoCodec.c_str(),
           result.firstRecord, result.lastRecord, FormatWallClock(result.firstTime).c_str(),
           FormatWallClock(result.lastTime).c_str());
    // The audio figures appear only when --audio was asked for.
    if (request.audio) {
        printf(", %lld audio samples (%s)", static_cast<long long>(result.audioSamples), result.audioFormat.c_str());
    }
    printf(", %zu damaged packets left out\n%s\nsidecar %s\n", result.damaged.size(), result.startRule.c_str(),
           result.sidecarPath.c_str());
}

// A line for the export, then one for each channel (for each run of a channel whose codec changes).
void PrintChannels(const ExportRequest& request, const ExportResult& result)
{
    // With --split there is no single file, so the count of files written stands in for the path.
    const std::string written = request.split ? std::to_string(result.outPaths.size()) + " files" : result.outPath;
    size_t channels = 0;
    for (const ExportTrack& track : result.tracks) {
        // A channel whose codec changes has a track for each run, so only run 0 is counted.
        // Example: channel 0 with two runs and channel 1 with one make 3 tracks and 2 channels.
        channels += track.run == 0 ? 1 : 0;
    }
    printf("wrote %s: %zu %s, %lld frames, records %d to %d, %s to %s, %zu damaged packets left out\n",
           written.c_str(), channels, channels == 1 ? "channel" : "channels", static_cast<long long>(result.videoFrames), result.firstRecord,
           result.lastRecord, FormatWallClock(result.firstTime).c_str(), FormatWallClock(result.lastTime).c_str(),
           result.damaged.size());
    for (const ExportTrack& track : result.tracks) {
        printf("  channel %d (%s): %lld %s frames, records %d to %d, %s to %s", track.channel, track.name.c_str(),
               static_cast<long long>(track.videoFrames), track.videoCodec.c_str(), track.firstRecord, track.lastRecord,
               FormatWallClock(track.firstTime).c_str(), FormatWallClock(track.lastTime).c_str());
        // An empty audio format on a track means that channel had no audio in the range, though
        // --audio was asked for.
        if (request.audio && track.audioFormat.empty()) {
            printf(", no audio in the range");
        } else if (request.audio) {
            printf(", %lld audio samples", static_cast<long long>(track.audioSamples));
        }
        // With --split, each track line ends with the file that track went into.
        printf("%s%s\n", request.split ? " in " : "", request.split ? track.outPath.c_str() : "");
    }
    printf("sidecar %s\n", result.sidecarPath.c_str());
}

// The intervals of motion of every channel asked for, as the request's stretches. 0, or the
// exit status after saying why.
int FindStretches(const ToolRecordings& recordings, ExportOptions* options)
{
    ExportRequest& request = options->request;
    // Only the time bounds pass into the motion search; --from-record and --to-record do not
    // narrow it.
    options->query.fromTime = request.fromTime;
    options->query.toTime = request.toTime;
    // A lone channel lives in request.channel with an empty list (see UseChannels), so it is
    // wrapped here as a one-item list.
    const std::vector<int32_t> channels = request.channels.empty() ? std::vector<int32_t>{request.channel} : request.channels;
    for (const int32_t channel : channels) {
        MotionRun run;
        std::vector<MotionInterval> intervals;
        // The first channel that fails ends the search with its status. Stretches already added
        // stay in the request, but the run returns.
        const int found = FindCameraMotion(recordings, channel, options->query, true, &run, &intervals);
        if (found != 0) {
            return found;
        }
        for (const MotionInterval& interval : intervals) {
            // Each interval becomes a stretch tagged with its channel, in the order the channels
            // and their intervals come.
            request.stretches.push_back(ExportStretch{channel, interval.firstTime, interval.lastTime});
        }
    }
    // The text of the query is recorded as the source of the stretches.
    request.stretchSource = "motion search: " + MotionQueryText(options->query);
    return 0;
}

}  // namespace

// Parses only, returning -1 or the status RunExportCommand would give before touching any
// recording.
int CheckExportArguments(int argc, char** argv)
{
    ExportOptions options;
    return ParseExportOptions(argc, argv, &options);
}

int RunExportCommand(int argc, char** argv)
{
    ExportOptions options;
    const int parsed = ParseExportOptions(argc, argv, &options);
    if (parsed >= 0) {
        return parsed;
    }
    TavSetReportStream(stderr);   // standard output tells what was written, and nothing else
    // Only FFmpeg errors are logged, which keeps its notices off standard error.
    av_log_set_level(AV_LOG_ERROR);
    ToolRecordings recordings;
    if (ResolveToolRecordings(options.paths, &recordings) != 0) {
        return 1;
    }
    // A lone recording is opened as the player would before anything is planned: bytes that are
    // no recording are refused with why, not taken for a recording without the channel asked for.
    if (!recordings.IsSet() && ReadOnlyRecording().Open(recordings.mediaPath) != 0) {
        return 1;
    }
    options.request.mediaPath = recordings.mediaPath;
    options.request.recordings = recordings.set;
    const char* label = recordings.label.c_str();
    // --all-channels is resolved only now that the recordings are known. A failure or an empty
    // result stops the run with the message given, or with a default one when there is none.
    if (options.allChannels) {
        std::string message;
        if (ExportableChannels(options.request, &options.channels, &message) != kExportOk || options.channels.empty()) {
            fprintf(stderr, "kvrtool: %s: %s\n", label, message.empty() ? "no channel has video" : message.c_str());
            return 1;
        }
        // Sets channel, or the list, again from the resolved channels.
        UseChannels(options.channels, &options.request);
    }
    if (options.motionOnly) {
        // Runs after --all-channels is resolved, so every exportable channel is searched.
        const int found = FindStretches(recordings, &options);
        if (found != 0) {
            return found;
        }
    }
    options.request.toolName = "kvrtool";
    options.request.toolVersion = KVRTOOL_VERSION;
    ExportResult result;
    // A failed export has left no files behind, as the usage says; result.message says why it
    // failed.
    const int32_t code = ExportChannel(options.request, nullptr, nullptr, &result);
    if (code != kExportOk) {
        // When the output was refused because a file is already there, the message gains a hint
        // about --force.
        const std::string hint = code == kExportOutputRefused && result.message.ends_with("already exists")
                                     ? "; --force replaces it"
                                     : "";
        fprintf(stderr, "kvrtool: %s: %s%s\n", label, result.message.c_str(), hint.c_str());
        return 1;
    }
    // One line for each cause, however many packets it took.
    for (const std::string& warning : ExportWarnings(options.request, result)) {
        fprintf(stderr, "kvrtool: warning: %s: %s\n", label, warning.c_str());
    }
    // A set's reader passes over a recording's packet that cannot be read (its footage ends there)
    // rather than failing: each is named here, with its record and offset, as damaged packets are.
    const RecordingSet& set = options.request.recordings;
    SetSummary summary;
    // Only a set has parts. Its summary covers the exported record range, and each part's byte
    // count and damage are indexed like set.parts. If the summary fails, these warnings are
    // skipped without a message.
    if (!set.parts.empty() && SummarizeSet(set, &summary, result.firstRecord, result.lastRecord) == 0) {
        for (size_t i = 0; i < set.parts.size(); ++i) {
            WarnOfPacketDamage(set.parts[i].mediaPath, set.parts[i].indexPath, summary.partMediaBytes[i],
                               summary.partDamage[i]);
        }
    }
    // The recordings cut short in the range: where their footage ends, and what was lost there.
    for (const ExportCut& cut : result.cuts) {
        // Each cut recording is looked up again from its own media and index files to say where
        // its footage ends.
        const std::string indexPath = IndexPathFor(cut.recording);
        RecordingCut found;
        FindRecordingCutOf(cut.recording.c_str(), indexPath.c_str(), &found);
        WarnOfCut(cut.recording, indexPath, found);
    }
    // JSON takes precedence over the plain forms. Several tracks or --split call for the
    // per-channel listing; otherwise the lone channel's line is printed.
    if (options.json) {
        PrintJson(options.request, result);
    } else if (result.tracks.size() > 1 || options.request.split) {
        PrintChannels(options.request, result);
    } else {
        PrintOneChannel(options.request, result);
    }
    return 0;
}

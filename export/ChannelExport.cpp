#include "export/ChannelExport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "Tav/TavPacketUtil.h"
#include "export/ExportAudioStream.h"
#include "export/ExportCuts.h"
#include "export/ExportFingerprint.h"
#include "export/ExportMuxer.h"
#include "export/ExportNames.h"
#include "export/ExportOutputs.h"
#include "export/ExportPlan.h"
#include "export/ExportSidecar.h"
#include "export/MultiTrackExport.h"
#include "recording/IndexPath.h"
#include "recording/RecordingCut.h"

namespace {

// The set laid out anew from its recordings that can still be read, when some went away since
// it was laid out (and the range is given in times, which a new layout keeps): their media
// files into `gone`. The set as it was otherwise.
RecordingSet WithoutRecordingsGone(const RecordingSet& set, bool recordBounds, std::vector<std::string>* gone)
{
    std::vector<std::string> present;
    std::vector<std::string> missing;
    for (const SetPart& part : set.parts) {
        const bool readable = access(part.mediaPath.c_str(), R_OK) == 0 && access(part.indexPath.c_str(), R_OK) == 0;
        (readable ? present : missing).push_back(part.mediaPath);
    }
    RecordingSet laidOut;
    if (missing.empty() || present.empty() || recordBounds || BuildRecordingSet(present, set.name, &laidOut) != 0) {
        return set;   // nothing gone; or the export says what cannot be read
    }
    *gone = missing;
    for (const SetProblem& problem : laidOut.problems) {
        gone->push_back(problem.path);
    }
    return laidOut;
}

// The recordings the export reads: the request's set (without those gone since it was laid
// out), or its one recording laid out as a set of one, as many records as its index holds now.
RecordingSet SourcesOf(const ExportRequest& request, std::vector<std::string>* gone = nullptr)
{
    if (!request.recordings.parts.empty()) {
        std::vector<std::string> unused;
        return WithoutRecordingsGone(request.recordings,
                                     request.fromRecord != kExportNoRecord || request.toRecord != kExportNoRecord,
                                     gone != nullptr ? gone : &unused);
    }
    const std::string indexPath = IndexPathFor(request.mediaPath);
    struct stat status {};
    const int64_t records = stat(indexPath.c_str(), &status) == 0 ? status.st_size / kIndexRecordSize : 0;
    const auto count = static_cast<int32_t>(std::min<int64_t>(records, INT32_MAX));
    // Its records past the end of its footage are left out, as playback leaves them out.
    RecordingCut cut;
    FindRecordingCutOf(request.mediaPath.c_str(), indexPath.c_str(), &cut);
    return SingleRecordingSet(request.mediaPath, indexPath, count, cut);
}

// The channels asked for, ascending, each once.
std::vector<int32_t> ChannelsOf(const ExportRequest& request)
{
    if (request.channels.empty()) {
        return {request.channel};
    }
    std::vector<int32_t> channels = request.channels;
    std::sort(channels.begin(), channels.end());
    channels.erase(std::unique(channels.begin(), channels.end()), channels.end());
    return channels;
}

// The checks of the request itself, before anything is read. kExportOk or kExportBadRequest.
int32_t CheckRequest(const ExportRequest& request, const std::vector<int32_t>& channels, std::string* message)
{
    if (channels.front() < 0) {
        *message = channels.size() == 1 ? "no channel given" : std::to_string(channels.front()) + " is no channel number";
        return kExportBadRequest;
    }
    if ((request.fromTime != kExportNoTime && request.fromRecord != kExportNoRecord) ||
        (request.toTime != kExportNoTime && request.toRecord != kExportNoRecord)) {
        *message = "each end of the range takes a time or a record, not both";
        return kExportBadRequest;
    }
    if (request.fromTime != kExportNoTime && request.toTime != kExportNoTime && request.toTime < request.fromTime) {
        *message = "the range ends before it begins";
        return kExportBadRequest;
    }
    if (!HasExtension(request.outPath, ".mkv") && !HasExtension(request.outPath, ".mp4")) {
        *message = request.outPath + ": the output's name must end in .mkv or .mp4";
        return kExportBadRequest;
    }
    if (request.keyFramesOnly && !(request.lapseFps >= kExportLeastLapseFps && request.lapseFps <= kExportMostLapseFps)) {
        *message = "a time-lapse shows 0.1 to 1000 pictures a second";
        return kExportBadRequest;
    }
    if (request.keyFramesOnly && request.audio) {
        *message = "a time-lapse of key frames carries no sound: leave out the audio";
        return kExportBadRequest;
    }
    if (request.onlyStretches && request.stretchPad < 0) {
        *message = "the time added before and after each stretch cannot be negative";
        return kExportBadRequest;
    }
    return kExportOk;
}

// What the plans tell of each track, and whether the container takes it. kExportOk, or a
// failure code with result->message set.
int32_t DescribeTracks(const ExportRequest& request, const std::vector<ExportPlan>& plans,
                       const std::vector<std::string>& outputs, ExportResult* result)
{
    const bool mp4 = result->container == "mp4";
    result->tracks.assign(plans.size(), ExportTrack{});
    for (size_t i = 0; i < plans.size(); ++i) {
        const ExportPlan& plan = plans[i];
        ExportTrack& track = result->tracks[i];
        track.channel = plan.channel;
        track.name = TrackName(plan.channel, plan.videoType, plan.runs);
        track.captionTrack = request.captions ? track.name + " date and time" : "";
        track.run = plan.run;
        track.runs = plan.runs;
        track.videoCodec = ExportMuxer::VideoCodecName(plan.videoType);
        track.requestedFirstRecord = plan.requestedFirst;
        track.startRule = plan.startRule;
        track.outPath = outputs[request.split ? i : 0];
        if (track.videoCodec.empty() || (mp4 && plan.videoType == kTavJpegType)) {
            result->message = "channel " + std::to_string(plan.channel) + " holds " +
                              (track.videoCodec.empty() ? "video that no container here takes as it is"
                                                        : "JPEG pictures, which go into Matroska (.mkv) only");
            return kExportUnsupported;
        }
    }
    // Of several channels, one without sound is exported without it; alone, it is refused.
    const bool alone = plans.front().runs == static_cast<int32_t>(plans.size()) && result->channelsWithoutVideo.empty();
    const bool anyAudio = std::any_of(plans.begin(), plans.end(), [](const ExportPlan& plan) { return plan.audioCodec >= 0; });
    if (request.audio && alone && !anyAudio) {
        result->message = "channel " + std::to_string(plans.front().channel) + " has no audio on track 0 in the range";
        return kExportNoAudio;
    }
    return kExportOk;
}

// The distinct non-empty texts of the tracks, in their order, joined by ", ".
template <typename Field>
std::string Distinct(const std::vector<ExportTrack>& tracks, Field field)
{
    std::vector<std::string> seen;
    std::string joined;
    for (const ExportTrack& track : tracks) {
        const std::string& text = track.*field;
        if (!text.empty() && std::find(seen.begin(), seen.end(), text) == seen.end()) {
            joined += (seen.empty() ? "" : ", ") + text;
            seen.push_back(text);
        }
    }
    return joined;
}

// The result's own fields from its tracks: one track's as they are, several summed up.
void SumUp(ExportResult* result)
{
    const std::vector<ExportTrack>& tracks = result->tracks;
    if (tracks.empty()) {
        return;
    }
    const ExportTrack& front = tracks.front();
    result->videoCodec = Distinct(tracks, &ExportTrack::videoCodec);
    result->audioFormat = Distinct(tracks, &ExportTrack::audioFormat);
    result->audioRate = result->audioFormat.empty() ? 0 : kExportAudioRate;
    // One channel, whatever its runs, begins where its first run does.
    result->startRule = front.runs == static_cast<int32_t>(tracks.size()) ? front.startRule
                                           : "each channel begins at its own key frame at or before the range's "
                                             "start; its track tells which";
    result->requestedFirstRecord = front.requestedFirstRecord;
    result->firstRecord = front.firstRecord;
    result->lastRecord = front.lastRecord;
    result->firstTime = front.firstTime;
    result->lastTime = front.lastTime;
    result->videoFrames = result->audioPackets = result->audioSamples = result->retimedFrames = 0;
    for (const ExportTrack& track : tracks) {
        result->requestedFirstRecord = std::min(result->requestedFirstRecord, track.requestedFirstRecord);
        result->firstRecord = std::min(result->firstRecord, track.firstRecord);
        result->lastRecord = std::max(result->lastRecord, track.lastRecord);
        result->firstTime = std::min(result->firstTime, track.firstTime);
        result->lastTime = std::max(result->lastTime, track.lastTime);
        result->videoFrames += track.videoFrames;
        result->audioPackets += track.audioPackets;
        result->audioSamples += track.audioSamples;
        result->retimedFrames += track.retimedFrames;
    }
}

// Fingerprints both files of every recording. kExportOk or a failure code.
int32_t FingerprintSources(const RecordingSet& sources, const ExportProgressCallback& progress,
                           const std::atomic<bool>* cancel, SidecarSources* fingerprints, std::string* message)
{
    int64_t sourceBytes = 0;
    for (const SetPart& part : sources.parts) {
        sourceBytes += FileSize(part.mediaPath) + FileSize(part.indexPath);
    }
    HashProgress hashing{&progress, ExportStage::HashingRecording, 0, sourceBytes};
    fingerprints->recordings.resize(sources.parts.size());
    int32_t code = kExportOk;
    for (size_t i = 0; i < sources.parts.size() && code == kExportOk; ++i) {
        const SetPart& part = sources.parts[i];
        FingerprintedPair& pair = fingerprints->recordings[i];
        code = FingerprintFile(part.mediaPath, part.mediaPath, &hashing, cancel, kExportRecordingUnusable, &pair.media,
                               message);
        if (code == kExportOk) {
            code = FingerprintFile(part.indexPath, part.indexPath, &hashing, cancel, kExportRecordingUnusable,
                                   &pair.index, message);
        }
    }
    return code;
}

// Fingerprints every output under its temporary name, as the file it will be. kExportOk or a
// failure code.
int32_t FingerprintOutputs(const std::vector<std::string>& outputs, const PendingOutputs& pending,
                           const ExportProgressCallback& progress, const std::atomic<bool>* cancel,
                           SidecarSources* fingerprints, std::string* message)
{
    int64_t outputBytes = 0;
    for (size_t i = 0; i < outputs.size(); ++i) {
        outputBytes += FileSize(pending.Temporary(i));
    }
    HashProgress hashing{&progress, ExportStage::HashingOutput, 0, outputBytes};
    fingerprints->outputs.resize(outputs.size());
    for (size_t i = 0; i < outputs.size(); ++i) {
        FingerprintedFile& file = fingerprints->outputs[i];
        const int32_t code = FingerprintFile(pending.Temporary(i), outputs[i], &hashing, cancel, kExportWriteFailed,
                                             &file, message);
        if (code != kExportOk) {
            return code;
        }
        file.path = FinalAbsolutePath(outputs[i]);
    }
    return kExportOk;
}

// Writes the sidecar's text under a temporary name. 0, or -1 with errno set.
int32_t WriteText(const std::string& path, const std::string& text)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return -1;
    }
    const bool written = fwrite(text.data(), 1, text.size(), file) == text.size();
    const int error = errno;
    const bool closed = fclose(file) == 0;
    if (!written) {
        errno = error;
    }
    return written && closed ? 0 : -1;
}

}  // namespace

int32_t ExportChannel(const ExportRequest& asked, const ExportProgressCallback& progress,
                      const std::atomic<bool>* cancel, ExportResult* result)
{
    *result = ExportResult{};
    const std::vector<int32_t> channels = ChannelsOf(asked);
    // Each camera's stretches are joined on a clock of their own: a file each.
    ExportRequest request = asked;
    request.split = asked.split || (asked.onlyStretches && channels.size() > 1);
    std::vector<std::string> outputs = ExportOutputPaths(request, channels);
    result->outPath = outputs.front();
    result->sidecarPath = ExportSidecarPath(request.outPath);
    result->container = HasExtension(request.outPath, ".mp4") ? "mp4" : "matroska";
    const RecordingSet sources = SourcesOf(request, &result->recordingsGone);
    // What the sidecar tells of the set is what was read.
    request.recordings = request.recordings.parts.empty() ? request.recordings : sources;
    int32_t code = CheckRequest(request, channels, &result->message);
    if (code == kExportOk) {
        // A split's files are named by the plan (a camera left out, a run of one codec): they
        // are checked once it is made.
        code = CheckExportOutputs(request, sources, request.split ? std::vector<std::string>{} : outputs,
                                  &result->message);
    }
    std::vector<ExportPlan> plans;
    if (code == kExportOk) {
        code = PlanExports(sources, request, channels, &plans, &result->message, &result->channelsWithoutVideo);
    }
    if (code == kExportOk) {
        ConfirmCodecRuns(sources, &plans);
    }
    if (code == kExportOk && request.onlyStretches) {
        code = PlanPieces(sources, request, &plans, &result->channelsWithoutStretches, &result->message);
    }
    if (code == kExportNoVideo) {
        // A range that asks for what a cut took away says so.
        for (const std::string& line : SetCutLines(sources)) {
            result->message += "; the footage ends early: " + line;
        }
    }
    if (code == kExportOk && request.split) {
        outputs = ExportOutputPaths(request, plans);
        result->outPath = outputs.front();
        code = CheckExportOutputs(request, sources, outputs, &result->message);
    }
    if (code == kExportOk) {
        result->cuts = CutsInRange(sources, request, plans);
    }
    if (code == kExportOk) {
        code = DescribeTracks(request, plans, outputs, result);
        SumUp(result);
    }
    SidecarSources fingerprints;
    if (code == kExportOk) {
        code = FingerprintSources(sources, progress, cancel, &fingerprints, &result->message);
    }
    if (code != kExportOk) {
        return code;
    }

    PendingOutputs pending;
    code = pending.Create(outputs, result->sidecarPath, &result->message);
    std::vector<std::string> temporaries;
    for (size_t i = 0; i < outputs.size() && code == kExportOk; ++i) {
        temporaries.push_back(pending.Temporary(i));
    }
    if (code == kExportOk) {
        code = CopyTracks(request, sources, plans, temporaries, progress, cancel, result);
    }
    if (code == kExportOk) {
        code = FingerprintOutputs(outputs, pending, progress, cancel, &fingerprints, &result->message);
    }
    if (code != kExportOk) {
        return code;
    }
    SumUp(result);
    result->outPaths = outputs;
    for (size_t i = 0; i < result->tracks.size(); ++i) {
        const FingerprintedFile& file = fingerprints.outputs[request.split ? i : 0];
        result->tracks[i].outputBytes = file.size;
        result->tracks[i].outputSha256 = file.sha256;
    }
    for (const FingerprintedFile& file : fingerprints.outputs) {
        result->outputBytes += file.size;
    }
    result->outputSha256 = request.split ? "" : fingerprints.outputs.front().sha256;
    fingerprints.exportedAt = time(nullptr);
    if (WriteText(pending.SidecarTemporary(), BuildExportSidecar(request, *result, fingerprints)) != 0) {
        result->message = result->sidecarPath + ": cannot be written: " + strerror(errno);
        return kExportWriteFailed;
    }
    return pending.Commit(&result->message);
}

int32_t ExportableChannels(const ExportRequest& request, std::vector<int32_t>* channels, std::string* message)
{
    return VideoChannelsOf(SourcesOf(request), channels, message);
}

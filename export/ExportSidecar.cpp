/*
 * Writes an export's JSON sidecar. BuildExportSidecar opens one top-level object through a
 * JsonWriter and records the tool, the export time and every source recording pair with its size
 * and SHA-256. It then hands the body to PutOneChannel or PutTracks, and closes with cuts,
 * recordings gone, stretch settings and channels left without video. Each Put helper writes keys
 * and values into the writer's open object or array in turn, so the order of calls is the order of
 * the text. Every Begin call is matched by its End within the same helper. Wall-clock times are
 * held in hundredths of a second and written through FormatWallClock.
 */
#include "export/ExportSidecar.h"

#include <algorithm>

#include "export/ExportAudioStream.h"
#include "export/ExportOutputs.h"
#include "export/JsonWriter.h"
#include "export/PacketClock.h"

namespace {

// Writes `key` with an object of the file's path, size and SHA-256 digest as its value; PutPair's
// two files and PutTrack's split output share this shape.
void PutFile(JsonWriter& json, const std::string& key, const FingerprintedFile& file)
{
    json.Key(key);
    json.BeginObject();
    json.Field("path", file.path);
    json.Field("size", file.size);
    json.Field("sha256", file.sha256);
    json.EndObject();
}

// A recording's pair, as the value of `key` (in an array when `key` is empty).
void PutPair(JsonWriter& json, const std::string& key, const FingerprintedPair& pair)
{
    // An array element takes no key, so the "recordings" array calls this with an empty key and
    // only the object is written.
    if (!key.empty()) {
        json.Key(key);
    }
    json.BeginObject();
    PutFile(json, "media", pair.media);
    PutFile(json, "index", pair.index);
    json.EndObject();
}

// A bound the request gave, or nothing when it gave none.
void PutBound(JsonWriter& json, const std::string& key, int64_t time, int32_t record)
{
    // Time and record are written independently: a request may give both, either or neither,
    // yielding fromTime and fromRecord, only one of them, or no field at all.
    if (time != kExportNoTime) {
        json.Field(key + "Time", FormatWallClock(time));
    }
    if (record != kExportNoRecord) {
        json.Field(key + "Record", record);
    }
}

void PutRequestedRange(JsonWriter& json, const ExportRequest& request)
{
    json.Key("requested");
    json.BeginObject();
    PutBound(json, "from", request.fromTime, request.fromRecord);
    PutBound(json, "to", request.toTime, request.toRecord);
    json.EndObject();
}

// Shared by the one-channel range, each track, each stretch and each codec run, so these four keys
// read the same in every place.
void PutFirstAndLast(JsonWriter& json, int32_t firstRecord, int32_t lastRecord, int64_t firstTime, int64_t lastTime)
{
    json.Field("firstRecord", firstRecord);
    json.Field("lastRecord", lastRecord);
    json.Field("firstTime", FormatWallClock(firstTime));
    json.Field("lastTime", FormatWallClock(lastTime));
}

// The track's caption track, by its title; "none" without one.
void PutCaptions(JsonWriter& json, const ExportTrack& track)
{
    json.Key("captions");
    // The value is either the string "none" or an object, so a reader must check which it got.
    if (track.captionTrack.empty()) {
        json.String("none");
        return;
    }
    json.BeginObject();
    json.Field("track", track.captionTrack);
    json.Field("format", track.captionFormat);
    json.Field("cues", track.captionCues);
    json.Field("text", "each picture's date and time as the view's caption shows it, and its event text");
    json.EndObject();
}

// A time-lapse's rate, how much faster than real time it plays, and the key frames it holds.
void PutLapse(JsonWriter& json, const ExportRequest& request, const ExportTrack& track)
{
    json.Key("timeLapse");
    json.BeginObject();
    json.Field("picturesPerSecond", request.lapseFps);
    // The factor is real seconds over played seconds, left out with fewer than two frames or no
    // elapsed time. For example, firstTime 0 and lastTime 36000 hundredths give 360 s, and 13
    // frames at 2 per second play 6 s from first to last, so speedFactor is 60.
    if (track.videoFrames > 1 && track.lastTime > track.firstTime) {
        const double realSeconds = static_cast<double>(track.lastTime - track.firstTime) / 100.0;
        const double lapseSeconds = static_cast<double>(track.videoFrames - 1) / request.lapseFps;
        json.Field("speedFactor", realSeconds / lapseSeconds);
    }
    json.Field("pictures", static_cast<int64_t>(track.lapseRecords.size()));
    json.Key("records");
    json.BeginArray();
    for (const int32_t record : track.lapseRecords) {
        json.Int(record);
    }
    json.EndArray();
    json.EndObject();
}

// The stretches a track holds, joined in the file in this order.
void PutStretches(JsonWriter& json, const ExportTrack& track)
{
    json.Key("stretches");
    json.BeginArray();
    // Each stretch gives both its padded bounds as asked and the records, times and frame count
    // actually copied for it.
    for (const ExportPieceResult& piece : track.pieces) {
        json.BeginObject();
        json.Field("from", FormatWallClock(piece.fromTime));
        json.Field("to", FormatWallClock(piece.toTime));
        PutFirstAndLast(json, piece.firstRecord, piece.lastRecord, piece.firstTime, piece.lastTime);
        json.Field("frames", piece.videoFrames);
        json.EndObject();
    }
    json.EndArray();
}

void PutTrack(JsonWriter& json, const ExportRequest& request, const ExportTrack& track)
{
    json.BeginObject();
    json.Field("channel", track.channel);
    json.Field("name", track.name);
    json.Field("requestedFirstRecord", track.requestedFirstRecord);
    json.Field("startRule", track.startRule);
    PutFirstAndLast(json, track.firstRecord, track.lastRecord, track.firstTime, track.lastTime);
    json.Key("video");
    json.BeginObject();
    json.Field("codec", track.videoCodec);
    json.Field("frames", track.videoFrames);
    json.Field("retimedFrames", track.retimedFrames);
    json.EndObject();
    // Audio appears only when the request asked for it. An empty audioFormat means no track-0
    // audio was found, and a field named "none" then stands in place of format, packets and
    // samples.
    if (request.audio) {
        json.Key("audio");
        json.BeginObject();
        json.Field("track", int32_t{0});
        if (track.audioFormat.empty()) {
            json.Field("none", "the channel has no audio on track 0 in the range");
        } else {
            json.Field("format", track.audioFormat);
            json.Field("packets", track.audioPackets);
            json.Field("samples", track.audioSamples);
            json.Field("sampleRate", kExportAudioRate);
        }
        json.EndObject();
    }
    PutCaptions(json, track);
    if (request.keyFramesOnly) {
        PutLapse(json, request, track);
    }
    if (request.onlyStretches) {
        PutStretches(json, track);
    }
    json.Field("damagedPackets", track.damaged);
    // Written only when some pictures came before the next codec's key frame, so a missing field
    // means zero.
    if (track.unkeyedFrames > 0) {
        json.Field("picturesBeforeNextCodecsKeyFrame", track.unkeyedFrames);
    }
    // Only split exports give each track its own file here; otherwise the shared file is listed
    // once under "outputs".
    if (request.split) {
        PutFile(json, "output", FingerprintedFile{FinalAbsolutePath(track.outPath), track.outputBytes, track.outputSha256});
    }
    json.EndObject();
}

void PutDamaged(JsonWriter& json, const ExportRequest& request, const ExportResult& result, bool withChannel)
{
    // A set is told apart by having parts; a lone recording has none, and its record numbers are
    // already its own.
    const bool isSet = !request.recordings.parts.empty();
    json.Key("damagedPackets");
    json.BeginArray();
    for (const DamagedPacket& damaged : result.damaged) {
        json.BeginObject();
        json.Field("record", damaged.record);
        // The one-channel layout leaves the channel out here, since it is written once at the top
        // of the sidecar.
        if (withChannel) {
            json.Field("channel", damaged.channel);
        }
        if (isSet) {
            // Where it lies in its own recording, which the set's position alone does not say.
            json.Field("media", damaged.media);
            json.Field("mediaRecord", damaged.partRecord);
        }
        json.Field("reason", damaged.reason);
        json.EndObject();
    }
    json.EndArray();
}

// One channel in one file, as such sidecars have always been, with its track listed as well.
void PutOneChannel(JsonWriter& json, const ExportRequest& request, const ExportResult& result,
                   const SidecarSources& sources)
{
    // Called only with exactly one track, so front() is that track. Unlike PutTrack, the range,
    // video and audio figures come from the result's own totals, and the audio object always
    // writes format, counts and result.audioRate. The single output is sources.outputs.front().
    json.Field("channel", result.tracks.front().channel);
    json.Key("range");
    json.BeginObject();
    PutRequestedRange(json, request);
    json.Field("requestedFirstRecord", result.requestedFirstRecord);
    json.Field("startRule", result.startRule);
    PutFirstAndLast(json, result.firstRecord, result.lastRecord, result.firstTime, result.lastTime);
    json.EndObject();

    json.Key("video");
    json.BeginObject();
    json.Field("codec", result.videoCodec);
    json.Field("frames", result.videoFrames);
    json.Field("retimedFrames", result.retimedFrames);
    json.EndObject();
    if (request.audio) {
        json.Key("audio");
        json.BeginObject();
        json.Field("track", int32_t{0});
        json.Field("format", result.audioFormat);
        json.Field("packets", result.audioPackets);
        json.Field("samples", result.audioSamples);
        json.Field("sampleRate", result.audioRate);
        json.EndObject();
    }
    // The lone track is listed again in "tracks", so readers of either layout find the same
    // per-track fields.
    PutExportTracks(json, request, result);
    PutDamaged(json, request, result, false);

    json.Key("output");
    json.BeginObject();
    json.Field("path", sources.outputs.front().path);
    json.Field("container", result.container);
    json.Field("size", sources.outputs.front().size);
    json.Field("sha256", sources.outputs.front().sha256);
    json.EndObject();
}

// The channels of the tracks `wanted` says, each once, in order.
template <typename Wanted>
void PutChannels(JsonWriter& json, const ExportResult& result, Wanted wanted)
{
    json.Key("channels");
    json.BeginArray();
    // Only a repeat of the channel just written is skipped, so a channel appears once only when
    // its tracks lie next to each other in result.tracks, as a channel's runs do.
    int32_t last = -1;
    for (size_t k = 0; k < result.tracks.size(); ++k) {
        if (wanted(k) && result.tracks[k].channel != last) {
            last = result.tracks[k].channel;
            json.Int(last);
        }
    }
    json.EndArray();
}

// Each channel whose codec changes in the range, with its runs of one codec and the track or
// file each went into.
void PutCodecRuns(JsonWriter& json, const ExportRequest& request, const ExportResult& result)
{
    json.Key("codecRuns");
    json.BeginArray();
    for (size_t k = 0; k < result.tracks.size(); ++k) {
        const ExportTrack& first = result.tracks[k];
        // Each channel with a changing codec is reported once, starting from its run 0; a channel
        // with a single run is not listed.
        if (first.run != 0 || first.runs < 2) {
            continue;
        }
        json.BeginObject();
        json.Field("channel", first.channel);
        json.Key("runs");
        json.BeginArray();
        // The runs are taken as the tracks that follow run 0 for as long as the channel stays the
        // same.
        for (size_t r = k; r < result.tracks.size() && result.tracks[r].channel == first.channel; ++r) {
            const ExportTrack& run = result.tracks[r];
            json.BeginObject();
            json.Field("codec", run.videoCodec);
            PutFirstAndLast(json, run.firstRecord, run.lastRecord, run.firstTime, run.lastTime);
            json.Field("frames", run.videoFrames);
            // With split each run went into a file of its own; otherwise it is a named track
            // inside the shared file.
            if (request.split) {
                json.Field("file", FinalAbsolutePath(run.outPath));
            } else {
                json.Field("track", run.name);
            }
            json.EndObject();
        }
        json.EndArray();
        json.EndObject();
    }
    json.EndArray();
}

// Several channels, a channel in runs of several codecs, or files of their own: a track each,
// and every file with the channels it holds and the wall-clock time its clock starts at.
void PutTracks(JsonWriter& json, const ExportRequest& request, const ExportResult& result,
               const SidecarSources& sources)
{
    // Every track passes the filter, so this lists all channels of the export.
    PutChannels(json, result, [](size_t) { return true; });
    json.Field("split", request.split);
    json.Key("range");
    json.BeginObject();
    PutRequestedRange(json, request);
    PutFirstAndLast(json, result.firstRecord, result.lastRecord, result.firstTime, result.lastTime);
    json.EndObject();
    PutExportTracks(json, request, result);
    // "codecRuns" appears only when at least one track belongs to a channel planned as more than
    // one run.
    if (std::any_of(result.tracks.begin(), result.tracks.end(), [](const ExportTrack& track) { return track.runs > 1; })) {
        PutCodecRuns(json, request, result);
    }
    PutDamaged(json, request, result, true);

    json.Key("outputs");
    json.BeginArray();
    // With split, output i holds track i only, so its channel filter keeps just k == i and its
    // clock starts at that track's first time. This needs at least as many tracks as outputs.
    // Without split, every output lists all channels and starts at the result's first time.
    for (size_t i = 0; i < sources.outputs.size(); ++i) {
        const FingerprintedFile& file = sources.outputs[i];
        json.BeginObject();
        json.Field("path", file.path);
        json.Field("container", result.container);
        PutChannels(json, result, [&request, i](size_t k) { return !request.split || k == i; });
        // Times in the file count from its earliest first frame.
        json.Field("clockStart", FormatWallClock(request.split ? result.tracks[i].firstTime : result.firstTime));
        json.Field("size", file.size);
        json.Field("sha256", file.sha256);
        json.EndObject();
    }
    json.EndArray();
}

}  // namespace

void PutExportCuts(JsonWriter& json, const ExportResult& result)
{
    // There is no "cuts" key at all when nothing was cut.
    if (result.cuts.empty()) {
        return;
    }
    json.Key("cuts");
    json.BeginArray();
    for (const ExportCut& cut : result.cuts) {
        json.BeginObject();
        json.Field("recording", cut.recording);
        // A negative endsAt leaves the end time out of the cut.
        if (cut.endsAt >= 0) {
            json.Field("endsAt", FormatWallClock(cut.endsAt));
        }
        json.Field("reason", cut.reason);
        json.EndObject();
    }
    json.EndArray();
}

// Public so both layouts write the same "tracks" array: PutOneChannel with its single track and
// PutTracks with all of them.
void PutExportTracks(JsonWriter& json, const ExportRequest& request, const ExportResult& result)
{
    json.Key("tracks");
    json.BeginArray();
    for (const ExportTrack& track : result.tracks) {
        PutTrack(json, request, track);
    }
    json.EndArray();
}

std::string BuildExportSidecar(const ExportRequest& request, const ExportResult& result, const SidecarSources& sources)
{
    JsonWriter json;
    json.BeginObject();
    json.Key("tool");
    json.BeginObject();
    json.Field("name", request.toolName);
    json.Field("version", request.toolVersion);
    json.EndObject();
    // exportedAt is scaled by 100 into the hundredths FormatWallClock takes. The text is cut to
    // its first 19 characters and marked with "Z".
    json.Field("exportedAt", FormatWallClock(sources.exportedAt * 100).substr(0, 19) + "Z");

    // "recording" is what readers of a lone recording's sidecar have always looked for;
    // "recordings" lists every pair, whether one or a set's.
    if (sources.recordings.size() == 1) {
        // The singular "recording" key is written only when exactly one pair was fingerprinted;
        // "recordings" follows in every case.
        PutPair(json, "recording", sources.recordings.front());
    }
    // Only a set has parts, so a lone recording carries no "set" name.
    if (!request.recordings.parts.empty()) {
        json.Field("set", request.recordings.name);
    }
    json.Key("recordings");
    json.BeginArray();
    for (const FingerprintedPair& pair : sources.recordings) {
        PutPair(json, "", pair);
    }
    json.EndArray();
    // The one-channel layout is chosen only for one track, one file and no channel left out; any
    // other case needs the tracks layout with its channel lists.
    if (result.tracks.size() == 1 && !request.split && result.channelsWithoutVideo.empty()) {
        PutOneChannel(json, request, result, sources);
    } else {
        PutTracks(json, request, result, sources);
    }
    PutExportCuts(json, result);
    if (!result.recordingsGone.empty()) {
        json.Key("recordingsGone");
        json.BeginArray();
        for (const std::string& gone : result.recordingsGone) {
            json.String(gone);
        }
        json.EndArray();
    }
    if (request.onlyStretches) {
        json.Key("onlyStretches");
        json.BeginObject();
        json.Field("source", request.stretchSource);
        // The pad is held in hundredths of a second, so a stretchPad of 300 is written as 3.
        json.Field("padSeconds", static_cast<double>(request.stretchPad) / 100.0);
        json.Key("channelsWithoutStretches");
        json.BeginArray();
        for (const int32_t channel : result.channelsWithoutStretches) {
            json.Int(channel);
        }
        json.EndArray();
        json.EndObject();
    }
    if (!result.channelsWithoutVideo.empty()) {
        json.Key("channelsWithoutVideo");
        json.BeginArray();
        for (const int32_t channel : result.channelsWithoutVideo) {
            json.Int(channel);
        }
        json.EndArray();
    }
    json.EndObject();
    // The returned text ends with a newline after the closing brace.
    return json.Text() + "\n";
}

/*
 * Copies several channels' packets from a recording or a set into one or more export files in a
 * single read of the range. CopyTracks makes a TrackCopier for each plan, prepares its audio and
 * reads its first usable key frame ahead. It then opens each file with the streams those key
 * frames describe, and only after that runs Pass. Pass reads every record from the lowest first
 * position to the highest last position and hands each one to the copiers of its channel. Each
 * file is finished last; any failure returns its code with the result's message set.
 */
#include "export/MultiTrackExport.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "export/ExportMuxer.h"
#include "export/ExportNames.h"
#include "export/ExportOutputs.h"
#include "export/ExportVideoStream.h"
#include "export/PacketClock.h"
#include "export/TrackCopier.h"
#include "recording/IndexRecord.h"
#include "recording/MediaFileMng.h"

namespace {

// Progress is reported whenever position minus first is a multiple of this, and once more at the
// end.
constexpr int32_t kProgressEvery = 64;   // records between progress reports while copying

using Copiers = std::vector<std::unique_ptr<TrackCopier>>;

// The recording of the set that holds `position` (the first when none does).
const SetPart& PartAt(const RecordingSet& sources, int32_t position)
{
    // When SegmentOf gives an index past the segments, the set's first recording is named instead.
    const size_t at = SegmentOf(sources, position);
    return sources.parts[at < sources.segments.size() ? static_cast<size_t>(sources.segments[at].part) : 0];
}

// The key frame the track will begin with, read ahead of the pass: its bytes and its time. A
// key frame too damaged to tell its picture size is passed by for the next. kExportOk, or a
// failure code with `message` set.
int32_t ReadFirstKeyFrame(MediaFileMng& manager, const RecordingSet& sources, TrackCopier& copier,
                          uint8_t* buffer, std::vector<uint8_t>* bytes, int64_t* time, std::string* message)
{
    const ExportPlan& plan = copier.Plan();
    // Only records of the plan's channel whose kind is video and passes IndexKindStopsForward are
    // tried as the first key frame.
    for (int32_t position = plan.first; position <= plan.last; ++position) {
        IndexRecord record{};
        if (manager.ReadRecordAt(position, &record) != 0) {
            *message = PartAt(sources, position).indexPath + ": the index cannot be read";
            return kExportRecordingUnusable;
        }
        if (IndexRecordChannelNumber(record) != plan.channel || !IndexKindIsVideo(record.kind) ||
            !IndexKindStopsForward(record.kind)) {
            continue;
        }
        // A packet that cannot be read is left for the pass to list.
        const int32_t found = copier.KeyFrameIn(record.kind, buffer, manager.ReadAt(position, buffer), bytes, time);
        if (found > 0 && ExportVideoStream::TellsPictureSize(plan.videoType, bytes->data(),
                                                             static_cast<int32_t>(bytes->size()))) {
            copier.BeginAt(position);
            return kExportOk;
        }
        if (found < 0) {
            break;
        }
    }
    *message = "channel " + std::to_string(plan.channel) + " has no readable key frame in the range";
    return kExportNoVideo;
}

// "Channel 0 from T", "Channels 0, 1 and 5 from T".
std::string FileTitle(std::vector<int32_t> channels, int64_t origin)
{
    // unique drops only adjacent duplicates, such as a channel's several runs: {0, 0, 1, 5}
    // becomes {0, 1, 5}, titled "Channels 0, 1 and 5 from T".
    channels.erase(std::unique(channels.begin(), channels.end()), channels.end());   // a channel's runs
    std::string title = channels.size() == 1 ? "Channel " : "Channels ";
    for (size_t i = 0; i < channels.size(); ++i) {
        // There is no separator before the first channel, " and " before the last, and ", "
        // between the rest.
        title += (i == 0 ? "" : i + 1 == channels.size() ? " and " : ", ") + std::to_string(channels[i]);
    }
    return title + " from " + FormatWallClock(origin);
}

std::string FileComment(const ExportRequest& request, const RecordingSet& sources)
{
    // A lone recording is named by its absolute media path; a set by the number of recordings it
    // holds and its name.
    const std::string from = request.recordings.parts.empty()
                                 ? AbsolutePath(request.mediaPath)
                                 : "the " + std::to_string(sources.parts.size()) + " recordings of set " +
                                       request.recordings.name;
    return "Packets copied unchanged from " + from + " by " + request.toolName + " " + request.toolVersion +
           "; chain of custody in " + ExportSidecarPath(request.outPath);
}

// Opens the file at `path` for the tracks `members` (indices into `copiers`) and hands each its
// track. kExportOk, or kExportWriteFailed with `message` set.
int32_t OpenFile(const ExportRequest& request, const RecordingSet& sources, const std::string& path,
                 const std::vector<size_t>& members, const Copiers& copiers,
                 const std::vector<std::vector<uint8_t>>& keyFrames, const std::vector<int64_t>& keyTimes,
                 ExportMuxer* muxer, std::string* message)
{
    const bool mp4 = HasExtension(request.outPath, ".mp4");
    // A file of one channel alone is titled as ever; in several files or tracks each is named.
    const bool named = copiers.size() > 1 || request.split;
    MuxerSetup setup;
    setup.path = path;
    setup.mp4 = mp4;
    // The file's origin is the earliest first key frame among its tracks, so every track's times
    // are measured from the same instant, which also gives the creation time and the title.
    int64_t origin = INT64_MAX;
    std::vector<int32_t> channels;
    for (const size_t member : members) {
        const ExportPlan& plan = copiers[member]->Plan();
        const std::vector<uint8_t>& keyFrame = keyFrames[member];
        setup.tracks.push_back(MuxerTrack{plan.videoType, keyFrame.data(), static_cast<int32_t>(keyFrame.size()),
                                          copiers[member]->AudioKind(mp4), named ? copiers[member]->Name() : "",
                                          copiers[member]->CaptionName()});
        origin = std::min(origin, keyTimes[member]);
        channels.push_back(plan.channel);
    }
    setup.creationTime = FormatWallClockMicros(origin);
    setup.title = FileTitle(channels, origin);
    setup.comment = FileComment(request, sources);
    if (muxer->Open(setup, message) != 0) {
        return kExportWriteFailed;
    }
    // k is the track's index within this file, in the order the tracks were added to setup.tracks.
    for (size_t k = 0; k < members.size(); ++k) {
        copiers[members[k]]->Attach(muxer, k, origin, mp4);
    }
    return kExportOk;
}

// Reads the range once and hands every record to its channel. kExportOk or a failure code.
int32_t Pass(MediaFileMng& manager, const RecordingSet& sources, const Copiers& copiers,
             const ExportProgressCallback& progress, const std::atomic<bool>* cancel, std::string* message)
{
    std::vector<int32_t> channels;   // of each copier: ascending, a channel once for each of its runs
    int32_t first = copiers.front()->Plan().first;
    int32_t last = copiers.front()->Plan().last;
    for (const auto& copier : copiers) {
        channels.push_back(copier->Plan().channel);
        first = std::min(first, copier->Plan().first);
        last = std::max(last, copier->Plan().last);
    }
    // total counts positions: first 100 and last 163 give 64, which is reported as done at the end
    // of the pass.
    const int64_t total = int64_t{last} - first + 1;
    std::vector<uint8_t> buffer(kMediaReadCapacity);
    size_t ended = 0;
    int32_t length = manager.ReadAt(first, buffer.data());
    for (;;) {
        // lastRecord is the position of the record just read, whether ReadAt or ReadNext read it.
        const int32_t position = manager.lastRecord;
        if (length == kMediaNoMoreData || position > last) {
            break;
        }
        if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) {
            *message = "canceled";
            return kExportCanceled;
        }
        if (progress && (position - first) % kProgressEvery == 0) {
            progress(ExportProgress{ExportStage::Copying, position - first, total});
        }
        if (length == kMediaIndexFailed) {
            *message = PartAt(sources, position).indexPath + ": the index cannot be read";
            return kExportRecordingUnusable;
        }
        if (length == kMediaOpenFailed) {
            // The next recording of the set went away since the set was laid out.
            *message = PartAt(sources, position + 1).mediaPath + ": the recording cannot be opened";
            return kExportRecordingUnusable;
        }
        // equal_range relies on channels being sorted; it yields every copier of the record's
        // channel, one for each run, and each of them is handed the record.
        const auto runs = std::equal_range(channels.begin(), channels.end(), IndexRecordChannelNumber(manager.record));
        for (auto at = runs.first; at != runs.second; ++at) {
            TrackCopier& copier = *copiers[static_cast<size_t>(at - channels.begin())];
            const bool wasEnded = copier.Ended();
            const int32_t taken = copier.Take(position, manager.record.kind, buffer.data(), length, message);
            if (taken != kExportOk && taken != kTrackEnded) {
                return taken;
            }
            // Each copier counts once, when it first reports Ended, so the pass stops as soon as
            // every track is done rather than reading on to last.
            ended += copier.Ended() && !wasEnded ? 1 : 0;
        }
        if (ended == copiers.size()) {
            break;
        }
        length = manager.ReadNext(buffer.data());
    }
    if (progress) {
        progress(ExportProgress{ExportStage::Copying, total, total});
    }
    return kExportOk;
}

}  // namespace

int32_t CopyTracks(const ExportRequest& request, const RecordingSet& sources, const std::vector<ExportPlan>& plans,
                   const std::vector<std::string>& temporaryPaths, const ExportProgressCallback& progress,
                   const std::atomic<bool>* cancel, ExportResult* result)
{
    // Every packet is taken from the reads themselves: no channel list, no views.
    MediaFileMng manager;
    if (manager.OpenSet(sources, false) != 0) {
        result->message = sources.parts.front().mediaPath + ": the recording cannot be opened";
        return kExportRecordingUnusable;
    }
    Copiers copiers;
    std::vector<std::vector<uint8_t>> keyFrames(plans.size());
    std::vector<int64_t> keyTimes(plans.size());
    std::vector<uint8_t> buffer(kMediaReadCapacity);
    for (size_t i = 0; i < plans.size(); ++i) {
        // Each copier writes into its own entry of result->tracks, which must already hold one
        // entry per plan, and all copiers share the damaged list.
        copiers.push_back(std::make_unique<TrackCopier>(request, sources, plans[i], &result->tracks[i], &result->damaged));
        int32_t code = copiers.back()->PrepareAudio(&result->message);
        if (code == kExportOk) {
            code = ReadFirstKeyFrame(manager, sources, *copiers.back(), buffer.data(), &keyFrames[i], &keyTimes[i],
                                     &result->message);
        }
        if (code != kExportOk) {
            return code;
        }
    }
    std::vector<std::unique_ptr<ExportMuxer>> muxers;
    // With one temporary path every track goes into that file; with several, file k holds plan k
    // alone.
    for (size_t file = 0; file < temporaryPaths.size(); ++file) {
        std::vector<size_t> members;
        for (size_t i = 0; i < plans.size(); ++i) {
            if (temporaryPaths.size() == 1 || i == file) {
                members.push_back(i);
            }
        }
        muxers.push_back(std::make_unique<ExportMuxer>());
        const int32_t code = OpenFile(request, sources, temporaryPaths[file], members, copiers, keyFrames, keyTimes,
                                      muxers.back().get(), &result->message);
        if (code != kExportOk) {
            return code;
        }
    }

    const int32_t code = Pass(manager, sources, copiers, progress, cancel, &result->message);
    if (code != kExportOk) {
        return code;
    }
    for (const auto& copier : copiers) {
        // A copier that never started its track fails the export here, before any file is
        // finished.
        if (!copier->Started()) {
            result->message = "channel " + std::to_string(copier->Plan().channel) + " has no readable key frame in the range";
            return kExportNoVideo;
        }
    }
    for (const auto& muxer : muxers) {
        if (muxer->Finish(&result->message) != 0) {
            return kExportWriteFailed;
        }
    }
    return kExportOk;
}

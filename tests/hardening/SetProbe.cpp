/*
 * Puts one folder of recordings through every set path and records each deviation as a line of
 * text in the caller's problem list. SetProbe::Run builds a SetRun, which fingerprints the folder,
 * lays it out and cross-checks the layout, opens it in a MediaFileMng, removes the requested media
 * files, then reads forwards, seeks and steps back, closes the manager, and builds the summary,
 * event index and exports from the laid-out set. At the end it fingerprints the folder again and
 * compares. Counts accumulate in the SetProbe across runs, while partsRead is cleared for each
 * run.
 */
#include "tests/hardening/SetProbe.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <set>

#include "export/ChannelExport.h"
#include "playback/RegisterViews.h"
#include "recording/FootageSummary.h"
#include "recording/MediaFileMng.h"
#include "recording/RecordingFailure.h"
#include "recording/RecordingSet.h"
#include "tests/hardening/CopyProbe.h"
#include "tests/hardening/ManagerRead.h"
#include "video/EventIndex.h"

namespace {

// Uniformly random seek targets per folder, drawn from one before the first record to one past the
// last.
constexpr int32_t kRandomSeeks = 8;
// Seeks to the boundaries of at most this many segments: a set whose recordings overlap has
// many short ones.
constexpr int32_t kBoundarySeeks = 8;
// Backward reads after each seek; fewer when a result ends reading.
constexpr int32_t kStepsBack = 6;

// A set reads on past a recording it cannot open; only when none is left does that end a read
// forwards or backwards.
bool IsSetReadResult(Reader reader, int32_t result)
{
    // ReadAt may answer kMediaNotStopped but not kMediaOpenFailed, and the other readers the
    // reverse, so a ReadPrevious giving kMediaNotStopped is reported.
    return result == kMediaNoMoreData || result == kMediaReadFailed || result == kMediaIndexFailed ||
           (reader == Reader::At ? result == kMediaNotStopped : result == kMediaOpenFailed);
}

bool EndsReading(int32_t result)
{
    // kMediaReadFailed is left out: after it the loops keep reading, so the set can move on to its
    // next recording.
    return result == kMediaNoMoreData || result == kMediaIndexFailed || result == kMediaOpenFailed;
}

bool IsExportRefusal(int32_t code)
{
    // These codes pass as refusals only when they also carry a message, which Export checks.
    return code == kExportRecordingUnusable || code == kExportNoVideo || code == kExportUnsupported ||
           code == kExportNoAudio;
}

bool Exists(const std::string& path)
{
    // F_OK tests for existence only, not for permissions.
    return access(path.c_str(), F_OK) == 0;
}

std::string NameIn(const std::string& path)
{
    return std::filesystem::path(path).filename().string();
}

// Every entry of the folder by name, with its fingerprint.
std::map<std::string, std::string> FilesIn(const std::string& folder)
{
    std::map<std::string, std::string> files;
    // The error_code overload leaves a missing or unreadable folder as an empty map instead of
    // throwing.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        files[entry.path().filename().string()] = FileFingerprint(entry.path().string());
    }
    return files;
}

// The video packets of every video stream of a file as libavformat reads it; -1 when it does
// not open as a media file with video.
int64_t VideoPacketsIn(const std::string& path)
{
    AVFormatContext* format = nullptr;
    // A file that does not open gives -1 and allocates nothing that needs closing.
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) != 0) {
        return -1;
    }
    int64_t packets = -1;
    if (avformat_find_stream_info(format, nullptr) >= 0 &&
        av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0) >= 0) {
        packets = 0;
        AVPacket* packet = av_packet_alloc();
        // If the packet cannot be allocated, the count stays 0, which Export reports as a problem.
        while (packet != nullptr && av_read_frame(format, packet) == 0) {
            // The bool adds 1 per packet of any video stream; audio and other streams add 0.
            packets += format->streams[packet->stream_index]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
    }
    avformat_close_input(&format);
    return packets;
}

// Runs of one level of a lane: sorted, disjoint, inside the summary's span.
bool RunsAreOrdered(const std::vector<FootageRun>& runs, const FootageSummary& summary)
{
    for (size_t i = 0; i < runs.size(); ++i) {
        // Bounds are inclusive, so touching runs such as [0,5] then [5,9] fail: the second first
        // (5) is not above the previous last (5).
        if (runs[i].first > runs[i].last || runs[i].first < summary.first || runs[i].last > summary.last ||
            (i > 0 && runs[i].first <= runs[i - 1].last)) {
            return false;
        }
    }
    return true;
}

bool EventsInOrder(const RecordingEvent& before, const RecordingEvent& event)
{
    // Events sort by start time, then by channel, then by first record; equal keys pass, so
    // duplicates are not reported here.
    return before.first < event.first ||
           (before.first == event.first &&
            (before.channelNumber < event.channelNumber ||
             (before.channelNumber == event.channelNumber && before.firstRecord <= event.firstRecord)));
}

// One pass over a folder; lives for that folder only.
class SetRun {
public:
    // counts, partsRead and problems belong to the caller, and request is held by reference, so
    // all must outlive the run. Seeding from request.seed repeats the same seek positions for the
    // same folder.
    SetRun(const SetRunRequest& request, SetCounts* counts, std::vector<std::string>* partsRead,
           std::vector<std::string>* problems)
        : request(request), random(request.seed), counts(counts), partsRead(partsRead), problems(problems),
          views(problems), buffer(new uint8_t[kMediaReadCapacity])
    {
    }

    void Run()
    {
        // Fingerprinted before anything opens the folder; entries are erased below for the files
        // this run removes on purpose.
        std::map<std::string, std::string> expected = FilesIn(request.folder);
        ++counts->sets;
        // When no set is laid out, nothing is opened, read or exported, but the folder is still
        // compared afterwards.
        if (LayOut(expected)) {
            if (manager.OpenSet(set) == 0) {
                ++counts->opened;
                RegisterChannelViews(&views, manager);
            } else {
                Problem("OpenSet of a laid out set failed: " + FailureReason(manager.Failure()));
            }
            // Removal follows OpenSet, so the manager loses files it already holds. Only the media
            // file leaves the expected map, so its index file must stay untouched.
            for (const std::string& path : request.removeWhilePlaying) {
                if (unlink(path.c_str()) != 0) {
                    Problem("cannot remove " + path);
                }
                expected.erase(NameIn(path));
            }
            if (manager.indexFile.IsOpen()) {
                Play();
            }
            // Closed before Summarise and Export, which work only from the laid-out set.
            manager.Close();
            Summarise();
            Export();
        }
        const std::map<std::string, std::string> after = FilesIn(request.folder);
        // Three separate checks: a file that is new, a file whose fingerprint changed, and an
        // expected file that is missing.
        for (const auto& file : after) {
            const auto before = expected.find(file.first);
            if (before == expected.end()) {
                Problem(file.first + " appeared in the folder");
            } else if (before->second != file.second) {
                Problem(file.first + " changed while the set was read");
            }
        }
        for (const auto& file : expected) {
            if (after.count(file.first) == 0) {
                Problem(file.first + " went from the folder");
            }
        }
    }

private:
    void Problem(const std::string& text) { problems->push_back(text); }

    // The folder as the tool and the window open it. True when a set was laid out.
    bool LayOut(const std::map<std::string, std::string>& files)
    {
        size_t found = 0;
        const int32_t built = OpenSetArguments({request.folder}, &set, &found);
        // kSetNoRecording is a documented outcome; any other nonzero code ends the run.
        if (built != 0 && built != kSetNoRecording) {
            Problem("OpenSetArguments gave " + std::to_string(built));
            return false;
        }
        // Reports a mismatch between code and result: for example, 0 with no parts gives true ==
        // true, and kSetNoRecording with parts gives false == false.
        if ((built == 0) == set.parts.empty()) {
            Problem("OpenSetArguments gave " + std::to_string(built) + " with " + std::to_string(set.parts.size()) +
                    " recordings laid out");
        }
        // Each recording of the folder a part of the set or reported, never both.
        size_t recordings = 0;
        for (const auto& file : files) {
            // Only names ending in .kvr count as recordings, so index files and other entries are
            // skipped.
            if (file.first.size() < 4 || file.first.compare(file.first.size() - 4, 4, ".kvr") != 0) {
                continue;
            }
            ++recordings;
            const std::string path = request.folder + "/" + file.first;
            const bool part = std::any_of(set.parts.begin(), set.parts.end(),
                                          [&](const SetPart& p) { return p.mediaPath == path; });
            const bool reported = std::any_of(set.problems.begin(), set.problems.end(), [&](const SetProblem& p) {
                // A problem entry counts as a report only when it gives a reason.
                return p.path == path && !p.reason.empty();
            });
            if (part == reported) {
                Problem(file.first + (part ? " is both laid out and reported" : " is neither laid out nor reported"));
            }
        }
        // The found count and parts plus problems must each equal the number of .kvr files, so no
        // recording is dropped or counted twice.
        if (found != recordings || set.parts.size() + set.problems.size() != recordings) {
            Problem("the folder holds " + std::to_string(recordings) + " recordings; " + std::to_string(found) +
                    " found, " + std::to_string(set.parts.size()) + " laid out, " +
                    std::to_string(set.problems.size()) + " reported");
        }
        counts->laidOut += static_cast<int64_t>(set.parts.size());
        counts->leftOut += static_cast<int64_t>(set.problems.size());
        int32_t next = 0;
        for (const SetSegment& segment : set.segments) {
            // Segments must tile the positions without gaps: (0,10) then (10,5) leaves next at 15,
            // which must equal recordCount.
            if (segment.globalStart != next || segment.count <= 0) {
                Problem("segment at " + std::to_string(segment.globalStart) + " does not follow " +
                        std::to_string(next));
            }
            next = segment.globalStart + segment.count;
        }
        if (next != set.recordCount) {
            Problem("the segments cover " + std::to_string(next) + " of " + std::to_string(set.recordCount) +
                    " positions");
        }
        // Layout problems are recorded but do not stop the run; only the code decides whether the
        // set is used.
        return built == 0;
    }

    void Play()
    {
        ReadForwards();
        const int32_t records = manager.RecordCount();
        std::vector<int32_t> positions;
        for (int32_t i = 0; i < kRandomSeeks; ++i) {
            // With 100 records, the draw modulo 102 gives 0..101, which becomes -1..100, so both
            // out-of-set positions can be picked.
            positions.push_back(static_cast<int32_t>(random() % (records + 2u)) - 1);
        }
        const size_t segments = set.segments.size();
        // For example, 16 segments give stride 2, and eight segments are visited, two positions
        // each.
        const size_t stride = std::max<size_t>(1, segments / kBoundarySeeks);
        for (size_t i = 0; i < segments; i += stride) {
            // One before a segment's start is the previous segment's last record, or -1 for the
            // first segment.
            positions.push_back(set.segments[i].globalStart - 1);
            positions.push_back(set.segments[i].globalStart);
        }
        for (const int32_t position : positions) {
            SeekAndStepBack(position);
        }
        for (const MediaFileMng::PassedFailure& passed : manager.PassedFailures()) {
            // Each passed failure must name an existing part and a position inside the set.
            if (passed.part < 0 || static_cast<size_t>(passed.part) >= set.parts.size() || passed.position < 0 ||
                passed.position >= records) {
                Problem("a passed failure names part " + std::to_string(passed.part) + " at " +
                        std::to_string(passed.position));
            }
        }
        counts->passedOver += static_cast<int64_t>(manager.PassedFailures().size());
    }

    // From the first record to the end, each packet at a later position than the one before.
    void ReadForwards()
    {
        // One call per record, one per part that may be skipped, and two more to reach the end;
        // going past this bound counts as a hang.
        const int32_t bound = manager.RecordCount() + static_cast<int32_t>(set.parts.size()) + 2;
        // Starting from -1 lets record 0 pass the strictly-increasing check.
        int32_t last = -1;
        for (int32_t call = 0; call < bound; ++call) {
            const int32_t result = Read(Reader::Next, 0);
            if (result > 0) {
                ++counts->forwards;
                if (manager.lastRecord <= last || manager.lastRecord >= manager.RecordCount()) {
                    Problem("ReadNext read position " + std::to_string(manager.lastRecord) + " after " +
                            std::to_string(last));
                }
                last = manager.lastRecord;
                // An index at or past the segment count means the position belongs to no segment,
                // and no part is recorded.
                const size_t segment = SegmentOf(set, last);
                if (segment < set.segments.size()) {
                    const std::string& path = set.parts[static_cast<size_t>(set.segments[segment].part)].mediaPath;
                    // Each path is kept once; the sweep test uses this list to show that every
                    // untouched recording was read.
                    if (std::find(partsRead->begin(), partsRead->end(), path) == partsRead->end()) {
                        partsRead->push_back(path);
                    }
                }
            }
            if (EndsReading(result)) {
                return;
            }
        }
        Problem("ReadNext did not end within " + std::to_string(bound) + " calls");
    }

    // A seek, as the slider makes it, then a few reads backwards from there.
    void SeekAndStepBack(int32_t position)
    {
        const int32_t result = Read(Reader::At, position);
        // kMediaNotStopped means the position was set without a packet being returned, so the
        // position is still checked.
        const bool landed = result > 0 || result == kMediaNotStopped;
        if (landed && manager.lastRecord != position) {
            Problem("ReadAt(" + std::to_string(position) + ") left the position at " +
                    std::to_string(manager.lastRecord));
        }
        // After a failed seek, INT32_MAX lets the first backward read pass the ordering check
        // whatever it lands on.
        int32_t last = landed ? position : INT32_MAX;
        for (int32_t step = 0; step < kStepsBack; ++step) {
            const int32_t back = Read(Reader::Previous, 0);
            if (back > 0) {
                // Backward reads must go strictly down and stay non-negative.
                if (manager.lastRecord >= last || manager.lastRecord < 0) {
                    Problem("ReadPrevious read position " + std::to_string(manager.lastRecord) + " after " +
                            std::to_string(last));
                }
                last = manager.lastRecord;
            }
            if (EndsReading(back)) {
                return;
            }
        }
    }

    // One read, checked, its packet handed to the views. The read's result.
    int32_t Read(Reader reader, int32_t position)
    {
        const int32_t result = ReadWith(manager, reader, position, buffer.get());
        if (result <= 0) {
            // A seek outside the set fails by design.
            const bool inSet = reader != Reader::At || (position >= 0 && position < manager.RecordCount());
            // kMediaNoMoreData is the normal end, not a failure.
            counts->readFailures += inSet && result < 0 && result != kMediaNoMoreData;
            if (!IsSetReadResult(reader, result)) {
                Problem(std::string(ReaderName(reader)) + " gave " + std::to_string(result));
            }
            return result;
        }
        ++counts->packets;
        // A packet that fails its check is counted but never reaches the views.
        const std::string problem = ReturnedPacketProblem(ReaderName(reader), buffer.get(), result);
        if (!problem.empty()) {
            Problem(problem);
            return result;
        }
        views.Deliver(manager.record.kind, LentPacket(buffer.get(), result).get());
        return result;
    }

    // The time axis's footage and the events panel's list, built as the window builds them.
    void Summarise()
    {
        // A removed file may shrink the summary, so an exact record count is required only when
        // nothing was removed.
        const bool whole = request.removeWhilePlaying.empty();
        FootageSummary summary;
        const int32_t summarised = BuildSetFootageSummary(set, &summary, nullptr);
        if (summarised != 0) {
            Problem("BuildSetFootageSummary gave " + std::to_string(summarised));
        }
        // The summary may never read more records than the set holds, and its untimed records must
        // lie between 0 and its record count.
        if (summary.records > set.recordCount || (whole && summary.records != set.recordCount) ||
            summary.untimed < 0 || summary.untimed > summary.records || summary.first > summary.last) {
            Problem("the footage summary read " + std::to_string(summary.records) + " records of " +
                    std::to_string(set.recordCount) + ", " + std::to_string(summary.untimed) + " untimed");
        }
        for (size_t i = 0; i < summary.lanes.size(); ++i) {
            const FootageLane& lane = summary.lanes[i];
            // Lanes must be in strictly ascending channel order; only the runs of level 0 are
            // checked.
            if ((i > 0 && summary.lanes[i - 1].channelNumber >= lane.channelNumber) ||
                !RunsAreOrdered(lane.video[0], summary) || !RunsAreOrdered(lane.audio[0], summary)) {
                Problem("the footage lane of channel " + std::to_string(lane.channelNumber) + " is out of order");
            }
        }
        counts->summaryRecords += summary.records;

        EventIndex events;
        const int32_t indexed = BuildSetEventIndex(set, &events, nullptr);
        // The event index must read exactly as many records as the summary did.
        if (indexed != 0 || events.records != summary.records) {
            Problem("BuildSetEventIndex gave " + std::to_string(indexed) + " after reading " +
                    std::to_string(events.records) + " records");
        }
        for (size_t i = 0; i < events.events.size(); ++i) {
            const RecordingEvent& event = events.events[i];
            if (event.firstRecord < 0 || event.firstRecord >= set.recordCount || event.lastRecord < 0 ||
                event.lastRecord >= set.recordCount || (i > 0 && !EventsInOrder(events.events[i - 1], event))) {
                Problem("event " + std::to_string(i) + " at records " + std::to_string(event.firstRecord) + " to " +
                        std::to_string(event.lastRecord) + " is out of place");
            }
        }
        std::vector<int32_t> rows;
        // This call must return one row per event, so none of the events is dropped.
        FilterEvents(events, std::string(), -1, &rows);
        if (rows.size() != events.events.size() ||
            (!events.events.empty() && AdjacentEvent(events, events.events[0].first - 1, 1, EventFilter()) != 0)) {
            Problem("the event list does not find its own events");
        }
        counts->events += static_cast<int64_t>(events.events.size());
    }

    // Every camera alone, as the export dialog and kvrtool export make it.
    void Export()
    {
        // Names of the files each export produced, used to check that nothing else appears in the
        // output folder.
        std::set<std::string> written;
        for (const CameraExport& camera : request.cameras) {
            ExportRequest exportRequest;
            exportRequest.recordings = set;
            exportRequest.channel = camera.channel;
            exportRequest.audio = camera.audio;
            // For example, seed 7 and camera 2 with ".mkv" give set7-camera2.mkv in the output
            // folder.
            exportRequest.outPath = request.outFolder + "/set" + std::to_string(request.seed) + "-camera" +
                                    std::to_string(camera.channel) + camera.container;
            ExportResult result;
            const int32_t code = ExportChannel(exportRequest, ExportProgressCallback(), nullptr, &result);
            const std::string what = "the export of camera " + std::to_string(camera.channel);
            if (code == kExportOk) {
                ++counts->exported;
                // Each file removed during the run must appear in the export's list of recordings
                // gone.
                for (const std::string& gone : request.removeWhilePlaying) {
                    if (std::find(result.recordingsGone.begin(), result.recordingsGone.end(), gone) ==
                        result.recordingsGone.end()) {
                        Problem(what + " does not name " + gone + " as gone");
                    }
                }
                const int64_t packets = VideoPacketsIn(exportRequest.outPath);
                // The written file must reopen with video, hold exactly the reported number of
                // frames, and have its sidecar on disk.
                if (packets <= 0 || packets != result.videoFrames || !Exists(result.sidecarPath)) {
                    Problem(what + " holds " + std::to_string(packets) + " video packets of " +
                            std::to_string(result.videoFrames) + " exported");
                }
                written.insert(NameIn(exportRequest.outPath));
                written.insert(NameIn(result.sidecarPath));
            } else if (!IsExportRefusal(code) || result.message.empty()) {
                Problem(what + " gave " + std::to_string(code) + ": " + result.message);
            } else if (code == kExportRecordingUnusable && !request.removeWhilePlaying.empty()) {
                // A recording gone since the set was laid out costs its own footage, not the rest's.
                Problem(what + " was refused for a recording gone: " + result.message);
            } else {
                ++counts->refused;
            }
        }
        // Catches leftovers from any export, including refused ones.
        for (const auto& file : FilesIn(request.outFolder)) {
            if (written.count(file.first) == 0) {
                Problem("the exports left " + file.first + " behind");
            }
        }
        ExportRequest listing;
        listing.recordings = set;
        std::vector<int32_t> channels;
        std::string message;
        const int32_t listed = ExportableChannels(listing, &channels, &message);
        // kExportRecordingUnusable is accepted for the listing only with a message.
        if (listed != kExportOk && (listed != kExportRecordingUnusable || message.empty())) {
            Problem("ExportableChannels gave " + std::to_string(listed) + ": " + message);
        }
    }

public:
    // Held by reference, so the request must outlive the run.
    const SetRunRequest& request;
    std::mt19937 random;
    SetCounts* counts;
    std::vector<std::string>* partsRead;
    std::vector<std::string>* problems;
    RecordingSet set;
    SweepViews views;
    // Opened in Run, read by Play, and closed before the summary and the exports.
    MediaFileMng manager;
    std::unique_ptr<uint8_t[]> buffer;   // exactly the capacity the manager is promised
};

}  // namespace

void SetProbe::Run(const SetRunRequest& request, std::vector<std::string>* problems)
{
    // partsRead describes only this run; counts keep adding up across runs.
    partsRead.clear();
    SetRun run(request, &counts, &partsRead, problems);
    run.Run();
    // View counts are added once the run has finished delivering packets.
    AddViewCounts(run.views, &counts.video, &counts.audio);
}

/*
 * Drives one recording pair through a media file manager, fingerprinting both files before and
 * after so that any write to them is reported. CopyProbe::Run wraps a CopyRun, which opens and
 * scans the pair, reads it forwards, backwards, at edge and random positions and in exact steps
 * per view. It checks each result code and each returned packet, and lends every packet to the
 * sweep views. Counts accumulate in the probe's ProbeCounts across copies, and every random choice
 * comes from one mt19937 seeded by the caller, so a seed replays the same reads.
 */
#include "tests/hardening/CopyProbe.h"

#include <algorithm>
#include <climits>
#include <memory>

#include "Tav/TavPacketUtil.h"
#include "export/Sha256.h"
#include "playback/RegisterViews.h"
#include "recording/MediaFileMng.h"
#include "recording/RecordWalk.h"
#include "tests/hardening/ManagerRead.h"

namespace {

// Reads in one direction end at the latest after every record and a margin: more calls than
// that means a read that goes nowhere.
constexpr int32_t kReadMargin = 2;
constexpr int32_t kRandomPositions = 8;
constexpr int32_t kMixedReads = 40;
// Exact steps: one for each of the first views, from a random record in a random direction.
constexpr int32_t kSteppedViews = 8;

// These are the non-positive results that count as documented refusals; kMediaNotStopped is
// accepted only from ReadAt.
bool IsReadResult(Reader reader, int32_t result)
{
    return result == kMediaNoMoreData || result == kMediaReadFailed || result == kMediaIndexFailed ||
           (reader == Reader::At && result == kMediaNotStopped);
}

// One pass over a copy; lives for that copy only.
class CopyRun {
public:
    // views shares the problem list, so what the views object to lands beside the probe's own
    // reports. The buffer holds exactly kMediaReadCapacity bytes.
    CopyRun(uint32_t seed, ProbeCounts* counts, std::vector<std::string>* problems)
        : random(seed), counts(counts), problems(problems), views(problems), buffer(new uint8_t[kMediaReadCapacity])
    {
    }

    void Run(const std::string& mediaPath, const std::string& indexPath)
    {
        const int32_t opened = manager.Open(mediaPath.c_str(), indexPath.c_str());
        if (opened != 0) {
            // kMediaOpenFailed is the expected refusal of a damaged pair, and any other non-zero
            // result is reported. Neither goes on to reads.
            if (opened != kMediaOpenFailed) {
                Problem("Open gave " + std::to_string(opened));
            }
            return;
        }
        ++counts->opened;
        RegisterChannelViews(&views, manager);
        const int32_t scanned = manager.ScanIndex();
        if (scanned != 0) {
            Problem("ScanIndex of an opened pair gave " + std::to_string(scanned));
            return;
        }
        const int32_t records = manager.RecordCount();
        ReadToEnd(Reader::Next);
        Read(Reader::At, records - 1);
        ReadToEnd(Reader::Previous);
        // Edges of the index: both int32 extremes, one before the first record, the first and last
        // records, and one and two past the end.
        const int32_t positions[] = {INT32_MIN, -1, 0, records - 1, records, records + 1, INT32_MAX};
        for (const int32_t position : positions) {
            Read(Reader::At, position);
        }
        for (int32_t i = 0; i < kRandomPositions; ++i) {
            Read(Reader::At, RandomPosition());
        }
        for (int32_t i = 0; i < kMixedReads; ++i) {
            const uint32_t pick = random() % 3;
            // Next and Previous ignore the position ReadWith is given; only At uses it.
            Read(pick == 0 ? Reader::Next : pick == 1 ? Reader::Previous : Reader::At, RandomPosition());
        }
        // At most eight views, and never more than the manager has channels or the views hold.
        const int32_t stepped = std::min({manager.channelCount, views.ViewCount(), kSteppedViews});
        for (int32_t view = 0; view < stepped; ++view) {
            ExactStep(view);
        }
        manager.Close();
    }

private:
    void Problem(const std::string& text) { problems->push_back(text); }

    // Gives -1 to RecordCount() inclusive. With 10 records, random() % 12 - 1 gives -1 to 10; with
    // none, it gives -1 or 0.
    int32_t RandomPosition() { return static_cast<int32_t>(random() % (manager.RecordCount() + 2u)) - 1; }

    // One read, checked, its packet delivered. The read's result.
    int32_t Read(Reader reader, int32_t position)
    {
        const int32_t result = ReadWith(manager, reader, position, buffer.get());
        if (result <= 0) {
            // A bool is added to each count: one for a matching result, zero otherwise.
            counts->readFailures += result == kMediaReadFailed;
            counts->indexFailures += result == kMediaIndexFailed;
            if (!IsReadResult(reader, result)) {
                Problem(std::string(ReaderName(reader)) + " gave " + std::to_string(result));
            }
            return result;
        }
        // A positive result is the length of the packet now in the buffer.
        CheckPacket(ReaderName(reader), result);
        views.Deliver(manager.record.kind, Lend(result).get());
        return result;
    }

    // The packet just read, as a view receives it.
    std::unique_ptr<uint8_t[]> Lend(int32_t length) { return LentPacket(buffer.get(), length); }

    void CheckPacket(const char* what, int32_t length)
    {
        ++counts->packets;
        const std::string problem = ReturnedPacketProblem(what, buffer.get(), length);
        if (!problem.empty()) {
            Problem(problem);
        }
    }

    void ReadToEnd(Reader reader)
    {
        // With 100 records the loop allows 102 calls, and a walk still returning packets after
        // that is reported. kMediaReadFailed does not end the walk, so it goes on past a packet
        // that fails.
        const int32_t bound = manager.RecordCount() + kReadMargin;
        for (int32_t call = 0; call < bound; ++call) {
            const int32_t result = Read(reader, 0);
            if (result == kMediaNoMoreData || result == kMediaIndexFailed) {
                return;
            }
        }
        Problem(std::string(ReaderName(reader)) + " did not end within " + std::to_string(bound) + " calls");
    }

    // The playback handler's exact step of one view: the neighbouring picture of its channel, shown
    // from the held pictures or decoded from its group's key frame on.
    void ExactStep(int32_t view)
    {
        const int32_t channel = manager.channels[view];
        const int32_t origin = RandomPosition();
        const int32_t direction = random() % 2 == 0 ? 1 : -1;
        int32_t target = -1;
        const int32_t found = FindChannelVideoRecord(manager, origin, direction, channel, &target);
        if (found != 0) {
            if (found != kMediaNoMoreData && found != kMediaIndexFailed) {
                Problem("FindChannelVideoRecord gave " + std::to_string(found));
            }
            return;
        }
        // The found record must lie inside the index and strictly beyond the origin in the step's
        // direction. Going backwards from origin 10, target 7 passes ((7 - 10) * -1 = 3) and 12
        // fails ((12 - 10) * -1 = -2).
        if (target < 0 || target >= manager.RecordCount() || (target - origin) * direction <= 0) {
            Problem("FindChannelVideoRecord found " + std::to_string(target) + " from " + std::to_string(origin));
            return;
        }
        int32_t length = Read(Reader::At, target);
        // A failed read ends the step, and so does a true result from StepShowHeld, with no group
        // walk.
        if (length <= 0 || views.StepShowHeld(view, target, Lend(length).get(), static_cast<uint32_t>(length))) {
            return;
        }
        auto group = std::make_unique<GroupRecords>();
        const int32_t walked = CollectGroupRecords(manager, target, channel, group.get());
        if (walked != 0) {
            if (walked != kMediaNoMoreData && walked != kMediaIndexFailed && walked != kMediaReadFailed) {
                Problem("CollectGroupRecords gave " + std::to_string(walked));
            }
            return;
        }
        // Counted once the group walk succeeded, whether or not the group then passes
        // GroupIsOrdered.
        ++counts->steps;
        if (!GroupIsOrdered(*group, target)) {
            return;
        }
        const int32_t key = group->records[0];
        // The record the view reports for its decoder under this key. Decoding resumes just after
        // it when it is one of the group's records before the target.
        const int32_t decoderAt = views.StepDecoderRecord(view, key);
        int32_t first = 0;
        // Finds the last position before the target whose record is the decoder's. With records
        // 10, 14, 18, 22, target 22 and the decoder at 14, first becomes 2, so 18 is decoded here
        // and 22 below. When the decoder's record is absent, first stays 0 and decoding starts
        // from the key.
        for (int32_t i = 0; i + 1 < group->count; ++i) {
            first = group->records[i] == decoderAt ? i + 1 : first;
        }
        for (int32_t i = first; i + 1 < group->count; ++i) {
            // Group members before the target are read straight from the file at their recorded
            // offsets, not through the manager's record reads.
            if (manager.mediaFile.Seek(group->offsets[i]) != 0) {
                return;
            }
            length = TavReadPacketFrom(manager.mediaFile, buffer.get(), kMediaReadCapacity);
            if (length <= 0) {
                // TavReadPacketFrom's 0 and -1 end the step quietly; any other non-positive result
                // is reported.
                if (length != 0 && length != -1) {
                    Problem("TavReadPacketFrom gave " + std::to_string(length));
                }
                return;
            }
            CheckPacket("TavReadPacketFrom", length);
            views.StepDecode(view, key, group->records[i], target, Lend(length).get(),
                             static_cast<uint32_t>(length));
        }
        // The target is read again because the group loop may have overwritten the buffer.
        length = Read(Reader::At, target);
        if (length > 0) {
            views.StepDecode(view, key, target, target, Lend(length).get(), static_cast<uint32_t>(length));
        }
    }

    bool GroupIsOrdered(const GroupRecords& group, int32_t target)
    {
        // A group must hold 1 to kMaxGroupRecords records, rise strictly and end at the target.
        bool ordered = group.count >= 1 && group.count <= kMaxGroupRecords && group.records[group.count - 1] == target;
        for (int32_t i = 1; ordered && i < group.count; ++i) {
            ordered = group.records[i - 1] < group.records[i];
        }
        if (!ordered) {
            Problem("CollectGroupRecords gave a group of " + std::to_string(group.count) + " records not ending at " +
                    std::to_string(target));
        }
        return ordered;
    }

public:
    // Public so that CopyProbe::Run can add the views' counts after Run returns.
    std::mt19937 random;
    ProbeCounts* counts;
    std::vector<std::string>* problems;
    SweepViews views;
    MediaFileMng manager;
    std::unique_ptr<uint8_t[]> buffer;   // exactly the capacity the manager is promised
};

}  // namespace

std::string FileFingerprint(const std::string& path)
{
    std::string hex;
    int64_t size = 0;
    // The hex digest and the byte count joined by a colon, so a change in either one shows.
    return Sha256OfFile(path, &hex, &size) == 0 ? hex + ":" + std::to_string(size) : "unreadable";
}

void AddViewCounts(const SweepViews& views, VideoCounts* video, AudioPathCounts* audio)
{
    video->taken += views.video.taken;
    video->decoded += views.video.decoded;
    video->rejected += views.video.rejected;
    video->dropped += views.video.dropped;
    video->notVideo += views.video.notVideo;
    video->composed += views.video.composed;
    video->stepDecodes += views.video.stepDecodes;
    audio->routed += views.audio.counts.routed;
    audio->ignored += views.audio.counts.ignored;
    audio->decoded += views.audio.counts.decoded;
    audio->silent += views.audio.counts.silent;
}

void CopyProbe::Run(const std::string& mediaPath, const std::string& indexPath, uint32_t seed,
                    std::vector<std::string>* problems)
{
    const std::string mediaBefore = FileFingerprint(mediaPath);
    const std::string indexBefore = FileFingerprint(indexPath);
    // Counted before Open, so copies the manager refuses count too.
    ++counts.copies;
    {
        // The scope ends the CopyRun, and its manager with it, before the files are fingerprinted
        // again.
        CopyRun run(seed, &counts, problems);
        run.Run(mediaPath, indexPath);
        AddViewCounts(run.views, &counts.video, &counts.audio);
    }
    // A file unreadable both times gives "unreadable" twice and counts as unchanged.
    if (FileFingerprint(mediaPath) != mediaBefore || FileFingerprint(indexPath) != indexBefore) {
        problems->push_back("the files changed while they were read");
    }
}

#include "recording/FootageSummary.h"

#include <algorithm>
#include <memory>

#include "recording/CaptionText.h"
#include "recording/IndexRecord.h"
#include "recording/MediaFileMng.h"
#include "recording/RecordScan.h"

namespace {

// The run a stream of one channel is extending, and the time of its latest record.
struct OpenRun {
    bool open = false;
    FootageRun run{};
    int64_t latest = 0;
};

// The channels in order of first appearance (the summary's lanes follow that order until the
// end of the scan) and the run each lane's streams are extending.
struct ScanState {
    ScanChannels channels;
    OpenRun video[kMaxChannels];
    OpenRun audio[kMaxChannels];
};

int64_t JoinDistance(int32_t level)
{
    return kFootageJoinHundredths << (2 * level);
}

// The lane of `channelNumber`, added on its first appearance while the channel table has room
// (the media file manager's rule, so the lanes are the grid's views); -1 for a channel left out.
int32_t LaneOf(ScanState& scan, FootageSummary& summary, int32_t channelNumber)
{
    bool added = false;
    const int32_t lane = ScanChannelSlot(scan.channels, channelNumber, &added);
    if (added) {
        summary.lanes.emplace_back();
        summary.lanes.back().channelNumber = channelNumber;
    }
    return lane;
}

void AddTime(std::vector<FootageRun>& runs, OpenRun& current, int64_t time)
{
    // A clock may step back a little within a run; only a larger step, either way, ends it.
    const int64_t step = time - current.latest;
    if (current.open && step <= kFootageJoinHundredths && -step <= kFootageJoinHundredths) {
        current.run.first = std::min(current.run.first, time);
        current.run.last = std::max(current.run.last, time);
    } else {
        if (current.open) {
            runs.push_back(current.run);
        }
        current.run = FootageRun{time, time};
        current.open = true;
    }
    current.latest = time;
}

void SummariseRecord(const IndexRecord& record, RecordScan& files, ScanState& scan, FootageSummary& summary)
{
    const int32_t lane = LaneOf(scan, summary, IndexRecordChannelNumber(record));
    const bool video = IndexKindIsVideo(record.kind);
    if (lane < 0 || (!video && !IndexKindIsAudio(record.kind))) {
        return;
    }
    const uint8_t* header = ScanPacketAt(files, IndexRecordOffset(record), false);
    const int64_t time = header != nullptr ? PacketWallClock(header) : -1;
    if (time < 0) {
        ++summary.untimed;
        return;
    }
    summary.first = summary.first < 0 ? time : std::min(summary.first, time);
    summary.last = std::max(summary.last, time);
    FootageLane& target = summary.lanes[static_cast<size_t>(lane)];
    if (video) {
        AddTime(target.video[0], scan.video[lane], time);
    } else {
        AddTime(target.audio[0], scan.audio[lane], time);
    }
}

// A clock that jumped back leaves runs out of order and overlapping: sorts them and joins those
// that overlap or lie at most `join` apart.
void SortAndJoin(std::vector<FootageRun>& runs, int64_t join)
{
    std::sort(runs.begin(), runs.end(), [](const FootageRun& a, const FootageRun& b) { return a.first < b.first; });
    size_t kept = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
        if (kept > 0 && runs[i].first - runs[kept - 1].last <= join) {
            runs[kept - 1].last = std::max(runs[kept - 1].last, runs[i].last);
        } else {
            runs[kept++] = runs[i];
        }
    }
    runs.resize(kept);
    runs.shrink_to_fit();
}

// Sorted, disjoint runs with every gap of at most `join` closed, allocated to their exact count.
std::vector<FootageRun> Joined(const std::vector<FootageRun>& runs, int64_t join)
{
    size_t count = runs.empty() ? 0 : 1;
    for (size_t i = 1; i < runs.size(); ++i) {
        count += runs[i].first - runs[i - 1].last > join ? 1 : 0;
    }
    std::vector<FootageRun> joined;
    joined.reserve(count);
    for (const FootageRun& run : runs) {
        if (!joined.empty() && run.first - joined.back().last <= join) {
            joined.back().last = run.last;
        } else {
            joined.push_back(run);
        }
    }
    return joined;
}

void BuildLevels(std::vector<FootageRun> (&levels)[kFootageLevels], OpenRun& open)
{
    if (open.open) {
        levels[0].push_back(open.run);
    }
    SortAndJoin(levels[0], kFootageJoinHundredths);
    for (int32_t level = 1; level < kFootageLevels; ++level) {
        levels[level] = Joined(levels[level - 1], JoinDistance(level));
    }
}

void FinishLanes(ScanState& scan, FootageSummary& summary)
{
    for (size_t i = 0; i < summary.lanes.size(); ++i) {
        BuildLevels(summary.lanes[i].video, scan.video[i]);
        BuildLevels(summary.lanes[i].audio, scan.audio[i]);
    }
    std::sort(summary.lanes.begin(), summary.lanes.end(),
              [](const FootageLane& a, const FootageLane& b) { return a.channelNumber < b.channelNumber; });
    summary.lanes.shrink_to_fit();
}

}  // namespace

size_t FootageSummary::MemoryBytes() const
{
    size_t bytes = lanes.capacity() * sizeof(FootageLane);
    for (const FootageLane& lane : lanes) {
        for (int32_t level = 0; level < kFootageLevels; ++level) {
            bytes += (lane.video[level].capacity() + lane.audio[level].capacity()) * sizeof(FootageRun);
        }
    }
    return bytes;
}

int32_t BuildFootageSummary(const char* mediaPath, const char* indexPath, FootageSummary* summary,
                            ScanProgress* progress)
{
    if (summary == nullptr) {
        return kMediaOpenFailed;
    }
    *summary = FootageSummary{};
    RecordScan files;
    if (OpenRecordScan(mediaPath, indexPath, &files) != 0) {
        return kMediaOpenFailed;
    }
    auto scan = std::make_unique<ScanState>();
    IndexRecord last{};
    int32_t read = 0;
    const int32_t visited = VisitIndexRecords(files, progress, [&](const IndexRecord& record, int32_t) {
        SummariseRecord(record, files, *scan, *summary);
        last = record;
    }, &read);
    if (visited != 0) {
        *summary = FootageSummary{};
        return visited;
    }
    // The media file manager lists the channel of a trailing piece read over the last record's
    // bytes; its lane stays empty, but the lanes keep matching the views.
    const int64_t piece = files.indexBytes % kIndexRecordSize;
    if (read == files.recordCount && piece != 0 &&
        PreadUpTo(files.index, &last, piece, int64_t{files.recordCount} * kIndexRecordSize) == piece) {
        LaneOf(*scan, *summary, IndexRecordChannelNumber(last));
    }
    summary->records = read;
    FinishLanes(*scan, *summary);
    return 0;
}

int32_t BuildSetFootageSummary(const RecordingSet& set, FootageSummary* summary, ScanProgress* progress)
{
    if (summary == nullptr) {
        return kMediaOpenFailed;
    }
    *summary = FootageSummary{};
    auto scan = std::make_unique<ScanState>();
    int32_t read = 0;
    const int32_t visited = VisitSetRecords(set, progress, [&](const IndexRecord& record, int32_t, RecordScan& files) {
        SummariseRecord(record, files, *scan, *summary);
    }, &read);
    if (visited != 0) {
        *summary = FootageSummary{};
        return visited;
    }
    summary->records = read;
    FinishLanes(*scan, *summary);
    return 0;
}

int32_t FootageLevelFor(int64_t hundredthsPerPixel)
{
    int32_t level = 0;
    while (level + 1 < kFootageLevels && JoinDistance(level + 1) <= hundredthsPerPixel) {
        ++level;
    }
    return level;
}

size_t FirstRunFrom(const std::vector<FootageRun>& runs, int64_t from)
{
    const auto found =
        std::partition_point(runs.begin(), runs.end(), [from](const FootageRun& run) { return run.last < from; });
    return static_cast<size_t>(found - runs.begin());
}

#include "recording/FootageSummary.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "Tav/TavPacketUtil.h"
#include "recording/CaptionText.h"
#include "recording/IndexRecord.h"
#include "recording/MediaFileMng.h"

namespace {

constexpr int32_t kBlockRecords = 4096;
// Small packets in file order: one read brings the headers of a couple of hundred of them.
constexpr int64_t kHeaderWindowBytes = 16384;
constexpr int64_t kHeaderBytes = sizeof(PacketHeader);

// The two files of the pair, closed on every way out.
struct PairFiles {
    int media = -1;
    int index = -1;

    ~PairFiles()
    {
        if (media >= 0) {
            close(media);
        }
        if (index >= 0) {
            close(index);
        }
    }
};

// The bytes of the media file from `start` on, as the last read left them.
struct HeaderWindow {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(kHeaderWindowBytes);
    int64_t start = 0;
    int64_t length = 0;
};

// The run a stream of one channel is extending, and the time of its latest record.
struct OpenRun {
    bool open = false;
    FootageRun run{};
    int64_t latest = 0;
};

// The channels in order of first appearance (the summary's lanes follow that order until the
// end of the scan) and the run each lane's streams are extending.
struct ScanState {
    int32_t channels[kMaxChannels] = {};
    int32_t channelCount = 0;
    OpenRun video[kMaxChannels];
    OpenRun audio[kMaxChannels];
};

int64_t JoinDistance(int32_t level)
{
    return kFootageJoinHundredths << (2 * level);
}

// Bytes read, fewer than `count` only where the file ends (or a read fails).
int64_t ReadUpTo(int fd, void* destination, int64_t count, int64_t offset)
{
    auto* bytes = static_cast<uint8_t*>(destination);
    int64_t done = 0;
    while (done < count) {
        const ssize_t got = pread(fd, bytes + done, static_cast<size_t>(count - done), offset + done);
        if (got <= 0) {
            break;
        }
        done += got;
    }
    return done;
}

// The header of the packet at `offset`: from the window when it holds the header whole, else
// from a fresh window starting there. Null when the file ends before the header does.
const uint8_t* HeaderAt(int fd, HeaderWindow& window, uint32_t offset)
{
    if (offset > static_cast<uint32_t>(INT32_MAX)) {
        return nullptr;
    }
    const int64_t at = offset;
    if (at >= window.start && at + kHeaderBytes <= window.start + window.length) {
        return window.bytes.data() + (at - window.start);
    }
    window.start = at;
    window.length = 0;
    while (window.length < kHeaderBytes) {
        const ssize_t got = pread(fd, window.bytes.data() + window.length,
                                  static_cast<size_t>(kHeaderWindowBytes - window.length), at + window.length);
        if (got <= 0) {
            return nullptr;
        }
        window.length += got;
    }
    return window.bytes.data();
}

// The lane of `channelNumber`, added on its first appearance while the channel table has room
// (the media file manager's rule, so the lanes are the grid's views); -1 for a channel left out.
int32_t LaneOf(ScanState& scan, FootageSummary& summary, int32_t channelNumber)
{
    for (int32_t i = 0; i < scan.channelCount; ++i) {
        if (scan.channels[i] == channelNumber) {
            return i;
        }
    }
    if (scan.channelCount == kMaxChannels) {
        return -1;
    }
    scan.channels[scan.channelCount] = channelNumber;
    summary.lanes.emplace_back();
    summary.lanes.back().channelNumber = channelNumber;
    return scan.channelCount++;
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

void SummariseRecord(const IndexRecord& record, int mediaFd, HeaderWindow& window, ScanState& scan,
                     FootageSummary& summary)
{
    const int32_t lane = LaneOf(scan, summary, IndexRecordChannelNumber(record));
    const bool video = IndexKindIsVideo(record.kind);
    if (lane < 0 || (!video && !IndexKindIsAudio(record.kind))) {
        return;
    }
    const uint8_t* header = HeaderAt(mediaFd, window, IndexRecordOffset(record));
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
                            FootageProgress* progress)
{
    if (summary == nullptr) {
        return kMediaOpenFailed;
    }
    *summary = FootageSummary{};
    if (mediaPath == nullptr || indexPath == nullptr) {
        return kMediaOpenFailed;
    }
    PairFiles files;
    files.media = open(mediaPath, O_RDONLY | O_CLOEXEC);
    files.index = open(indexPath, O_RDONLY | O_CLOEXEC);
    struct stat status {};
    if (files.media < 0 || files.index < 0 || fstat(files.index, &status) != 0) {
        return kMediaOpenFailed;
    }
    const int64_t indexBytes = std::min<int64_t>(status.st_size, INT32_MAX);
    const auto recordCount = static_cast<int32_t>(indexBytes / kIndexRecordSize);
    if (progress != nullptr) {
        progress->total = recordCount;
        progress->done = 0;
    }

    auto scan = std::make_unique<ScanState>();
    std::vector<IndexRecord> block(kBlockRecords);
    HeaderWindow window;
    IndexRecord last{};
    int32_t read = 0;
    while (read < recordCount) {
        if (progress != nullptr && progress->cancel) {
            *summary = FootageSummary{};
            return kFootageCancelled;
        }
        const int32_t wanted = std::min(kBlockRecords, recordCount - read);
        const int64_t got = ReadUpTo(files.index, block.data(), int64_t{wanted} * kIndexRecordSize,
                                     int64_t{read} * kIndexRecordSize);
        const auto whole = static_cast<int32_t>(got / kIndexRecordSize);
        for (int32_t i = 0; i < whole; ++i) {
            SummariseRecord(block[static_cast<size_t>(i)], files.media, window, *scan, *summary);
        }
        if (whole > 0) {
            last = block[static_cast<size_t>(whole - 1)];
        }
        read += whole;
        if (progress != nullptr) {
            progress->done = read;
        }
        if (whole < wanted) {
            break;   // the index shrank while it was read: the records up to there stand
        }
    }
    // The media file manager lists the channel of a trailing piece read over the last record's
    // bytes; its lane stays empty, but the lanes keep matching the views.
    const int64_t piece = indexBytes % kIndexRecordSize;
    if (read == recordCount && piece != 0 &&
        ReadUpTo(files.index, &last, piece, int64_t{recordCount} * kIndexRecordSize) == piece) {
        LaneOf(*scan, *summary, IndexRecordChannelNumber(last));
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

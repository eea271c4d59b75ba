#include "recording/RecordingSet.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <queue>
#include <set>
#include <utility>

#include "Tav/TavPacketUtil.h"
#include "recording/CaptionText.h"
#include "recording/IndexPath.h"
#include "recording/IndexRecord.h"
#include "recording/MediaFileMng.h"
#include "recording/RecordScan.h"
#include "recording/RecordingCheck.h"

namespace {

// The first and last times are looked for this far from each end: a recording whose first
// thousands of packets carry no date is taken as undated rather than read whole.
constexpr int32_t kTimeWalkRecords = 4096;
constexpr int32_t kTimeWalkBlock = 256;

bool IsRecordingName(const char* name)
{
    const size_t length = strlen(name);
    return length >= 4 && strcasecmp(name + length - 4, ".kvr") == 0;
}

// Entries that are regular files (or links to one) named as recordings; 0, or the errno of a
// folder that cannot be listed.
int ListRecordings(const std::string& folder, std::vector<std::string>* names)
{
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr) {
        return errno;
    }
    int error = 0;
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(listing);
        if (entry == nullptr) {
            error = errno;
            break;
        }
        if (!IsRecordingName(entry->d_name)) {
            continue;
        }
        bool regular = entry->d_type == DT_REG;
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            struct stat status {};
            regular = fstatat(dirfd(listing), entry->d_name, &status, 0) == 0 && S_ISREG(status.st_mode);
        }
        if (regular) {
            names->push_back(entry->d_name);
        }
    }
    closedir(listing);
    return error;
}

std::string ErrorText(int error)
{
    return strerror(error);
}

// Non-blocking, so that a pipe given as a recording cannot hold the opening up; a regular
// file's reads are not affected.
int OpenForReading(const std::string& path, struct stat* status)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0 && fstat(fd, status) != 0) {
        const int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

// Opens the pair into `scan`; 0, or -1 with why it cannot be played in `failure`.
int32_t OpenPair(const SetPart& part, RecordScan* scan, struct stat* mediaStatus, RecordingFailure* failure)
{
    failure->mediaPath = part.mediaPath;
    failure->indexPath = part.indexPath;
    scan->media = OpenForReading(part.mediaPath, mediaStatus);
    if (scan->media < 0) {
        failure->code = kFailureMediaUnopened;
        failure->error = errno;
        return -1;
    }
    failure->code = !S_ISREG(mediaStatus->st_mode)   ? kFailureMediaNotFile
                    : mediaStatus->st_size == 0       ? kFailureMediaEmpty
                    : mediaStatus->st_size > INT32_MAX ? kFailureMediaTooLarge
                                                       : kFailureNone;
    if (failure->code != kFailureNone) {
        return -1;
    }
    struct stat indexStatus {};
    scan->index = OpenForReading(part.indexPath, &indexStatus);
    if (scan->index < 0) {
        failure->error = errno;
        failure->code = failure->error == ENOENT ? kFailureIndexMissing : kFailureIndexUnopened;
        return -1;
    }
    scan->indexBytes = indexStatus.st_size;
    scan->recordCount = static_cast<int32_t>(std::min<int64_t>(scan->indexBytes, INT32_MAX) / kIndexRecordSize);
    failure->code = !S_ISREG(indexStatus.st_mode)   ? kFailureIndexNotFile
                    : indexStatus.st_size > INT32_MAX ? kFailureIndexTooLarge
                    : indexStatus.st_size == 0        ? kFailureIndexEmpty
                    : scan->recordCount == 0          ? kFailureIndexNoRecord
                                                      : kFailureNone;
    return failure->code == kFailureNone ? 0 : -1;
}

int64_t RecordTime(RecordScan& scan, const IndexRecord& record)
{
    const uint8_t* header = ScanPacketAt(scan, IndexRecordOffset(record), false);
    return header != nullptr ? PacketWallClock(header) : -1;
}

// The time of the first dated record from the start, or from the end; -1 when none is found
// within the walk.
int64_t FirstDatedTime(RecordScan& scan, bool fromEnd)
{
    IndexRecord block[kTimeWalkBlock];
    const int32_t walk = std::min(scan.recordCount, kTimeWalkRecords);
    for (int32_t done = 0; done < walk;) {
        const int32_t count = std::min(kTimeWalkBlock, walk - done);
        const int32_t first = fromEnd ? scan.recordCount - done - count : done;
        const int64_t got =
            PreadUpTo(scan.index, block, int64_t{count} * kIndexRecordSize, int64_t{first} * kIndexRecordSize);
        const auto whole = static_cast<int32_t>(got / kIndexRecordSize);
        for (int32_t i = 0; i < whole; ++i) {
            const int64_t time = RecordTime(scan, block[fromEnd ? whole - 1 - i : i]);
            if (time >= 0) {
                return time;
            }
        }
        if (whole < count) {
            break;   // the index shrank since it was measured
        }
        done += count;
    }
    return -1;
}

struct Candidate {
    SetPart part;
    size_t argument = 0;
};

// Dated parts by first time, then path; undated ones after them, as they were given.
bool OrderedBefore(const Candidate& a, const Candidate& b)
{
    const bool aDated = a.part.firstTime >= 0;
    const bool bDated = b.part.firstTime >= 0;
    if (aDated != bDated) {
        return aDated;
    }
    if (aDated && a.part.firstTime != b.part.firstTime) {
        return a.part.firstTime < b.part.firstTime;
    }
    if (aDated && a.part.mediaPath != b.part.mediaPath) {
        return a.part.mediaPath < b.part.mediaPath;
    }
    return a.argument < b.argument;
}

void AppendRecord(RecordingSet& set, int32_t part, int32_t local)
{
    if (!set.segments.empty()) {
        SetSegment& last = set.segments.back();
        if (last.part == part && last.localStart + last.count == local) {
            ++last.count;
            ++set.recordCount;
            return;
        }
    }
    set.segments.push_back(SetSegment{part, local, 1, set.recordCount});
    ++set.recordCount;
}

void AppendWholePart(RecordingSet& set, int32_t part)
{
    const int32_t count = set.parts[static_cast<size_t>(part)].recordCount;
    if (count > 0) {
        set.segments.push_back(SetSegment{part, 0, count, set.recordCount});
        set.recordCount += count;
    }
}

using Coverage = std::pair<int64_t, int64_t>;
// A channel's pictures further apart than this (hundredths) are two runs of footage: two seconds,
// the distance at which the time axis shows a gap and a seek dims a view.
constexpr int64_t kCoverageGapHundredths = 200;
// Per channel, the times the parts read so far cover: sorted, disjoint spans.
using CoveredTimes = std::map<int32_t, std::vector<Coverage>>;

bool IsCovered(const CoveredTimes& covered, int32_t channel, int64_t time)
{
    const auto found = covered.find(channel);
    if (found == covered.end()) {
        return false;
    }
    const std::vector<Coverage>& spans = found->second;
    const auto after = std::upper_bound(spans.begin(), spans.end(), time,
                                        [](int64_t t, const Coverage& span) { return t < span.first; });
    return after != spans.begin() && std::prev(after)->second >= time;
}

void AddCoverage(CoveredTimes& covered, int32_t channel, const Coverage& span)
{
    std::vector<Coverage>& spans = covered[channel];
    spans.insert(std::upper_bound(spans.begin(), spans.end(), span), span);
    size_t kept = 0;
    for (size_t i = 0; i < spans.size(); ++i) {
        if (kept > 0 && spans[i].first <= spans[kept - 1].second) {
            spans[kept - 1].second = std::max(spans[kept - 1].second, spans[i].second);
        } else {
            spans[kept++] = spans[i];
        }
    }
    spans.resize(kept);
}

// A part's records in a merged cluster: each one's time, and whether it stays in the set.
struct PartRecords {
    std::vector<int64_t> times;
    std::vector<bool> kept;
};

// Reads the time of every record of `part`, leaves out those of a channel an earlier part of
// the cluster covers at that time, and adds this part's coverage for the parts after it. A
// record without a time of its own stands where the one before it does, so it keeps its place
// in the part; records that can no longer be read (the pair went away or shrank) too.
void ReadPartRecords(const SetPart& part, CoveredTimes& covered, PartRecords* records)
{
    const auto count = static_cast<size_t>(part.recordCount);
    records->times.assign(count, part.firstTime);
    records->kept.assign(count, true);
    // Per channel, this part's runs of footage: a pause longer than kCoverageGapHundredths ends
    // one, so a later part's footage in that pause stays.
    std::map<int32_t, std::vector<Coverage>> own;
    // Channels whose records this part gives up to an earlier one: when it takes over again, its
    // pictures start at a key frame, not in the middle of a group whose start was left out.
    std::set<int32_t> waitingForKey;
    int64_t previous = part.firstTime;
    int32_t read = 0;
    RecordScan scan;
    if (OpenRecordScan(part.mediaPath.c_str(), part.indexPath.c_str(), &scan) == 0) {
        scan.recordCount = std::min(scan.recordCount, part.recordCount);
        VisitIndexRecords(scan, nullptr, [&](const IndexRecord& record, int32_t position) {
            const uint8_t* header = ScanPacketAt(scan, IndexRecordOffset(record), false);
            int64_t time = header != nullptr ? PacketWallClock(header) : -1;
            if (time < 0) {
                time = previous;
            }
            previous = time;
            const int32_t channel = IndexRecordChannelNumber(record);
            const auto at = static_cast<size_t>(position);
            records->times[at] = time;
            bool kept = !IsCovered(covered, channel, time);
            if (!kept) {
                waitingForKey.insert(channel);
            } else if (IndexKindIsVideo(record.kind) && waitingForKey.count(channel) != 0) {
                const bool key = header != nullptr && TavIsKeyFrame(header);
                kept = key;
                if (key) {
                    waitingForKey.erase(channel);
                }
            }
            records->kept[at] = kept;
            std::vector<Coverage>& runs = own[channel];
            if (!runs.empty() && time - runs.back().second <= kCoverageGapHundredths &&
                runs.back().first - time <= kCoverageGapHundredths) {
                runs.back().first = std::min(runs.back().first, time);
                runs.back().second = std::max(runs.back().second, time);
            } else {
                runs.push_back(Coverage{time, time});
            }
        }, &read);
    }
    std::fill(records->times.begin() + read, records->times.end(), previous);
    for (const auto& channel : own) {
        for (const Coverage& run : channel.second) {
            AddCoverage(covered, channel.first, run);
        }
    }
}

int32_t NextKept(const PartRecords& records, int32_t from)
{
    const auto count = static_cast<int32_t>(records.kept.size());
    while (from < count && !records.kept[static_cast<size_t>(from)]) {
        ++from;
    }
    return from;
}

// Parts [begin, end) overlap in time: their kept records are merged by time, each part's in
// file order, the part ordered first going first on equal times.
void MergeCluster(RecordingSet& set, size_t begin, size_t end)
{
    std::vector<PartRecords> records(end - begin);
    CoveredTimes covered;
    for (size_t k = 0; k < records.size(); ++k) {
        ReadPartRecords(set.parts[begin + k], covered, &records[k]);
    }
    using Head = std::pair<int64_t, size_t>;   // time of the part's next kept record, part in cluster
    std::priority_queue<Head, std::vector<Head>, std::greater<Head>> heads;
    std::vector<int32_t> next(records.size());
    for (size_t k = 0; k < records.size(); ++k) {
        next[k] = NextKept(records[k], 0);
        if (next[k] < static_cast<int32_t>(records[k].kept.size())) {
            heads.emplace(records[k].times[static_cast<size_t>(next[k])], k);
        }
    }
    while (!heads.empty()) {
        const size_t k = heads.top().second;
        heads.pop();
        AppendRecord(set, static_cast<int32_t>(begin + k), next[k]);
        next[k] = NextKept(records[k], next[k] + 1);
        if (next[k] < static_cast<int32_t>(records[k].kept.size())) {
            heads.emplace(records[k].times[static_cast<size_t>(next[k])], k);
        }
    }
}

void LayOut(RecordingSet& set)
{
    size_t begin = 0;
    int64_t latest = -1;
    for (size_t i = 0; i <= set.parts.size(); ++i) {
        const bool joins = i < set.parts.size() && i > begin && set.parts[i].firstTime >= 0 && latest >= 0 &&
                           set.parts[i].firstTime <= latest;
        if (i > begin && !joins) {
            if (i - begin == 1) {
                AppendWholePart(set, static_cast<int32_t>(begin));
            } else {
                MergeCluster(set, begin, i);
            }
            begin = i;
        }
        if (i < set.parts.size()) {
            latest = std::max(latest, set.parts[i].lastTime);
        }
    }
    set.segmentsByPart.resize(set.segments.size());
    for (size_t i = 0; i < set.segments.size(); ++i) {
        set.segmentsByPart[i] = static_cast<uint32_t>(i);
    }
    std::sort(set.segmentsByPart.begin(), set.segmentsByPart.end(), [&set](uint32_t a, uint32_t b) {
        const SetSegment& x = set.segments[a];
        const SetSegment& y = set.segments[b];
        return std::make_pair(x.part, x.localStart) < std::make_pair(y.part, y.localStart);
    });
}

}  // namespace

void ExpandSetArguments(const std::vector<std::string>& arguments, std::vector<std::string>* mediaPaths,
                        std::vector<SetProblem>* problems)
{
    if (mediaPaths == nullptr) {
        return;
    }
    for (const std::string& argument : arguments) {
        struct stat status {};
        if (stat(argument.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
            mediaPaths->push_back(argument);   // the set reports it when it cannot be opened
            continue;
        }
        std::vector<std::string> names;
        const int error = ListRecordings(argument, &names);
        if (error != 0) {
            if (problems != nullptr) {
                problems->push_back(SetProblem{argument, "the folder cannot be read: " + ErrorText(error)});
            }
            continue;
        }
        std::sort(names.begin(), names.end());
        const std::string folder = argument.back() == '/' ? argument : argument + "/";
        for (const std::string& name : names) {
            mediaPaths->push_back(folder + name);
        }
    }
}

int32_t BuildRecordingSet(const std::vector<std::string>& mediaPaths, const std::string& name, RecordingSet* set)
{
    if (set == nullptr) {
        return kSetNoRecording;
    }
    *set = RecordingSet{};
    set->name = name;
    std::vector<Candidate> candidates;
    std::vector<std::pair<dev_t, ino_t>> seen;
    std::vector<std::string> given;
    int64_t total = 0;
    for (size_t i = 0; i < mediaPaths.size(); ++i) {
        // The same recording named twice, by the same path or another, is played once.
        if (std::find(given.begin(), given.end(), mediaPaths[i]) != given.end()) {
            continue;
        }
        given.push_back(mediaPaths[i]);
        Candidate candidate;
        candidate.argument = i;
        candidate.part.mediaPath = mediaPaths[i];
        candidate.part.indexPath = IndexPathFor(mediaPaths[i]);
        RecordScan scan;
        struct stat mediaStatus {};
        RecordingFailure failure;
        if (OpenPair(candidate.part, &scan, &mediaStatus, &failure) != 0) {
            set->problems.push_back(SetProblem{mediaPaths[i], FailureReason(failure)});
            continue;
        }
        const auto identity = std::make_pair(mediaStatus.st_dev, mediaStatus.st_ino);
        if (std::find(seen.begin(), seen.end(), identity) != seen.end()) {
            continue;
        }
        if (total + scan.recordCount > INT32_MAX) {
            set->problems.push_back(SetProblem{mediaPaths[i], "too many records for one set"});
            continue;
        }
        if (CheckRecordingStart(scan.media, mediaStatus.st_size, scan.index, scan.recordCount, &failure) != 0) {
            set->problems.push_back(SetProblem{mediaPaths[i], FailureReason(failure)});
            continue;
        }
        RecordingCut& cut = candidate.part.cut;
        FindRecordingCut(scan.media, mediaStatus.st_size, scan.index, scan.recordCount, &cut);
        if (IsCut(cut)) {
            if (cut.firstLost == 0) {
                set->problems.push_back(SetProblem{mediaPaths[i], "none of its records can be read: " + CutDescription(cut)});
                continue;
            }
            scan.recordCount = cut.firstLost;   // its footage ends there; the set keeps what comes before
        }
        seen.push_back(identity);
        total += scan.recordCount;
        candidate.part.recordCount = scan.recordCount;
        candidate.part.firstTime = FirstDatedTime(scan, false);
        candidate.part.lastTime = FirstDatedTime(scan, true);
        // Each walk stops short of a long undated stretch: what one end found stands for both.
        if (candidate.part.firstTime < 0) {
            candidate.part.firstTime = candidate.part.lastTime;
        }
        if (candidate.part.lastTime < 0) {
            candidate.part.lastTime = candidate.part.firstTime;
        }
        candidates.push_back(std::move(candidate));
    }
    if (candidates.empty()) {
        return kSetNoRecording;
    }
    std::stable_sort(candidates.begin(), candidates.end(), OrderedBefore);
    set->parts.reserve(candidates.size());
    for (Candidate& candidate : candidates) {
        set->parts.push_back(std::move(candidate.part));
    }
    LayOut(*set);
    return 0;
}

RecordingSet SingleRecordingSet(const std::string& mediaPath, const std::string& indexPath, int32_t recordCount,
                                const RecordingCut& cut)
{
    RecordingSet set;
    const size_t slash = mediaPath.find_last_of('/');
    set.name = slash == std::string::npos ? mediaPath : mediaPath.substr(slash + 1);
    SetPart part;
    part.mediaPath = mediaPath;
    part.indexPath = indexPath;
    part.recordCount = std::max(recordCount, 0);
    part.cut = cut;
    if (IsCut(cut) && cut.firstLost < part.recordCount) {
        part.recordCount = cut.firstLost;
    }
    set.parts.push_back(part);
    AppendWholePart(set, 0);
    if (!set.segments.empty()) {
        set.segmentsByPart.push_back(0);
    }
    return set;
}

std::vector<std::string> SetCutLines(const RecordingSet& set)
{
    std::vector<std::string> lines;
    for (const SetPart& part : set.parts) {
        if (IsCut(part.cut)) {
            lines.push_back(part.mediaPath + ": " + CutDescription(part.cut));
        }
    }
    return lines;
}

size_t SegmentOf(const RecordingSet& set, int32_t position, size_t hint)
{
    const std::vector<SetSegment>& segments = set.segments;
    const auto holds = [&](size_t i) {
        return i < segments.size() && position >= segments[i].globalStart &&
               position - segments[i].globalStart < segments[i].count;
    };
    if (position < 0 || position >= set.recordCount) {
        return segments.size();
    }
    if (holds(hint)) {
        return hint;
    }
    if (hint < segments.size() && holds(hint + 1)) {
        return hint + 1;
    }
    if (hint > 0 && holds(hint - 1)) {
        return hint - 1;
    }
    const auto after = std::upper_bound(segments.begin(), segments.end(), position,
                                        [](int32_t p, const SetSegment& segment) { return p < segment.globalStart; });
    const auto found = static_cast<size_t>(after - segments.begin());
    return found > 0 && holds(found - 1) ? found - 1 : segments.size();
}

int32_t SetPositionOf(const RecordingSet& set, int32_t part, int32_t local)
{
    const std::vector<uint32_t>& order = set.segmentsByPart;
    const auto key = std::make_pair(part, local);
    const auto after = std::upper_bound(order.begin(), order.end(), key, [&set](const auto& k, uint32_t index) {
        const SetSegment& segment = set.segments[index];
        return k < std::make_pair(segment.part, segment.localStart);
    });
    if (after == order.begin()) {
        return -1;
    }
    const SetSegment& segment = set.segments[*std::prev(after)];
    if (segment.part != part || local < segment.localStart || local - segment.localStart >= segment.count) {
        return -1;
    }
    return segment.globalStart + (local - segment.localStart);
}

namespace {

// The last name of a path, trailing slashes aside.
std::string LastName(std::string path)
{
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool IsSetFolder(const std::string& path)
{
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::string SetNameFor(const std::vector<std::string>& arguments)
{
    if (arguments.empty()) {
        return std::string();
    }
    if (arguments.size() == 1) {
        return LastName(arguments.front());
    }
    const std::string& first = arguments.front();
    const size_t slash = first.rfind('/');
    if (slash == std::string::npos) {
        char here[4096] = {};
        return getcwd(here, sizeof here) != nullptr ? LastName(here) : std::string(".");
    }
    return LastName(slash == 0 ? std::string("/") : first.substr(0, slash));
}

int32_t OpenSetArguments(const std::vector<std::string>& arguments, RecordingSet* set, size_t* found)
{
    std::vector<std::string> mediaPaths;
    std::vector<SetProblem> problems;
    ExpandSetArguments(arguments, &mediaPaths, &problems);
    if (found != nullptr) {
        *found = mediaPaths.size();
    }
    const int32_t built = BuildRecordingSet(mediaPaths, SetNameFor(arguments), set);
    problems.insert(problems.end(), set->problems.begin(), set->problems.end());
    set->problems = std::move(problems);
    return built;
}

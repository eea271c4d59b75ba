#include "export/ExportPlan.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <set>

#include "Tav/TavPacketUtil.h"
#include "export/ExportVideoStream.h"
#include "export/PacketClock.h"
#include "recording/RecordScan.h"
#include "recording/MediaFileMng.h"
#include "recording/RecordWalk.h"

namespace {

// Index records and packet headers read straight from the files, without whole packets: the
// records of every recording of the set, in the set's order. Headers are read through one
// recording's scan at a time.
class RecordingPeek : public WalkSource {
public:
    // 0, or -1 with errno set and `failed` naming the file that cannot be read.
    int32_t Open(const RecordingSet& recordings, std::string* failed)
    {
        set = &recordings;
        records.resize(static_cast<size_t>(std::max(recordings.recordCount, 0)));
        std::vector<IndexRecord> partRecords;
        size_t next = 0;   // into segmentsByPart
        for (size_t part = 0; part < recordings.parts.size(); ++part) {
            const SetPart& source = recordings.parts[part];
            if (ReadPart(source, &partRecords, failed) != 0) {
                return -1;
            }
            for (; next < recordings.segmentsByPart.size(); ++next) {
                const SetSegment& segment = recordings.segments[recordings.segmentsByPart[next]];
                if (segment.part != static_cast<int32_t>(part)) {
                    break;
                }
                // A layout that does not fit the records read is no layout of these files.
                if (segment.localStart < 0 || segment.count < 0 || segment.globalStart < 0 ||
                    static_cast<size_t>(segment.localStart) + static_cast<size_t>(segment.count) > partRecords.size() ||
                    static_cast<size_t>(segment.globalStart) + static_cast<size_t>(segment.count) > records.size()) {
                    errno = EINVAL;
                    return -1;
                }
                std::copy_n(partRecords.begin() + segment.localStart, segment.count,
                            records.begin() + segment.globalStart);
            }
        }
        return 0;
    }

    // The 60-byte header of record `position`'s packet; false when it cannot be read.
    bool Header(int32_t position, uint8_t (&header)[kTavHeaderSize])
    {
        return position >= 0 && static_cast<size_t>(position) < records.size() &&
               HeaderAt(position, IndexRecordOffset(records[static_cast<size_t>(position)]), header) == 0;
    }

    int32_t RecordAt(int32_t position, IndexRecord* record) override
    {
        if (position < 0 || static_cast<size_t>(position) >= records.size()) {
            return kMediaIndexFailed;
        }
        *record = records[static_cast<size_t>(position)];
        return 0;
    }

    int32_t HeaderAt(int32_t position, uint32_t offset, uint8_t* header) override
    {
        segment = SegmentOf(*set, position, segment);
        if (segment >= set->segments.size()) {
            return kMediaReadFailed;
        }
        const int32_t part = set->segments[segment].part;
        if (part != scanPart) {
            const SetPart& source = set->parts[static_cast<size_t>(part)];
            scan = std::make_unique<RecordScan>();
            scanPart = OpenRecordScan(source.mediaPath.c_str(), source.indexPath.c_str(), scan.get()) == 0 ? part : -1;
        }
        const uint8_t* packet = scanPart >= 0 ? ScanPacketAt(*scan, offset, false) : nullptr;
        if (packet == nullptr) {
            return kMediaReadFailed;
        }
        std::copy_n(packet, kTavHeaderSize, header);
        return 0;
    }

    // The export reads a set as one stream: a group may begin in an earlier recording.
    int32_t PartOf(int32_t) override { return 0; }
    int32_t RecordCount() override { return static_cast<int32_t>(records.size()); }

    std::vector<IndexRecord> records;

private:
    // The first recordCount records of the recording's index, its media file checked as well.
    // 0, or -1 with errno set.
    static int32_t ReadPart(const SetPart& source, std::vector<IndexRecord>* partRecords, std::string* failed)
    {
        RecordScan files;
        if (OpenRecordScan(source.mediaPath.c_str(), source.indexPath.c_str(), &files) != 0) {
            *failed = files.media < 0 ? source.mediaPath : source.indexPath;
            return -1;
        }
        *failed = source.indexPath;
        partRecords->resize(static_cast<size_t>(std::max(source.recordCount, 0)));
        const auto count = static_cast<int32_t>(partRecords->size());
        errno = ENODATA;   // unless a read fails with a reason of its own
        return count == 0 || ReadScanRecords(files, 0, count, partRecords->data()) == count ? 0 : -1;
    }

    const RecordingSet* set = nullptr;
    size_t segment = 0;   // the segment of the header read last
    std::unique_ptr<RecordScan> scan;   // the recording of part `scanPart`
    int32_t scanPart = -1;
};

bool IsChannelVideoRecord(const IndexRecord& record, int32_t channel)
{
    return IndexRecordChannelNumber(record) == channel && IndexKindStopsForward(record.kind) &&
           IndexKindIsVideo(record.kind);
}

bool IsChannelAudioRecord(const IndexRecord& record, int32_t channel)
{
    return IndexRecordChannelNumber(record) == channel && IndexKindStopsForward(record.kind) &&
           IndexKindIsAudio(record.kind);
}

// A key frame of the channel's video at that record, judged from its header.
bool IsChannelKeyFrame(RecordingPeek& peek, int32_t position, int32_t channel, uint8_t* type)
{
    uint8_t header[kTavHeaderSize];
    if (!IsChannelVideoRecord(peek.records[static_cast<size_t>(position)], channel) || !peek.Header(position, header) ||
        !TavIsVideo(header) || TavGetChannelNumber(header) != channel || !TavIsKeyFrame(header)) {
        return false;
    }
    *type = header[0];
    return true;
}

std::string Record(int32_t position)
{
    return "record " + std::to_string(position);
}

// One channel's plan, over records already read.
int32_t PlanChannel(RecordingPeek& peek, const ExportRequest& request, int32_t channel, ExportPlan* plan,
                    std::string* message)
{
    *plan = ExportPlan{};
    plan->channel = channel;
    const bool lone = request.recordings.parts.empty();
    const auto count = static_cast<int32_t>(peek.records.size());
    const std::string channelText = "channel " + std::to_string(channel);
    bool anyRecord = false;
    bool anyVideo = false;
    for (const IndexRecord& record : peek.records) {
        anyRecord = anyRecord || IndexRecordChannelNumber(record) == channel;
        anyVideo = anyVideo || IsChannelVideoRecord(record, channel);
    }
    if (!anyRecord) {
        *message = (lone ? "the recording has no " : "the set has no ") + channelText;
        return kExportNoVideo;
    }
    if (!anyVideo) {
        *message = channelText + " has no video records";
        return kExportNoVideo;
    }
    for (const int32_t bound : {request.fromRecord, request.toRecord}) {
        if (bound >= count) {
            *message = Record(bound) + " does not exist: the " + (lone ? "index" : "set") + " holds " +
                       std::to_string(count) + " records";
            return kExportBadRequest;
        }
    }

    // The first record asked for, then its end.
    plan->requestedFirst = request.fromRecord >= 0 ? request.fromRecord : 0;
    if (request.fromTime != kExportNoTime) {
        plan->requestedFirst = -1;
        uint8_t header[kTavHeaderSize];
        for (int32_t position = 0; position < count && plan->requestedFirst < 0; ++position) {
            if (IsChannelVideoRecord(peek.records[static_cast<size_t>(position)], channel) &&
                peek.Header(position, header) && PacketWallClock(header) >= request.fromTime) {
                plan->requestedFirst = position;
            }
        }
        if (plan->requestedFirst < 0) {
            *message = channelText + " has no video at or after " + FormatWallClock(request.fromTime);
            return kExportNoVideo;
        }
    }
    plan->last = request.toRecord >= 0 ? request.toRecord : count - 1;
    if (plan->last < plan->requestedFirst) {
        *message = "the range ends at " + Record(plan->last) + ", before it begins at " + Record(plan->requestedFirst);
        return kExportBadRequest;
    }

    // The key frame at or before the start; failing that, the first one after it.
    plan->first = -1;
    GroupWalkRule rule{channel};
    rule.maxPictures = INT32_MAX;
    rule.onePart = false;
    rule.passUnreadable = true;
    rule.matchHeader = true;
    uint8_t type = 0;   // of the picture taken last: the key frame
    if (WalkBackToKeyFrame(peek, plan->requestedFirst, rule, [&type](int32_t, uint32_t, const uint8_t* header) {
            type = header[0];
        }, &plan->first, nullptr) == 0) {
        plan->videoType = type;
    }
    const bool fromStart = request.fromTime == kExportNoTime && request.fromRecord == kExportNoRecord;
    if (plan->first >= 0) {
        if (fromStart) {
            plan->startRule = "the export begins at the channel's first key frame, " + Record(plan->first);
        } else if (plan->first == plan->requestedFirst) {
            plan->startRule = "the range begins with a key frame at " + Record(plan->first);
        } else {
            plan->startRule = "the range begins at " + Record(plan->requestedFirst) +
                              "; the export begins at the key frame at or before it, " + Record(plan->first);
        }
    } else {
        for (int32_t position = plan->requestedFirst; position <= plan->last && plan->first < 0; ++position) {
            if (IsChannelKeyFrame(peek, position, channel, &plan->videoType)) {
                plan->first = position;
            }
        }
        if (plan->first < 0) {
            *message = channelText + " has no key frame from " + Record(plan->requestedFirst) + " to " + Record(plan->last);
            return kExportNoVideo;
        }
        plan->startRule = fromStart ? "the export begins at the channel's first key frame, " + Record(plan->first)
                                    : "the range begins at " + Record(plan->requestedFirst) +
                                          ", with no key frame at or before it; the export begins at the first key "
                                          "frame after it, " + Record(plan->first);
    }

    uint8_t header[kTavHeaderSize];
    // A channel whose first picture comes after the range's end has nothing in it.
    if (request.toTime != kExportNoTime && peek.Header(plan->first, header) &&
        PacketWallClock(header) > request.toTime) {
        *message = channelText + " has no video up to " + FormatWallClock(request.toTime);
        return kExportNoVideo;
    }
    return kExportOk;
}

// The codec of the first track-0 audio packet of the channel in [first, last]; -1 none.
int32_t AudioCodecIn(RecordingPeek& peek, int32_t channel, int32_t first, int32_t last)
{
    uint8_t header[kTavHeaderSize];
    for (int32_t position = first; position <= last; ++position) {
        if (IsChannelAudioRecord(peek.records[static_cast<size_t>(position)], channel) && peek.Header(position, header) &&
            TavIsAudio(header) && TavGetChannelNumber(header) == channel && TavGetAudioTrack(header) == 0) {
            return TavGetCodec(header);
        }
    }
    return -1;
}

// The channel's plan as runs of one codec, appended to `plans`: a key frame of a codec other
// than the run's, before the range ends, begins the next run.
void SplitIntoRuns(RecordingPeek& peek, const ExportRequest& request, const ExportPlan& whole,
                   std::vector<ExportPlan>* plans)
{
    std::vector<ExportPlan> runs{whole};
    uint8_t header[kTavHeaderSize];
    for (int32_t position = whole.first + 1; position <= whole.last; ++position) {
        if (!IsChannelVideoRecord(peek.records[static_cast<size_t>(position)], whole.channel) ||
            !peek.Header(position, header) || !TavIsVideo(header) || TavGetChannelNumber(header) != whole.channel) {
            continue;
        }
        if (request.toTime != kExportNoTime && PacketWallClock(header) > request.toTime) {
            break;
        }
        if (header[0] == runs.back().videoType || !TavIsKeyFrame(header) ||
            ExportVideoStream::CodecName(header[0]).empty()) {
            continue;
        }
        ExportPlan& before = runs.back();
        before.last = position - 1;
        before.nextVideoType = header[0];
        ExportPlan next = whole;
        next.requestedFirst = next.first = position;
        next.videoType = header[0];
        next.startRule = "the channel's video changes to " + ExportVideoStream::CodecName(header[0]) +
                         " with a key frame at " + Record(position);
        runs.push_back(next);
    }
    for (size_t k = 0; k < runs.size(); ++k) {
        ExportPlan& run = runs[k];
        run.run = static_cast<int32_t>(k);
        run.runs = static_cast<int32_t>(runs.size());
        run.audioCodec = AudioCodecIn(peek, run.channel, run.first, run.last);
        plans->push_back(run);
    }
}

// The records of every recording, or kExportRecordingUnusable with `message` set.
int32_t OpenPeek(const RecordingSet& recordings, RecordingPeek* peek, std::string* message)
{
    std::string failed;
    if (peek->Open(recordings, &failed) != 0) {
        *message = failed + ": cannot be read: " + strerror(errno);
        return kExportRecordingUnusable;
    }
    return kExportOk;
}

}  // namespace


namespace {

bool HasVideo(const RecordingPeek& peek, int32_t channel)
{
    return std::any_of(peek.records.begin(), peek.records.end(),
                       [channel](const IndexRecord& record) { return IsChannelVideoRecord(record, channel); });
}

}  // namespace

int32_t PlanExports(const RecordingSet& recordings, const ExportRequest& request, const std::vector<int32_t>& channels,
                    std::vector<ExportPlan>* plans, std::string* message, std::vector<int32_t>* withoutVideo)
{
    RecordingPeek peek;
    int32_t code = OpenPeek(recordings, &peek, message);
    plans->clear();
    std::string lastMissing;
    for (size_t i = 0; i < channels.size() && code == kExportOk; ++i) {
        ExportPlan plan;
        code = PlanChannel(peek, request, channels[i], &plan, message);
        if (code == kExportNoVideo && channels.size() > 1 && withoutVideo != nullptr &&
            HasVideo(peek, channels[i])) {
            // Of several cameras, one that saw nothing in the range is left out and named; the
            // others still go. A channel the recording never had is a mistake in the request.
            withoutVideo->push_back(channels[i]);
            lastMissing = *message;
            code = kExportOk;
            continue;
        }
        if (code == kExportOk) {
            SplitIntoRuns(peek, request, plan, plans);
        }
    }
    if (code == kExportOk && plans->empty()) {
        *message = lastMissing;
        return kExportNoVideo;
    }
    return code;
}

int32_t VideoChannelsOf(const RecordingSet& recordings, std::vector<int32_t>* channels, std::string* message)
{
    channels->clear();
    RecordingPeek peek;
    const int32_t code = OpenPeek(recordings, &peek, message);
    if (code != kExportOk) {
        return code;
    }
    std::set<int32_t> found;
    for (const IndexRecord& record : peek.records) {
        const int32_t channel = IndexRecordChannelNumber(record);
        if (IsChannelVideoRecord(record, channel)) {
            found.insert(channel);
        }
    }
    channels->assign(found.begin(), found.end());
    return kExportOk;
}

namespace {

// Each plan's place among the runs of its channel that are left, and their number.
void NumberRuns(std::vector<ExportPlan>* plans)
{
    for (ExportPlan& plan : *plans) {
        plan.run = 0;
        plan.runs = 0;
        for (const ExportPlan& other : *plans) {
            if (other.channel == plan.channel) {
                plan.run += &other < &plan ? 1 : 0;
                ++plan.runs;
            }
        }
    }
}

// The channel's stretches, padded, held within the request's range, in order and joined where
// they touch.
std::vector<ExportStretch> PaddedStretches(const ExportRequest& request, int32_t channel)
{
    std::vector<ExportStretch> stretches;
    const int64_t pad = std::max<int64_t>(request.stretchPad, 0);
    for (const ExportStretch& stretch : request.stretches) {
        if (stretch.channel != channel || stretch.toTime < stretch.fromTime) {
            continue;
        }
        ExportStretch padded{channel, std::max<int64_t>(stretch.fromTime - pad, 0), stretch.toTime + pad};
        if (request.fromTime != kExportNoTime) {
            padded.fromTime = std::max(padded.fromTime, request.fromTime);
        }
        if (request.toTime != kExportNoTime) {
            padded.toTime = std::min(padded.toTime, request.toTime);
        }
        if (padded.fromTime <= padded.toTime) {
            stretches.push_back(padded);
        }
    }
    std::sort(stretches.begin(), stretches.end(),
              [](const ExportStretch& a, const ExportStretch& b) { return a.fromTime < b.fromTime; });
    std::vector<ExportStretch> joined;
    for (const ExportStretch& stretch : stretches) {
        if (!joined.empty() && stretch.fromTime <= joined.back().toTime) {
            joined.back().toTime = std::max(joined.back().toTime, stretch.toTime);
        } else {
            joined.push_back(stretch);
        }
    }
    return joined;
}

struct KeyFrameAt {
    int32_t position = 0;
    int64_t time = 0;
};

// The key frames of the plan's codec in its records, in order.
std::vector<KeyFrameAt> KeyFramesOf(RecordingPeek& peek, const ExportPlan& plan)
{
    std::vector<KeyFrameAt> keys;
    uint8_t header[kTavHeaderSize];
    for (int32_t position = plan.first; position <= plan.last; ++position) {
        if (IsChannelVideoRecord(peek.records[static_cast<size_t>(position)], plan.channel) &&
            peek.Header(position, header) && TavIsVideo(header) && TavGetChannelNumber(header) == plan.channel &&
            header[0] == plan.videoType && TavIsKeyFrame(header) && PacketWallClock(header) >= 0) {
            keys.push_back(KeyFrameAt{position, PacketWallClock(header)});
        }
    }
    return keys;
}

// The plan's pieces: each stretch from the key frame at or before it (the first in it when none
// is), a piece whose key frame lies inside the one before joined to it.
std::vector<ExportPiece> PiecesOf(RecordingPeek& peek, const ExportRequest& request, const ExportPlan& plan)
{
    const std::vector<ExportStretch> stretches = PaddedStretches(request, plan.channel);
    std::vector<ExportPiece> pieces;
    if (stretches.empty()) {
        return pieces;
    }
    const std::vector<KeyFrameAt> keys = KeyFramesOf(peek, plan);
    for (const ExportStretch& stretch : stretches) {
        // The last key frame at or before the stretch's start, else the first inside it.
        auto after = std::partition_point(keys.begin(), keys.end(),
                                          [&stretch](const KeyFrameAt& key) { return key.time <= stretch.fromTime; });
        if (after == keys.begin() && (after == keys.end() || after->time > stretch.toTime)) {
            continue;
        }
        const KeyFrameAt& key = after != keys.begin() ? *(after - 1) : *after;
        if (!pieces.empty() && key.time <= pieces.back().toTime) {
            pieces.back().toTime = std::max(pieces.back().toTime, stretch.toTime);
            continue;
        }
        pieces.push_back(ExportPiece{key.position, key.time, stretch.fromTime, stretch.toTime});
    }
    return pieces;
}

}  // namespace

int32_t PlanPieces(const RecordingSet& recordings, const ExportRequest& request, std::vector<ExportPlan>* plans,
                   std::vector<int32_t>* withoutStretches, std::string* message)
{
    RecordingPeek peek;
    const int32_t code = OpenPeek(recordings, &peek, message);
    if (code != kExportOk) {
        return code;
    }
    std::vector<ExportPlan> kept;
    std::set<int32_t> channelsKept;
    std::set<int32_t> channelsLeft;
    for (ExportPlan& plan : *plans) {
        plan.pieces = PiecesOf(peek, request, plan);
        if (plan.pieces.empty()) {
            channelsLeft.insert(plan.channel);
            continue;
        }
        plan.first = plan.pieces.front().first;
        plan.startRule = "only the stretches asked for, each from the key frame at or before it; the first at " +
                         Record(plan.first);
        channelsKept.insert(plan.channel);
        kept.push_back(plan);
    }
    for (const int32_t channel : channelsLeft) {
        if (channelsKept.count(channel) == 0 && withoutStretches != nullptr) {
            withoutStretches->push_back(channel);
        }
    }
    if (kept.empty()) {
        *message = request.stretches.empty() ? "no stretch was found to export (no motion in the range)"
                                             : "no stretch asked for holds a picture of the channels in the range";
        return kExportNoVideo;
    }
    NumberRuns(&kept);
    *plans = std::move(kept);
    return kExportOk;
}

namespace {

// Whether a run of one codec holds a key frame of its codec that tells its picture size.
bool RunHasUsableKeyFrame(MediaFileMng& manager, const ExportPlan& run, std::vector<uint8_t>& buffer)
{
    for (int32_t position = run.first; position <= run.last; ++position) {
        IndexRecord record{};
        if (manager.ReadRecordAt(position, &record) != 0) {
            return false;
        }
        if (IndexRecordChannelNumber(record) != run.channel || !IndexKindIsVideo(record.kind) ||
            !IndexKindStopsForward(record.kind)) {
            continue;
        }
        const int32_t length = manager.ReadAt(position, buffer.data());
        const uint8_t* packet = buffer.data();
        if (length <= kTavHeaderSize || !TavIsVideo(packet) || TavGetChannelNumber(packet) != run.channel ||
            packet[0] != run.videoType || !TavIsKeyFrame(packet)) {
            continue;
        }
        const uint8_t* data = TavIsJpeg(packet) ? packet : TavGetPayload(packet);
        const int32_t dataLength = TavIsJpeg(packet) ? length : TavGetPayloadLength(packet);
        if (ExportVideoStream::TellsPictureSize(run.videoType, data, dataLength)) {
            return true;
        }
    }
    return false;
}

}  // namespace

void ConfirmCodecRuns(const RecordingSet& recordings, std::vector<ExportPlan>* plans)
{
    MediaFileMng manager;
    const bool runs = std::any_of(plans->begin(), plans->end(), [](const ExportPlan& plan) { return plan.run > 0; });
    if (!runs || manager.OpenSet(recordings, false) != 0) {
        return;   // the copy says what cannot be read
    }
    std::vector<uint8_t> buffer(kMediaReadCapacity);
    std::vector<ExportPlan> kept;
    bool joined = false;   // the run before took in one that no picture could begin
    for (const ExportPlan& plan : *plans) {
        const bool sameChannel = !kept.empty() && kept.back().channel == plan.channel && plan.run > 0;
        // No picture of it can begin a track: its packets are the run before's, damaged; and
        // the run after it, of the codec before it, goes on with that one.
        if (sameChannel && ((joined && plan.videoType == kept.back().videoType) ||
                            !RunHasUsableKeyFrame(manager, plan, buffer))) {
            ExportPlan& before = kept.back();
            joined = plan.videoType != before.videoType;
            before.last = plan.last;
            before.nextVideoType = plan.nextVideoType;
            continue;
        }
        joined = false;
        kept.push_back(plan);
    }
    NumberRuns(&kept);
    *plans = std::move(kept);
}

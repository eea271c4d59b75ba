/*
 * Walks a MediaFileMng's index record by record, for the lookups playback steps need. Plain reads
 * go straight to the manager, while ManagerWalkSource adapts it to WalkSource so that
 * WalkBackToKeyFrame can serve any reader. WalkVideoRecordsBack is the shared backward loop behind
 * FindChannelsAtOrBefore and FindKeyFramesAtOrBefore, which fill a per-channel table in one pass
 * and stop once every entry is found. CollectGroupRecords runs WalkBackToKeyFrame with a default
 * rule and reorders what it collects so the key frame comes first.
 */
#include "recording/RecordWalk.h"

#include <algorithm>
#include <climits>

#include "Tav/TavPacketUtil.h"
#include "recording/CaptionText.h"
#include "recording/MediaFileMng.h"

namespace {

int32_t ReadRecordAt(MediaFileMng& manager, int32_t position, IndexRecord* record)
{
    return manager.ReadRecordAt(position, record);
}

int32_t ReadHeaderAt(MediaFileMng& manager, uint32_t offset, uint8_t* header)
{
    return manager.ReadHeaderAt(offset, header);
}

// The manager's recording as a walk reads it.
class ManagerWalkSource : public WalkSource {
public:
    explicit ManagerWalkSource(MediaFileMng& manager) : manager(manager) {}
    int32_t RecordAt(int32_t position, IndexRecord* record) override
    {
        return ReadRecordAt(manager, position, record);
    }
    // The record was read last, so its recording is the current one.
    int32_t HeaderAt(int32_t, uint32_t offset, uint8_t* header) override
    {
        return ReadHeaderAt(manager, offset, header);
    }
    int32_t PartOf(int32_t position) override { return manager.PartOf(position); }
    int32_t RecordCount() override { return manager.RecordCount(); }

private:
    MediaFileMng& manager;
};

// Visits the video records from `position` back, at most kSyncSearchRecords records, while `visit`
// returns 1 (0 stops, a negative code fails the walk). 0, or the failure.
template <typename Visit>
int32_t WalkVideoRecordsBack(MediaFileMng& manager, int32_t position, Visit visit)
{
    // A position past the end starts at the last record. With an empty index, last is -1 and
    // nothing is visited.
    const int32_t last = std::min(position, manager.RecordCount() - 1);
    // The limit counts every record, not only video ones: from 100000 the walk stops after record
    // 34465.
    for (int32_t at = last; at >= 0 && last - at < kSyncSearchRecords; --at) {
        IndexRecord record;
        if (ReadRecordAt(manager, at, &record) != 0) {
            return kMediaIndexFailed;
        }
        if (!IndexKindIsVideo(record.kind)) {
            continue;
        }
        const int32_t result = visit(at, record);
        // A return of 0 ends the walk with success; a negative return ends it with that failure
        // code.
        if (result <= 0) {
            return result;
        }
    }
    return 0;
}

}  // namespace

int32_t RecordWallClock(MediaFileMng& manager, int32_t position, int64_t* hundredths)
{
    IndexRecord record;
    if (!manager.indexFile.IsOpen() || !manager.mediaFile.IsOpen() || ReadRecordAt(manager, position, &record) != 0) {
        return kMediaIndexFailed;
    }
    uint8_t header[sizeof(PacketHeader)];
    const int32_t result = ReadHeaderAt(manager, IndexRecordOffset(record), header);
    if (result != 0) {
        return result;
    }
    *hundredths = PacketWallClock(header);
    return 0;
}

int32_t FindChannelVideoRecord(MediaFileMng& manager, int32_t from, int32_t direction, int32_t channelNumber,
                               int32_t* found)
{
    if (!manager.indexFile.IsOpen()) {
        return kMediaIndexFailed;
    }
    const int32_t count = manager.RecordCount();
    // The walk starts one step past `from`, so `from` itself is never returned. Unlike
    // FindVideoRecordAcross, it has no distance limit and may run to either end of the index.
    for (int32_t position = from + direction; position >= 0 && position < count; position += direction) {
        IndexRecord record;
        if (ReadRecordAt(manager, position, &record) != 0) {
            return kMediaIndexFailed;
        }
        if (IndexKindIsVideo(record.kind) && IndexRecordChannelNumber(record) == channelNumber) {
            *found = position;
            return 0;
        }
    }
    return kMediaNoMoreData;
}

int32_t FindVideoRecordAcross(MediaFileMng& manager, int32_t from, int32_t direction, int64_t instant,
                              int32_t* found)
{
    if (!manager.indexFile.IsOpen() || !manager.mediaFile.IsOpen()) {
        return kMediaIndexFailed;
    }
    const int32_t count = manager.RecordCount();
    // (position - from) * direction is the distance walked in either direction: from 10 going
    // back, record 9 gives (-1)(-1) = 1.
    for (int32_t position = from + direction;
         position >= 0 && position < count && (position - from) * direction <= kSyncSearchRecords;
         position += direction) {
        IndexRecord record;
        if (ReadRecordAt(manager, position, &record) != 0) {
            return kMediaIndexFailed;
        }
        if (!IndexKindIsVideo(record.kind)) {
            continue;
        }
        uint8_t header[sizeof(PacketHeader)];
        const int32_t read = ReadHeaderAt(manager, IndexRecordOffset(record), header);
        if (read != 0) {
            return read;
        }
        // A picture without a time cannot be placed on either side: passed over.
        const int64_t time = PacketWallClock(header);
        // Untimed pictures fail `time >= 0`, and the strict comparison passes over pictures
        // stamped exactly `instant`.
        if (time >= 0 && (direction > 0 ? time > instant : time < instant)) {
            *found = position;
            return 0;
        }
    }
    return kMediaNoMoreData;
}

int32_t FindChannelsAtOrBefore(MediaFileMng& manager, int32_t position, const int32_t* channelNumbers, int32_t count,
                               int32_t* records)
{
    // Every entry is reset before the open check, so the output is defined even on failure.
    std::fill(records, records + count, -1);
    if (!manager.indexFile.IsOpen()) {
        return kMediaIndexFailed;
    }
    int32_t missing = count;
    if (missing <= 0) {
        return 0;
    }
    return WalkVideoRecordsBack(manager, position, [&](int32_t at, const IndexRecord& record) {
        const int32_t channel = IndexRecordChannelNumber(record);
        // All entries are scanned, so duplicate channel numbers are each filled and each counted
        // off `missing`.
        for (int32_t i = 0; i < count; ++i) {
            if (channelNumbers[i] == channel && records[i] < 0) {
                records[i] = at;
                --missing;
            }
        }
        return missing > 0 ? 1 : 0;
    });
}

int32_t WalkBackToKeyFrame(WalkSource& source, int32_t target, const GroupWalkRule& rule,
                           const GroupPictureVisitor& visit, int32_t* key, int32_t* failed)
{
    // The target's recording is fixed once; with onePart, the first picture of the channel outside
    // it ends the walk.
    const int32_t part = source.PartOf(target);
    int32_t taken = 0;
    for (int32_t position = std::min(target, source.RecordCount() - 1); position >= 0; --position) {
        IndexRecord record;
        if (source.RecordAt(position, &record) != 0) {
            return kMediaIndexFailed;
        }
        if (!IndexKindIsVideo(record.kind) || IndexRecordChannelNumber(record) != rule.channelNumber) {
            continue;
        }
        // This check runs before taking the next picture, so at most maxPictures are visited and
        // the key frame must be among them. Records of other channels never count.
        if ((rule.onePart && source.PartOf(position) != part) || taken == rule.maxPictures) {
            return kMediaNoMoreData;
        }
        const uint32_t offset = IndexRecordOffset(record);
        uint8_t header[sizeof(PacketHeader)];
        if (source.HeaderAt(position, offset, header) != 0) {
            // An unreadable header that is passed over is not counted toward maxPictures.
            if (rule.passUnreadable) {
                continue;
            }
            if (failed != nullptr) {
                *failed = position;
            }
            return kMediaReadFailed;
        }
        // A mismatched header is skipped before `taken` grows, so it neither counts nor reaches
        // `visit`.
        if (rule.matchHeader && (!TavIsVideo(header) || TavGetChannelNumber(header) != rule.channelNumber)) {
            continue;
        }
        ++taken;
        if (visit) {
            // The key frame is visited before returning, which makes it the last picture the
            // visitor sees.
            visit(position, offset, header);
        }
        if (TavIsKeyFrame(header)) {
            *key = position;
            return 0;
        }
    }
    return kMediaNoMoreData;
}

int32_t CollectGroupRecords(MediaFileMng& manager, int32_t target, int32_t channelNumber, GroupRecords* group)
{
    group->count = 0;
    if (!manager.indexFile.IsOpen() || !manager.mediaFile.IsOpen()) {
        return kMediaIndexFailed;
    }
    // A group never reaches into another recording of a set: its pictures come from one file.
    group->part = manager.PartOf(target);
    // Filled from the end, the target first, then moved to the front.
    int32_t filled = 0;
    int32_t key = -1;
    // This fills from the back. For the target, two pictures, then the key frame, filled reaches
    // 3: records[1023] is the target and records[1021] is the key frame.
    const auto take = [&](int32_t position, uint32_t offset, const uint8_t*) {
        ++filled;
        group->records[kMaxGroupRecords - filled] = position;
        group->offsets[kMaxGroupRecords - filled] = offset;
    };
    ManagerWalkSource source(manager);
    // The rule keeps its defaults, so maxPictures is kMaxGroupRecords and `filled` can never index
    // below slot 0.
    const int32_t result = WalkBackToKeyFrame(source, target, GroupWalkRule{channelNumber}, take, &key, nullptr);
    if (result != 0) {
        // On failure group->count stays 0, as set at entry.
        return result;
    }
    // Forward copy into overlapping ranges works here because the destination starts before the
    // source. The three-entry example moves slots 1021 to 1023 into slots 0 to 2.
    std::copy(group->records + kMaxGroupRecords - filled, group->records + kMaxGroupRecords, group->records);
    std::copy(group->offsets + kMaxGroupRecords - filled, group->offsets + kMaxGroupRecords, group->offsets);
    group->count = filled;
    return 0;
}

int32_t FindKeyFramesAtOrBefore(MediaFileMng& manager, int32_t position, const int32_t* channelNumbers,
                                const bool* wanted, int32_t count, KeyFrameAt* keys)
{
    if (!manager.indexFile.IsOpen() || !manager.mediaFile.IsOpen()) {
        return kMediaIndexFailed;
    }
    // Only wanted entries are reset and counted; unwanted entries keep whatever the caller left in
    // them.
    int32_t missing = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (wanted[i]) {
            keys[i].record = -1;
            ++missing;
        }
    }
    if (missing == 0) {
        return 0;
    }
    return WalkVideoRecordsBack(manager, position, [&](int32_t at, const IndexRecord& record) {
        const int32_t channel = IndexRecordChannelNumber(record);
        const int32_t* end = channelNumbers + count;
        // Only the first entry holding this channel number is considered.
        const int32_t* found = std::find(channelNumbers, end, channel);
        const auto i = static_cast<int32_t>(found - channelNumbers);
        if (found == end || !wanted[i] || keys[i].record >= 0) {
            return 1;
        }
        const uint32_t offset = IndexRecordOffset(record);
        uint8_t header[sizeof(PacketHeader)];
        if (ReadHeaderAt(manager, offset, header) != 0) {
            // A failed header read ends the whole walk, and entries found so far keep their
            // values.
            return kMediaReadFailed;
        }
        // A non-key picture of a wanted channel leaves the entry open, and the walk goes on to
        // older pictures.
        if (TavIsKeyFrame(header)) {
            // The recording of a set is stored beside the offset, because the offset is only
            // meaningful within that recording's media file.
            keys[i] = KeyFrameAt{at, manager.PartOf(at), offset};
            --missing;
        }
        return missing > 0 ? 1 : 0;
    });
}

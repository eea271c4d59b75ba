#include "recording/RecordTimes.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <sys/stat.h>

#include "Tav/TavPacketUtil.h"
#include "recording/CaptionText.h"
#include "recording/IndexRecord.h"
#include "recording/MediaFileMng.h"

namespace {

constexpr int32_t kNoTime = -1;
// A probe whose packet gives no time looks this far ahead for one that does.
constexpr int32_t kProbeSpread = 16;

}  // namespace

RecordTimes::~RecordTimes()
{
    Close();
}

int32_t RecordTimes::Open(const char* mediaPath, const char* indexPath)
{
    Close();
    if (mediaPath == nullptr || indexPath == nullptr) {
        return kMediaOpenFailed;
    }
    struct stat status {};
    if (stat(indexPath, &status) != 0) {
        return kMediaOpenFailed;
    }
    const auto count = static_cast<int32_t>(std::min<int64_t>(status.st_size, INT32_MAX) / kIndexRecordSize);
    RecordingCut cut;
    FindRecordingCutOf(mediaPath, indexPath, &cut);
    return OpenSet(SingleRecordingSet(mediaPath, indexPath, count, cut));
}

int32_t RecordTimes::OpenSet(const RecordingSet& recordings)
{
    Close();
    if (recordings.segments.empty()) {
        // Nothing to find in it, but nothing wrong with it either.
        return recordings.parts.empty() ? kMediaOpenFailed : 0;
    }
    if (reader.OpenSet(recordings, false) != 0) {
        return kMediaOpenFailed;
    }
    recordCount = reader.RecordCount();
    return 0;
}

void RecordTimes::Close()
{
    reader.Close();
    recordCount = 0;
}

int32_t RecordTimes::ReadHeader(int32_t position, uint8_t* header, int32_t* channelNumber, bool* video)
{
    IndexRecord record;
    if (position < 0 || position >= recordCount || reader.ReadRecordAt(position, &record) != 0) {
        return kMediaIndexFailed;
    }
    if (channelNumber != nullptr) {
        *channelNumber = IndexRecordChannelNumber(record);
    }
    if (video != nullptr) {
        *video = IndexKindIsVideo(record.kind);
    }
    return reader.ReadHeaderAt(IndexRecordOffset(record), header);
}

int32_t RecordTimes::RecordCaption(int32_t position, char* caption, uint32_t capacity)
{
    uint8_t header[sizeof(PacketHeader)];
    const int32_t result = ReadHeader(position, header, nullptr, nullptr);
    if (result != 0) {
        return result;
    }
    return FormatPacketCaption(header, caption, capacity) ? 0 : kNoTime;
}

int32_t RecordTimes::RecordTime(int32_t position, int64_t* hundredths)
{
    char caption[kCaptionCapacity] = {};
    const int32_t result = RecordCaption(position, caption, sizeof caption);
    if (result != 0) {
        return result;
    }
    // The caption's own reading of the header, so the time found is the time the user sees.
    *hundredths = CaptionWallClock(caption);
    return *hundredths < 0 ? kNoTime : 0;
}

int32_t RecordTimes::FindRecordAtOrBefore(int64_t hundredths, int32_t* position)
{
    // Invariant: every record up to lo is taken as at or before the time, every one from hi on as
    // after it; lo = -1 and hi = recordCount stand for the two ends.
    int32_t lo = -1;
    int32_t hi = recordCount;
    int32_t readable = 0;
    while (hi - lo > 1) {
        const int32_t mid = lo + (hi - lo) / 2;
        // A record without a time is judged by the next one that has one, within the range.
        int32_t probe = mid;
        int64_t time = 0;
        int32_t result = RecordTime(probe, &time);
        while (result == kNoTime && probe + 1 < hi && probe - mid < kProbeSpread) {
            result = RecordTime(++probe, &time);
        }
        if (result == kMediaIndexFailed || result == kMediaReadFailed) {
            return result;
        }
        if (result != 0) {
            hi = mid;   // nothing to judge by up there: keep to the records below
            continue;
        }
        ++readable;
        if (time <= hundredths) {
            lo = probe;
        } else {
            hi = mid;
        }
    }
    if (readable == 0 && recordCount > 0) {
        return kNoTime;
    }
    *position = lo;
    return 0;
}

int32_t RecordTimes::WalkForKeys(int32_t from, int32_t direction, const int32_t* channels, int32_t count,
                                 int32_t* keys, int32_t* unresolved)
{
    int32_t walked = 0;
    for (int32_t at = from; *unresolved > 0 && walked < kKeySearchRecords && at >= 0 && at < recordCount;
         at += direction, ++walked) {
        IndexRecord record;
        if (reader.ReadRecordAt(at, &record) != 0) {
            return kMediaIndexFailed;
        }
        if (!IndexKindIsVideo(record.kind)) {
            continue;
        }
        const int32_t channel = IndexRecordChannelNumber(record);
        const int32_t* slot = std::lower_bound(channels, channels + count, channel);
        if (slot == channels + count || *slot != channel || keys[slot - channels] >= 0) {
            continue;
        }
        uint8_t header[sizeof(PacketHeader)];
        if (reader.ReadHeaderAt(IndexRecordOffset(record), header) != 0) {
            return kMediaReadFailed;
        }
        if (TavIsKeyFrame(header)) {
            keys[slot - channels] = at;
            --*unresolved;
        }
    }
    return 0;
}

int32_t RecordTimes::KeyRecordsAt(int32_t position, const int32_t* channels, int32_t count, int32_t* keys)
{
    std::fill(keys, keys + count, -1);
    int32_t unresolved = count;
    int32_t result = WalkForKeys(std::min(position, recordCount - 1), -1, channels, count, keys, &unresolved);
    if (result == 0 && unresolved > 0) {
        result = WalkForKeys(std::max(position + 1, 0), 1, channels, count, keys, &unresolved);
    }
    return result;
}

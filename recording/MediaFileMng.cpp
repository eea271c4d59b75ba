#include "recording/MediaFileMng.h"

#include <algorithm>
#include <climits>
#include <cerrno>
#include <cstring>

#include "Tav/TavPacketUtil.h"
#include "recording/RecordingCheck.h"

namespace {

// Opens one file of the pair and takes its size; -1 with errno set when it cannot be opened.
int64_t OpenAndMeasure(FileReader& file, const char* path)
{
    return file.Open(path) == 0 ? file.Size() : -1;
}

}  // namespace

MediaFileMng::~MediaFileMng()
{
    Close();
}

void MediaFileMng::Close()
{
    mediaFile.Close();
    indexFile.Close();
    spare.media.Close();
    spare.index.Close();
    spare.part = -1;
    part = -1;
}

int32_t MediaFileMng::Open(const char* mediaPath, const char* indexPath)
{
    if (mediaPath == nullptr || indexPath == nullptr) {
        return kMediaOpenFailed;
    }
    Close();
    set = RecordingSet{};
    passed.clear();
    failure = RecordingFailure{};
    mediaSize = 0;
    indexSize = 0;
    if (OpenPartFiles(mediaPath, indexPath) != 0) {
        return kMediaOpenFailed;
    }
    failure.mediaPath = mediaPath;
    failure.indexPath = indexPath;
    // Other bytes are refused here, not opened as channels that every read then fails on. An
    // index not yet a record long (a recorder that has just begun) is not judged.
    if (CheckRecordingStartOf(mediaPath, indexPath, &failure) != 0) {
        return kMediaOpenFailed;
    }
    // Records past the end of the footage are left out: reading ends where the footage does.
    RecordingCut cut;
    FindRecordingCutOf(mediaPath, indexPath, &cut);
    set = SingleRecordingSet(mediaPath, indexPath, indexSize / kIndexRecordSize, cut);
    part = 0;
    segment = 0;
    readBackward = 0;
    mediaPos = 0;
    lastRecord = -1;
    record = IndexRecord{};
    if (ScanIndex() < 0) {
        NoteFailure(kFailureIndexUnread, 0);
        return kMediaOpenFailed;
    }
    return 0;
}

int32_t MediaFileMng::OpenSet(const RecordingSet& recordings, bool scanChannels)
{
    Close();
    set = recordings;
    passed.clear();
    failure = RecordingFailure{};
    if (set.segments.empty() || set.recordCount <= 0) {
        return kMediaOpenFailed;
    }
    readBackward = 0;
    mediaPos = 0;
    lastRecord = -1;
    record = IndexRecord{};
    if (EnterSegment(0, true) != 0) {
        Close();
        return kMediaOpenFailed;
    }
    if (scanChannels && ScanIndex() < 0) {
        NoteFailure(kFailureIndexUnread, 0);
        Close();
        return kMediaOpenFailed;
    }
    // Reading starts where Open leaves it: in front of the first record, the media file unread.
    return EnterSegment(0, true);
}

int32_t MediaFileMng::UsePart(int32_t index)
{
    if (index == part && indexFile.IsOpen() && mediaFile.IsOpen()) {
        return 0;
    }
    if (index < 0 || static_cast<size_t>(index) >= set.parts.size()) {
        return kMediaOpenFailed;
    }
    // The current pair becomes the spare one; the spare one's recording, if any, is closed.
    mediaFile.Swap(spare.media);
    indexFile.Swap(spare.index);
    std::swap(mediaSize, spare.mediaSize);
    std::swap(indexSize, spare.indexSize);
    std::swap(part, spare.part);
    if (index == part && indexFile.IsOpen() && mediaFile.IsOpen()) {
        return 0;
    }
    const SetPart& wanted = set.parts[static_cast<size_t>(index)];
    if (OpenPartFiles(wanted.mediaPath, wanted.indexPath) != 0) {
        // Gone or emptied since the set was laid out: nothing of it can be read. The recording
        // read before stays the current one, so reading can go back to it.
        mediaFile.Close();
        indexFile.Close();
        mediaFile.Swap(spare.media);
        indexFile.Swap(spare.index);
        std::swap(mediaSize, spare.mediaSize);
        std::swap(indexSize, spare.indexSize);
        std::swap(part, spare.part);
        spare.part = -1;
        spare.mediaSize = 0;
        spare.indexSize = 0;
        return kMediaOpenFailed;
    }
    part = index;
    return 0;
}

int32_t MediaFileMng::OpenPartFiles(const std::string& mediaPath, const std::string& indexPath)
{
    RecordingFailure refused;
    refused.mediaPath = mediaPath;
    refused.indexPath = indexPath;
    // Sizes beyond 2^31 - 1 bytes are more than a position of this format reaches.
    const int64_t mediaBytes = OpenAndMeasure(mediaFile, mediaPath.c_str());
    refused.error = errno;
    int64_t indexBytes = 0;
    if (mediaBytes < 0) {
        refused.code = refused.error == EISDIR ? kFailureMediaNotFile : kFailureMediaUnopened;
    } else if (mediaBytes == 0 || mediaBytes > INT32_MAX) {
        refused.code = mediaBytes == 0 ? kFailureMediaEmpty : kFailureMediaTooLarge;
    } else {
        indexBytes = OpenAndMeasure(indexFile, indexPath.c_str());
        refused.error = errno;
        if (indexBytes < 0) {
            refused.code = refused.error == ENOENT   ? kFailureIndexMissing
                           : refused.error == EISDIR ? kFailureIndexNotFile
                                                     : kFailureIndexUnopened;
        } else if (indexBytes == 0 || indexBytes > INT32_MAX) {
            refused.code = indexBytes == 0 ? kFailureIndexEmpty : kFailureIndexTooLarge;
        }
    }
    if (refused.code != kFailureNone) {
        const bool withError = refused.code == kFailureMediaUnopened || refused.code == kFailureIndexUnopened;
        refused.error = withError ? refused.error : 0;
        failure = refused;
        return kMediaOpenFailed;
    }
    mediaSize = static_cast<int32_t>(mediaBytes);
    indexSize = static_cast<int32_t>(indexBytes);
    return 0;
}

void MediaFileMng::NoteFailure(int32_t code, int32_t localRecord)
{
    if (part >= 0 && static_cast<size_t>(part) < set.parts.size()) {
        failure.mediaPath = set.parts[static_cast<size_t>(part)].mediaPath;
        failure.indexPath = set.parts[static_cast<size_t>(part)].indexPath;
    }
    failure.code = code;
    failure.record = localRecord;
    failure.offset = -1;
    failure.mediaBytes = mediaSize;
    failure.error = 0;
    failure.probed = 0;
    failure.detail = kFailureNone;
}

void MediaFileMng::NotePacketFailure(uint32_t offset, int32_t localRecord)
{
    const int error = errno;
    const int64_t readAt = mediaFile.Tell();
    const int64_t bytes = mediaFile.Size();   // now: the file may have shrunk since it was opened
    uint8_t header[kTavHeaderSize] = {};
    int64_t got = 0;
    if (offset < bytes && mediaFile.Seek(offset) == 0) {
        got = mediaFile.ReadUpTo(header, sizeof header);
    }
    mediaFile.Seek(readAt);
    int32_t code = PacketProblem(offset, bytes, header, got);
    if (code == kFailureNone) {
        code = kFailureMediaUnread;   // the packet reads whole now: it was the read that failed
    }
    NoteFailure(code, localRecord);
    failure.offset = offset;
    failure.mediaBytes = bytes;
    failure.error = code == kFailureMediaUnread ? error : 0;
}

int32_t MediaFileMng::LocalRecord(int32_t position) const
{
    const size_t at = SegmentOf(set, position, segment);
    if (at >= set.segments.size()) {
        return position;
    }
    return set.segments[at].localStart + (position - set.segments[at].globalStart);
}

int32_t MediaFileMng::EnterSegment(size_t index, bool forwards)
{
    if (index >= set.segments.size() || UsePart(set.segments[index].part) != 0) {
        return kMediaOpenFailed;
    }
    segment = index;
    // The media position checks of the reads stand at neither end of the media file.
    if (forwards) {
        indexFile.Seek(SegmentBeginByte());
        mediaFile.Seek(0);
        readBackward = 0;
    } else {
        indexFile.Seek(static_cast<int64_t>(set.segments[index].localStart + set.segments[index].count) *
                       kIndexRecordSize);
        mediaFile.Seek(mediaSize);
        readBackward = 1;
    }
    return 0;
}

int64_t MediaFileMng::SegmentBeginByte() const
{
    if (segment >= set.segments.size()) {
        return 0;
    }
    return static_cast<int64_t>(set.segments[segment].localStart) * kIndexRecordSize;
}

int64_t MediaFileMng::SegmentEndByte() const
{
    // A segment that runs to its recording's last record ends where the index does, trailing
    // piece included, as a lone recording's reading always has.
    if (segment >= set.segments.size()) {
        return indexSize;
    }
    const SetSegment& current = set.segments[segment];
    const int32_t end = current.localStart + current.count;
    if (end >= indexSize / kIndexRecordSize) {
        return indexSize;
    }
    return static_cast<int64_t>(end) * kIndexRecordSize;
}

int32_t MediaFileMng::SetPositionOfCursor(int64_t recordStart) const
{
    if (segment >= set.segments.size()) {
        // An index shorter than a record at opening that has grown since: its own numbers.
        return static_cast<int32_t>(recordStart / kIndexRecordSize);
    }
    const SetSegment& current = set.segments[segment];
    return current.globalStart + static_cast<int32_t>(recordStart / kIndexRecordSize) - current.localStart;
}

int32_t MediaFileMng::PartOf(int32_t position)
{
    const size_t at = SegmentOf(set, position, segment);
    return at < set.segments.size() ? set.segments[at].part : -1;
}

int32_t MediaFileMng::SeekToRecord(int32_t position)
{
    const size_t at = SegmentOf(set, position, segment);
    if (position < 0 || at >= set.segments.size()) {
        NoteFailure(kFailureIndexUnread, position);
        return kMediaIndexFailed;
    }
    if (UsePart(set.segments[at].part) != 0) {
        return kMediaIndexFailed;   // the pair that cannot be opened is noted
    }
    segment = at;
    const SetSegment& found = set.segments[at];
    const int32_t local = found.localStart + (position - found.globalStart);
    if (indexFile.Seek(int64_t{local} * kIndexRecordSize) != 0) {
        NoteFailure(kFailureIndexUnread, local);
        return kMediaIndexFailed;
    }
    return 0;
}

int32_t MediaFileMng::ReadRecordAt(int32_t position, IndexRecord* out)
{
    if (SeekToRecord(position) != 0) {
        return kMediaIndexFailed;
    }
    if (indexFile.ReadUpTo(out, kIndexRecordSize) != kIndexRecordSize) {
        NoteFailure(kFailureIndexUnread, LocalRecord(position));
        return kMediaIndexFailed;
    }
    return 0;
}

int32_t MediaFileMng::ReadHeaderAt(uint32_t offset, uint8_t* header)
{
    if (offset > static_cast<uint32_t>(INT32_MAX) || mediaFile.Seek(offset) != 0 ||
        mediaFile.Read(header, sizeof(PacketHeader)) != static_cast<int32_t>(sizeof(PacketHeader))) {
        NotePacketFailure(offset, -1);
        return kMediaReadFailed;
    }
    return 0;
}

int32_t MediaFileMng::ReadPacketIn(int32_t partIndex, uint32_t offset, uint8_t* buffer)
{
    if (UsePart(partIndex) != 0) {
        return kMediaReadFailed;
    }
    const int32_t length = offset > static_cast<uint32_t>(INT32_MAX) || mediaFile.Seek(offset) != 0
                               ? -1
                               : TavReadPacketFrom(mediaFile, buffer, kMediaReadCapacity);
    if (length <= 0) {
        NotePacketFailure(offset, -1);
        return kMediaReadFailed;
    }
    return length;
}

void MediaFileMng::AddChannel(int32_t channelNumber)
{
    for (int32_t i = 0; i < channelCount; ++i) {
        if (channels[i] == channelNumber) {
            return;
        }
    }
    // Channels beyond the table's capacity are left out: the recording still opens, and their
    // packets find no handler.
    if (channelCount < kMaxChannels) {
        channels[channelCount++] = channelNumber;
    }
}

void MediaFileMng::AddChannelsOf(FileReader& index, int64_t firstRecord, int64_t endRecord)
{
    constexpr int32_t kBlockRecords = 512;
    IndexRecord block[kBlockRecords];
    int32_t lastChannel = INT32_MIN;
    index.Seek(firstRecord * kIndexRecordSize);
    for (int64_t at = firstRecord; at < endRecord;) {
        const int64_t wanted = std::min<int64_t>(kBlockRecords, endRecord - at);
        const int64_t got = index.ReadUpTo(block, static_cast<size_t>(wanted) * kIndexRecordSize);
        const int64_t whole = got > 0 ? got / kIndexRecordSize : 0;
        for (int64_t i = 0; i < whole; ++i) {
            const int32_t channelNumber = IndexRecordChannelNumber(block[i]);
            if (channelNumber != lastChannel) {
                AddChannel(channelNumber);
                lastChannel = channelNumber;
            }
        }
        if (whole < wanted) {
            break;
        }
        at += whole;
    }
}

int32_t MediaFileMng::ScanIndex()
{
    if (!mediaFile.IsOpen() || !indexFile.IsOpen()) {
        return kMediaScanFailed;
    }
    channelCount = 0;
    if (set.parts.size() > 1) {
        // A set's channels: what the head and the tail of each recording's index name. A recorder
        // writes every camera within its first seconds; reading whole indexes would make opening a
        // folder of long recordings wait for all of them.
        for (const SetPart& each : set.parts) {
            FileReader index;
            if (index.Open(each.indexPath.c_str()) != 0) {
                continue;
            }
            const int64_t count = each.recordCount;
            AddChannelsOf(index, 0, std::min<int64_t>(count, kSetChannelScanRecords));
            AddChannelsOf(index, std::max<int64_t>(kSetChannelScanRecords, count - kSetChannelScanRecords), count);
        }
        return FinishChannels();
    }

    // The index is read in blocks of whole records. A trailing piece shorter than a record lands
    // over the bytes of the record before it, as a record-by-record read would leave it.
    constexpr int32_t kBlockRecords = 512;
    IndexRecord block[kBlockRecords];
    IndexRecord last{};
    int32_t lastChannel = INT32_MIN;
    int64_t consumed = 0;
    indexFile.Discard();
    indexFile.Seek(0);
    while (consumed < indexSize) {
        const size_t wanted = static_cast<size_t>(std::min<int64_t>(sizeof block, indexSize - consumed));
        const int64_t got = indexFile.ReadUpTo(block, wanted);
        // A read that fails or meets an early end (the file shrank) ends the scan; the channels
        // found up to there stand.
        if (got <= 0) {
            break;
        }
        const size_t whole = static_cast<size_t>(got) / kIndexRecordSize;
        for (size_t i = 0; i < whole; ++i) {
            const int32_t channelNumber = IndexRecordChannelNumber(block[i]);
            if (channelNumber != lastChannel) {
                AddChannel(channelNumber);
                lastChannel = channelNumber;
            }
        }
        if (whole > 0) {
            last = block[whole - 1];
        }
        const size_t piece = static_cast<size_t>(got) % kIndexRecordSize;
        if (piece != 0) {
            memcpy(&last, &block[whole], piece);
            AddChannel(IndexRecordChannelNumber(last));
        }
        consumed += got;
        if (static_cast<size_t>(got) < wanted) {
            break;
        }
    }

    indexFile.Seek(SegmentBeginByte());
    return FinishChannels();
}

int32_t MediaFileMng::FinishChannels()
{
    if (channelCount == 0) {
        return kMediaScanFailed;
    }
    std::sort(channels, channels + channelCount);
    recordNo = 0;
    return 0;
}

size_t MediaFileMng::ReadIndexRecord()
{
    const int64_t got = indexFile.ReadUpTo(&record, kIndexRecordSize);
    const size_t whole = got > 0 ? static_cast<size_t>(got) : 0;
    if (whole < static_cast<size_t>(kIndexRecordSize)) {
        // What a short read left of the record is zero, not the previous record's bytes.
        memset(reinterpret_cast<uint8_t*>(&record) + whole, 0, static_cast<size_t>(kIndexRecordSize) - whole);
    }
    return whole;
}

int32_t MediaFileMng::ReadPacketAtRecord(uint8_t* buffer)
{
    const uint32_t offset = IndexRecordOffset(record);
    const int32_t length = offset > static_cast<uint32_t>(INT32_MAX) || mediaFile.Seek(offset) != 0
                               ? -1
                               : TavReadPacketFrom(mediaFile, buffer, kMediaReadCapacity);
    if (length <= 0) {
        NotePacketFailure(offset, LocalRecord(lastRecord));
        return kMediaReadFailed;
    }
    return length;
}

int32_t MediaFileMng::ReadNext(uint8_t* buffer)
{
    for (;;) {
        const int32_t result = ReadNextInSegment(buffer);
        if (IsReadFailure(result) && PassFailureForwards(result)) {
            continue;
        }
        if (result != kMediaNoMoreData || segment + 1 >= set.segments.size()) {
            return result;
        }
        // The end of a run of this recording's records: the set goes on with the next run.
        if (EnterSegment(segment + 1, true) != 0 && !PassFailureForwards(kMediaOpenFailed)) {
            return kMediaOpenFailed;
        }
    }
}

bool MediaFileMng::IsReadFailure(int32_t code) const
{
    return set.parts.size() > 1 && (code == kMediaReadFailed || code == kMediaIndexFailed || code == kMediaOpenFailed);
}

bool MediaFileMng::PassFailureForwards(int32_t code)
{
    if (set.parts.size() <= 1) {
        return false;
    }
    // The failed recording: the segment being read (EnterSegment leaves it unchanged when the
    // next one cannot be opened, so a failed entry names the one after it).
    size_t failed = segment;
    if (code == kMediaOpenFailed && segment + 1 < set.segments.size()) {
        failed = segment + 1;
    }
    const int32_t failedPart = set.segments[failed].part;
    const int32_t at = code == kMediaOpenFailed ? set.segments[failed].globalStart : lastRecord;
    if (passed.empty() || passed.back().part != failedPart) {
        passed.push_back(PassedFailure{failedPart, at, code});
    }
    // Later runs of the same recording are passed over with it: its footage has ended.
    for (size_t next = failed + 1; next < set.segments.size(); ++next) {
        if (set.segments[next].part == failedPart) {
            continue;
        }
        if (EnterSegment(next, true) == 0) {
            return true;
        }
        if (passed.back().part != set.segments[next].part) {
            passed.push_back(PassedFailure{set.segments[next].part, set.segments[next].globalStart, kMediaOpenFailed});
        }
    }
    return false;
}

int32_t MediaFileMng::ReadNextInSegment(uint8_t* buffer)
{
    if (!indexFile.IsOpen()) {
        NoteFailure(kFailureIndexUnread, -1);
        return kMediaIndexFailed;
    }
    if (mediaFile.IsOpen()) {
        mediaPos = static_cast<int32_t>(mediaFile.Tell());
        if (mediaPos == mediaSize) {
            return kMediaNoMoreData;
        }
    }
    const int64_t endByte = SegmentEndByte();
    if (indexFile.Tell() == endByte) {
        return kMediaNoMoreData;
    }
    for (;;) {
        if (readBackward != 0) {
            indexFile.Seek(indexFile.Tell() + kIndexRecordSize);
            // The cursor now stands behind the current record.
            readBackward = 0;
            if (indexFile.Tell() >= endByte) {
                return kMediaNoMoreData;   // the current record was the run's last
            }
        }
        const int64_t recordStart = indexFile.Tell();
        if (ReadIndexRecord() < static_cast<size_t>(kIndexRecordSize)) {
            // A trailing piece is not a record: put the cursor back in front of it, so that
            // later reads in either direction stay on record boundaries.
            indexFile.Seek(recordStart);
            return kMediaNoMoreData;
        }
        ++recordNo;
        lastRecord = SetPositionOfCursor(recordStart);
        if (IndexKindStopsForward(record.kind)) {
            return ReadPacketAtRecord(buffer);
        }
        if (indexFile.Tell() == endByte) {
            return kMediaNoMoreData;
        }
    }
}

int32_t MediaFileMng::ReadPrevious(uint8_t* buffer)
{
    for (;;) {
        const int32_t result = ReadPreviousInSegment(buffer);
        if (result == kMediaReadFailed && IsReadFailure(result)) {
            // Backwards, the records before the packet that failed are still this recording's
            // footage: the read goes on in front of it.
            if (passed.empty() || passed.back().part != part) {
                passed.push_back(PassedFailure{part, lastRecord, result});
            }
            continue;
        }
        if (result != kMediaNoMoreData || segment == 0 || set.segments.empty()) {
            return result;
        }
        size_t previous = segment - 1;
        while (EnterSegment(previous, false) != 0) {
            // A recording gone since the set was laid out: the one before it goes on.
            if (set.parts.size() <= 1 || previous == 0) {
                return kMediaOpenFailed;
            }
            --previous;
        }
    }
}

int32_t MediaFileMng::ReadPreviousInSegment(uint8_t* buffer)
{
    if (!indexFile.IsOpen()) {
        NoteFailure(kFailureIndexUnread, -1);
        return kMediaIndexFailed;
    }
    if (mediaFile.IsOpen()) {
        mediaPos = static_cast<int32_t>(mediaFile.Tell());
        if (mediaPos == 0) {
            return kMediaNoMoreData;
        }
    }
    const int64_t beginByte = SegmentBeginByte();
    if (indexFile.Tell() <= beginByte) {
        return kMediaNoMoreData;
    }
    for (;;) {
        int64_t step = -kIndexRecordSize;
        if (readBackward == 0) {
            if (indexFile.Tell() - beginByte <= kIndexRecordSize) {
                return kMediaNoMoreData;
            }
            step = -2 * kIndexRecordSize;
        }
        const int64_t recordStart = indexFile.Tell() + step;
        if (indexFile.Seek(recordStart) != 0 || ReadIndexRecord() != static_cast<size_t>(kIndexRecordSize)) {
            NoteFailure(kFailureIndexUnread, static_cast<int32_t>(recordStart / kIndexRecordSize));
            return kMediaIndexFailed;
        }
        indexFile.Seek(recordStart);
        --recordNo;
        readBackward = 1;
        lastRecord = SetPositionOfCursor(recordStart);
        if (IndexKindStopsBackward(record.kind)) {
            return ReadPacketAtRecord(buffer);
        }
        if (recordStart == beginByte) {
            return kMediaNoMoreData;
        }
    }
}

int32_t MediaFileMng::ReadAt(int32_t position, uint8_t* buffer)
{
    if (!indexFile.IsOpen() && part < 0) {
        NoteFailure(kFailureIndexUnread, -1);
        return kMediaIndexFailed;
    }
    if (position >= RecordCount()) {
        return kMediaNoMoreData;
    }
    if (SeekToRecord(position) != 0) {
        return kMediaIndexFailed;
    }
    if (ReadIndexRecord() != static_cast<size_t>(kIndexRecordSize)) {
        NoteFailure(kFailureIndexUnread, LocalRecord(position));
        return kMediaIndexFailed;
    }
    recordNo = position;
    lastRecord = position;
    readBackward = 0;
    if (!IndexKindStopsForward(record.kind)) {
        return kMediaNotStopped;
    }
    const int32_t result = ReadPacketAtRecord(buffer);
    if (result == kMediaReadFailed && IsReadFailure(result)) {
        // In a set, one recording's damage is no reason to end playback: the record shows nothing.
        if (passed.empty() || passed.back().part != part) {
            passed.push_back(PassedFailure{part, position, result});
        }
        return kMediaNotStopped;
    }
    return result;
}

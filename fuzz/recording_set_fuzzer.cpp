// A set laid out from a folder of recordings from outside (RecordingSetInput.h's layout): each
// input is written as up to four recording pairs into a scratch folder, which is opened as a set
// the way a folder argument is. Every recording either becomes a part of the set or is reported
// with a reason; the layout covers the set's positions once each; the set reads through to its
// end and at the positions the input asks for, a record of the set being that record of its
// recording; and the set's footage summary and event index keep their promises over it.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzQuiet.h"
#include "fuzz/MediaPairInput.h"
#include "fuzz/PacketReadCheck.h"
#include "fuzz/RecordingSetInput.h"
#include "fuzz/ScratchPair.h"
#include "fuzz/SummaryChecks.h"
#include "recording/FootageSummary.h"
#include "recording/IndexPath.h"
#include "recording/MediaFileMng.h"
#include "recording/RecordingSet.h"
#include "tests/support/FileBytes.h"
#include "video/EventIndex.h"

namespace {

std::string gFolder;

struct WrittenSet {
    std::vector<uint8_t> reads;
    int32_t recordings = 0;
    std::map<std::string, std::vector<uint8_t>> indexes;   // by media path, those written
};

WrittenSet WriteRecordings(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    WrittenSet written;
    written.recordings = 1 + input.Byte() % kSetMostRecordings;
    const uint8_t withoutIndex = input.Byte();
    written.reads = input.Bytes(kSetReadCount);
    for (int32_t k = 0; k < written.recordings; ++k) {
        const std::string mediaPath = gFolder + "/" + SetRecordingName(k);
        const std::vector<uint8_t> index = input.Bytes(input.Word32());
        const std::vector<uint8_t> media = input.Bytes(input.Word32());
        FUZZ_CHECK(WriteFileBytes(mediaPath, media));
        if ((withoutIndex >> k & 1) == 0) {
            FUZZ_CHECK(WriteFileBytes(IndexPathFor(mediaPath), index));
            written.indexes[mediaPath] = index;
        }
    }
    return written;
}

// The segments cover the set's positions in order, each a run of its part's records; no record
// of a part stands twice; and the lookups both ways agree with them.
void CheckLayout(const RecordingSet& set)
{
    int64_t partRecords = 0;
    for (size_t p = 0; p < set.parts.size(); ++p) {
        const SetPart& part = set.parts[p];
        FUZZ_CHECK(part.recordCount > 0);
        partRecords += part.recordCount;
        // Dated recordings by their first time, the undated after them.
        if (p > 0) {
            const SetPart& before = set.parts[p - 1];
            FUZZ_CHECK(part.firstTime < 0 || (before.firstTime >= 0 && before.firstTime <= part.firstTime));
        }
    }
    FUZZ_CHECK(set.recordCount >= 0 && set.recordCount <= partRecords);
    int32_t next = 0;
    for (size_t i = 0; i < set.segments.size(); ++i) {
        const SetSegment& segment = set.segments[i];
        FUZZ_CHECK(segment.globalStart == next && segment.count > 0);
        FUZZ_CHECK(segment.part >= 0 && static_cast<size_t>(segment.part) < set.parts.size());
        FUZZ_CHECK(segment.localStart >= 0 &&
                   segment.localStart + segment.count <= set.parts[static_cast<size_t>(segment.part)].recordCount);
        next += segment.count;
        for (const int32_t local : {segment.localStart, segment.localStart + segment.count - 1}) {
            FUZZ_CHECK(SetPositionOf(set, segment.part, local) == segment.globalStart + (local - segment.localStart));
        }
        FUZZ_CHECK(SegmentOf(set, segment.globalStart) == i);
        FUZZ_CHECK(SegmentOf(set, segment.globalStart + segment.count - 1, i + 1) == i);
    }
    FUZZ_CHECK(next == set.recordCount);
    FUZZ_CHECK(SegmentOf(set, -1) == set.segments.size() && SegmentOf(set, set.recordCount) == set.segments.size());
    FUZZ_CHECK(set.segmentsByPart.size() == set.segments.size());
    for (size_t i = 1; i < set.segmentsByPart.size(); ++i) {
        const SetSegment& before = set.segments[set.segmentsByPart[i - 1]];
        const SetSegment& segment = set.segments[set.segmentsByPart[i]];
        FUZZ_CHECK(before.part < segment.part ||
                   (before.part == segment.part && before.localStart + before.count <= segment.localStart));
    }
}

// From the first record to the end: every read one of the manager's, each packet at a later
// position than the one before, and the end reached within a read a record.
void ReadThrough(MediaFileMng& manager, std::vector<uint8_t>& buffer)
{
    int32_t reads = 0;
    int32_t result = 0;
    int32_t last = -1;
    do {
        result = manager.ReadNext(buffer.data());
        CheckManagerRead(result, buffer);
        if (result > 0) {
            FUZZ_CHECK(manager.lastRecord > last && manager.lastRecord < manager.RecordCount());
            last = manager.lastRecord;
        }
    } while (result >= 0 && ++reads <= manager.RecordCount());
    FUZZ_CHECK(result < 0);
}

// The record at a position of the set is that record of the recording the layout names.
void CheckRecordAt(MediaFileMng& manager, const WrittenSet& written, int32_t position)
{
    const RecordingSet& set = manager.Set();
    IndexRecord record{};
    const int32_t result = manager.ReadRecordAt(position, &record);
    const size_t at = SegmentOf(set, position);
    FUZZ_CHECK(manager.PartOf(position) == (at < set.segments.size() ? set.segments[at].part : -1));
    if (at >= set.segments.size()) {
        FUZZ_CHECK(result == kMediaIndexFailed);
        return;
    }
    FUZZ_CHECK(result == 0);
    const SetSegment& segment = set.segments[at];
    const std::vector<uint8_t>& index = written.indexes.at(set.parts[static_cast<size_t>(segment.part)].mediaPath);
    const size_t local = static_cast<size_t>(segment.localStart + (position - segment.globalStart));
    FUZZ_CHECK((local + 1) * kIndexRecordSize <= index.size());
    FUZZ_CHECK(memcmp(&record, index.data() + local * kIndexRecordSize, kIndexRecordSize) == 0);
}

void ReadSet(const RecordingSet& set, const WrittenSet& written, MediaFileMng& manager)
{
    static std::vector<uint8_t> buffer(kMediaReadCapacity);
    ReadThrough(manager, buffer);
    for (const uint8_t read : written.reads) {
        const int32_t position = PickedPosition(set.recordCount, read);
        switch (read >> 6) {
        case 0:
            CheckManagerRead(manager.ReadNext(buffer.data()), buffer);
            break;
        case 1:
            CheckManagerRead(manager.ReadPrevious(buffer.data()), buffer);
            break;
        case 2:
            CheckManagerRead(manager.ReadAt(position, buffer.data()), buffer);
            break;
        default:
            CheckRecordAt(manager, written, position);
            break;
        }
    }
    for (const MediaFileMng::PassedFailure& passed : manager.PassedFailures()) {
        FUZZ_CHECK(passed.part >= 0 && static_cast<size_t>(passed.part) < set.parts.size());
        FUZZ_CHECK(passed.position >= 0 && passed.position < set.recordCount);
    }
}

void CheckSummaries(const RecordingSet& set, const MediaFileMng* manager)
{
    FootageSummary summary;
    FUZZ_CHECK(BuildSetFootageSummary(set, &summary, nullptr) == 0);
    FUZZ_CHECK(summary.records == set.recordCount);
    CheckFootageSummary(summary, set.recordCount);
    // A set's lanes are channels of what the set keeps of its recordings: some of the channels
    // the manager lists from the heads and tails of their indexes, while those are the whole
    // indexes and its table has room for them all.
    bool wholeIndexes = true;
    for (const SetPart& part : set.parts) {
        wholeIndexes = wholeIndexes && part.recordCount <= 2 * kSetChannelScanRecords;
    }
    if (manager != nullptr && wholeIndexes && manager->channelCount < kMaxChannels) {
        for (const FootageLane& lane : summary.lanes) {
            FUZZ_CHECK(IsChannelOf(*manager, lane.channelNumber));
        }
    }
    EventIndex events;
    FUZZ_CHECK(BuildSetEventIndex(set, &events, nullptr) == 0);
    FUZZ_CHECK(events.records == set.recordCount);
    CheckEventIndex(events, set.recordCount, false);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QuietPacketReports();
    gFolder = MakeScratchFolder("set");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    EmptyScratchFolder(gFolder);
    const WrittenSet written = WriteRecordings(data, size);
    RecordingSet set;
    size_t found = 0;
    const int32_t built = OpenSetArguments({gFolder}, &set, &found);
    FUZZ_CHECK(found == static_cast<size_t>(written.recordings));
    // Nothing is lost without a word: each recording is played or said to be left out.
    FUZZ_CHECK(set.parts.size() + set.problems.size() == found);
    for (const SetProblem& problem : set.problems) {
        FUZZ_CHECK(!problem.path.empty() && !problem.reason.empty());
    }
    if (built != 0) {
        FUZZ_CHECK(built == kSetNoRecording && set.parts.empty());
        return 0;
    }
    FUZZ_CHECK(!set.parts.empty());
    CheckLayout(set);
    MediaFileMng manager;
    const int32_t opened = manager.OpenSet(set);
    FUZZ_CHECK(opened == 0 || opened == kMediaOpenFailed);
    if (opened == 0) {
        ReadSet(set, written, manager);
    }
    CheckSummaries(set, opened == 0 ? &manager : nullptr);
    return 0;
}

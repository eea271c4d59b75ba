/*
 * Decides whether a media file and its index form a recording by probing a few index records and
 * testing the packet header each one points at. CheckRecordingStartOf opens and sizes the pair.
 * CheckRecordingStart picks the records through ProbedRecord and reads each record and the header
 * bytes at its offset, then hands them to PacketProblem. The first probe that yields a whole
 * packet passes the pair, and only record 0's outcome is kept for the report.
 */
#include "recording/RecordingCheck.h"

#include <sys/stat.h>

#include <cerrno>

#include "Tav/TavPacketUtil.h"
#include "recording/IndexRecord.h"
#include "recording/MediaFileMng.h"
#include "recording/RecordScan.h"

namespace {

// The `k`-th record probed (0 .. kRecordingProbeRecords - 1) of an index of more records than that.
int32_t ProbedRecord(int32_t k, int32_t recordCount)
{
    // With 16 probes, k 0..7 return records 0..7, and k 8..15 take the middles of 8 equal
    // stretches of the rest. For 1000 records the rest is 992: k = 8 gives 8 + 992·1/16 = 70, and
    // k = 15 gives 8 + 992·15/16 = 938, always below recordCount.
    constexpr int32_t kFromStart = kRecordingProbeRecords / 2;
    if (k < kFromStart) {
        return k;
    }
    // The middles of equal stretches of the records after the first ones.
    const int64_t rest = recordCount - kFromStart;
    const int64_t stretch = 2 * (k - kFromStart) + 1;
    return kFromStart + static_cast<int32_t>(rest * stretch / (2 * (kRecordingProbeRecords - kFromStart)));
}

}  // namespace

int32_t PacketProblem(int64_t offset, int64_t mediaBytes, const uint8_t* header, int64_t got)
{
    if (offset < 0 || offset >= mediaBytes) {
        return kFailurePastEnd;
    }
    // A short read of the header counts as cut short when the file ends before the header would;
    // otherwise the read itself came up short.
    if (got < kTavHeaderSize) {
        return offset + kTavHeaderSize > mediaBytes ? kFailureCutShort : kFailureMediaUnread;
    }
    const int32_t headerLength = TavGetHeaderLength(header);
    const uint32_t totalLength = TavGetTotalLength(header);
    // The packet reader's own test: a payload of at least a byte, the whole in its buffer.
    if (headerLength < kTavMinHeaderLength || totalLength <= static_cast<uint32_t>(headerLength) + 4 ||
        totalLength > kMediaReadCapacity) {
        return kFailureNoHeader;
    }
    // For example, offset 1000 with a total of 500 in a 1400-byte file ends at 1500, so the packet
    // is cut short.
    return offset + totalLength > mediaBytes ? kFailureCutShort : kFailureNone;
}

int32_t CheckRecordingStart(int mediaFd, int64_t mediaBytes, int indexFd, int32_t recordCount,
                            RecordingFailure* failure)
{
    if (failure == nullptr || recordCount <= 0) {
        return -1;
    }
    const int32_t probes = recordCount < kRecordingProbeRecords ? recordCount : kRecordingProbeRecords;
    // Copying the caller's failure keeps its paths. The code starts as an unread index, so a
    // failed read of record 0 is reported that way.
    RecordingFailure first = *failure;
    first.code = kFailureIndexUnread;
    first.record = 0;
    first.mediaBytes = mediaBytes;
    for (int32_t k = 0; k < probes; ++k) {
        const int32_t position = probes < kRecordingProbeRecords ? k : ProbedRecord(k, recordCount);
        IndexRecord record{};
        if (PreadUpTo(indexFd, &record, kIndexRecordSize, int64_t{position} * kIndexRecordSize) != kIndexRecordSize) {
            continue;   // the index shrank since it was measured
        }
        const int64_t offset = IndexRecordOffset(record);
        uint8_t header[kTavHeaderSize] = {};
        // An offset at or past the end is not read; PacketProblem then reports it as past the end.
        const int64_t got = offset < mediaBytes ? PreadUpTo(mediaFd, header, kTavHeaderSize, offset) : 0;
        const int32_t problem = PacketProblem(offset, mediaBytes, header, got);
        if (problem == kFailureNone) {
            return 0;
        }
        // Only record 0's problem is reported. Past-end and no-header become not a recording, with
        // the specific one kept in detail.
        if (k == 0) {
            first.code = problem == kFailurePastEnd || problem == kFailureNoHeader ? kFailureNotARecording : problem;
            first.detail = problem;
            first.offset = offset;
            first.error = problem == kFailureMediaUnread ? errno : 0;
        }
    }
    first.probed = probes;
    *failure = first;
    return -1;
}

int32_t CheckRecordingStartOf(const char* mediaPath, const char* indexPath, RecordingFailure* failure)
{
    RecordScan scan;
    struct stat status {};
    if (OpenRecordScan(mediaPath, indexPath, &scan) != 0 || fstat(scan.media, &status) != 0 || status.st_size <= 0 ||
        scan.recordCount == 0) {
        return 0;
    }
    return CheckRecordingStart(scan.media, status.st_size, scan.index, scan.recordCount, failure);
}

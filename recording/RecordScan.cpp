/*
 * Reads a recording's index and media file side by side without loading either whole.
 * OpenRecordScan opens both files and counts the whole index records. ReadScanRecords and the
 * VisitIndex loop read records in blocks of kScanBlockRecords. ScanPacketAt serves packet bytes
 * from a reusable window over the media file, which RefillWindow reloads on a miss.
 * VisitSetRecords opens one RecordScan per recording of a set in turn, maps each local record
 * number to a set position, and hands the visitor that recording's scan.
 */
#include "recording/RecordScan.h"

#include <algorithm>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Tav/TavPacketUtil.h"

namespace {

constexpr int64_t kHeaderBytes = sizeof(PacketHeader);

// Fills the window from `at` on until it holds at least `needed` bytes, growing it for a span
// longer than it. A whole window is read only where the packets lie close together (the last
// refill was less than a window before): for large pictures only the bytes needed are read, so a
// scan never reads the pictures themselves. False when the file ends first.
bool RefillWindow(RecordScan& scan, int64_t at, int64_t needed)
{
    // The window only ever grows, so one long option area keeps it that large for every later
    // refill.
    if (static_cast<int64_t>(scan.window.size()) < needed) {
        scan.window.resize(static_cast<size_t>(needed));
    }
    // Dense means forward and within one window of the last refill. With the last refill at 1000
    // and this one at 5000, the gap is 4000 < 16384, so the whole window is read; a jump to
    // 100000, or any step backwards, reads only `needed` bytes.
    const bool dense = scan.lastRefill >= 0 && at > scan.lastRefill && at - scan.lastRefill < kScanWindowBytes;
    scan.lastRefill = at;
    const auto capacity = dense ? static_cast<int64_t>(scan.window.size()) : needed;
    scan.windowStart = at;
    // The window is emptied before reading, so a failed refill leaves windowStart and windowLength
    // covering only the bytes actually read, and WindowHolds stays correct.
    scan.windowLength = 0;
    // pread may return short counts. Looping to `needed` while asking for up to `capacity` lets a
    // dense refill bring in more than was asked for.
    while (scan.windowLength < needed) {
        const ssize_t got = pread(scan.media, scan.window.data() + scan.windowLength,
                                  static_cast<size_t>(capacity - scan.windowLength), at + scan.windowLength);
        if (got <= 0) {
            return false;
        }
        scan.windowLength += got;
    }
    return true;
}

bool WindowHolds(const RecordScan& scan, int64_t at, int64_t count)
{
    return at >= scan.windowStart && at + count <= scan.windowStart + scan.windowLength;
}

}  // namespace

RecordScan::~RecordScan()
{
    if (media >= 0) {
        close(media);
    }
    if (index >= 0) {
        close(index);
    }
}

int32_t OpenRecordScan(const char* mediaPath, const char* indexPath, RecordScan* scan)
{
    if (scan == nullptr || mediaPath == nullptr || indexPath == nullptr) {
        return kMediaOpenFailed;
    }
    scan->media = open(mediaPath, O_RDONLY | O_CLOEXEC);
    if (scan->media < 0) {
        return kMediaOpenFailed;
    }
    scan->index = open(indexPath, O_RDONLY | O_CLOEXEC);
    struct stat status {};
    // If the index fails here the media descriptor stays open in `scan`, and the destructor closes
    // it.
    if (scan->index < 0 || fstat(scan->index, &status) != 0) {
        return kMediaOpenFailed;
    }
    scan->indexBytes = std::min<int64_t>(status.st_size, INT32_MAX);
    // Integer division drops a trailing partial record, so reads stop at the last whole one.
    scan->recordCount = static_cast<int32_t>(scan->indexBytes / kIndexRecordSize);
    return 0;
}

int32_t ReadScanRecords(RecordScan& scan, int32_t first, int32_t count, IndexRecord* records)
{
    if (first < 0 || count <= 0 || first >= scan.recordCount) {
        return 0;
    }
    // Reads are clamped to the records counted at opening: first 10, count 4096 and recordCount
    // 100 read 90 records.
    const int32_t wanted = std::min(count, scan.recordCount - first);
    const int64_t got =
        PreadUpTo(scan.index, records, int64_t{wanted} * kIndexRecordSize, int64_t{first} * kIndexRecordSize);
    return static_cast<int32_t>(got / kIndexRecordSize);
}

const uint8_t* ScanPacketAt(RecordScan& scan, uint32_t offset, bool withOptions)
{
    if (offset > static_cast<uint32_t>(INT32_MAX)) {
        return nullptr;
    }
    const int64_t at = offset;
    if (!WindowHolds(scan, at, kHeaderBytes) && !RefillWindow(scan, at, kHeaderBytes)) {
        return nullptr;
    }
    if (withOptions) {
        // The option area ends where the header's length says: at most 4 + 65535 bytes in all.
        const uint8_t* header = scan.window.data() + (at - scan.windowStart);
        const int64_t span = std::max<int64_t>(kHeaderBytes, 4 + TavGetHeaderLength(header));
        // A refill may resize and move the window, so the header pointer above is stale after it;
        // the returned address is computed afresh.
        if (!WindowHolds(scan, at, span) && !RefillWindow(scan, at, span)) {
            return nullptr;
        }
    }
    return scan.window.data() + (at - scan.windowStart);
}

namespace {

// The records of one index, with `progress->done` counted on from `doneBefore`.
int32_t VisitIndex(RecordScan& scan, ScanProgress* progress, int32_t doneBefore, const IndexRecordVisitor& visit,
                   int32_t* read)
{
    std::vector<IndexRecord> block(kScanBlockRecords);
    int32_t done = 0;
    *read = 0;
    while (done < scan.recordCount) {
        // Cancellation is checked only between blocks of up to kScanBlockRecords records.
        if (progress != nullptr && progress->cancel) {
            return kScanCancelled;
        }
        const int32_t wanted = std::min(kScanBlockRecords, scan.recordCount - done);
        const int32_t whole = ReadScanRecords(scan, done, wanted, block.data());
        for (int32_t i = 0; i < whole; ++i) {
            // Positions are local to this index: the fifth record of the second block is 4096 + 4
            // = 4100.
            visit(block[static_cast<size_t>(i)], done + i);
        }
        done += whole;
        *read = done;
        if (progress != nullptr) {
            progress->done = doneBefore + done;
        }
        if (whole < wanted) {
            break;   // the index shrank while it was read: the records up to there stand
        }
    }
    return 0;
}

}  // namespace

int32_t VisitIndexRecords(RecordScan& scan, ScanProgress* progress, const IndexRecordVisitor& visit, int32_t* read)
{
    if (progress != nullptr) {
        progress->total = scan.recordCount;
        progress->done = 0;
    }
    return VisitIndex(scan, progress, 0, visit, read);
}

int32_t VisitSetRecords(const RecordingSet& set, ScanProgress* progress, const SetRecordVisitor& visit, int32_t* read)
{
    int64_t total = 0;
    for (const SetPart& part : set.parts) {
        total += part.recordCount;
    }
    if (progress != nullptr) {
        progress->total = static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX));
        progress->done = 0;
    }
    *read = 0;
    int32_t doneBefore = 0;
    for (size_t i = 0; i < set.parts.size(); ++i) {
        const SetPart& part = set.parts[i];
        // Each recording gets a fresh scan whose destructor closes its files before the next one
        // opens, so the `scan` handed to `visit` is valid only during that call.
        RecordScan scan;
        // A recording gone since the set was laid out is passed over; the others still count.
        if (OpenRecordScan(part.mediaPath.c_str(), part.indexPath.c_str(), &scan) == 0) {
            // No more records are visited than the set counted for this recording, even if its
            // index has grown since.
            scan.recordCount = std::min(scan.recordCount, part.recordCount);
            int32_t partRead = 0;
            const auto partIndex = static_cast<int32_t>(i);
            const int32_t result = VisitIndex(scan, progress, doneBefore, [&](const IndexRecord& record, int32_t local) {
                // Records the set leaves out map to a negative position and reach neither `visit`
                // nor `read`.
                const int32_t position = SetPositionOf(set, partIndex, local);
                if (position >= 0) {
                    visit(record, position, scan);
                    ++*read;
                }
            }, &partRead);
            if (result != 0) {
                return result;
            }
        }
        // This advances by the set's count even for a recording that failed to open, so progress
        // for later recordings lines up with the total.
        doneBefore += part.recordCount;
    }
    return 0;
}

int64_t PreadUpTo(int fd, void* destination, int64_t count, int64_t offset)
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

int32_t ScanChannelSlot(ScanChannels& channels, int32_t channelNumber, bool* added)
{
    if (added != nullptr) {
        *added = false;
    }
    for (int32_t i = 0; i < channels.count; ++i) {
        if (channels.numbers[i] == channelNumber) {
            return i;
        }
    }
    if (channels.count == kMaxChannels) {
        return -1;
    }
    channels.numbers[channels.count] = channelNumber;
    if (added != nullptr) {
        *added = true;
    }
    // The post-increment returns the new slot: with count 3, the channel goes into slot 3 and
    // count becomes 4.
    return channels.count++;
}

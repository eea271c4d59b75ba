// The recording pair read beside playback: index records by number or in one pass from the
// first to the last, in blocks, and the packet of any record read from its header (and, on
// request, through its option area, never the payload) through a window over the media file.
// What the summaries (the footage of the time axis, the event index), the export's plan and the
// tool's report read. Both files are opened read-only, with handles of the scan's own; no read
// goes past the index as it was at opening, nor past the end of the media file.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "recording/IndexRecord.h"
#include "recording/MediaFileMng.h"
#include "recording/RecordingSet.h"
#include "recording/ScanProgress.h"

// Index records read at once.
constexpr int32_t kScanBlockRecords = 4096;
// Small packets lie in file order: one read brings the headers of a couple of hundred of them.
constexpr int64_t kScanWindowBytes = 16384;

struct RecordScan {
    RecordScan() = default;
    ~RecordScan();
    RecordScan(const RecordScan&) = delete;
    RecordScan& operator=(const RecordScan&) = delete;

    int media = -1;
    int index = -1;
    int64_t indexBytes = 0;     // at opening, at most INT32_MAX
    int32_t recordCount = 0;    // whole records in those bytes
    // The bytes of the media file from `windowStart` on, as the last read left them. It grows
    // past kScanWindowBytes only for a header and option area longer than that.
    std::vector<uint8_t> window = std::vector<uint8_t>(kScanWindowBytes);
    int64_t windowStart = 0;
    int64_t windowLength = 0;
    int64_t lastRefill = -1;    // where the window was last filled from
};

// Opens both files for reading, the media file first. 0, or kMediaOpenFailed with errno set by
// the open that failed (`media` or `index` still -1).
int32_t OpenRecordScan(const char* mediaPath, const char* indexPath, RecordScan* scan);

// Records `first` on into `records`, at most `count` and never past recordCount: how many whole
// records were read, fewer where the index ends early (errno set when a read failed).
int32_t ReadScanRecords(RecordScan& scan, int32_t first, int32_t count, IndexRecord* records);

// The packet at `offset`: its 60-byte header, or with `withOptions` its header through the end
// of the option area its header announces. Null when the file ends before those bytes do. The
// bytes stay valid until the next call.
const uint8_t* ScanPacketAt(RecordScan& scan, uint32_t offset, bool withOptions);

// Called with each index record and its position, in order.
using IndexRecordVisitor = std::function<void(const IndexRecord& record, int32_t position)>;

// Visits the whole records of the index, keeping `progress` (may be null) up to date, into
// `read` the number visited: fewer than recordCount only when the index shrank while it was
// read. 0, or kScanCancelled as soon as `progress->cancel` is seen.
int32_t VisitIndexRecords(RecordScan& scan, ScanProgress* progress, const IndexRecordVisitor& visit, int32_t* read);

// Called with each record of a set, its position in the set and the scan of its recording (for
// ScanPacketAt).
using SetRecordVisitor = std::function<void(const IndexRecord& record, int32_t position, RecordScan& scan)>;

// Visits the records of a set recording by recording (in the set's order of recordings, each in
// file order), passing over the records the set leaves out and any recording that can no longer
// be opened; `read` counts those visited. 0, or kScanCancelled.
int32_t VisitSetRecords(const RecordingSet& set, ScanProgress* progress, const SetRecordVisitor& visit, int32_t* read);

// Bytes read from `offset`, fewer than `count` only where the file ends (or a read fails).
int64_t PreadUpTo(int fd, void* destination, int64_t count, int64_t offset);

// The channels of a recording as the media file manager lists them: in order of their first
// record, at most kMaxChannels. A summary keyed by them matches the player's views.
struct ScanChannels {
    int32_t numbers[kMaxChannels] = {};
    int32_t count = 0;
};

// The slot of `channelNumber`, added on its first appearance while the table has room (then
// `added` is set, when given); -1 for a channel left out.
int32_t ScanChannelSlot(ScanChannels& channels, int32_t channelNumber, bool* added = nullptr);

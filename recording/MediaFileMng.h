// Opens a recording pair (media file and index), or a set of them played as one, lists its
// channels (whoever opens it makes their views), and reads packets forwards, backwards and at an
// index position. It walks the index, never the media file: every packet is found by its
// record's offset.
//
// A set's positions are the set's (see RecordingSet): reading runs from one recording into the
// next. At most two recordings of a set are open at a time, the one being read and the one read
// before it, so a walk back over a boundary does not reopen either.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "recording/FileReader.h"
#include "recording/IndexRecord.h"
#include "recording/RecordingFailure.h"
#include "recording/RecordingSet.h"

// Result codes of the manager's operations. A positive result is the length of a packet read.
constexpr int32_t kMediaNotStopped = 0;        // ReadAt: the record is not one a read stops at
constexpr int32_t kMediaScanFailed = -1;       // ScanIndex: a file is closed, or no channel
constexpr int32_t kMediaNoMoreData = -100;     // nothing further in the direction of reading
constexpr int32_t kMediaOpenFailed = -101;
constexpr int32_t kMediaReadFailed = -102;     // media cannot be positioned or read there
constexpr int32_t kMediaIndexFailed = -103;    // index cannot be positioned or read

constexpr int32_t kMaxChannels = 128;
constexpr uint32_t kMediaReadCapacity = 512000;
// Records read from the head and from the tail of each recording of a set for its channels.
constexpr int32_t kSetChannelScanRecords = 1024;

class MediaFileMng {
public:
    MediaFileMng() = default;
    virtual ~MediaFileMng();
    MediaFileMng(const MediaFileMng&) = delete;
    MediaFileMng& operator=(const MediaFileMng&) = delete;

    // Opens the pair read-only, refusing files that are no recording (CheckRecordingStart) and
    // leaving out the records past a cut. 0, or kMediaOpenFailed with Failure() saying why.
    int32_t Open(const char* mediaPath, const char* indexPath);
    // Opens a set laid out by BuildRecordingSet: its first recording now, the others as reading
    // reaches them. Its channels are the union of theirs; without `scanChannels` none are listed
    // (a reader for walks and times). 0, or kMediaOpenFailed.
    int32_t OpenSet(const RecordingSet& recordings, bool scanChannels = true);
    int32_t ScanIndex();
    int32_t ReadNext(uint8_t* buffer);
    int32_t ReadPrevious(uint8_t* buffer);
    int32_t ReadAt(int32_t position, uint8_t* buffer);
    void Close();

    // Number of whole records, the range of index positions (of the whole set).
    int32_t RecordCount() const { return set.recordCount; }
    const RecordingSet& Set() const { return set; }

    // Random access for walks over the index. Each leaves the read positions anywhere: the
    // caller reads the record it ends at with ReadAt.
    // Record `position` into `out`, its recording made the current one. 0, or kMediaIndexFailed.
    int32_t ReadRecordAt(int32_t position, IndexRecord* out);
    // The 60-byte packet header at `offset` of the current recording's media file into `header`.
    // 0, or kMediaReadFailed.
    int32_t ReadHeaderAt(uint32_t offset, uint8_t* header);
    // The packet at `offset` of part `part`'s media file into `buffer` (kMediaReadCapacity bytes):
    // its length, or kMediaReadFailed.
    int32_t ReadPacketIn(int32_t part, uint32_t offset, uint8_t* buffer);
    // The part holding position `position`; -1 out of range.
    int32_t PartOf(int32_t position);

    int32_t readBackward = 0;
    // The files of the recording being read (`part` of the set), and their sizes at opening.
    FileReader mediaFile;
    FileReader indexFile;
    int32_t mediaSize = 0;
    int32_t indexSize = 0;
    int32_t mediaPos = 0;
    int32_t recordNo = 0;
    // The set's position of the record last read; -1 before any.
    int32_t lastRecord = -1;
    int32_t channels[kMaxChannels] = {};
    int32_t channelCount = 0;
    IndexRecord record = {};

    // A set's recordings whose reading failed part way since the set was opened (kept after
    // Close, for a report): each one's footage ends at that record, and reading went on with the
    // next recording.
    struct PassedFailure {
        int32_t part = -1;
        int32_t position = -1;   // the set's position of the record that could not be read
        int32_t code = 0;
    };
    const std::vector<PassedFailure>& PassedFailures() const { return passed; }

    // Why the last open failed, or the last read that failed did (kFailureNone after an open
    // that succeeded, until a read fails): the file, the record and the offset, for a message.
    const RecordingFailure& Failure() const { return failure; }

private:
    // The files of a recording other than the current one, kept open for a walk back.
    struct SparePair {
        FileReader media;
        FileReader index;
        int32_t mediaSize = 0;
        int32_t indexSize = 0;
        int32_t part = -1;
    };

    int32_t ReadPacketAtRecord(uint8_t* buffer);
    size_t ReadIndexRecord();
    void AddChannel(int32_t channelNumber);
    void AddChannelsOf(FileReader& index, int64_t firstRecord, int64_t endRecord);
    // Sorts the channels found. 0, or kMediaScanFailed when there is none.
    int32_t FinishChannels();
    // Makes part `index` the current recording, opening it when neither pair holds it.
    int32_t UsePart(int32_t index);
    // Makes the recording of set position `position` the current one and puts its index's cursor
    // in front of that record. 0, or kMediaIndexFailed.
    int32_t SeekToRecord(int32_t position);
    // Moves reading to the start (forwards) or the end (backwards) of segment `index`.
    int32_t EnterSegment(size_t index, bool forwards);
    int32_t ReadNextInSegment(uint8_t* buffer);
    int32_t ReadPreviousInSegment(uint8_t* buffer);
    int64_t SegmentBeginByte() const;
    int64_t SegmentEndByte() const;
    int32_t SetPositionOfCursor(int64_t recordStart) const;
    // A read inside one recording of a set failed with `code`: its footage ends there. True when
    // reading can go on with a later recording (moved there), false when nothing is left.
    bool PassFailureForwards(int32_t code);
    bool IsReadFailure(int32_t code) const;
    // Opens the pair at these paths into the current readers and measures both; 0, or
    // kMediaOpenFailed with `failure` saying why (the readers' sizes are then left as they were).
    int32_t OpenPartFiles(const std::string& mediaPath, const std::string& indexPath);
    // Notes why the packet at `offset` (of record `localRecord`, -1 when unknown) could not be
    // read, from what lies there now; the media file's read position is left where it was.
    void NotePacketFailure(uint32_t offset, int32_t localRecord);
    // Notes a failure of the current recording's files.
    void NoteFailure(int32_t code, int32_t localRecord);
    // The record of the current recording's own index at set position `position`.
    int32_t LocalRecord(int32_t position) const;

    RecordingSet set;
    int32_t part = -1;        // the set's recording the files above belong to
    size_t segment = 0;       // the segment being read
    SparePair spare;
    std::vector<PassedFailure> passed;
    RecordingFailure failure;
};

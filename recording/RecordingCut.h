// Where a recording's footage ends before its index does. A recorder that loses power, or a copy
// that stops early, leaves an index whose last records point past the end of the media file, or
// at bytes that hold no packet (a file the recorder had sized beforehand and filled with zeros).
// Those records are left out of playback, so reading ends where the footage does instead of
// failing there, and the user is told once where and why.
//
// Records are written in file order, so the readable ones come first: the last record is read
// first (a whole recording costs one index record and one header), and only when it cannot be
// read does a binary search over the index find the first record that cannot, reading one index
// record and one packet header per step (about 20 of each for a million records).
#pragma once

#include <cstdint>
#include <string>

constexpr int32_t kCutNone = 0;
constexpr int32_t kCutPastEnd = 1;       // the records point past the end of the media file
constexpr int32_t kCutNotAPacket = 2;    // they point at bytes that are no packet header

struct RecordingCut {
    int32_t reason = kCutNone;
    int32_t indexRecords = 0;    // whole records the index holds
    int32_t firstLost = -1;      // the first record left out; -1: none
    int64_t lastTime = -1;       // caption hundredths of the last record kept that has one; -1: none
};

inline bool IsCut(const RecordingCut& cut)
{
    return cut.reason != kCutNone && cut.firstLost >= 0;
}

inline int32_t LostRecords(const RecordingCut& cut)
{
    return IsCut(cut) ? cut.indexRecords - cut.firstLost : 0;
}

// Looks for the cut of the recording whose media file (`mediaBytes` long) and index (holding
// `recordCount` whole records) are open read-only as `mediaFd` and `indexFd`. The result is in
// `cut`; the records before `cut->firstLost` are those to play. 0; -1 for bad arguments.
int32_t FindRecordingCut(int mediaFd, int64_t mediaBytes, int indexFd, int32_t recordCount, RecordingCut* cut);

// FindRecordingCut on the pair at these paths, opened read-only for it; its index's whole records
// all count. A recording none of whose records can be read is not taken as cut (reading it fails,
// as reading a damaged recording does). 0, or -1 when a file cannot be opened.
int32_t FindRecordingCutOf(const char* mediaPath, const char* indexPath, RecordingCut* cut);

// "cut short at 15:00:12.96: 1,234 records past the end of the media file"; empty when whole.
std::string CutDescription(const RecordingCut& cut);

// 1234567 as "1,234,567".
std::string GroupedCount(int64_t count);

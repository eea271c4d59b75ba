/*
 * Finds where a recording's readable footage ends and phrases that for the user. FindRecordingCut
 * tests the last index record with CheckRecord, and only if that fails does it binary-search for
 * the first record that cannot be read. It then asks LastTimeBefore for the caption time of the
 * footage just before that record. CutDescription turns the result into one line, using
 * GroupedCount for the record count.
 */
#include "recording/RecordingCut.h"

#include <sys/stat.h>

#include <cstdio>
#include <ctime>

#include "Tav/TavPacketUtil.h"
#include "recording/CaptionText.h"
#include "recording/IndexRecord.h"
#include "recording/MediaFileMng.h"
#include "recording/RecordScan.h"

namespace {

// How far back from the cut the time of the last footage is looked for.
constexpr int32_t kTimeLookBack = 64;

// The open media and index descriptors with the media size, passed together to each check.
struct Probe {
    int media;
    int64_t mediaBytes;
    int index;
};

// kCutNone when record `position` names a whole packet inside the media file; else why not.
// The packet's header is read into `header`.
int32_t CheckRecord(const Probe& probe, int32_t position, uint8_t* header)
{
    IndexRecord record{};
    if (PreadUpTo(probe.index, &record, kIndexRecordSize, int64_t{position} * kIndexRecordSize) != kIndexRecordSize) {
        return kCutPastEnd;   // the index shrank: nothing there either
    }
    const int64_t offset = IndexRecordOffset(record);
    if (offset + kTavHeaderSize > probe.mediaBytes ||
        PreadUpTo(probe.media, header, kTavHeaderSize, offset) != kTavHeaderSize) {
        return kCutPastEnd;
    }
    const int32_t headerLength = TavGetHeaderLength(header);
    const uint32_t totalLength = TavGetTotalLength(header);
    if (headerLength < kTavMinHeaderLength || totalLength < static_cast<uint32_t>(headerLength) + 4 ||
        totalLength > kMediaReadCapacity) {
        return kCutNotAPacket;
    }
    return offset + totalLength > probe.mediaBytes ? kCutPastEnd : kCutNone;
}

int64_t LastTimeBefore(const Probe& probe, int32_t end)
{
    uint8_t header[kTavHeaderSize] = {};
    // Walks back at most 64 records from the cut: for end 100 it tries records 99 down to 36 and
    // returns the first with a caption time.
    for (int32_t position = end - 1; position >= 0 && end - position <= kTimeLookBack; --position) {
        if (CheckRecord(probe, position, header) == kCutNone) {
            const int64_t time = PacketWallClock(header);
            if (time >= 0) {
                return time;
            }
        }
    }
    return -1;
}

}  // namespace

int32_t FindRecordingCut(int mediaFd, int64_t mediaBytes, int indexFd, int32_t recordCount, RecordingCut* cut)
{
    if (cut == nullptr || mediaFd < 0 || indexFd < 0 || recordCount < 0 || mediaBytes < 0) {
        return -1;
    }
    *cut = RecordingCut{};
    cut->indexRecords = recordCount;
    if (recordCount == 0) {
        return 0;
    }
    const Probe probe{mediaFd, mediaBytes, indexFd};
    uint8_t header[kTavHeaderSize] = {};
    if (CheckRecord(probe, recordCount - 1, header) == kCutNone) {
        return 0;
    }
    // The last record cannot be read: the first that cannot lies in [low, high].
    int32_t low = 0;
    int32_t high = recordCount - 1;
    // Records below low read and record high does not. With 10 records of which 0..5 read: middle
    // 4 passes (low 5), 7 fails (high 7), 6 fails (high 6), 5 passes (low 6), so firstLost is 6.
    while (low < high) {
        const int32_t middle = low + (high - low) / 2;
        if (CheckRecord(probe, middle, header) == kCutNone) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    cut->firstLost = low;
    // The found record is checked again because the search kept only pass or fail, not the reason.
    cut->reason = CheckRecord(probe, low, header);
    if (cut->reason == kCutNone) {
        cut->reason = kCutPastEnd;   // the file changed under the search
    }
    cut->lastTime = LastTimeBefore(probe, low);
    return 0;
}

int32_t FindRecordingCutOf(const char* mediaPath, const char* indexPath, RecordingCut* cut)
{
    if (cut == nullptr) {
        return -1;
    }
    *cut = RecordingCut{};
    RecordScan scan;
    struct stat status {};
    if (OpenRecordScan(mediaPath, indexPath, &scan) != 0 || fstat(scan.media, &status) != 0) {
        return -1;
    }
    FindRecordingCut(scan.media, status.st_size, scan.index, scan.recordCount, cut);
    // When no record at all can be read, the result becomes no cut, keeping the index's full
    // record count.
    if (cut->firstLost == 0) {
        *cut = RecordingCut{kCutNone, scan.recordCount, -1, -1};
    }
    return 0;
}

std::string GroupedCount(int64_t count)
{
    std::string digits = std::to_string(count < 0 ? -count : count);
    // Inserts a comma every three digits from the right. For 1234567 a comma goes before 567, then
    // before 234, and the loop stops with 1 left.
    for (size_t at = digits.size(); at > 3; at -= 3) {
        digits.insert(at - 3, ",");
    }
    return count < 0 ? "-" + digits : digits;
}

std::string CutDescription(const RecordingCut& cut)
{
    if (!IsCut(cut)) {
        return std::string();
    }
    std::string text = "cut short";
    if (cut.lastTime >= 0) {
        // lastTime is hundredths of a second since the epoch, shown in UTC: 5401296 gives 54012
        // seconds, which is 15:00:12, and 96 hundredths.
        const time_t seconds = static_cast<time_t>(cut.lastTime / 100);
        struct tm calendar {};
        if (gmtime_r(&seconds, &calendar) != nullptr) {
            char when[32] = {};
            snprintf(when, sizeof when, " at %02d:%02d:%02d.%02d", calendar.tm_hour, calendar.tm_min, calendar.tm_sec,
                     static_cast<int>(cut.lastTime % 100));
            text += when;
        }
    }
    const int32_t lost = LostRecords(cut);
    text += ": " + GroupedCount(lost) + (lost == 1 ? " record" : " records");
    text += cut.reason == kCutNotAPacket ? " at bytes that are no packet header" : " past the end of the media file";
    return text;
}

// Why a recording could not be opened, or why reading it stopped: a code set where the reader
// failed, with what it knew there (the files, the record, the offset), and the words a message
// gives it. The readers keep their own result codes; this says why.
#pragma once

#include <cstdint>
#include <string>

// The pair's files as they are opened (the codes up to kFailureIndexEmpty)...
constexpr int32_t kFailureNone = 0;
constexpr int32_t kFailureMediaUnopened = 1;    // `error` tells why
constexpr int32_t kFailureMediaNotFile = 2;     // a folder, a device or a pipe
constexpr int32_t kFailureMediaEmpty = 3;
constexpr int32_t kFailureMediaTooLarge = 4;    // beyond the 2^31 - 1 bytes an offset reaches
constexpr int32_t kFailureIndexMissing = 5;
constexpr int32_t kFailureIndexUnopened = 6;    // `error` tells why
constexpr int32_t kFailureIndexNotFile = 7;
constexpr int32_t kFailureIndexTooLarge = 8;
constexpr int32_t kFailureIndexEmpty = 9;
constexpr int32_t kFailureIndexNoRecord = 10;   // shorter than one record
// ...whether they are a recording at all...
constexpr int32_t kFailureNotARecording = 11;   // no packet where the first records point; `detail` says what is there
// ...and what a record points at.
constexpr int32_t kFailurePastEnd = 12;         // an offset at or past the end of the media file
constexpr int32_t kFailureNoHeader = 13;        // bytes whose lengths describe no packet
constexpr int32_t kFailureCutShort = 14;        // a packet the media file ends inside of
constexpr int32_t kFailureIndexUnread = 15;     // the index cannot be read at `record`
constexpr int32_t kFailureMediaUnread = 16;     // the media file cannot be read at `offset`; `error` tells why

struct RecordingFailure {
    int32_t code = kFailureNone;
    std::string mediaPath;
    std::string indexPath;
    int32_t record = -1;       // in the recording's own index
    int64_t offset = -1;       // where that record points in the media file
    int64_t mediaBytes = -1;   // the media file's size when it failed
    int32_t error = 0;         // errno of the open or read that failed
    int32_t probed = 0;        // kFailureNotARecording: how many records were looked at
    int32_t detail = kFailureNone;   // kFailureNotARecording: what the first of them points at
};

// "the index a.idx is missing", "no packet header where the index points (record 12, offset
// 4096)", "cut short at byte 9000 (record 12, offset 4096)"; files are named by their names
// alone. Empty for kFailureNone.
std::string FailureReason(const RecordingFailure& failure);

// "a.kvr: " and the reason, for a message that names no file otherwise; empty for kFailureNone.
std::string FailureText(const RecordingFailure& failure);

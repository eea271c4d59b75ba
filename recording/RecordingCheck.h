// Whether a pair of files is a recording at all, and what lies where one of its index records
// points. A file of other bytes given as a recording must be refused as it opens, with why,
// rather than open as a grid of made-up channels whose every read then fails.
#pragma once

#include <cstdint>

#include "recording/RecordingFailure.h"

// Records looked at: the first half of them from the start of the index, where the footage
// begins, the rest spread over the records after those, so that a damaged start alone does not
// refuse a recording.
constexpr int32_t kRecordingProbeRecords = 16;

// What lies at `offset` of a media file of `mediaBytes` bytes, `header` holding the `got` bytes
// read there (at most the first 60 are looked at): kFailureNone for a packet the reader takes
// whole (its lengths hold together, it fits the reader's buffer and ends inside the file); else
// kFailurePastEnd, kFailureCutShort (the file ends inside its header or its packet),
// kFailureNoHeader, or kFailureMediaUnread when fewer bytes were read than the file holds there.
int32_t PacketProblem(int64_t offset, int64_t mediaBytes, const uint8_t* header, int64_t got);

// The test of a recording, on the pair open read-only as `mediaFd` (`mediaBytes` long) and
// `indexFd` (holding `recordCount` whole records): at least one of the records probed points at a
// packet PacketProblem takes. A record of random bytes passes with a chance of at most 1 in
// 16,000 (its offset must fall inside the file, at most half of 2^32, and its total length
// within the reader's 512,000 of 2^32), so random bytes almost never pass; a recording fails only
// when none of the records probed can be read, where playing it could find no packet either.
// 0 when the pair passes; else -1 with `failure` saying what record 0 points at:
// kFailureCutShort when the media file ends inside that packet, kFailureMediaUnread or
// kFailureIndexUnread for a read that failed, else kFailureNotARecording (`detail` past the end
// or no header). `failure`'s paths are left as they are.
int32_t CheckRecordingStart(int mediaFd, int64_t mediaBytes, int indexFd, int32_t recordCount,
                            RecordingFailure* failure);

// CheckRecordingStart on the pair at these paths, opened read-only for it; its index's whole
// records all count. An empty index or media file, or one that cannot be opened, is not judged
// here (0): opening tells those apart.
int32_t CheckRecordingStartOf(const char* mediaPath, const char* indexPath, RecordingFailure* failure);

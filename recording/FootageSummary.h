// Where each channel of a recording has pictures and sound, as runs of time, summarised once for
// a time axis at every zoom: level 0 holds the runs as recorded, and each level above joins the
// gaps of the one below that are shorter than its own join distance, so an axis that shows a
// whole day draws a few hundred runs a lane, never every record.
//
// It is built from the index and each record's 60-byte packet header (never a payload), through
// file handles of its own, read-only, so it can be built on a thread beside playback.
#pragma once

#include <cstdint>
#include <vector>

#include "recording/RecordingSet.h"
#include "recording/ScanProgress.h"

// Two pictures (or two sound packets) of a channel at most this far apart, in hundredths of a
// second, belong to one run; a longer pause shows as a gap. Two seconds: the distance at which a
// synchronised seek draws a view dimmed.
constexpr int64_t kFootageJoinHundredths = 200;
// Level k joins gaps up to kFootageJoinHundredths x 4^k: 2 s, 8 s, 32 s, ... about 97 days.
constexpr int32_t kFootageLevels = 12;

struct FootageRun {
    int64_t first;   // caption time of the run's first record, UTC hundredths since 1970
    int64_t last;    // and of its last (equal to first for a run of one record)
};

struct FootageLane {
    int32_t channelNumber = -1;   // unit x 4 + channel - 1
    // Sorted by time, disjoint, at each level. Level 0 holds every run as recorded.
    std::vector<FootageRun> video[kFootageLevels];
    std::vector<FootageRun> audio[kFootageLevels];
};

struct FootageSummary {
    // One lane per channel, in ascending channel number: the grid's order of views. The channels
    // are those the media file manager lists for the same index (at most kMaxChannels).
    std::vector<FootageLane> lanes;
    int64_t first = -1;   // the earliest time of any record; -1 when no record has a time
    int64_t last = -1;    // the latest
    int32_t records = 0;  // index records read, whatever their kind or channel
    // Video and sound records left out: no date in the header, or a header that cannot be read.
    int32_t untimed = 0;

    // Bytes held by the runs, for the memory figures.
    size_t MemoryBytes() const;
};

// Reads the index of the pair and the header of each record's packet and fills `summary`.
// 0; kMediaOpenFailed when a file cannot be opened for reading; kScanCancelled when
// `progress->cancel` was raised (then `summary` is empty). A record whose header cannot be read
// or gives no date is counted in `untimed` and leaves a hole. `progress` may be null.
int32_t BuildFootageSummary(const char* mediaPath, const char* indexPath, FootageSummary* summary,
                            ScanProgress* progress);

// The same over every recording of a set, by time: one lane per channel of the whole set.
int32_t BuildSetFootageSummary(const RecordingSet& set, FootageSummary* summary, ScanProgress* progress);

// The level to draw with when one pixel stands for `hundredthsPerPixel`: the coarsest whose join
// distance is at most a pixel's worth of time, so every gap it joined is narrower than a pixel.
int32_t FootageLevelFor(int64_t hundredthsPerPixel);

// The index of the first run of `runs` that ends at or after `from` (runs.size() when none does).
size_t FirstRunFrom(const std::vector<FootageRun>& runs, int64_t from);

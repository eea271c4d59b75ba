// Every event of a recording, read once: each video packet's event record composed into its text
// with the built-in composer (as a view would draw it over the picture), and the packets of one
// channel that carry the same text one after another merged into one event with its first and
// last time and record. Built from the index, each packet's header and its option area (never a
// picture), through file handles of its own, read-only, so it can be built beside playback.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "recording/RecordingSet.h"
#include "recording/ScanProgress.h"
#include "video/EventFilter.h"

struct RecordingEvent {
    int32_t channelNumber = -1;   // unit x 4 + channel - 1
    int64_t first = -1;           // caption time of its first and last packet, UTC hundredths since 1970
    int64_t last = -1;
    int32_t firstRecord = -1;     // index positions of those packets
    int32_t lastRecord = -1;
    std::string text;             // the composed items, joined by single blanks
};

struct EventIndex {
    // In order of first time, then channel number, then first record.
    std::vector<RecordingEvent> events;
    int32_t records = 0;   // index records read
    int32_t damaged = 0;   // event records skipped because they could not be trusted
};

// Reads the pair and fills `index`. 0; kMediaOpenFailed when a file cannot be opened for reading;
// kScanCancelled when `progress->cancel` was raised (then `index` is empty). `progress` may be
// null.
int32_t BuildEventIndex(const char* mediaPath, const char* indexPath, EventIndex* index, ScanProgress* progress);

// The same over every recording of a set; events' records are the set's positions.
int32_t BuildSetEventIndex(const RecordingSet& set, EventIndex* index, ScanProgress* progress);

// The positions in `index.events` of the events `filter` lets through, in order.
void FilterEvents(const EventIndex& index, const EventFilter& filter, std::vector<int32_t>* rows);
// The same for the events whose text contains `text` (ignoring the case of letters; "" matches
// every text) and whose channel is `channelNumber` (-1: any).
void FilterEvents(const EventIndex& index, const std::string& text, int32_t channelNumber,
                  std::vector<int32_t>* rows);

// From `time`: the first event `filter` lets through that begins strictly after it (`direction`
// 1), or the last that begins strictly before it (-1). Events that begin at one instant are one
// stop: from that instant the next is the first that begins later. Its position in
// `index.events`, or -1 when there is none that way.
int32_t AdjacentEvent(const EventIndex& index, int64_t time, int32_t direction, const EventFilter& filter);

// The event going on at `time` (its first time at or before it and its last at or after it), of
// `channelNumber` (-1: any); the one that began last when several are. Its position, or -1.
int32_t EventAt(const EventIndex& index, int64_t time, int32_t channelNumber);

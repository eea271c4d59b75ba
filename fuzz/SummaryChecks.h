// What the summaries of a recording (or a set) promise whatever its files hold, checked after a
// build from outside bytes: the time axis's footage at every zoom, and the event index with its
// searches.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "recording/FootageSummary.h"
#include "recording/MediaFileMng.h"
#include "video/EventIndex.h"

// Each level's runs sorted, whole, inside the summary's span and farther apart than the level
// joins; each run inside one of the level above.
inline void CheckFootageRuns(const std::vector<FootageRun> (&levels)[kFootageLevels], const FootageSummary& summary)
{
    for (int32_t level = 0; level < kFootageLevels; ++level) {
        const std::vector<FootageRun>& runs = levels[level];
        const int64_t join = kFootageJoinHundredths << (2 * level);
        for (size_t i = 0; i < runs.size(); ++i) {
            FUZZ_CHECK(runs[i].first <= runs[i].last);
            FUZZ_CHECK(runs[i].first >= summary.first && runs[i].last <= summary.last);
            FUZZ_CHECK(i == 0 || runs[i].first - runs[i - 1].last > join);
            if (level + 1 < kFootageLevels) {
                const std::vector<FootageRun>& above = levels[level + 1];
                const size_t holder = FirstRunFrom(above, runs[i].first);
                FUZZ_CHECK(holder < above.size() && above[holder].first <= runs[i].first &&
                           above[holder].last >= runs[i].last);
            }
        }
    }
}

// `records`: the records the summary could have read at most.
inline void CheckFootageSummary(const FootageSummary& summary, int32_t records)
{
    FUZZ_CHECK(summary.records >= 0 && summary.records <= records);
    FUZZ_CHECK(summary.untimed >= 0 && summary.untimed <= summary.records);
    FUZZ_CHECK((summary.first < 0) == (summary.last < 0) && summary.first <= summary.last);
    FUZZ_CHECK(summary.lanes.size() <= static_cast<size_t>(kMaxChannels));
    for (size_t i = 0; i < summary.lanes.size(); ++i) {
        const FootageLane& lane = summary.lanes[i];
        FUZZ_CHECK(i == 0 || summary.lanes[i - 1].channelNumber < lane.channelNumber);
        FUZZ_CHECK(summary.first >= 0 || (lane.video[0].empty() && lane.audio[0].empty()));
        CheckFootageRuns(lane.video, summary);
        CheckFootageRuns(lane.audio, summary);
    }
    FUZZ_CHECK(summary.MemoryBytes() >= summary.lanes.size() * sizeof(FootageLane));
    for (const int64_t perPixel : {int64_t{0}, int64_t{1}, kFootageJoinHundredths * 4, summary.last - summary.first}) {
        const int32_t level = FootageLevelFor(perPixel);
        FUZZ_CHECK(level >= 0 && level < kFootageLevels);
    }
}

// The lanes are the channels the media file manager lists for the same recording.
inline void CheckLanesAreChannels(const FootageSummary& summary, const MediaFileMng& manager)
{
    FUZZ_CHECK(summary.lanes.size() == static_cast<size_t>(manager.channelCount));
    for (size_t i = 0; i < summary.lanes.size(); ++i) {
        FUZZ_CHECK(summary.lanes[i].channelNumber == manager.channels[i]);
    }
}

inline bool IsChannelOf(const MediaFileMng& manager, int32_t channelNumber)
{
    return std::find(manager.channels, manager.channels + manager.channelCount, channelNumber) !=
           manager.channels + manager.channelCount;
}

// `records`: the records of the recording or set; `inFileOrder`: a single recording, whose events
// run forwards through its records.
inline void CheckEventIndex(const EventIndex& index, int32_t records, bool inFileOrder)
{
    FUZZ_CHECK(index.records >= 0 && index.records <= records);
    FUZZ_CHECK(index.damaged >= 0 && index.damaged <= index.records);
    FUZZ_CHECK(index.events.size() <= static_cast<size_t>(index.records));
    const EventFilter everything;
    for (size_t i = 0; i < index.events.size(); ++i) {
        const RecordingEvent& event = index.events[i];
        // A record whose items all compose to nothing is an event without words, not a fault.
        FUZZ_CHECK(event.first >= 0 && event.last >= 0);
        FUZZ_CHECK(event.firstRecord >= 0 && event.firstRecord < records && event.lastRecord >= 0 &&
                   event.lastRecord < records);
        FUZZ_CHECK(!inFileOrder || event.firstRecord <= event.lastRecord);
        if (i > 0) {
            const RecordingEvent& before = index.events[i - 1];
            FUZZ_CHECK(before.first < event.first ||
                       (before.first == event.first && (before.channelNumber < event.channelNumber ||
                                                        (before.channelNumber == event.channelNumber &&
                                                         before.firstRecord <= event.firstRecord))));
        }
        // The searches around it land on events that answer them.
        for (const int64_t time : {event.first - 1, event.first, event.last, event.last + 1}) {
            const int32_t next = AdjacentEvent(index, time, 1, everything);
            FUZZ_CHECK(next == -1 || (next >= 0 && static_cast<size_t>(next) < index.events.size() &&
                                      index.events[static_cast<size_t>(next)].first > time));
            const int32_t previous = AdjacentEvent(index, time, -1, everything);
            FUZZ_CHECK(previous == -1 || (previous >= 0 && static_cast<size_t>(previous) < index.events.size() &&
                                          index.events[static_cast<size_t>(previous)].first < time));
            for (const int32_t channel : {-1, event.channelNumber}) {
                const int32_t at = EventAt(index, time, channel);
                FUZZ_CHECK(at == -1 || (at >= 0 && static_cast<size_t>(at) < index.events.size()));
                if (at >= 0) {
                    const RecordingEvent& found = index.events[static_cast<size_t>(at)];
                    FUZZ_CHECK(found.first <= time && found.last >= time);
                    FUZZ_CHECK(channel < 0 || found.channelNumber == channel);
                }
            }
        }
    }
    std::vector<int32_t> rows;
    FilterEvents(index, std::string(), -1, &rows);
    FUZZ_CHECK(rows.size() == index.events.size());
}

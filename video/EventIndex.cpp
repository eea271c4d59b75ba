#include "video/EventIndex.h"

#include <algorithm>
#include <memory>

#include "recording/CaptionText.h"
#include "recording/IndexRecord.h"
#include "recording/MediaFileMng.h"
#include "recording/RecordScan.h"
#include "video/BuiltInLogComposer.h"
#include "video/ComposerLayout.h"
#include "video/EventText.h"

namespace {

// What the scan keeps besides the index: the channels as the views list them, and for each the
// event its packets are extending (a position in `events`, -1 for none).
struct EventScan {
    ScanChannels channels;
    int32_t open[kMaxChannels];
    BuiltInLogComposer composer;
    ComposerLayout layout;
    std::string text;

    EventScan()
    {
        std::fill(std::begin(open), std::end(open), -1);
        std::copy_n(composer.GetLayout(), kComposerLayoutSize, layout.bytes);
        text.reserve(kMaxComposerItems * kComposerTextCapacity);
    }
};

void IndexRecordEvent(const IndexRecord& record, int32_t position, RecordScan& files, EventScan& scan,
                      EventIndex& index)
{
    const int32_t channelNumber = IndexRecordChannelNumber(record);
    // Every record counts for the table, as for the media file manager's; a channel it leaves out
    // has no view, and its events are not listed.
    const int32_t slot = ScanChannelSlot(scan.channels, channelNumber);
    if (slot < 0 || !IndexKindIsVideo(record.kind)) {
        return;
    }
    const uint8_t* packet = ScanPacketAt(files, IndexRecordOffset(record), true);
    if (packet == nullptr) {
        return;
    }
    const int32_t composed = ComposeEventText(packet, scan.composer, scan.layout, kEventEverySource,
                                              EventTextJoin::kNonEmptyItems, &scan.text);
    if (composed == kEventTextDamaged) {
        ++index.damaged;
        return;
    }
    const int64_t time = PacketWallClock(packet);
    if (composed != kEventTextComposed || time < 0) {
        return;
    }
    // Packets of other kinds, or without a record, between two that carry the same text leave
    // the event open: the text holds the time the event began, so a new one reads differently.
    const int32_t open = scan.open[slot];
    if (open >= 0 && index.events[static_cast<size_t>(open)].text == scan.text) {
        RecordingEvent& event = index.events[static_cast<size_t>(open)];
        event.last = time;
        event.lastRecord = position;
        return;
    }
    scan.open[slot] = static_cast<int32_t>(index.events.size());
    index.events.push_back(RecordingEvent{channelNumber, time, time, position, position, scan.text});
}

bool BeginsBefore(const RecordingEvent& a, const RecordingEvent& b)
{
    if (a.first != b.first) {
        return a.first < b.first;
    }
    if (a.channelNumber != b.channelNumber) {
        return a.channelNumber < b.channelNumber;
    }
    return a.firstRecord < b.firstRecord;
}

// The first event that begins at or after `time` (`strictlyAfter`: after it).
size_t FirstBeginning(const std::vector<RecordingEvent>& events, int64_t time, bool strictlyAfter)
{
    const auto found = std::partition_point(events.begin(), events.end(), [time, strictlyAfter](const RecordingEvent& event) {
        return strictlyAfter ? event.first <= time : event.first < time;
    });
    return static_cast<size_t>(found - events.begin());
}

// The events in order of their beginning once the scan is over; none when it gave up.
int32_t FinishEventIndex(int32_t visited, int32_t read, EventIndex* index)
{
    if (visited != 0) {
        *index = EventIndex{};
        return visited;
    }
    index->records = read;
    std::sort(index->events.begin(), index->events.end(), BeginsBefore);
    index->events.shrink_to_fit();
    return 0;
}

}  // namespace

int32_t BuildEventIndex(const char* mediaPath, const char* indexPath, EventIndex* index, ScanProgress* progress)
{
    if (index == nullptr) {
        return kMediaOpenFailed;
    }
    *index = EventIndex{};
    RecordScan files;
    if (OpenRecordScan(mediaPath, indexPath, &files) != 0) {
        return kMediaOpenFailed;
    }
    auto scan = std::make_unique<EventScan>();
    int32_t read = 0;
    const int32_t visited = VisitIndexRecords(files, progress, [&](const IndexRecord& record, int32_t position) {
        IndexRecordEvent(record, position, files, *scan, *index);
    }, &read);
    return FinishEventIndex(visited, read, index);
}

int32_t BuildSetEventIndex(const RecordingSet& set, EventIndex* index, ScanProgress* progress)
{
    if (index == nullptr) {
        return kMediaOpenFailed;
    }
    *index = EventIndex{};
    auto scan = std::make_unique<EventScan>();
    int32_t read = 0;
    const int32_t visited = VisitSetRecords(set, progress, [&](const IndexRecord& record, int32_t position, RecordScan& files) {
        IndexRecordEvent(record, position, files, *scan, *index);
    }, &read);
    return FinishEventIndex(visited, read, index);
}

void FilterEvents(const EventIndex& index, const EventFilter& filter, std::vector<int32_t>* rows)
{
    rows->clear();
    for (size_t i = 0; i < index.events.size(); ++i) {
        if (filter.Passes(index.events[i])) {
            rows->push_back(static_cast<int32_t>(i));
        }
    }
}

void FilterEvents(const EventIndex& index, const std::string& text, int32_t channelNumber,
                  std::vector<int32_t>* rows)
{
    FilterEvents(index, EventFilter(text, channelNumber), rows);
}

int32_t AdjacentEvent(const EventIndex& index, int64_t time, int32_t direction, const EventFilter& filter)
{
    const std::vector<RecordingEvent>& events = index.events;
    if (direction > 0) {
        for (size_t i = FirstBeginning(events, time, true); i < events.size(); ++i) {
            if (filter.Passes(events[i])) {
                return static_cast<int32_t>(i);
            }
        }
        return -1;
    }
    for (size_t i = FirstBeginning(events, time, false); i > 0; --i) {
        if (filter.Passes(events[i - 1])) {
            // The stop's first event, as going forwards finds it.
            return AdjacentEvent(index, events[i - 1].first - 1, 1, filter);
        }
    }
    return -1;
}

int32_t EventAt(const EventIndex& index, int64_t time, int32_t channelNumber)
{
    // Events are in order of their first time only: any of those that began by `time` may still
    // be going on, so they are looked at from the latest back.
    const std::vector<RecordingEvent>& events = index.events;
    for (size_t i = FirstBeginning(events, time, true); i > 0; --i) {
        const RecordingEvent& event = events[i - 1];
        if (event.last >= time && (channelNumber < 0 || event.channelNumber == channelNumber)) {
            return static_cast<int32_t>(i - 1);
        }
    }
    return -1;
}

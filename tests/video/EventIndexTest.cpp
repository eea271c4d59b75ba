// The event index: packets of one channel with the same text merged into one event, records that
// cannot be trusted counted and skipped, the filter and the lookups at their edges, and the text
// a view draws for the same packet.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "recording/MediaFileMng.h"
#include "tests/support/RecordingFixture.h"
#include "tests/support/TavReportLog.h"
#include "tests/video/EventFixtures.h"
#include "tests/video/VideoFixtures.h"
#include "video/BuiltInLogComposer.h"
#include "video/CameraFeed.h"
#include "video/ComposerLayout.h"
#include "video/EventIndex.h"
#include "video/EventText.h"
#include "video/FrameDecoder.h"

namespace {

// kGate and kGateLater differ only in their begin time, 0 and 1 second. That makes their texts
// differ ("00:00:00" against "00:00:01"), and that difference alone keeps them from merging.
const EventSpec kGate = EventOf(kEventKindMotion, 3, 0, "Gate");
const EventSpec kGateLater = EventOf(kEventKindMotion, 3, 1, "Gate");
const EventSpec kDoor = EventOf(kEventKindAlarm, 2, 0, "Door");

// Builds from the writer's media and index paths. Progress is optional, and the cancel test uses
// it to stop the scan.
int32_t Build(const RecordingFiles& files, EventIndex* index, ScanProgress* progress = nullptr)
{
    return BuildEventIndex(files.media.c_str(), files.index.c_str(), index, progress);
}

// Channel 0 repeats one event over several packets, with a packet without a record, a sound
// packet and unreadable records in between, then begins two more; channel 1 carries another at
// the same times (written first), with a hidden and an undated record of other texts in between,
// ending with a packet whose option area is longer than the read window; channel 5 holds only
// damaged records. The last packet is cut inside its option area.
void WriteEventRecording(const RecordingFiles& files)
{
    RecordingWriter writer;
    ASSERT_EQ(writer.Create(files.media, files.index), 0);
    const auto put = [&writer](const PacketSpec& spec, int32_t kind = -1) {
        ASSERT_GE(writer.WritePacket(spec, kind), 0);
    };
    // The trailing numbers are record indexes, which are what Expected.firstRecord and lastRecord
    // refer to.
    put(EventPacket(1, 0, kDoor));                                    // 0
    put(EventPacket(0, 0, kGate));                                    // 1
    put(TimedVideoPacket(0, 10));                                     // 2
    PacketSpec sound = TimedVideoPacket(0, 10);
    sound.type = 0x92;
    put(sound, 0x12);                                                 // 3
    put(EventPacket(0, 20, kGate));                                   // 4
    put(EventPacket(1, 20, kDoor));                                   // 5
    put(EventPacket(0, 30, kGate));                                   // 6
    PacketSpec shortHead = TimedVideoPacket(5, 40);
    // An 8-byte option filled with 0x87 is too short to hold an event record. It is one of the
    // three records counted as damaged, together with 11 and 13.
    shortHead.options = {PacketOptionSpec{kEventOptionKind, std::vector<uint8_t>(8, 0x87)}};
    put(shortHead);                                                   // 7: damaged
    // An index record that points past the media end still counts among the 17 records, but not
    // among the damaged ones.
    ASSERT_EQ(writer.WriteIndexRecord(MakeIndexRecord(0, 1, 0x00, 0x7FFFFF00u)), 0);   // 8: past the end
    put(EventPacket(0, 50, kGateLater));                              // 9
    put(EventPacket(0, 60, kGate));                                   // 10
    EventSpec undated = kGate;
    undated.time = 0x80000000u;
    put(EventPacket(5, 70, undated));                                 // 11: damaged
    EventSpec hidden = EventOf(kEventKindAlarm, 2, 8, "Door");
    // A record without the show flag is skipped without being counted as damaged. It does not
    // split channel 1's Door event, which runs from record 0 to record 15.
    hidden.flags = static_cast<uint8_t>(kEventFlagsShown & ~kEventFlagShow);
    put(EventPacket(1, 80, hidden));                                  // 12: not shown
    PacketSpec claimed = TimedVideoPacket(5, 90);
    // The extra mask claims option 8, but the packet carries no option, so this record is counted
    // as damaged.
    claimed.extraMaskBits = 1u << (kEventOptionKind - 1);
    put(claimed);                                                     // 13: damaged
    PacketSpec noDate = EventPacket(1, 95, EventOf(kEventKindAlarm, 2, 9, "Door"));
    // A packet with no date is also skipped without being damaged or breaking the Door run.
    noDate.time = 0;
    noDate.month = 0;
    put(noDate);                                                      // 14: no date
    PacketSpec wide = EventPacket(1, 100, kDoor);
    constexpr int32_t kPadding = 20000;
    // The header is widened by kPadding beyond its option. The option is still read, and record 15
    // ends channel 1's event at time 100.
    wide.headerLength = kTavMinHeaderLength + static_cast<int32_t>(wide.options[0].data.size()) + 2 + kPadding;
    wide.payload.assign(kPadding + 16, 0);
    put(wide);                                                        // 15
    PacketSpec cut = EventPacket(0, 110, kGateLater);
    // Only the header and 10 more bytes are written, so the option is cut off. Record 16 is
    // counted but adds no event.
    cut.writtenBytes = kTavHeaderSize + 10;
    put(cut);                                                         // 16: cut
    ASSERT_EQ(writer.Close(), 0);
}

// first and last are hundredths past the base time. ExpectEvents turns them into wall-clock
// hundredths with EventBaseAt.
struct Expected {
    int32_t channelNumber;
    int64_t first;
    int64_t last;
    int32_t firstRecord;
    int32_t lastRecord;
    const char* text;
};

void ExpectEvents(const EventIndex& index, const std::vector<Expected>& expected)
{
    // ASSERT rather than EXPECT, so the loop never indexes past the events that were built.
    ASSERT_EQ(index.events.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const RecordingEvent& event = index.events[i];
        const Expected& want = expected[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(event.channelNumber, want.channelNumber);
        EXPECT_EQ(event.first, EventBaseAt(want.first));
        EXPECT_EQ(event.last, EventBaseAt(want.last));
        EXPECT_EQ(event.firstRecord, want.firstRecord);
        EXPECT_EQ(event.lastRecord, want.lastRecord);
        EXPECT_EQ(event.text, want.text);
    }
}

// First times 100, 100, 400, 500, 600, in the index's order; event i stands at record 10 x i.
EventIndex HandMadeIndex()
{
    // Every event's first and last record are both 10 × its position: records 0, 10, 20, 30 and
    // 40.
    const struct {
        int32_t channelNumber;
        int64_t first;
        int64_t last;
        const char* text;
    } events[] = {
        {0, 100, 300, "MOTION Zone 3 00:00:00 Gate"}, {1, 100, 150, "ALARM Input 2 00:00:00 Door"},
        {0, 400, 400, "motion zone 1 00:00:04 Hall"}, {5, 500, 900, "NOTE \xC3\x84rger"},
        {1, 600, 700, ""},
    };
    EventIndex index;
    for (const auto& event : events) {
        const auto record = static_cast<int32_t>(index.events.size()) * 10;
        index.events.push_back(RecordingEvent{event.channelNumber, event.first, event.last, record, record, event.text});
    }
    return index;
}

}  // namespace

TEST(EventIndex, MergesEachChannelsRepeatsAndSkipsWhatCannotBeTrusted)
{
    RecordingFiles files;
    WriteEventRecording(files);
    TavReportLog reports;
    EventIndex index;
    ScanProgress progress;
    ASSERT_EQ(Build(files, &index, &progress), 0);
    // Channel 0's Gate merges records 1, 4 and 6 (times 0 to 30), even with records 2 and 3 in
    // between. Record 9 starts a new event because its text differs, and so does record 10,
    // because its text differs from record 9. The two events starting at time 0 list channel 0
    // first, although channel 1's record was written first.
    EXPECT_EQ(index.records, 17);
    EXPECT_EQ(progress.done.load(), 17);
    EXPECT_EQ(progress.total.load(), 17);
    EXPECT_EQ(index.damaged, 3);
    ExpectEvents(index, {
                            {0, 0, 30, 1, 6, "MOTION Zone 3 00:00:00 Gate"},
                            {1, 0, 100, 0, 15, "ALARM Input 2 00:00:00 Door"},
                            {0, 50, 50, 9, 9, "MOTION Zone 3 00:00:01 Gate"},
                            {0, 60, 60, 10, 10, "MOTION Zone 3 00:00:00 Gate"},
                        });
}

TEST(EventIndex, CancelLeavesItEmptyAndMissingFilesDoNotOpen)
{
    RecordingFiles files;
    WriteEventRecording(files);
    TavReportLog reports;
    EventIndex index;
    ASSERT_EQ(Build(files, &index), 0);
    ASSERT_FALSE(index.events.empty());

    ScanProgress progress;
    // Cancel is set before the build starts. The build returns kScanCancelled and clears the
    // events, records and damaged count left by the earlier build.
    progress.cancel = true;
    EXPECT_EQ(Build(files, &index, &progress), kScanCancelled);
    EXPECT_TRUE(index.events.empty());
    EXPECT_EQ(index.records, 0);
    EXPECT_EQ(index.damaged, 0);

    RecordingFiles missing;
    EXPECT_EQ(Build(missing, &index), kMediaOpenFailed);
    EXPECT_TRUE(index.events.empty());
}

TEST(EventIndex, FilterFoldsAsciiLettersAndKeepsTheChannel)
{
    const EventIndex index = HandMadeIndex();
    const struct {
        const char* text;
        int32_t channel;
        std::vector<int32_t> rows;
    } cases[] = {
        {"", -1, {0, 1, 2, 3, 4}},
        {"", 1, {1, 4}},
        {"motion", -1, {0, 2}},
        {"MoTiOn ZONE 3", -1, {0}},
        {"00:00:0", 0, {0, 2}},
        {"door", 1, {1}},
        {"gate", 1, {}},
        {"\xC3\xA4rger", -1, {}},   // only ASCII letters fold
        {"\xC3\x84RGER", -1, {3}},
        {"zone 1 00:00:04 hall!", -1, {}},
    };
    for (const auto& c : cases) {
        // Pre-filled with 99, so the test shows that FilterEvents replaces the rows rather than
        // appending to them.
        std::vector<int32_t> rows = {99};
        FilterEvents(index, c.text, c.channel, &rows);
        EXPECT_EQ(rows, c.rows) << "'" << c.text << "' on " << c.channel;
    }
}

TEST(EventIndex, AdjacentEventAndEventAtAtTheEdges)
{
    const EventIndex index = HandMadeIndex();
    const struct {
        int64_t time;
        int32_t direction;
        int32_t channel;
        const char* text;
        int32_t found;
    } adjacent[] = {
        {50, 1, -1, "", 0},       {50, -1, -1, "", -1},     // before the first
        {100, 1, -1, "", 2},      {100, -1, -1, "", -1},    // at the first: strictly after, strictly before
        {101, -1, 0, "", 0},      {400, 1, 1, "", 4},
        {101, -1, -1, "", 0},     {101, -1, 1, "", 1},      // two at one instant: one stop, its first
        {600, 1, -1, "", -1},     {10000, -1, -1, "", 4},   // at and after the last
        {10000, -1, 5, "", 3},    {10000, -1, 7, "", -1},   // a channel without events
        {50, 1, -1, "DOOR", 1},   {100, 1, -1, "motion", 2}, {400, 1, -1, "motion", -1},
        {10000, -1, -1, "MOTION", 2}, {10000, -1, 1, "motion", -1},
    };
    for (const auto& c : adjacent) {
        // Searches are strict: forward from 100 skips both events at 100 and finds 2. Backward
        // from 101, where two events share one instant, only the first of them (0) is returned
        // unless the channel picks 1. Text and channel filters apply on top, so "motion" backward
        // on channel 1 finds nothing.
        EXPECT_EQ(AdjacentEvent(index, c.time, c.direction, EventFilter(c.text, c.channel)), c.found)
            << c.time << " " << c.direction << " on " << c.channel << " '" << c.text << "'";
    }
    const struct {
        int64_t time;
        int32_t channel;
        int32_t found;
    } at[] = {
        {99, -1, -1}, {100, -1, 1},  {100, 0, 0},  {200, -1, 0},  {300, -1, 0}, {301, -1, -1},
        {650, -1, 4}, {650, 5, 3},   {800, -1, 3}, {900, 1, -1},  {901, -1, -1},
    };
    // Ends are inclusive: 300 still finds event 0 and 301 finds nothing. Where two events cover a
    // time, as at 100 and 650, the one later in the index is returned unless the channel picks the
    // other.
    for (const auto& c : at) {
        EXPECT_EQ(EventAt(index, c.time, c.channel), c.found) << c.time << " on " << c.channel;
    }
}

TEST(EventIndex, ListsTheTextAViewDrawsForTheSamePacket)
{
    EventSpec full = EventOf(kEventKindMotion, 3, 7, "Gate");
    full.texts.push_back("north side");
    const EventSpec withoutPlace = EventOf(kEventKindNote, 0, 9, "Shift change");
    RecordingFiles files;
    std::vector<std::vector<uint8_t>> packets;
    {
        RecordingWriter writer;
        ASSERT_EQ(writer.Create(files.media, files.index), 0);
        for (const EventSpec& event : {full, withoutPlace}) {
            // Each packet's bytes are written directly, with an index record pointing at their
            // offset. The second packet is dated 100 hundredths past the base time.
            packets.push_back(JpegPacketWith(EventPacket(0, static_cast<int64_t>(packets.size()) * 100, event), 64, 48));
            const auto offset = static_cast<uint32_t>(writer.MediaOffset());
            ASSERT_EQ(writer.WriteMediaBytes(packets.back().data(), packets.back().size()), 0);
            ASSERT_EQ(writer.WriteIndexRecord(MakeIndexRecord(0, 1, 0x00, offset)), 0);
        }
        ASSERT_EQ(writer.Close(), 0);
    }
    EventIndex index;
    ASSERT_EQ(Build(files, &index), 0);
    ASSERT_EQ(index.events.size(), 2u);

    BuiltInLogComposer composer;
    ComposerLayout layout;
    memcpy(layout.bytes, composer.GetLayout(), kComposerLayoutSize);
    FeedSettings settings;
    settings.composer = &composer;
    settings.composerLayout = &layout;
    // kEventEverySource lets the composer draw events from any source, so both packets are
    // composed.
    settings.overlaySourceMask = kEventEverySource;
    CameraFeed feed;
    ASSERT_EQ(feed.Create(), 0);
    bool captionChanged = false;
    // Every item has text: the view draws each followed by a blank.
    ASSERT_EQ(feed.TakeVideo(packets[0].data(), static_cast<uint32_t>(packets[0].size()), settings, &captionChanged),
              kDecodeOk);
    EXPECT_EQ(index.events[0].text, "MOTION Zone 3 00:00:07 Gate north side");
    // The overlay text is the listed text plus one blank, since the view follows every item with a
    // blank.
    EXPECT_EQ(feed.OverlayText(), index.events[0].text + " ");
    // An item without text leaves two blanks in the view and nothing in the list.
    ASSERT_EQ(feed.TakeVideo(packets[1].data(), static_cast<uint32_t>(packets[1].size()), settings, &captionChanged),
              kDecodeOk);
    EXPECT_EQ(index.events[1].text, "NOTE 00:00:09 Shift change");
    // The note has no place, so its empty item leaves two blanks in the view, while the listed
    // text skips it.
    EXPECT_EQ(feed.OverlayText(), "NOTE  00:00:09 Shift change  ");
}

// The runs of pictures and sound each channel has, summarised from the index and packet headers:
// the runs as written, clocks that jump back, damaged records, the coarser levels, and the
// lookups a time axis draws with.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "recording/FootageSummary.h"
#include "recording/MediaFileMng.h"
#include "tests/support/RecordingFixture.h"

namespace {

constexpr uint32_t kBaseSeconds = 1590969600u;   // 2020-06-01 00:00:00 UTC

int64_t At(int64_t hundredths)
{
    return int64_t{kBaseSeconds} * 100 + hundredths;
}

using Runs = std::vector<std::pair<int64_t, int64_t>>;

// Runs as hundredths past the base time, for readable expectations.
Runs Relative(const std::vector<FootageRun>& runs)
{
    Runs relative;
    for (const FootageRun& run : runs) {
        relative.emplace_back(run.first - At(0), run.last - At(0));
    }
    return relative;
}

struct Packet {
    int64_t time;
    PacketSpec spec;
    int32_t kind = -1;   // -1: the kind a recorder gives the packet
};

// A picture (or sound) packet of `channelNumber` at `hundredths` past the base time.
Packet TimedPacket(int64_t hundredths, int32_t channelNumber, bool video = true)
{
    Packet packet{hundredths, MarkedPacket(1, static_cast<uint16_t>(channelNumber / 4),
                                           static_cast<uint16_t>(channelNumber % 4 + 1), video ? 0x44 : 0x92)};
    packet.spec.time = kBaseSeconds + static_cast<uint32_t>(hundredths / 100);
    packet.spec.hundredths = static_cast<uint8_t>(hundredths % 100);
    return packet;
}

// One packet every `step` from `from` to `to`, appended to `packets`.
void AddStream(std::vector<Packet>& packets, int32_t channelNumber, bool video, int64_t from, int64_t to, int64_t step)
{
    for (int64_t t = from; t <= to; t += step) {
        packets.push_back(TimedPacket(t, channelNumber, video));
    }
}

// Writes the packets in order of time (as written, for equal times).
bool WriteInTimeOrder(const RecordingFiles& files, std::vector<Packet> packets)
{
    std::stable_sort(packets.begin(), packets.end(), [](const Packet& a, const Packet& b) { return a.time < b.time; });
    RecordingWriter writer;
    if (writer.Create(files.media, files.index) != 0) {
        return false;
    }
    for (const Packet& packet : packets) {
        writer.WritePacket(packet.spec, packet.kind);
    }
    return writer.Close() == 0;
}

int32_t Build(const RecordingFiles& files, FootageSummary* summary, ScanProgress* progress = nullptr)
{
    return BuildFootageSummary(files.media.c_str(), files.index.c_str(), summary, progress);
}

const FootageLane* LaneFor(const FootageSummary& summary, int32_t channelNumber)
{
    for (const FootageLane& lane : summary.lanes) {
        if (lane.channelNumber == channelNumber) {
            return &lane;
        }
    }
    return nullptr;
}

// At every level the runs are sorted and apart by more than the level's join distance.
void ExpectSortedAndApart(const FootageSummary& summary)
{
    for (size_t l = 1; l < summary.lanes.size(); ++l) {
        EXPECT_LT(summary.lanes[l - 1].channelNumber, summary.lanes[l].channelNumber);
    }
    for (const FootageLane& lane : summary.lanes) {
        for (int32_t level = 0; level < kFootageLevels; ++level) {
            const int64_t join = kFootageJoinHundredths << (2 * level);
            for (const std::vector<FootageRun>* runs : {&lane.video[level], &lane.audio[level]}) {
                for (size_t i = 0; i < runs->size(); ++i) {
                    EXPECT_LE((*runs)[i].first, (*runs)[i].last);
                    if (i > 0) {
                        EXPECT_GT((*runs)[i].first - (*runs)[i - 1].last, join)
                            << "channel " << lane.channelNumber << ", level " << level << ", run " << i;
                    }
                }
            }
        }
    }
}

TEST(FootageSummaryTest, ChannelsAtTheirOwnRatesGiveTheRunsWritten)
{
    RecordingFiles files;
    std::vector<Packet> packets;
    AddStream(packets, 4, true, 0, 957, 33);   // listed first in the file, laid out third
    AddStream(packets, 0, true, 0, 996, 4);
    AddStream(packets, 0, false, 0, 980, 20);
    AddStream(packets, 1, true, 0, 400, 10);
    AddStream(packets, 1, true, 900, 1200, 10);   // half a second past the join distance
    // A record of another kind is counted but gives no run.
    packets.push_back(TimedPacket(5000, 0));
    packets.back().kind = 0x05;
    ASSERT_TRUE(WriteInTimeOrder(files, packets));

    FootageSummary summary;
    ScanProgress progress;
    ASSERT_EQ(Build(files, &summary, &progress), 0);
    ASSERT_EQ(summary.lanes.size(), 3u);
    EXPECT_EQ(summary.lanes[0].channelNumber, 0);
    EXPECT_EQ(summary.lanes[1].channelNumber, 1);
    EXPECT_EQ(summary.lanes[2].channelNumber, 4);
    EXPECT_EQ(Relative(summary.lanes[0].video[0]), (Runs{{0, 996}}));
    EXPECT_EQ(Relative(summary.lanes[0].audio[0]), (Runs{{0, 980}}));
    EXPECT_EQ(Relative(summary.lanes[1].video[0]), (Runs{{0, 400}, {900, 1200}}));
    EXPECT_TRUE(summary.lanes[1].audio[0].empty());
    EXPECT_EQ(Relative(summary.lanes[2].video[0]), (Runs{{0, 957}}));
    EXPECT_EQ(Relative(summary.lanes[1].video[1]), (Runs{{0, 1200}}));
    ExpectSortedAndApart(summary);

    EXPECT_EQ(summary.first, At(0));
    EXPECT_EQ(summary.last, At(1200));
    EXPECT_EQ(summary.records, static_cast<int32_t>(packets.size()));
    EXPECT_EQ(summary.untimed, 0);
    EXPECT_EQ(progress.total, summary.records);
    EXPECT_EQ(progress.done, summary.records);
    EXPECT_GT(summary.MemoryBytes(), 0u);
}

TEST(FootageSummaryTest, AClockThatJumpsBackGivesSortedDisjointRuns)
{
    RecordingFiles files;
    RecordingWriter writer;
    ASSERT_EQ(writer.Create(files.media, files.index), 0);
    std::vector<Packet> packets;
    // 10 s to 20 s; back to 0 s up to 5 s, a step back within the run; then on from 14 s, over
    // what was recorded first, to 30 s.
    AddStream(packets, 0, true, 1000, 2000, 4);
    AddStream(packets, 0, true, 0, 500, 4);
    packets.push_back(TimedPacket(420, 0));
    AddStream(packets, 0, true, 1400, 3000, 4);
    for (const Packet& packet : packets) {
        writer.WritePacket(packet.spec);
    }
    ASSERT_EQ(writer.Close(), 0);

    FootageSummary summary;
    ASSERT_EQ(Build(files, &summary, nullptr), 0);
    ASSERT_EQ(summary.lanes.size(), 1u);
    EXPECT_EQ(Relative(summary.lanes[0].video[0]), (Runs{{0, 500}, {1000, 3000}}));
    EXPECT_EQ(Relative(summary.lanes[0].video[1]), (Runs{{0, 3000}}));
    ExpectSortedAndApart(summary);
    EXPECT_EQ(summary.first, At(0));
    EXPECT_EQ(summary.last, At(3000));
}

TEST(FootageSummaryTest, DamagedRecordsAreUntimedAndLeaveAHole)
{
    RecordingFiles files;
    RecordingWriter writer;
    ASSERT_EQ(writer.Create(files.media, files.index), 0);
    int32_t damaged = 0;
    for (int64_t t = 0; t <= 1000; t += 10) {
        if (t % 20 == 0) {
            writer.WritePacket(TimedPacket(t, 1, false).spec);   // sound of another channel, whole
        }
        if (t < 300 || t > 700) {
            writer.WritePacket(TimedPacket(t, 0).spec);
            continue;
        }
        ++damaged;
        switch (t / 10 % 3) {
        case 0:   // past the end of the media file
            writer.WriteIndexRecord(MakeIndexRecord(0, 1, 0x00, 0x7FFFFF00u));
            break;
        case 1:   // beyond any position of the format
            writer.WriteIndexRecord(MakeIndexRecord(0, 1, 0x00, 0xFFFFFFF0u));
            break;
        default: {   // a header without a date
            PacketSpec spec = TimedPacket(t, 0).spec;
            spec.time = 0;
            spec.month = 0;
            writer.WritePacket(spec);
            break;
        }
        }
    }
    // A last packet cut short inside its header, at the end of the media file.
    PacketSpec cut = TimedPacket(1010, 0).spec;
    cut.writtenBytes = 30;
    writer.WritePacket(cut);
    ++damaged;
    const auto records = static_cast<int32_t>(writer.RecordsWritten());
    ASSERT_EQ(writer.Close(), 0);

    FootageSummary summary;
    ASSERT_EQ(Build(files, &summary), 0);
    EXPECT_EQ(summary.records, records);
    EXPECT_EQ(summary.untimed, damaged);
    ASSERT_EQ(summary.lanes.size(), 2u);
    EXPECT_EQ(Relative(summary.lanes[0].video[0]), (Runs{{0, 290}, {710, 1000}}));
    EXPECT_EQ(Relative(summary.lanes[1].audio[0]), (Runs{{0, 1000}}));
    EXPECT_EQ(summary.last, At(1000));
    ExpectSortedAndApart(summary);
}

TEST(FootageSummaryTest, EachLevelJoinsTheGapsUpToItsDistance)
{
    RecordingFiles files;
    std::vector<Packet> packets;
    // A: 0 to 208, its last step exactly the join distance; B 800 after A (level 1 joins it);
    // C 3201 after B, just past level 2; D 100000 after C (level 5 joins it).
    AddStream(packets, 0, true, 0, 8, 4);
    packets.push_back(TimedPacket(208, 0));
    AddStream(packets, 0, true, 1008, 1016, 4);
    AddStream(packets, 0, true, 4217, 4225, 4);
    AddStream(packets, 0, true, 104225, 104233, 4);
    ASSERT_TRUE(WriteInTimeOrder(files, packets));

    FootageSummary summary;
    ASSERT_EQ(Build(files, &summary), 0);
    ASSERT_EQ(summary.lanes.size(), 1u);
    const FootageLane& lane = summary.lanes[0];
    struct Case {
        int32_t level;
        Runs runs;
    };
    const Case cases[] = {
        {0, {{0, 208}, {1008, 1016}, {4217, 4225}, {104225, 104233}}},
        {1, {{0, 1016}, {4217, 4225}, {104225, 104233}}},
        {2, {{0, 1016}, {4217, 4225}, {104225, 104233}}},
        {3, {{0, 4225}, {104225, 104233}}},
        {4, {{0, 4225}, {104225, 104233}}},
        {5, {{0, 104233}}},
        {kFootageLevels - 1, {{0, 104233}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Relative(lane.video[c.level]), c.runs) << "level " << c.level;
    }
    ExpectSortedAndApart(summary);
}

TEST(FootageSummaryTest, LanesAreTheChannelsTheMediaFileManagerLists)
{
    // 130 channels, highest first: the two lowest come too late for the table and are left
    // out, time and all. And three channels followed by a trailing piece of a record naming a
    // fourth, which the manager lists.
    RecordingFiles crowded;
    {
        std::vector<Packet> packets;
        for (int32_t channel = 129; channel >= 0; --channel) {
            packets.push_back(TimedPacket(int64_t{channel} * 1000, channel));
            packets.back().time = 0;   // keep the order above
        }
        ASSERT_TRUE(WriteInTimeOrder(crowded, packets));
    }
    RecordingFiles pieced;
    {
        RecordingWriter writer;
        ASSERT_EQ(writer.Create(pieced.media, pieced.index), 0);
        for (int32_t channel : {6, 2, 3}) {
            writer.WritePacket(TimedPacket(0, channel).spec);
        }
        const uint8_t piece[3] = {5, 0, 2};   // unit 5, channel 2: number 21
        writer.WriteIndexBytes(piece, sizeof piece);
        ASSERT_EQ(writer.Close(), 0);
    }

    for (const RecordingFiles* files : {&crowded, &pieced}) {
        MediaFileMng manager;
        ASSERT_EQ(manager.Open(files->media.c_str(), files->index.c_str()), 0);
        FootageSummary summary;
        ASSERT_EQ(Build(*files, &summary), 0);
        std::vector<int32_t> lanes;
        for (const FootageLane& lane : summary.lanes) {
            lanes.push_back(lane.channelNumber);
        }
        EXPECT_EQ(lanes, std::vector<int32_t>(manager.channels, manager.channels + manager.channelCount));
        EXPECT_EQ(summary.records, manager.RecordCount());
    }

    FootageSummary summary;
    ASSERT_EQ(Build(crowded, &summary), 0);
    EXPECT_EQ(LaneFor(summary, 0), nullptr);
    EXPECT_EQ(summary.first, At(2000));
    ASSERT_NE(LaneFor(summary, 77), nullptr);
    EXPECT_EQ(Relative(LaneFor(summary, 77)->video[0]), (Runs{{77000, 77000}}));

    ASSERT_EQ(Build(pieced, &summary), 0);
    ASSERT_NE(LaneFor(summary, 21), nullptr);
    EXPECT_TRUE(LaneFor(summary, 21)->video[0].empty());
    EXPECT_EQ(summary.records, 3);
}

TEST(FootageSummaryTest, CancelLeavesTheSummaryEmpty)
{
    RecordingFiles files;
    std::vector<Packet> packets;
    AddStream(packets, 0, true, 0, 1000, 4);
    ASSERT_TRUE(WriteInTimeOrder(files, packets));
    FootageSummary summary;
    ASSERT_EQ(Build(files, &summary), 0);
    ASSERT_FALSE(summary.lanes.empty());

    ScanProgress progress;
    progress.cancel = true;
    EXPECT_EQ(Build(files, &summary, &progress), kScanCancelled);
    EXPECT_TRUE(summary.lanes.empty());
    EXPECT_EQ(summary.first, -1);
    EXPECT_EQ(summary.records, 0);
}

TEST(FootageSummaryTest, MissingFilesDoNotOpen)
{
    for (bool mediaMissing : {true, false}) {
        RecordingFiles files;
        ASSERT_TRUE(WriteInTimeOrder(files, {TimedPacket(0, 0)}));
        ASSERT_EQ(std::remove(mediaMissing ? files.media.c_str() : files.index.c_str()), 0);
        FootageSummary summary;
        summary.first = 5;
        EXPECT_EQ(Build(files, &summary), kMediaOpenFailed) << (mediaMissing ? "media" : "index");
        EXPECT_TRUE(summary.lanes.empty());
        EXPECT_EQ(summary.first, -1);
    }
}

TEST(FootageSummaryTest, LevelForAPixelIsTheCoarsestNarrowerThanIt)
{
    struct Case {
        int64_t hundredthsPerPixel;
        int32_t level;
    };
    const int64_t coarsest = kFootageJoinHundredths << (2 * (kFootageLevels - 1));
    const Case cases[] = {
        {0, 0},   {1, 0},    {199, 0},  {200, 0},           {799, 0},      {800, 1},
        {3199, 1}, {3200, 2}, {coarsest - 1, kFootageLevels - 2}, {coarsest, kFootageLevels - 1},
        {INT64_MAX, kFootageLevels - 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FootageLevelFor(c.hundredthsPerPixel), c.level) << c.hundredthsPerPixel;
    }
}

TEST(FootageSummaryTest, FirstRunFromFindsTheFirstRunEndingAtOrAfter)
{
    const std::vector<FootageRun> runs{{10, 20}, {30, 40}, {50, 60}};
    struct Case {
        int64_t from;
        size_t run;
    };
    const Case cases[] = {{0, 0}, {10, 0}, {20, 0}, {21, 1}, {35, 1}, {40, 1}, {41, 2}, {60, 2}, {61, 3}};
    for (const Case& c : cases) {
        EXPECT_EQ(FirstRunFrom(runs, c.from), c.run) << c.from;
    }
    EXPECT_EQ(FirstRunFrom({}, 0), 0u);
}

}  // namespace

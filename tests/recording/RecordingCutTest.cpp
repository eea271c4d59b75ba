// Recordings whose footage ends before their index does: where the cut is found, how it is told,
// and that reading ends there on its own and goes on in the next recording of a set.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "recording/IndexRecord.h"
#include "recording/MediaFileMng.h"
#include "recording/RecordScan.h"
#include "recording/RecordingCut.h"
#include "recording/RecordingSet.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TimedPackets.h"

namespace {

// `count` key frames of channel 1, one every 40 ms from `startMs`, markers from `firstMarker`.
std::vector<TestPacket> Pictures(uint8_t firstMarker, int32_t count, int32_t startMs)
{
    std::vector<TestPacket> packets;
    for (int32_t i = 0; i < count; ++i) {
        packets.push_back(VideoPacket(static_cast<uint8_t>(firstMarker + i), startMs + 40 * i));
    }
    return packets;
}

// The media offset record `position` of the index at `indexPath` names.
uint32_t OffsetOf(const std::string& indexPath, int32_t position)
{
    const std::vector<uint8_t> bytes = ReadFileBytes(indexPath);
    IndexRecord record{};
    memcpy(&record, bytes.data() + static_cast<size_t>(position) * kIndexRecordSize, kIndexRecordSize);
    return IndexRecordOffset(record);
}

// Damage done to the media file from the packet of record `from` on.
enum class Damage { kNone, kTruncatedInside, kZeroed };

void DamageMedia(const RecordingFiles& files, int32_t from, Damage damage)
{
    std::vector<uint8_t> media = ReadFileBytes(files.media);
    const uint32_t offset = OffsetOf(files.index, from);
    if (damage == Damage::kTruncatedInside) {
        media.resize(offset + 30);   // inside the header of that packet
    } else if (damage == Damage::kZeroed) {
        std::fill(media.begin() + offset, media.end(), 0);   // a file sized beforehand, never filled
    }
    ASSERT_TRUE(WriteFileBytes(files.media, media));
}

RecordingCut CutOf(const RecordingFiles& files)
{
    RecordScan scan;
    EXPECT_EQ(OpenRecordScan(files.media.c_str(), files.index.c_str(), &scan), 0);
    const auto mediaBytes = static_cast<int64_t>(ReadFileBytes(files.media).size());
    RecordingCut cut;
    EXPECT_EQ(FindRecordingCut(scan.media, mediaBytes, scan.index, scan.recordCount, &cut), 0);
    return cut;
}

// The markers ReadNext gives until it stops, and the code it stops with.
std::vector<int> ReadAllForwards(MediaFileMng& manager, int32_t* stop)
{
    std::vector<uint8_t> buffer(kMediaReadCapacity);
    std::vector<int> markers;
    int32_t result = 0;
    while ((result = manager.ReadNext(buffer.data())) > 0) {
        markers.push_back(MarkerOf(buffer.data()));
    }
    *stop = result;
    return markers;
}

std::vector<int> Range(int first, int last)
{
    std::vector<int> values;
    for (int v = first; v <= last; ++v) {
        values.push_back(v);
    }
    return values;
}

}  // namespace

TEST(RecordingCut, FindsWhereTheFootageEndsAndWhy)
{
    struct Case {
        const char* name;
        int32_t from;
        Damage damage;
        int32_t reason;
        int32_t firstLost;
    };
    const Case cases[] = {
        {"whole", 5, Damage::kNone, kCutNone, -1},
        {"media cut inside a header", 6, Damage::kTruncatedInside, kCutPastEnd, 6},
        {"last packet cut", 9, Damage::kTruncatedInside, kCutPastEnd, 9},
        {"tail of zeros", 3, Damage::kZeroed, kCutNotAPacket, 3},
        {"nothing readable", 0, Damage::kTruncatedInside, kCutPastEnd, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingFiles files;
        ASSERT_TRUE(WriteTestRecording(files, Pictures(1, 10, 36000)));
        DamageMedia(files, c.from, c.damage);
        const RecordingCut cut = CutOf(files);
        EXPECT_EQ(cut.indexRecords, 10);
        EXPECT_EQ(cut.reason, c.reason);
        EXPECT_EQ(cut.firstLost, c.firstLost);
        if (c.firstLost > 0) {
            // The time of the last picture kept: 05:00:36.00 and 40 ms a picture.
            EXPECT_EQ(cut.lastTime % 8640000, (5 * 3600 + 36) * 100 + 4 * (c.firstLost - 1));
            EXPECT_EQ(LostRecords(cut), 10 - c.firstLost);
        }
    }
}

TEST(RecordingCut, DescribesWhereAndWhyInWords)
{
    RecordingCut cut;
    EXPECT_EQ(CutDescription(cut), "");
    cut.reason = kCutPastEnd;
    cut.indexRecords = 5000;
    cut.firstLost = 3766;
    cut.lastTime = (int64_t{1772755200} + 15 * 3600 + 12) * 100 + 96;   // 2026-03-06 15:00:12.96 UTC
    EXPECT_EQ(CutDescription(cut), "cut short at 15:00:12.96: 1,234 records past the end of the media file");
    cut.reason = kCutNotAPacket;
    cut.firstLost = 4999;
    cut.lastTime = -1;
    EXPECT_EQ(CutDescription(cut), "cut short: 1 record at bytes that are no packet header");
    EXPECT_EQ(GroupedCount(1234567), "1,234,567");
    EXPECT_EQ(GroupedCount(999), "999");
}

// A lone recording cut short plays to its cut and ends there as at the end of any recording.
TEST(RecordingCut, ALoneRecordingReadsToItsCutBothWays)
{
    RecordingFiles files;
    ASSERT_TRUE(WriteTestRecording(files, Pictures(1, 10, 0)));
    DamageMedia(files, 7, Damage::kTruncatedInside);
    MediaFileMng manager;
    ASSERT_EQ(manager.Open(files.media.c_str(), files.index.c_str()), 0);
    EXPECT_EQ(manager.RecordCount(), 7);
    EXPECT_EQ(manager.Set().parts[0].cut.firstLost, 7);
    int32_t stop = 0;
    EXPECT_EQ(ReadAllForwards(manager, &stop), Range(1, 7));
    EXPECT_EQ(stop, kMediaNoMoreData);
    std::vector<uint8_t> buffer(kMediaReadCapacity);
    ASSERT_GT(manager.ReadPrevious(buffer.data()), 0);
    EXPECT_EQ(MarkerOf(buffer.data()), 6);
    EXPECT_EQ(manager.ReadAt(9, buffer.data()), kMediaNoMoreData);
}

// A folder of four recordings whose third is cut short: the set keeps all four, names the third
// with where it is cut, and reads from the first to the fourth and back without a failure.
TEST(RecordingCut, ASetKeepsACutRecordingAndReadsOnIntoTheNext)
{
    RecordingFiles files;
    std::vector<std::string> paths;
    for (int part = 0; part < 4; ++part) {
        files.media = files.dir.File("hour" + std::to_string(part) + ".kvr");
        files.index = files.dir.File("hour" + std::to_string(part) + ".idx");
        ASSERT_TRUE(WriteTestRecording(files, Pictures(static_cast<uint8_t>(1 + 10 * part), 10, 60000 * part)));
        if (part == 2) {
            DamageMedia(files, 4, Damage::kTruncatedInside);
        }
        paths.push_back(files.media);
    }
    RecordingSet set;
    ASSERT_EQ(BuildRecordingSet(paths, "day", &set), 0);
    EXPECT_TRUE(set.problems.empty());
    ASSERT_EQ(set.parts.size(), 4u);
    EXPECT_EQ(set.parts[2].recordCount, 4);
    EXPECT_EQ(set.recordCount, 34);
    const std::vector<std::string> lines = SetCutLines(set);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], paths[2] + ": cut short at 05:02:00.12: 6 records past the end of the media file");

    MediaFileMng manager;
    ASSERT_EQ(manager.OpenSet(set), 0);
    int32_t stop = 0;
    std::vector<int> expected = Range(1, 24);
    const std::vector<int> fourth = Range(31, 40);
    expected.insert(expected.end(), fourth.begin(), fourth.end());
    EXPECT_EQ(ReadAllForwards(manager, &stop), expected);
    EXPECT_EQ(stop, kMediaNoMoreData);
    std::vector<uint8_t> buffer(kMediaReadCapacity);
    std::vector<int> backwards;
    while (manager.ReadPrevious(buffer.data()) > 0) {
        backwards.push_back(MarkerOf(buffer.data()));
    }
    EXPECT_EQ(backwards.size(), expected.size() - 1);
    EXPECT_TRUE(manager.PassedFailures().empty());
}

// Damage inside a recording of a set that no cut accounts for (the file changed after the set
// was laid out, or one packet in the middle is bad): that recording's footage ends there and
// reading goes on with the next; only with nothing left is it a failure.
TEST(RecordingCut, AReadFailureInsideASetRecordingGoesOnWithTheNext)
{
    RecordingFiles files;
    std::vector<std::string> paths;
    std::vector<std::string> indexes;
    for (int part = 0; part < 3; ++part) {
        files.media = files.dir.File("p" + std::to_string(part) + ".kvr");
        files.index = files.dir.File("p" + std::to_string(part) + ".idx");
        ASSERT_TRUE(WriteTestRecording(files, Pictures(static_cast<uint8_t>(1 + 10 * part), 5, 60000 * part)));
        paths.push_back(files.media);
        indexes.push_back(files.index);
    }
    RecordingSet set;
    ASSERT_EQ(BuildRecordingSet(paths, "day", &set), 0);
    // The middle recording shrinks after the set was laid out.
    files.media = paths[1];
    files.index = indexes[1];
    DamageMedia(files, 2, Damage::kTruncatedInside);

    MediaFileMng manager;
    ASSERT_EQ(manager.OpenSet(set), 0);
    int32_t stop = 0;
    EXPECT_EQ(ReadAllForwards(manager, &stop), (std::vector<int>{1, 2, 3, 4, 5, 11, 12, 21, 22, 23, 24, 25}));
    EXPECT_EQ(stop, kMediaNoMoreData);
    ASSERT_EQ(manager.PassedFailures().size(), 1u);
    EXPECT_EQ(manager.PassedFailures()[0].part, 1);
    EXPECT_EQ(manager.PassedFailures()[0].position, 7);

    std::vector<uint8_t> buffer(kMediaReadCapacity);
    std::vector<int> backwards;
    int32_t result = 0;
    while ((result = manager.ReadPrevious(buffer.data())) > 0) {
        backwards.push_back(MarkerOf(buffer.data()));
    }
    EXPECT_EQ(result, kMediaNoMoreData);
    EXPECT_EQ(backwards, (std::vector<int>{24, 23, 22, 21, 12, 11, 5, 4, 3, 2, 1}));
    // A seek to a record that cannot be read shows nothing rather than ending playback.
    EXPECT_EQ(manager.ReadAt(8, buffer.data()), kMediaNotStopped);

    // The last recording gone as well: nothing is left after the first, and that is a failure.
    ASSERT_EQ(unlink(paths[2].c_str()), 0);
    MediaFileMng again;
    ASSERT_EQ(again.OpenSet(set), 0);
    EXPECT_EQ(ReadAllForwards(again, &stop), (std::vector<int>{1, 2, 3, 4, 5, 11, 12}));
    EXPECT_LT(stop, 0);
    EXPECT_NE(stop, kMediaNoMoreData);
}

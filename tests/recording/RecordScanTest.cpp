// The scan reader of a recording pair where its files disagree with each other, and the walk
// back to a key frame that the player, the frame tool and the export's plan share.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <set>
#include <vector>

#include "Tav/TavPacketUtil.h"
#include "recording/IndexRecord.h"
#include "recording/RecordScan.h"
#include "recording/RecordWalk.h"
#include "tests/support/RecordingFixture.h"

namespace {

// Records 0 to 3: a whole packet; a packet whose header announces an option area past the end
// of the file; a record pointing past the end of the media file; a packet cut inside its header.
// Then half an index record.
void WriteDisagreeingPair(const RecordingFiles& files)
{
    RecordingWriter writer;
    ASSERT_EQ(writer.Create(files.media, files.index), 0);
    ASSERT_GE(writer.WritePacket(MarkedPacket(1), 0x00), 0);
    PacketSpec longHeader = MarkedPacket(2);
    longHeader.headerLength = 60000;
    ASSERT_GE(writer.WritePacket(longHeader, 0x00), 0);
    ASSERT_EQ(writer.WriteIndexRecord(MakeIndexRecord(0, 1, 0x00, 1 << 20)), 0);
    PacketSpec cut = MarkedPacket(3);
    cut.writtenBytes = 30;
    ASSERT_GE(writer.WritePacket(cut, 0x00), 0);
    const uint8_t half[kIndexRecordSize / 2] = {};
    ASSERT_EQ(writer.WriteIndexBytes(half, sizeof half), 0);
    ASSERT_EQ(writer.Close(), 0);
}

}  // namespace

TEST(RecordScan, ReadsOnlyWhatBothFilesHold)
{
    RecordingFiles files;
    WriteDisagreeingPair(files);
    RecordScan scan;
    ASSERT_EQ(OpenRecordScan(files.media.c_str(), files.index.c_str(), &scan), 0);
    EXPECT_EQ(scan.recordCount, 4);   // the half record is no record

    // Record reads stop at the last whole record, whatever is asked for.
    struct Case { int32_t first; int32_t count; int32_t read; };
    const Case cases[] = {{0, 10, 4}, {2, 5, 2}, {3, 1, 1}, {4, 1, 0}, {-1, 2, 0}, {1, 0, 0}, {INT32_MAX, 1, 0}};
    for (const Case& c : cases) {
        std::vector<IndexRecord> records(static_cast<size_t>(std::max(c.count, 1)));
        EXPECT_EQ(ReadScanRecords(scan, c.first, c.count, records.data()), c.read) << c.first << "+" << c.count;
    }

    IndexRecord records[4];
    ASSERT_EQ(ReadScanRecords(scan, 0, 4, records), 4);
    // Which records give a header, and which a header through its option area.
    const bool header[4] = {true, true, false, false};
    const bool withOptions[4] = {true, false, false, false};
    for (int32_t i = 0; i < 4; ++i) {
        const uint32_t offset = IndexRecordOffset(records[i]);
        EXPECT_EQ(ScanPacketAt(scan, offset, false) != nullptr, header[i]) << i;
        EXPECT_EQ(ScanPacketAt(scan, offset, true) != nullptr, withOptions[i]) << i;
    }
    EXPECT_EQ(ScanPacketAt(scan, UINT32_MAX, false), nullptr);
    const uint8_t* first = ScanPacketAt(scan, IndexRecordOffset(records[0]), false);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(TavGetChannelNumber(first), 0);
}

// A failed open says which file failed and why, for a message naming it.
TEST(RecordScan, AFailedOpenNamesItsFile)
{
    RecordingFiles files;
    WriteDisagreeingPair(files);
    const std::string missing = files.dir.File("missing");
    {
        RecordScan scan;
        EXPECT_EQ(OpenRecordScan(missing.c_str(), files.index.c_str(), &scan), kMediaOpenFailed);
        EXPECT_EQ(errno, ENOENT);
        EXPECT_LT(scan.media, 0);
    }
    RecordScan scan;
    EXPECT_EQ(OpenRecordScan(files.media.c_str(), missing.c_str(), &scan), kMediaOpenFailed);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_GE(scan.media, 0);
    EXPECT_LT(scan.index, 0);
}

namespace {

// Records and headers held in memory, some headers unreadable, the records from `secondPart`
// on in a second recording of a set.
class HeldRecords : public WalkSource {
public:
    void Add(const PacketSpec& spec, uint16_t indexChannel, bool readable = true)
    {
        const std::vector<uint8_t> packet = BuildPacket(spec);
        headers.emplace_back(packet.begin(), packet.begin() + kTavHeaderSize);
        records.push_back(MakeIndexRecord(spec.unit, indexChannel, 0x00, 0));
        if (!readable) {
            unreadable.insert(static_cast<int32_t>(records.size()) - 1);
        }
    }
    int32_t RecordAt(int32_t position, IndexRecord* record) override
    {
        *record = records.at(static_cast<size_t>(position));
        return 0;
    }
    int32_t HeaderAt(int32_t position, uint32_t, uint8_t* header) override
    {
        if (unreadable.count(position) != 0) {
            return kMediaReadFailed;
        }
        std::copy(headers[static_cast<size_t>(position)].begin(), headers[static_cast<size_t>(position)].end(), header);
        return 0;
    }
    int32_t PartOf(int32_t position) override { return position >= secondPart ? 1 : 0; }
    int32_t RecordCount() override { return static_cast<int32_t>(records.size()); }

    std::vector<IndexRecord> records;
    std::vector<std::vector<uint8_t>> headers;
    std::set<int32_t> unreadable;
    int32_t secondPart = INT32_MAX;
};

PacketSpec Picture(uint8_t sequence, uint16_t channel = 1)
{
    PacketSpec spec = MarkedPacket(sequence, 0, channel);
    spec.sequence = sequence;
    return spec;
}

}  // namespace

// From record 6 of channel 0 back: another channel's picture, a record the index files under
// channel 0 whose packet is channel 1's, and an unreadable picture lie between it and the key
// frame at record 1. How each is taken is the rule's.
TEST(RecordWalk, WalksBackToTheKeyFrameAsTheRuleSays)
{
    HeldRecords held;
    held.Add(Picture(0), 1);       // 0: an earlier key frame
    held.Add(Picture(0), 1);       // 1: the key frame
    held.Add(Picture(1), 1);       // 2
    held.Add(Picture(0, 2), 2);    // 3: channel 1's key frame
    held.Add(Picture(0, 2), 1);    // 4: filed under channel 0, channel 1's by its header
    held.Add(Picture(3), 1, false);   // 5: unreadable
    held.Add(Picture(4), 1);       // 6: the target
    struct Case {
        const char* name;
        int32_t maxPictures;
        bool passUnreadable;
        bool matchHeader;
        int32_t secondPart;
        int32_t result;
        int32_t key;
        int32_t failed;
        std::vector<int32_t> taken;
    };
    const Case cases[] = {
        {"unreadable fails", INT32_MAX, false, true, INT32_MAX, kMediaReadFailed, -1, 5, {6}},
        {"unreadable passed over", INT32_MAX, true, true, INT32_MAX, 0, 1, -1, {6, 2, 1}},
        {"the index's word taken", INT32_MAX, true, false, INT32_MAX, 0, 4, -1, {6, 4}},
        {"too few pictures", 2, true, true, INT32_MAX, kMediaNoMoreData, -1, -1, {6, 2}},
        {"exactly enough", 3, true, true, INT32_MAX, 0, 1, -1, {6, 2, 1}},
        {"key frame in the recording before", INT32_MAX, true, true, 2, kMediaNoMoreData, -1, -1, {6, 2}},
    };
    for (const Case& c : cases) {
        held.secondPart = c.secondPart;
        GroupWalkRule rule{0};
        rule.maxPictures = c.maxPictures;
        rule.passUnreadable = c.passUnreadable;
        rule.matchHeader = c.matchHeader;
        std::vector<int32_t> taken;
        int32_t key = -1;
        int32_t failed = -1;
        const int32_t result = WalkBackToKeyFrame(held, 6, rule, [&taken](int32_t position, uint32_t, const uint8_t*) {
            taken.push_back(position);
        }, &key, &failed);
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(key, c.key) << c.name;
        EXPECT_EQ(failed, c.failed) << c.name;
        EXPECT_EQ(taken, c.taken) << c.name;
    }
}

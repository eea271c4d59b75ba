// The test of a recording at opening: random bytes are refused with why, while a recording is
// refused only when none of the records probed points at a packet; and what lies where a record
// points, in the reader's words.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "Tav/TavPacketUtil.h"
#include "recording/MediaFileMng.h"
#include "recording/RecordingCheck.h"
#include "tests/support/FileBytes.h"
#include "tests/support/RandomBytes.h"
#include "tests/support/RecordingFixture.h"

namespace {

void PointRecordsAt(const std::string& indexPath, int32_t first, int32_t end, uint32_t offset)
{
    std::vector<uint8_t> index = ReadFileBytes(indexPath);
    for (int32_t record = first; record < end; ++record) {
        for (size_t i = 0; i < 4; ++i) {
            index[static_cast<size_t>(record) * kIndexRecordSize + 16 + i] = static_cast<uint8_t>(offset >> (8 * i));
        }
    }
    ASSERT_TRUE(WriteFileBytes(indexPath, index));
}

TEST(RecordingCheck, PacketProblemTellsWhatLiesWhereARecordPoints)
{
    const std::vector<uint8_t> packet = BuildPacket(MarkedPacket(1));   // 68 bytes
    PacketSpec noPayload = MarkedPacket(1);
    noPayload.payload.clear();
    PacketSpec huge = MarkedPacket(1);
    huge.totalLength = kMediaReadCapacity + 1;
    PacketSpec shortHeader = MarkedPacket(1);
    shortHeader.headerLength = kTavMinHeaderLength - 1;
    const struct {
        const char* name;
        std::vector<uint8_t> header;
        int64_t offset;
        int64_t mediaBytes;
        int64_t got;
        int32_t problem;
    } cases[] = {
        {"a whole packet", packet, 0, 68, 60, kFailureNone},
        {"one at the very end", packet, 1000, 1068, 60, kFailureNone},
        {"at the end of the file", packet, 68, 68, 0, kFailurePastEnd},
        {"beyond 2 GiB", packet, 0x80000000LL, 68, 0, kFailurePastEnd},
        {"the file ends inside its header", packet, 40, 68, 28, kFailureCutShort},
        {"the file ends inside its payload", packet, 0, 67, 60, kFailureCutShort},
        {"a read that came short inside the file", packet, 0, 68, 30, kFailureMediaUnread},
        {"a header length below 56", BuildPacket(shortHeader), 0, 1000, 60, kFailureNoHeader},
        {"no payload", BuildPacket(noPayload), 0, 1000, 60, kFailureNoHeader},
        {"larger than the reader's buffer", BuildPacket(huge), 0, 2000000, 60, kFailureNoHeader},
        {"zeros", std::vector<uint8_t>(60, 0), 0, 1000, 60, kFailureNoHeader},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PacketProblem(c.offset, c.mediaBytes, c.header.data(), c.got), c.problem) << c.name;
    }
}

// Pairs of random bytes of every size from a record to hundreds of kilobytes: never a recording,
// and said so, where they used to open as up to 128 made-up channels.
TEST(RecordingCheck, RandomBytesAreRefusedAsNoRecording)
{
    RecordingFiles files;
    std::mt19937 random(38);
    for (uint32_t round = 0; round < 200; ++round) {
        const std::vector<uint8_t> index = RandomBytes(20 + random() % 8000, 2 * round);
        const std::vector<uint8_t> media = RandomBytes(1 + random() % 400000, 2 * round + 1);
        ASSERT_TRUE(WriteFileBytes(files.index, index));
        ASSERT_TRUE(WriteFileBytes(files.media, media));
        MediaFileMng manager;
        ASSERT_EQ(manager.Open(files.media.c_str(), files.index.c_str()), kMediaOpenFailed) << round;
        EXPECT_EQ(manager.Failure().code, kFailureNotARecording) << round << ": " << FailureReason(manager.Failure());
        const int32_t records = static_cast<int32_t>(index.size() / kIndexRecordSize);
        EXPECT_EQ(manager.Failure().probed, std::min(records, kRecordingProbeRecords)) << round;
        EXPECT_EQ(manager.channelCount, 0) << round;
    }
}

// One packet found among the records probed is enough: a recording whose first records are
// damaged still opens (its reads fail there, as they always did); one none of whose probed
// records points at a packet does not.
TEST(RecordingCheck, ARecordingIsRefusedOnlyWhenNoProbedRecordPointsAtAPacket)
{
    RecordingFiles files;
    ASSERT_TRUE(WriteMarkedRecording(files, std::vector<uint8_t>(40, 0x00)));
    PointRecordsAt(files.index, 0, kRecordingProbeRecords / 2, 0x7FFFFF00u);
    MediaFileMng damagedStart;
    EXPECT_EQ(damagedStart.Open(files.media.c_str(), files.index.c_str()), 0);
    EXPECT_EQ(damagedStart.RecordCount(), 40);

    PointRecordsAt(files.index, 0, 40, 30);   // into the first packet, where no header starts
    MediaFileMng none;
    EXPECT_EQ(none.Open(files.media.c_str(), files.index.c_str()), kMediaOpenFailed);
    EXPECT_EQ(FailureReason(none.Failure()),
              "not a recording: no packet lies where the first 16 records of its index point (record 0: offset 30, "
              "where no packet header is)");
}

}  // namespace

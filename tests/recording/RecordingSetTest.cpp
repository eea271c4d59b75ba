// Several recordings laid out as one set: the folder's recordings, those left out and why, the
// order of recordings that follow one another, and the interleaving of recordings that overlap.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "recording/MediaFileMng.h"
#include "recording/RecordingSet.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TimedPackets.h"

namespace {

using Record = std::pair<int32_t, int32_t>;   // part, record of the part

// Pairs written side by side in one folder.
struct SetFolder {
    RecordingFiles files;

    // Writes `name`.kvr and `name`.idx; the media path.
    std::string Write(const std::string& name, const std::vector<TestPacket>& packets)
    {
        files.media = files.dir.File(name + ".kvr");
        files.index = files.dir.File(name + ".idx");
        EXPECT_TRUE(WriteTestRecording(files, packets));
        return files.media;
    }
};

void Resize(const std::string& path, int64_t size)
{
    EXPECT_EQ(truncate(path.c_str(), size), 0) << path;
}

// A packet whose header holds no date.
TestPacket Undated(TestPacket packet)
{
    packet.spec.hundredths = 100;
    return packet;
}

// The records of the set in the order of its positions, read through SegmentOf. Checks on the
// way that every hint finds the same segment and that SetPositionOf gives each position back,
// and -1 for every record of a part that has no position.
std::vector<Record> Walk(const RecordingSet& set)
{
    std::vector<Record> records;
    size_t hint = 0;
    for (int32_t position = 0; position < set.recordCount; ++position) {
        const size_t segment = SegmentOf(set, position, hint);
        EXPECT_LT(segment, set.segments.size()) << "position " << position;
        if (segment >= set.segments.size()) {
            return records;
        }
        EXPECT_EQ(SegmentOf(set, position, 0), segment);
        EXPECT_EQ(SegmentOf(set, position, set.segments.size() + 7), segment);
        const SetSegment& found = set.segments[segment];
        records.emplace_back(found.part, found.localStart + position - found.globalStart);
        EXPECT_EQ(SetPositionOf(set, records.back().first, records.back().second), position);
        hint = segment;
    }
    EXPECT_EQ(SegmentOf(set, -1), set.segments.size());
    EXPECT_EQ(SegmentOf(set, set.recordCount), set.segments.size());
    int32_t placed = 0;
    for (size_t part = 0; part < set.parts.size(); ++part) {
        for (int32_t local = 0; local <= set.parts[part].recordCount; ++local) {
            placed += SetPositionOf(set, static_cast<int32_t>(part), local) >= 0 ? 1 : 0;
        }
    }
    EXPECT_EQ(placed, set.recordCount);
    return records;
}

std::vector<std::string> PartPaths(const RecordingSet& set)
{
    std::vector<std::string> paths;
    for (const SetPart& part : set.parts) {
        paths.push_back(part.mediaPath);
    }
    return paths;
}

TEST(RecordingSetArguments, FolderStandsForTheRecordingsDirectlyInItSortedByName)
{
    TempDir dir;
    const std::string folder = dir.File("export");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((folder + "/sub").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((folder + "/folder.kvr").c_str(), 0700), 0);
    for (const char* name : {"b.kvr", "A.KVR", "notes.txt", "c.kvr.bak", "sub/inner.kvr"}) {
        ASSERT_TRUE(WriteFileBytes(folder + "/" + name, {1}));
    }
    std::vector<std::string> paths;
    std::vector<SetProblem> problems;
    ExpandSetArguments({folder + "/", dir.File("loose.dat"), folder}, &paths, &problems);

    const std::vector<std::string> inFolder = {folder + "/A.KVR", folder + "/b.kvr"};
    std::vector<std::string> expected = inFolder;
    expected.push_back(dir.File("loose.dat"));
    expected.insert(expected.end(), inFolder.begin(), inFolder.end());
    EXPECT_EQ(paths, expected);
    EXPECT_TRUE(problems.empty());
}

TEST(RecordingSetArguments, FolderThatCannotBeListedIsReported)
{
    TempDir dir;
    const std::string folder = dir.File("locked");
    ASSERT_EQ(mkdir(folder.c_str(), 0000), 0);
    DIR* probe = opendir(folder.c_str());
    if (probe != nullptr) {
        closedir(probe);
        GTEST_SKIP() << "running with the right to read any folder";
    }
    std::vector<std::string> paths;
    std::vector<SetProblem> problems;
    ExpandSetArguments({folder}, &paths, &problems);
    EXPECT_TRUE(paths.empty());
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].path, folder);
    EXPECT_NE(problems[0].reason.find("cannot be read"), std::string::npos);
}

TEST(RecordingSetLayout, RecordingsThatFollowOneAnotherPlayInTimeOrderOneSegmentEach)
{
    SetFolder folder;
    constexpr int32_t kHour = 3600000;
    const std::string undated = folder.Write("a-undated", {Undated(VideoPacket(1, 0)), Undated(VideoPacket(2, 40))});
    const std::string third = folder.Write("b", {VideoPacket(1, 2 * kHour), VideoPacket(2, 2 * kHour + 40)});
    const std::string first =
        folder.Write("c", {Undated(VideoPacket(1, 0)), VideoPacket(2, 1000), VideoPacket(3, 2000), VideoPacket(4, 3000)});
    const std::string second = folder.Write("d", {VideoPacket(1, kHour)});

    RecordingSet set;
    ASSERT_EQ(BuildRecordingSet({undated, third, first, second, third}, "export", &set), 0);
    EXPECT_EQ(set.name, "export");
    EXPECT_TRUE(set.problems.empty());
    EXPECT_EQ(PartPaths(set), (std::vector<std::string>{first, second, third, undated}));
    EXPECT_EQ(set.parts[0].recordCount, 4);
    EXPECT_EQ(set.parts[0].lastTime - set.parts[0].firstTime, 200);   // from the first dated record
    EXPECT_EQ(set.parts[1].firstTime - set.parts[0].firstTime, 360000 - 100);
    EXPECT_EQ(set.parts[3].firstTime, -1);
    EXPECT_EQ(set.parts[3].lastTime, -1);

    ASSERT_EQ(set.segments.size(), 4u);
    EXPECT_EQ(set.recordCount, 9);
    EXPECT_EQ(Walk(set), (std::vector<Record>{{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 0}, {2, 0}, {2, 1}, {3, 0}, {3, 1}}));
}

TEST(RecordingSetProblems, UnusablePairsAreLeftOutWithTheirReason)
{
    SetFolder folder;
    const std::vector<TestPacket> packets = {VideoPacket(1, 0), VideoPacket(2, 40)};
    const std::string good = folder.Write("good", packets);
    // A media file of the largest size a position reaches still plays.
    const std::string largest = folder.Write("largest", {VideoPacket(1, 3600000), VideoPacket(2, 3600040)});
    Resize(largest, INT32_MAX);

    struct Case {
        const char* name;
        void (*damage)(const std::string& media, const std::string& index);
        const char* reason;
    };
    const Case cases[] = {
        {"no-media", [](const std::string& m, const std::string&) { remove(m.c_str()); }, "cannot be opened"},
        {"no-index", [](const std::string&, const std::string& i) { remove(i.c_str()); }, "missing"},
        {"empty-index", [](const std::string&, const std::string& i) { Resize(i, 0); }, "is empty"},
        {"piece-of-record", [](const std::string&, const std::string& i) { Resize(i, 19); }, "no whole record"},
        {"empty-media", [](const std::string& m, const std::string&) { Resize(m, 0); }, "empty"},
        {"too-large", [](const std::string& m, const std::string&) { Resize(m, int64_t{INT32_MAX} + 1); },
         "larger than"},
        {"first-packet-cut", [](const std::string& m, const std::string&) { Resize(m, 30); },
         "cut short at byte 30 (record 0, offset 0)"},
        {"random-bytes",
         [](const std::string& m, const std::string& i) {
             std::vector<uint8_t> bytes(4000);
             for (size_t k = 0; k < bytes.size(); ++k) {
                 bytes[k] = static_cast<uint8_t>(k * 7919 % 251 + 3);
             }
             EXPECT_TRUE(WriteFileBytes(i, bytes));
             EXPECT_TRUE(WriteFileBytes(m, bytes));
         },
         "not a recording"},
    };
    std::vector<std::string> bad;
    for (const Case& c : cases) {
        bad.push_back(folder.Write(c.name, packets));
        c.damage(folder.files.media, folder.files.index);
    }
    std::vector<std::string> all = bad;
    all.push_back(good);
    all.push_back(largest);

    RecordingSet set;
    ASSERT_EQ(BuildRecordingSet(all, "export", &set), 0);
    EXPECT_EQ(PartPaths(set), (std::vector<std::string>{good, largest}));
    EXPECT_EQ(set.recordCount, 4);
    ASSERT_EQ(set.problems.size(), bad.size());
    for (size_t i = 0; i < bad.size(); ++i) {
        EXPECT_EQ(set.problems[i].path, bad[i]);
        EXPECT_NE(set.problems[i].reason.find(cases[i].reason), std::string::npos)
            << cases[i].name << ": " << set.problems[i].reason;
    }

    RecordingSet none;
    EXPECT_EQ(BuildRecordingSet(bad, "export", &none), kSetNoRecording);
    EXPECT_EQ(none.problems.size(), bad.size());
    EXPECT_TRUE(none.parts.empty());
    EXPECT_EQ(none.recordCount, 0);
}

TEST(RecordingSetLayout, OverlappingRecordingsOfOtherChannelsInterleaveByTime)
{
    SetFolder folder;
    const std::string a = folder.Write("a", {VideoPacket(1, 0, 0, 1), VideoPacket(2, 2000, 0, 1),
                                             VideoPacket(3, 4000, 0, 1), VideoPacket(4, 6000, 0, 1)});
    const std::string b = folder.Write("b", {VideoPacket(1, 1000, 0, 2), VideoPacket(2, 3000, 0, 2),
                                             VideoPacket(3, 4000, 0, 2), VideoPacket(4, 5000, 0, 2)});
    // Starts after b ends but before a does: still one stretch of time with them.
    const std::string c = folder.Write("c", {VideoPacket(1, 5500, 0, 3), VideoPacket(2, 7000, 0, 3)});

    RecordingSet set;
    ASSERT_EQ(BuildRecordingSet({c, b, a}, "export", &set), 0);
    EXPECT_EQ(PartPaths(set), (std::vector<std::string>{a, b, c}));
    EXPECT_EQ(set.recordCount, 10);
    // Equal times: the recording ordered first goes first.
    EXPECT_EQ(Walk(set), (std::vector<Record>{{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2}, {1, 3}, {2, 0}, {0, 3},
                                              {2, 1}}));
    EXPECT_EQ(set.segments.size(), 9u);   // b's records at 4 s and 5 s follow one another
    EXPECT_EQ(SetPositionOf(set, 0, 4), -1);
    EXPECT_EQ(SetPositionOf(set, 3, 0), -1);
}

TEST(RecordingSetLayout, SameChannelOfALaterRecordingIsLeftOutWhileTheFirstHoldsIt)
{
    SetFolder folder;
    const std::string first = folder.Write("a", {VideoPacket(1, 0), VideoPacket(2, 2000), VideoPacket(3, 4000),
                                                 VideoPacket(4, 6000), VideoPacket(5, 8000), VideoPacket(6, 10000)});
    const std::string second = folder.Write("b", {
        Undated(VideoPacket(1, 0)),      // before any dated record: at b's first time, inside a's
        VideoPacket(2, 5000),
        VideoPacket(3, 6000, 0, 2),      // another channel: kept
        Undated(VideoPacket(4, 0)),      // at the time before it, still inside a's
        VideoPacket(5, 10000),           // a's last time: still a's
        VideoPacket(6, 11000),           // a has ended: kept
        VideoPacket(7, 12000, 0, 2),
    });

    RecordingSet set;
    ASSERT_EQ(BuildRecordingSet({second, first}, "export", &set), 0);
    EXPECT_EQ(PartPaths(set), (std::vector<std::string>{first, second}));
    EXPECT_EQ(set.recordCount, 9);
    EXPECT_EQ(Walk(set),
              (std::vector<Record>{{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 2}, {0, 4}, {0, 5}, {1, 5}, {1, 6}}));
    for (int32_t leftOut : {0, 1, 3, 4}) {
        EXPECT_EQ(SetPositionOf(set, 1, leftOut), -1) << leftOut;
    }
}

// A pause in the first recording's footage is filled from the later one, whose pictures take
// over at a key frame rather than in the middle of a group whose start was left out.
TEST(RecordingSetLayout, ALaterRecordingFillsAPauseOfTheFirstFromItsNextKeyFrame)
{
    SetFolder folder;
    const std::string first =
        folder.Write("a", {VideoPacket(1, 0), VideoPacket(2, 1000), VideoPacket(3, 9000), VideoPacket(4, 10000)});
    std::vector<TestPacket> packets;
    for (uint8_t i = 0; i <= 10; ++i) {
        packets.push_back(VideoPacket(static_cast<uint8_t>(10 + i), 1000 * i, static_cast<uint8_t>(i % 3)));
    }
    const std::string second = folder.Write("b", packets);

    RecordingSet set;
    ASSERT_EQ(BuildRecordingSet({first, second}, "export", &set), 0);
    EXPECT_EQ(Walk(set), (std::vector<Record>{{0, 0}, {0, 1}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {1, 7}, {1, 8},
                                              {0, 2}, {0, 3}}));
}

// Reading a set: a recording gone since the set was laid out fails the read that reaches it, and
// the recordings still there go on being read.
TEST(RecordingSetReading, ARecordingGoneSinceLeavesTheOthersReadable)
{
    SetFolder folder;
    const std::string a = folder.Write("a", {VideoPacket(1, 0), VideoPacket(2, 40), VideoPacket(3, 80)});
    const std::string b = folder.Write("b", {VideoPacket(4, 5000), VideoPacket(5, 5040), VideoPacket(6, 5080)});
    const std::string c = folder.Write("c", {VideoPacket(7, 9000), VideoPacket(8, 9040), VideoPacket(9, 9080)});
    RecordingSet set;
    ASSERT_EQ(BuildRecordingSet({a, b, c}, "export", &set), 0);
    ASSERT_EQ(unlink(c.c_str()), 0);
    MediaFileMng manager;
    ASSERT_EQ(manager.OpenSet(set), 0);
    std::vector<uint8_t> buffer(kMediaReadCapacity);
    for (uint8_t marker = 1; marker <= 6; ++marker) {
        ASSERT_GT(manager.ReadNext(buffer.data()), 0) << int(marker);
        EXPECT_EQ(MarkerOf(buffer.data()), marker);
    }
    EXPECT_EQ(manager.ReadNext(buffer.data()), kMediaOpenFailed);
    for (const auto& [position, marker] : std::vector<std::pair<int32_t, uint8_t>>{{1, 2}, {4, 5}, {0, 1}}) {
        ASSERT_GT(manager.ReadAt(position, buffer.data()), 0) << position;
        EXPECT_EQ(MarkerOf(buffer.data()), marker);
    }
    // A seek into the gone one fails and leaves reading where it stood.
    EXPECT_EQ(manager.ReadAt(7, buffer.data()), kMediaIndexFailed);
    ASSERT_GT(manager.ReadNext(buffer.data()), 0);
    EXPECT_EQ(MarkerOf(buffer.data()), 2);
}

// An index shorter than one record opens (a recorder has just begun it); once the recorder has
// written more, reading it is safe.
TEST(RecordingSetReading, AnIndexThatGrowsFromLessThanARecordIsReadSafely)
{
    SetFolder folder;
    const std::string media = folder.Write("a", {VideoPacket(1, 0), VideoPacket(2, 40)});
    const std::vector<uint8_t> index = ReadFileBytes(folder.files.index);
    ASSERT_TRUE(WriteFileBytes(folder.files.index, std::vector<uint8_t>(index.begin(), index.begin() + 10)));
    MediaFileMng manager;
    ASSERT_EQ(manager.Open(media.c_str(), folder.files.index.c_str()), 0);
    EXPECT_EQ(manager.RecordCount(), 0);
    ASSERT_TRUE(WriteFileBytes(folder.files.index, index));
    std::vector<uint8_t> buffer(kMediaReadCapacity);
    const int32_t read = manager.ReadNext(buffer.data());
    EXPECT_TRUE(read > 0 || read == kMediaNoMoreData) << read;
}

TEST(RecordingSetSingle, OnePairIsOneSegmentNamedAfterItsFile)
{
    const RecordingSet set = SingleRecordingSet("/recordings/cam 1.kvr", "/recordings/cam 1.idx", 5);
    EXPECT_EQ(set.name, "cam 1.kvr");
    ASSERT_EQ(set.parts.size(), 1u);
    EXPECT_EQ(set.parts[0].indexPath, "/recordings/cam 1.idx");
    EXPECT_EQ(Walk(set), (std::vector<Record>{{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}}));
    EXPECT_TRUE(SingleRecordingSet("x.kvr", "x.idx", 0).segments.empty());
}

}  // namespace

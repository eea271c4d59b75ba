/*
 * Runs the kvrtool program on recordings the tests write and checks its info report in text and
 * JSON, the single error line and status for each recording it cannot use, folders read as sets
 * ordered by time, and a recording made by its sample command read back by info. Each test writes
 * its files into a fresh RecordingFiles or TempDir, runs Kvrtool with the paths quoted, and
 * searches the captured output and error text for fragments. Status 0 is success, 1 an unusable
 * recording or set, and 2 a command line the tool refuses.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "recording/RecordingWriter.h"
#include "tests/support/KvrtoolRun.h"
#include "tests/support/RecordingFixture.h"
#include "tests/tools/SetFixtures.h"

namespace {

// Two channels out of index order, audio on one, a JPEG packet, and a record kind of each sort.
void WriteMixedRecording(const RecordingFiles& files)
{
    RecordingWriter writer;
    // A failed ASSERT here only returns from this helper, so the calling test goes on and fails on
    // its own checks instead.
    ASSERT_EQ(writer.Create(files.media, files.index), 0);
    // The report test expects this packet's channel to be listed as 5 (unit 1 channel 2) with
    // codec H.264.
    PacketSpec video = MarkedPacket(1, 1, 2, 0x45);
    // These fields give the first time the report prints, 2010-02-03 04:05:06.07.
    video.year = 2010;
    video.month = 2;
    video.day = 3;
    video.hour = 4;
    video.minute = 5;
    video.second = 6;
    video.hundredths = 7;
    ASSERT_GE(writer.WritePacket(video, 0x00), 0);
    PacketSpec audio = MarkedPacket(2, 0, 1, 0x92);
    // The audio and the JPEG packet below share one channel, which the report lists as channel 0
    // with codecs G.711 and JPEG.
    ASSERT_GE(writer.WritePacket(audio, 0x12), 0);
    // The payload is only a JPEG start marker and end marker.
    PacketSpec jpeg = MakeJpegPacketSpec(MarkedPacket(3, 0, 1), {0xFF, 0xD8, 0xFF, 0xD9});
    ASSERT_GE(writer.WritePacket(jpeg, 0x10), 0);
    // The same video spec is written again three seconds later, so the last time is 04:05:09.07
    // and channel 5 counts two video records. With the JPEG packet, kind 0x10 then occurs twice.
    video.second = 9;
    ASSERT_GE(writer.WritePacket(video, 0x10), 0);
    ASSERT_EQ(writer.Close(), 0);
}

TEST(KvrtoolInfo, TextListsChannelsCodecsDatesAndKinds)
{
    RecordingFiles files;
    WriteMixedRecording(files);
    // Single quotes keep the temporary path a single argument.
    const ToolRun run = Kvrtool("info '" + files.media + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    // Four records, one per WritePacket call.
    EXPECT_NE(run.out.find("records      4"), std::string::npos) << run.out;
    // Channel 0 (unit 0 channel 1) comes before channel 5 (unit 1 channel 2), each named as the
    // player names its camera.
    const size_t first = run.out.find("   0  Camera 1  unit 0 channel 1  video 1  audio 1  codecs G.711, JPEG");
    const size_t second = run.out.find("   5  Camera 6  unit 1 channel 2  video 2  audio 0  codecs H.264");
    EXPECT_NE(first, std::string::npos) << run.out;
    EXPECT_NE(second, std::string::npos) << run.out;
    EXPECT_LT(first, second);
    EXPECT_NE(run.out.find("first 2010-02-03 04:05:06.07  last 2010-02-03 04:05:09.07"), std::string::npos) << run.out;
    // Kinds come in ascending order, each with its count: 0x00 once, 0x10 twice, 0x12 once.
    EXPECT_NE(run.out.find("0x00  1\n  0x10  2\n  0x12  1\n"), std::string::npos) << run.out;
}

TEST(KvrtoolInfo, JsonIsOneObjectWithTheAgreedKeys)
{
    RecordingFiles files;
    WriteMixedRecording(files);
    const ToolRun run = Kvrtool("info --json '" + files.media + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    // The JSON output is a single object followed by one newline and nothing else.
    EXPECT_EQ(run.out.front(), '{');
    EXPECT_EQ(run.out.substr(run.out.size() - 2), "}\n");
    for (const char* fragment :
         {"\"records\":4", "\"indexSize\":80", "\"mediaSize\":", "\"kinds\":{\"0x00\":1,\"0x10\":2,\"0x12\":1}",
          "\"channels\":[{\"number\":0,\"name\":\"Camera 1\",\"unit\":0,\"channel\":1,\"videoRecords\":1,"
          "\"audioRecords\":1",
          "{\"number\":5,\"name\":\"Camera 6\",\"unit\":1,\"channel\":2,\"videoRecords\":2,\"audioRecords\":0"}) {
        EXPECT_NE(run.out.find(fragment), std::string::npos) << fragment << "\n" << run.out;
    }
}

TEST(KvrtoolInfo, UnusableRecordingsGiveOneLineAndStatus1)
{
    RecordingFiles files;
    WriteMixedRecording(files);
    RecordingFiles noIndex;
    WriteMixedRecording(noIndex);
    // With only the index removed, the error names the index path, not the media path (second case
    // below).
    std::remove(noIndex.index.c_str());
    RecordingFiles empty;
    WriteMixedRecording(empty);
    // Opening with "wb" truncates the media file to zero bytes.
    fclose(fopen(empty.media.c_str(), "wb"));
    RecordingFiles firstCut;
    WriteMixedRecording(firstCut);
    // Thirty bytes leave the first record incomplete, so the tool reports the cut at byte 30, in
    // record 0 at offset 0.
    std::filesystem::resize_file(firstCut.media, 30);

    const struct {
        std::string media;
        std::string named;
        const char* why;
    } cases[] = {
        {files.dir.File("none.kvr"), files.dir.File("none.kvr"), "No such file or directory"},
        {noIndex.media, noIndex.index, "No such file or directory"},
        {empty.media, empty.media, "file is empty"},
        {firstCut.media, firstCut.media, "cut short at byte 30 (record 0, offset 0)"},
    };
    for (const auto& c : cases) {
        const ToolRun run = Kvrtool("info '" + c.media + "'");
        EXPECT_EQ(run.status, 1);
        // The error is exactly one line, prefixed with the tool's name and the path it concerns.
        EXPECT_EQ(run.err, "kvrtool: " + c.named + ": " + c.why + "\n");
        EXPECT_EQ(run.out, "");
    }
}

// Help exits with 0; a missing recording, a misspelt option, an unknown command and an empty
// command line each exit with 2.
TEST(KvrtoolInfo, HelpAndWrongCommandLines)
{
    const ToolRun help = Kvrtool("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("info RECORDING.kvr"), std::string::npos);
    const ToolRun infoHelp = Kvrtool("info --help");
    EXPECT_EQ(infoHelp.status, 0);
    EXPECT_NE(infoHelp.out.find("usage: kvrtool info"), std::string::npos);
    EXPECT_EQ(Kvrtool("info").status, 2);
    EXPECT_EQ(Kvrtool("info --jsn a.kvr").status, 2);
    EXPECT_EQ(Kvrtool("frobnicate").status, 2);
    EXPECT_EQ(Kvrtool("").status, 2);
}

// A folder is a set: its recordings in the order of their times (not of their names), the
// channels of all of them, and a damaged one left out with why.
TEST(KvrtoolInfo, AFolderListsItsRecordingsInTheOrderOfTime)
{
    TempDir folder;
    // Recording "a" is timed a minute after "b", so name order and time order disagree and the
    // check below shows time wins.
    const std::string later = WriteRecordingIn(folder, "a", {VideoPacket(1, 60000, 0, 2), VideoPacket(2, 60500, 1, 2)});
    const std::string earlier = WriteRecordingIn(folder, "b", {VideoPacket(3, 0), AudioPacket(4, 10), VideoPacket(5, 200, 1)});
    const std::string damaged = WriteRecordingIn(folder, "c", {VideoPacket(6, 30000)});
    // The empty media file is left out of the set, yet the set is still read with status 0 and the
    // reason goes to the error output.
    std::filesystem::resize_file(damaged, 0);
    const std::string name = std::filesystem::path(folder.Path()).filename().string();

    const ToolRun text = Kvrtool("info " + Quoted(folder.Path()));
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.err, "kvrtool: " + damaged + ": left out: the media file is empty\n");
    const size_t first = text.out.find("  " + earlier + "\n        records 3  first 2026-03-04T05:00:00.00Z  "
                                       "last 2026-03-04T05:00:00.20Z\n");
    const size_t second = text.out.find("  " + later + "\n        records 2  first 2026-03-04T05:01:00.00Z  "
                                        "last 2026-03-04T05:01:00.50Z\n");
    EXPECT_NE(first, std::string::npos) << text.out;
    EXPECT_NE(second, std::string::npos) << text.out;
    EXPECT_LT(first, second) << text.out;
    // The set counts 5 records (2 from "a" plus 3 from "b"), and its channel list merges the
    // channels of both recordings.
    for (const std::string& line : {"set          " + name + " (2 recordings)\n", std::string("records      5\n"),
                                    std::string("channels     2\n     0  Camera 1  unit 0 channel 1\n     1  Camera 2  unit 0 channel 2\n")}) {
        EXPECT_NE(text.out.find(line), std::string::npos) << line << text.out;
    }

    const ToolRun json = Kvrtool("info --json " + Quoted(folder.Path()));
    ASSERT_EQ(json.status, 0) << json.err;
    for (const std::string& fragment :
         {"{\"set\":\"" + name + "\",\"records\":5,\"channels\":[{\"number\":0,",
          "\"recordings\":[{\"media\":\"" + earlier + "\",",
          "\"leftOut\":[{\"path\":\"" + damaged + "\",\"reason\":\"the media file is empty\"}]}\n"}) {
        EXPECT_NE(json.out.find(fragment), std::string::npos) << fragment << "\n" << json.out;
    }
}

// A set with nothing that can be opened is an error, each recording named with why.
TEST(KvrtoolInfo, ASetWithNoUsableRecordingFails)
{
    TempDir empty;
    TempDir damagedOnly;
    const std::string damaged = WriteRecordingIn(damagedOnly, "c", {VideoPacket(1, 0)});
    // Without its index, the only recording in this folder cannot be opened, so the set holds
    // nothing usable.
    std::filesystem::remove(damagedOnly.File("c.idx"));
    const std::string missing = empty.File("none.kvr");
    const struct {
        std::string arguments;
        std::vector<std::string> complaints;
    } cases[] = {
        {Quoted(empty.Path()), {"kvrtool: " + empty.Path() + ": holds no recording"}},
        {Quoted(damagedOnly.Path()),
         {"kvrtool: " + damaged + ": left out: the index c.idx is missing\n",
          "kvrtool: " + damagedOnly.Path() + ": no recording can be opened\n"}},
        {Quoted(missing) + " " + Quoted(damaged),
         {"kvrtool: " + missing + ": left out: the media file cannot be opened: No such file or directory\n",
          "kvrtool: " + damaged + ": left out: the index c.idx is missing", ": no recording can be opened\n"}},
    };
    for (const auto& c : cases) {
        const ToolRun run = Kvrtool("info " + c.arguments);
        EXPECT_EQ(run.status, 1) << c.arguments;
        EXPECT_EQ(run.out, "") << c.arguments;
        for (const std::string& complaint : c.complaints) {
            EXPECT_NE(run.err.find(complaint), std::string::npos) << complaint << "\n" << run.err;
        }
    }
}

TEST(KvrtoolSample, WritesARecordingThatInfoReads)
{
    RecordingFiles files;
    // Two channels for one second at 5 pictures a second give 2 × (5 video + 5 audio) = 20
    // records.
    const ToolRun sample = Kvrtool("sample '" + files.media + "' --channels 2 --seconds 1 --fps 5");
    ASSERT_EQ(sample.status, 0) << sample.err;
    const ToolRun info = Kvrtool("info --json '" + files.media + "'");
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("\"records\":20"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("\"videoRecords\":5,\"audioRecords\":5"), std::string::npos) << info.out;
    // Zero channels is refused as a bad command line.
    EXPECT_EQ(Kvrtool("sample '" + files.media + "' --channels 0").status, 2);
}

}  // namespace

#include <gtest/gtest.h>

#include <string>

#include "recording/RecordingWriter.h"
#include "tests/support/CutRecording.h"
#include "tests/support/KvrtoolRun.h"
#include "tests/support/TimedPackets.h"
#include "tests/tools/SetFixtures.h"
#include "video/JpegEncoder.h"

namespace {

// Two channels 10 ms apart, key frames and others, audio on channel 0 (unit 0 channel 1),
// `atMs` on from the start of the day's recordings.
std::vector<TestPacket> PlayPackets(int32_t atMs = 0)
{
    return {
        VideoPacket(1, atMs, 0, 1), VideoPacket(2, atMs, 0, 2), AudioPacket(3, atMs, 1),
        VideoPacket(4, atMs + 10, 1, 1), VideoPacket(5, atMs + 10, 1, 2), AudioPacket(6, atMs + 10, 1),
        VideoPacket(7, atMs + 20, 2, 1), JpegPacket(8, atMs + 20, 2),
    };
}

void WritePlayRecording(const RecordingFiles& files)
{
    ASSERT_TRUE(WriteTestRecording(files, PlayPackets()));
}

std::string Channel(int number, int video, int audio)
{
    return "{\"number\":" + std::to_string(number) + ",\"videoPackets\":" + std::to_string(video) +
           ",\"audioPackets\":" + std::to_string(audio) + "}";
}

// A channel of the report with --decode whose every video packet was decoded into 704 x 480.
std::string Decoded(int number, int video)
{
    return "{\"number\":" + std::to_string(number) + ",\"videoPackets\":" + std::to_string(video) +
           ",\"audioPackets\":0,\"decoded\":" + std::to_string(video) +
           ",\"failed\":0,\"dropped\":0,\"width\":704,\"height\":480}";
}

}  // namespace

TEST(KvrtoolPlay, CountsWhatEachChannelIsGiven)
{
    RecordingFiles files;
    WritePlayRecording(files);
    struct Case { const char* options; std::string channels; int records; };
    const Case cases[] = {
        {"--speed 5", Channel(0, 3, 0) + "," + Channel(1, 3, 0), 8},
        {"--speed 3", Channel(0, 3, 2) + "," + Channel(1, 3, 0), 8},
        // Audio at the recording's own pace only, however the rate is written.
        {"--rate 1", Channel(0, 3, 2) + "," + Channel(1, 3, 0), 8},
        {"--rate 1.000", Channel(0, 3, 2) + "," + Channel(1, 3, 0), 8},
        {"--rate 16", Channel(0, 3, 0) + "," + Channel(1, 3, 0), 8},
        {"--rate 0.5", Channel(0, 3, 0) + "," + Channel(1, 3, 0), 8},
        // From the end back: the last record read forwards is not read again, audio records are
        // passed over, and only key frames are delivered.
        {"--speed 5 --backward", Channel(0, 1, 0) + "," + Channel(1, 1, 0), 5},
    };
    for (const Case& c : cases) {
        const ToolRun run = Kvrtool(std::string("play --json ") + c.options + " '" + files.media + "'");
        ASSERT_EQ(run.status, 0) << c.options << run.err;
        EXPECT_NE(run.out.find("{\"channels\":[" + c.channels + "],\"records\":" + std::to_string(c.records) +
                               ",\"wallMs\":"),
                  std::string::npos) << c.options << "\n" << run.out;
        EXPECT_NE(run.out.find("\"readFailure\":false}"), std::string::npos) << c.options << "\n" << run.out;
    }
}

// --rate 16 plays two seconds of footage paced at sixteen times their own time: not at once, and
// far sooner than the two seconds they take at the recording's own pace.
TEST(KvrtoolPlay, ARatePlaysThatManyTimesTheRecordingsOwnTime)
{
    RecordingFiles files;
    const ToolRun synth =
        RunTool(KVRTOOL_PATH, "synth '" + files.media + "' --channel 0:1:jpeg --channel 0:2:h264 --fps 10 --seconds 2");
    ASSERT_EQ(synth.status, 0) << synth.err;
    const ToolRun run = Kvrtool("play --json --rate 16 '" + files.media + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    const size_t at = run.out.find("\"wallMs\":");
    ASSERT_NE(at, std::string::npos) << run.out;
    const long wallMs = std::stol(run.out.substr(at + 9));
    EXPECT_GE(wallMs, 2000 / 16 - 30) << run.out;
    EXPECT_LT(wallMs, 1500) << run.out;
    EXPECT_NE(run.out.find("{\"channels\":[" + Channel(0, 20, 0) + "," + Channel(1, 20, 0) + "]"), std::string::npos)
        << run.out;
}

// A folder plays as one: the second recording goes on where the first ends.
TEST(KvrtoolPlay, AFolderPlaysItsRecordingsOneAfterAnother)
{
    TempDir folder;
    ASSERT_NE(WriteRecordingIn(folder, "a", PlayPackets(1000)), "");
    ASSERT_NE(WriteRecordingIn(folder, "b", PlayPackets()), "");
    const ToolRun run = Kvrtool("play --json --speed 5 " + Quoted(folder.Path()));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("{\"channels\":[" + Channel(0, 6, 0) + "," + Channel(1, 6, 0) + "],\"records\":16,"),
              std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\"readFailure\":false}"), std::string::npos) << run.out;
}

TEST(KvrtoolPlay, TextReportAndAReadFailure)
{
    RecordingFiles files;
    {
        RecordingWriter writer;
        ASSERT_EQ(writer.Create(files.media, files.index), 0);
        ASSERT_GE(writer.WritePacket(VideoPacket(1, 0).spec, 0x00), 0);
        ASSERT_EQ(writer.WriteIndexRecord(MakeIndexRecord(0, 1, 0x00, 1u << 20)), 0);   // past the end
        ASSERT_GE(writer.WritePacket(VideoPacket(3, 80).spec, 0x00), 0);
        ASSERT_EQ(writer.Close(), 0);
    }
    const ToolRun run = Kvrtool("play --speed 5 '" + files.media + "'");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("      0   Camera 1                 1               0\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("records read   1\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("read failure   yes"), std::string::npos) << run.out;
}

// Each channel decodes on its own decoder: every frame forwards, every key frame backwards,
// at the size the view shows (704 x 240 has its rows doubled); without --decode nothing is
// decoded or reported.
TEST(KvrtoolPlay, DecodeCountsFramesAndShownSizePerChannel)
{
    RecordingFiles files;
    const ToolRun synth = RunTool(KVRTOOL_PATH, "synth '" + files.media + "' --channel 0:1:jpeg --channel 0:2:mpeg4"
                                                " --channel 1:1:h264 --audio 0:1:ima --size 704x240 --fps 10 --gop 5 --seconds 2");
    ASSERT_EQ(synth.status, 0) << synth.err;
    struct Case { const char* options; std::string channels; };
    const Case cases[] = {
        {"--decode", Decoded(0, 20) + "," + Decoded(1, 20) + "," + Decoded(4, 20)},
        {"--decode --backward", Decoded(0, 20) + "," + Decoded(1, 4) + "," + Decoded(4, 4)},
        {"", Channel(0, 20, 0) + "," + Channel(1, 20, 0) + "," + Channel(4, 20, 0)},
    };
    for (const Case& c : cases) {
        const ToolRun run = Kvrtool(std::string("play --json --speed 5 ") + c.options + " '" + files.media + "'");
        ASSERT_EQ(run.status, 0) << c.options << run.err;
        EXPECT_NE(run.out.find("{\"channels\":[" + c.channels + "]"), std::string::npos) << c.options << "\n" << run.out;
    }
}

// Packets the sequence check drops and packets no decoder takes are counted apart; the frame
// keeps the size of the last picture.
TEST(KvrtoolPlay, DecodeCountsDroppedAndFailedPackets)
{
    RecordingFiles files;
    std::vector<uint8_t> jpeg;
    std::vector<uint8_t> picture(32 * 16 * 3, 0x80);
    ASSERT_EQ(EncodeJpeg(picture.data(), 32, 16, 90, false, &jpeg), 0);
    TestPacket unknownCodec = VideoPacket(4, 30);
    unknownCodec.spec.type = 0x46;
    ASSERT_TRUE(WriteTestRecording(files, {
        TestPacket{MakeJpegPacketSpec(VideoPacket(1, 0).spec, jpeg), 0x00},
        VideoPacket(2, 10, 1),   // no key frame before it
        VideoPacket(3, 20, 2),
        unknownCodec,
    }));
    const ToolRun run = Kvrtool("play --json --decode --speed 5 '" + files.media + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(R"({"number":0,"videoPackets":4,"audioPackets":0,"decoded":1,"failed":1,"dropped":2,"width":32,"height":16})"),
              std::string::npos) << run.out;
    const ToolRun text = Kvrtool("play --decode --speed 5 '" + files.media + "'");
    EXPECT_NE(text.out.find("decoded   failed   dropped   last frame\n"
                            "      0   Camera 1                 4               0         1        1         2      32 x 16\n"),
              std::string::npos) << text.out;
}

TEST(KvrtoolPlay, RefusesBadCommandLinesAndMissingRecordings)
{
    RecordingFiles files;
    WritePlayRecording(files);
    struct Case { std::string arguments; int status; const char* err; };
    const Case cases[] = {
        {"play", 2, "usage: kvrtool play"},
        {"play --speed 6 '" + files.media + "'", 2, "--speed takes 1 to 5"},
        {"play --speed '" + files.media + "'", 2, "--speed takes 1 to 5"},
        {"play --fast '" + files.media + "'", 2, "bad argument '--fast'"},
        {"play '" + files.dir.File("none.kvr") + "'", 1, "none.kvr"},
    };
    for (const Case& c : cases) {
        const ToolRun run = Kvrtool(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments;
        EXPECT_NE(run.err.find(c.err), std::string::npos) << c.arguments << "\n" << run.err;
    }
    const ToolRun help = Kvrtool("play --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--backward"), std::string::npos);
}

// A folder of four recordings whose third is cut short (its index complete): kvrtool info names it
// with where it is cut, and play reads all that is readable, into the fourth, and says what it
// skipped, without a read failure.
TEST(KvrtoolPlay, ACutRecordingInAFolderIsNamedAndPlayedToItsCut)
{
    TempDir folder;
    std::vector<std::string> media;
    for (int part = 0; part < 4; ++part) {
        media.push_back(WriteRecordingIn(folder, "hour" + std::to_string(part), PlayPackets(60000 * part)));
        ASSERT_NE(media.back(), "");
    }
    ASSERT_TRUE(CutMediaAtRecord(media[2], folder.File("hour2.idx"), 3));
    const std::string cut = "cut short at 05:02:00.00: 5 records past the end of the media file";

    const ToolRun info = Kvrtool("info " + Quoted(folder.Path()));
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("  " + media[2] + "\n        records 3  first 2026-03-04T05:02:00.00Z  last "
                            "2026-03-04T05:02:00.00Z\n        damaged: " + cut + "\n"),
              std::string::npos) << info.out;
    const ToolRun infoJson = Kvrtool("info --json " + Quoted(media[2]));
    ASSERT_EQ(infoJson.status, 0) << infoJson.err;
    EXPECT_NE(infoJson.out.find("\"damaged\":true,\"cut\":{\"firstLostRecord\":3,\"lostRecords\":5,"),
              std::string::npos) << infoJson.out;

    const ToolRun play = Kvrtool("play --json --speed 5 " + Quoted(folder.Path()));
    ASSERT_EQ(play.status, 0) << play.err;
    // Every record of the first, second and fourth recordings, the third's up to its cut.
    EXPECT_NE(play.out.find("\"records\":27,"), std::string::npos) << play.out;
    EXPECT_NE(play.out.find("\"skipped\":[{\"recording\":\"" + media[2] + "\",\"fromRecord\":3,\"reason\":\"" + cut +
                            "\"}],\"readFailure\":false}"),
              std::string::npos) << play.out;
    const ToolRun text = Kvrtool("play --speed 5 " + Quoted(media[2]));
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("read failure   no\nskipped        " + media[2] + " from record 3: " + cut + "\n"),
              std::string::npos) << text.out;
}

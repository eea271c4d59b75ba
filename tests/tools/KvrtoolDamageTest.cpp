// kvrtool info and export on what is damaged: bytes that are no recording are refused with why;
// a recording cut short, and a folder with damaged members, are read as far as they go, with a
// warning on standard error naming the file and the record and offset of each damage.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "recording/IndexRecord.h"
#include "recording/RecordingCut.h"
#include "tests/support/FileBytes.h"
#include "tests/support/RandomBytes.h"
#include "tests/support/KvrtoolRun.h"
#include "tests/support/RecordingFixture.h"

namespace {

uint32_t OffsetOfRecord(const std::vector<uint8_t>& index, int32_t record)
{
    IndexRecord read{};
    std::copy_n(index.begin() + record * kIndexRecordSize, kIndexRecordSize, reinterpret_cast<uint8_t*>(&read));
    return IndexRecordOffset(read);
}

// The warning of a recording cut short, as both commands give it.
std::string CutWarning(const std::string& media, const std::string& index)
{
    RecordingCut cut;
    EXPECT_EQ(FindRecordingCutOf(media.c_str(), index.c_str(), &cut), 0);
    EXPECT_TRUE(IsCut(cut)) << media;
    return "kvrtool: warning: " + media + ": " + CutDescription(cut) + " (from record " +
           std::to_string(cut.firstLost) + " at offset " + std::to_string(OffsetOfRecord(ReadFileBytes(index), cut.firstLost)) +
           "; the media file ends at byte " + std::to_string(std::filesystem::file_size(media)) + ")\n";
}

// Two seconds of one MPEG-4 camera from `start`, ten pictures a second, a key frame every five.
std::string Synth(const std::string& media, const std::string& start)
{
    const ToolRun run = Kvrtool("synth " + Quoted(media) + " --channel 0:1:mpeg4 --fps 10 --gop 5 --size 176x144" +
                                " --seconds 2 --start " + start);
    EXPECT_EQ(run.status, 0) << run.err;
    return media;
}

size_t Lines(const std::string& text)
{
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST(KvrtoolDamage, RandomBytesAreNoRecordingToAnyCommand)
{
    RecordingFiles files;
    const std::vector<uint8_t> index = RandomBytes(4000, 38);
    ASSERT_TRUE(WriteFileBytes(files.index, index));
    ASSERT_TRUE(WriteFileBytes(files.media, RandomBytes(100000, 83)));
    ASSERT_GE(OffsetOfRecord(index, 0), 100000u);
    const std::string why = "kvrtool: " + files.media +
                            ": not a recording: no packet lies where the first 16 records of its index point "
                            "(record 0: offset " + std::to_string(OffsetOfRecord(index, 0)) +
                            ", past the end of the media file at byte 100000)\n";
    TempDir out;
    for (const std::string& command :
         {"info " + Quoted(files.media), "info --json " + Quoted(files.media),
          "export " + Quoted(files.media) + " --channel 0 --out " + Quoted(out.File("x.mkv")),
          "export " + Quoted(files.media) + " --all-channels --out " + Quoted(out.File("x.mkv")),
          "events " + Quoted(files.media), "play " + Quoted(files.media),
          "frame " + Quoted(files.media) + " --record 0 --out " + Quoted(out.File("x.bmp")),
          "audio " + Quoted(files.media) + " --channel 0 --out " + Quoted(out.File("x.wav"))}) {
        const ToolRun run = Kvrtool(command);
        EXPECT_EQ(run.status, 1) << command;
        EXPECT_EQ(run.err, why) << command;
        EXPECT_EQ(run.out, "") << command;
    }
    EXPECT_TRUE(std::filesystem::is_empty(out.Path()));
}

// Cut short after half its media file: both commands do what they can with the footage there is,
// and warn once of the cut, with the record and offset where the footage ends.
TEST(KvrtoolDamage, ACutRecordingIsReadUpToItsCutWithAWarningOfWhere)
{
    RecordingFiles files;
    Synth(files.media, "2026-01-02T03:04:05");
    std::filesystem::resize_file(files.media, std::filesystem::file_size(files.media) / 2);
    const std::string warning = CutWarning(files.media, files.index);

    const ToolRun info = Kvrtool("info " + Quoted(files.media));
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_EQ(info.err, warning);
    EXPECT_NE(info.out.find("damaged      cut short at "), std::string::npos) << info.out;

    TempDir out;
    const ToolRun exported =
        Kvrtool("export " + Quoted(files.media) + " --channel 0 --out " + Quoted(out.File("x.mkv")));
    ASSERT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(exported.err, warning);
    EXPECT_TRUE(std::filesystem::exists(out.File("x.mkv")));
}

// A folder of five: one whole, one of random bytes and one whose first packet is cut (both left
// out, with why), one with a record pointing where no packet is and one cut short (both read as
// far as they go, and warned of).
TEST(KvrtoolDamage, AFolderSaysWhichMemberIsDamagedAndWhere)
{
    TempDir folder;
    const std::string whole = Synth(folder.File("a.kvr"), "2026-01-02T03:04:05");
    const std::string random = Synth(folder.File("b.kvr"), "2026-01-02T03:04:07");
    ASSERT_TRUE(WriteFileBytes(folder.File("b.idx"), RandomBytes(400, 1)));
    ASSERT_TRUE(WriteFileBytes(random, RandomBytes(4000, 2)));
    const std::string noHeader = Synth(folder.File("c.kvr"), "2026-01-02T03:04:09");
    std::vector<uint8_t> media = ReadFileBytes(noHeader);
    const size_t zerosAt = media.size();
    media.resize(media.size() + 64, 0);
    ASSERT_TRUE(WriteFileBytes(noHeader, media));
    std::vector<uint8_t> index = ReadFileBytes(folder.File("c.idx"));
    for (size_t i = 0; i < 4; ++i) {
        index[1 * kIndexRecordSize + 16 + i] = static_cast<uint8_t>(zerosAt >> (8 * i));
    }
    ASSERT_TRUE(WriteFileBytes(folder.File("c.idx"), index));
    const std::string firstCut = Synth(folder.File("d.kvr"), "2026-01-02T03:04:11");
    std::filesystem::resize_file(firstCut, 30);
    const std::string cut = Synth(folder.File("e.kvr"), "2026-01-02T03:04:13");
    std::filesystem::resize_file(cut, std::filesystem::file_size(cut) / 2);
    const std::string randomWhy =
        "not a recording: no packet lies where the first 16 records of its index point (record 0: offset " +
        std::to_string(OffsetOfRecord(RandomBytes(400, 1), 0)) + ", past the end of the media file at byte 4000)";
    const std::vector<std::string> leftOut = {
        "kvrtool: " + random + ": left out: " + randomWhy + "\n",
        "kvrtool: " + firstCut + ": left out: cut short at byte 30 (record 0, offset 0)\n",
    };
    const std::string noHeaderWarning = "kvrtool: warning: " + noHeader +
                                        ": no packet header where the index points (record 1, offset " +
                                        std::to_string(zerosAt) + ")\n";

    const ToolRun info = Kvrtool("info " + Quoted(folder.Path()));
    ASSERT_EQ(info.status, 0) << info.err;
    for (const std::string& line : {leftOut[0], leftOut[1], noHeaderWarning, CutWarning(cut, folder.File("e.idx"))}) {
        EXPECT_NE(info.err.find(line), std::string::npos) << line << info.err;
    }
    EXPECT_EQ(Lines(info.err), 4u) << info.err;
    EXPECT_NE(info.out.find("(3 recordings)"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("  " + whole + "\n"), std::string::npos) << info.out;

    // The export of every recording says the same of each.
    TempDir out;
    const ToolRun exported =
        Kvrtool("export " + Quoted(folder.Path()) + " --channel 0 --out " + Quoted(out.File("x.mkv")));
    ASSERT_EQ(exported.status, 0) << exported.err;
    for (const std::string& line : {leftOut[0], leftOut[1], noHeaderWarning, CutWarning(cut, folder.File("e.idx"))}) {
        EXPECT_NE(exported.err.find(line), std::string::npos) << line << exported.err;
    }
}

}  // namespace

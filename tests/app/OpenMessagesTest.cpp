// Why a recording was refused, or why reading it stopped, in the box itself beneath the text it
// always had: the file's name and the reader's reason, through the real dialog.
#include <filesystem>
#include <string>
#include <vector>

#include "playback/QelSmartControlThread.h"
#include "tests/app/PlayerFixture.h"
#include "tests/support/FileBytes.h"
#include "tests/support/RandomBytes.h"

namespace {

using OpenMessagesTest = PlayerTest;

constexpr int32_t kPatchedRecord = 4;

uint32_t OffsetOfRecord(const std::vector<uint8_t>& index, int32_t record)
{
    const size_t at = static_cast<size_t>(record) * 20 + 16;
    return index[at] | (index[at + 1] << 8) | (index[at + 2] << 16) | (static_cast<uint32_t>(index[at + 3]) << 24);
}

void PatchOffset(const std::string& indexPath, int32_t record, uint32_t offset)
{
    std::vector<uint8_t> index = ReadFileBytes(indexPath);
    for (size_t i = 0; i < 4; ++i) {
        index[static_cast<size_t>(record) * 20 + 16 + i] = static_cast<uint8_t>(offset >> (8 * i));
    }
    ASSERT_TRUE(WriteFileBytes(indexPath, index));
}

// A recording that cannot be opened: "Invaild File" and beneath it why, and nothing opened in
// its place (the four empty views of a start without a recording stay; random bytes used to
// make an empty 8 x 8 grid).
TEST_F(OpenMessagesTest, EachRefusedRecordingSaysWhyBeneathInvalidFile)
{
    const std::vector<uint8_t> randomIndex = RandomBytes(4000, 38);
    const std::vector<uint8_t> randomMedia = RandomBytes(100000, 83);
    const uint32_t randomOffset = OffsetOfRecord(randomIndex, 0);
    ASSERT_GE(randomOffset, randomMedia.size());   // the seed's first record points past the end
    using Bytes = std::vector<uint8_t>;
    const struct {
        const char* name;
        void (*damage)(const PlayerRecording& recording, const Bytes& index, const Bytes& media);
        std::string detail;
    } cases[] = {
        {"noindex", [](const PlayerRecording& r, const Bytes&, const Bytes&) { std::filesystem::remove(r.index); },
         "noindex.kvr: the index noindex.idx is missing"},
        {"empty",
         [](const PlayerRecording& r, const Bytes&, const Bytes&) { std::filesystem::resize_file(r.media, 0); },
         "empty.kvr: the media file is empty"},
        {"firstcut",
         [](const PlayerRecording& r, const Bytes&, const Bytes&) { std::filesystem::resize_file(r.media, 30); },
         "firstcut.kvr: cut short at byte 30 (record 0, offset 0)"},
        {"random",
         [](const PlayerRecording& r, const Bytes& index, const Bytes& media) {
             ASSERT_TRUE(WriteFileBytes(r.index, index));
             ASSERT_TRUE(WriteFileBytes(r.media, media));
         },
         "random.kvr: not a recording: no packet lies where the first 16 records of its index point (record 0: "
         "offset " + std::to_string(randomOffset) + ", past the end of the media file at byte 100000)"},
    };
    Start();
    for (const auto& c : cases) {
        const PlayerRecording recording = WritePlayerRecording(dir, c.name, {.channels = 2, .frames = 4});
        c.damage(recording, randomIndex, randomMedia);
        responder.warnings.clear();
        dlg->OpenRecording(recording.media);
        EXPECT_EQ(responder.warnings, std::vector<std::string>{"Invaild File\n\n" + c.detail}) << c.name;
        EXPECT_EQ(dlg->m_bOpened, 0) << c.name;
        EXPECT_EQ(dlg->m_wndCameraWindow.viewCount.load(), 4) << c.name;
    }
}

// Reading that stops part way: "Fail to read media file" and beneath it the file, why, and the
// record and offset it stopped at. Record 4 of each recording points somewhere else: far past the
// end, at zeros appended to the media file, or at a copy of the first packet's header whose
// packet runs past the end.
TEST_F(OpenMessagesTest, EachReadFailureSaysWhereAndWhyBeneathFailToRead)
{
    enum class Tail { Nothing, Zeros, FirstHeader };
    using Detail = std::string (*)(const std::string& where, const std::string& fileBytes);
    const struct {
        const char* name;
        Tail tail;
        bool pastEnd;
        Detail detail;
    } cases[] = {
        {"pastend", Tail::Nothing, true,
         [](const std::string& where, const std::string& bytes) {
             return "the index points past the end of the media file (" + where + "; the file ends at byte " + bytes +
                    ")";
         }},
        {"noheader", Tail::Zeros, false,
         [](const std::string& where, const std::string&) {
             return "no packet header where the index points (" + where + ")";
         }},
        {"cutshort", Tail::FirstHeader, false,
         [](const std::string& where, const std::string& bytes) {
             return "cut short at byte " + bytes + " (" + where + ")";
         }},
    };
    for (const auto& c : cases) {
        const PlayerRecording recording = WritePlayerRecording(dir, c.name, {.channels = 1, .frames = 8, .gapMs = 20});
        std::vector<uint8_t> media = ReadFileBytes(recording.media);
        const auto tailAt = static_cast<uint32_t>(media.size());
        if (c.tail == Tail::Zeros) {
            media.resize(media.size() + 64, 0);
        } else if (c.tail == Tail::FirstHeader) {
            const std::vector<uint8_t> header(media.begin(), media.begin() + 60);
            media.insert(media.end(), header.begin(), header.end());
        }
        ASSERT_TRUE(WriteFileBytes(recording.media, media));
        const uint32_t offset = c.pastEnd ? 0x7FFFFF00u : tailAt;
        PatchOffset(recording.index, kPatchedRecord, offset);
        const std::string detail =
            c.detail("record 4, offset " + std::to_string(offset), std::to_string(media.size()));

        dlg.reset();
        Start(recording.media);
        // The playback thread posts its failure before it has stopped: the window may say so first.
        ASSERT_TRUE(WaitUntil([&] { return !responder.warnings.empty() && Status() == kThreadStopped; })) << c.name;
        EXPECT_EQ(responder.warnings,
                  std::vector<std::string>{"Fail to read media file\n\n" + std::string(c.name) + ".kvr: " + detail})
            << c.name;
        EXPECT_EQ(dlg->m_bOpened, 0) << c.name;
        responder.warnings.clear();
    }
}

}  // namespace

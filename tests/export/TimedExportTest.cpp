// Exports that carry the recorder's time: the caption track beside every video track, the
// key-frame time-lapse and the export of stretches alone, each read back with libavformat.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "Tav/TavPacketUtil.h"
#include "export/CaptionCue.h"
#include "export/ChannelExport.h"
#include "export/Sha256.h"
#include "recording/CaptionText.h"
#include "tests/export/CameraRecording.h"
#include "tests/export/ExportedTracks.h"
#include "tests/support/FileBytes.h"
#include "tests/support/RecordingFixture.h"
#include "tests/tools/ExportedFile.h"
#include "tests/tools/VideoToolFixtures.h"
#include "video/BuiltInLogComposer.h"
#include "video/ComposerLayout.h"
#include "video/EventText.h"

namespace {

constexpr int32_t kFps = 10;

// Camera 1 (H.264, a key frame every 5 pictures) carries events; camera 2 (MPEG-4, every 4)
// does not.
struct TwoCameras {
    // The recording is written once per fixture; the tests read `written` and stop with
    // ASSERT_TRUE when writing failed, instead of running on missing files. Camera 1 carries
    // events and camera 2 does not, which is what the caption tests rely on.
    TwoCameras()
    {
        std::vector<TestCamera> cameras = {{0, 1, kVideoCodecH264, 5, 0, -1, true},
                                           {0, 2, kVideoCodecMpeg4, 4, 30, -1, false}};
        // The same `files` are read straight back, so `records` holds every record of both cameras
        // in file order, and record numbers index into it.
        written = WriteCameraRecording(files.media, files.index, cameras, 6);
        records = ReadAllRecords(files.media, files.index);
    }

    // One channel goes through `channel` and leaves `channels` empty; several go through
    // `channels` with `channel` set to -1. For example, {0} gives channel 0 with no list, and {0,
    // 1} gives channel -1 with the list {0, 1}.
    ExportRequest Request(const std::vector<int32_t>& channels, const std::string& out) const
    {
        ExportRequest request;
        request.mediaPath = files.media;
        request.channel = channels.size() == 1 ? channels.front() : -1;
        request.channels = channels.size() == 1 ? std::vector<int32_t>{} : channels;
        request.outPath = out;
        return request;
    }

    // The records of the channel's pictures, in order.
    std::vector<int32_t> Pictures(int32_t channel) const { return VideoRecordsOf(records, channel); }
    // The record number is cast to size_t and used directly as an index into `records`, without a
    // bounds check.
    const std::vector<uint8_t>& Packet(int32_t record) const { return records[static_cast<size_t>(record)].packet; }
    // The time used for ranges and stretches is the wall clock read from the packet itself, not
    // the packet's place in the file.
    int64_t Time(int32_t record) const { return PacketWallClock(Packet(record).data()); }

    RecordingFiles files;
    bool written = false;
    std::vector<ReadRecord> records;
};

// What the view's caption and the events list show for a picture, one line each.
std::string ShownText(const std::vector<uint8_t>& packet)
{
    // The buffer is zero-filled, so a failed format leaves an empty caption; the EXPECT only
    // records that failure and the function goes on.
    char caption[kCaptionCapacity] = {};
    EXPECT_TRUE(FormatPacketCaption(packet.data(), caption, sizeof caption));
    // The event text uses the built-in composer's own layout, copied byte for byte into a
    // ComposerLayout.
    BuiltInLogComposer composer;
    ComposerLayout layout;
    std::copy_n(composer.GetLayout(), kComposerLayoutSize, layout.bytes);
    std::string event;
    // An event line is added only when composing reports kEventTextComposed and yields non-empty
    // text. Otherwise the result is the caption alone, which is why camera 2's cues stay on one
    // line.
    const bool hasEvent = ComposeEventText(packet.data(), composer, layout, kEventEverySource,
                                           EventTextJoin::kNonEmptyItems, &event) == kEventTextComposed;
    return std::string(caption) + (hasEvent && !event.empty() ? "\n" + event : "");
}

// A cue's text as stored: SubRip's as it is, timed text's after its 16-bit length.
std::string CueText(const ExportedStream& stream, size_t index)
{
    const std::vector<uint8_t>& bytes = stream.packets[index];
    if (stream.codec != "mov_text") {
        return std::string(bytes.begin(), bytes.end());
    }
    // The timed-text length is big-endian: the leading bytes 0x00 0x05 give 5. A packet shorter
    // than two bytes counts as length 0.
    const size_t length = bytes.size() >= 2 ? size_t{bytes[0]} << 8 | bytes[1] : 0;
    // When the stated length runs past the packet's end, the text is empty rather than cut short.
    return bytes.size() >= 2 + length ? std::string(bytes.begin() + 2, bytes.begin() + 2 + static_cast<long>(length)) : "";
}

// On a non-zero status the result is "unreadable", which can never match a digest in a sidecar, so
// the later find fails visibly.
std::string FileSha256(const std::string& path)
{
    std::string hex;
    int64_t size = 0;
    return Sha256OfFile(path, &hex, &size) == 0 ? hex : "unreadable";
}

// The sidecar is read as plain text, and the tests search it for exact JSON fragments. Key order
// and spacing therefore matter to every check.
std::string Sidecar(const std::string& out)
{
    const std::vector<uint8_t> bytes = ReadFileBytes(ExportSidecarPath(out));
    return std::string(bytes.begin(), bytes.end());
}

// Every test runs once per container extension; `Out` appends that extension to the name. Each
// test gets its own TempDir and a freshly written recording.
class TimedExport : public ::testing::TestWithParam<const char*> {
protected:
    std::string Out(const std::string& name) const { return out.File(name + GetParam()); }

    TempDir out;
    TwoCameras recording;
};

// The name generator drops the leading dot, so ".mkv" names the instance "mkv".
INSTANTIATE_TEST_SUITE_P(Containers, TimedExport, ::testing::Values(".mkv", ".mp4"),
                         [](const auto& info) { return std::string(info.param + 1); });

TEST_P(TimedExport, EveryVideoTrackHasACaptionTrackWithEachPicturesTimeAndEvent)
{
    ASSERT_TRUE(recording.written);
    const std::string path = Out("both");
    ExportResult result;
    ASSERT_EQ(ExportChannel(recording.Request({0, 1}, path), nullptr, nullptr, &result), kExportOk) << result.message;

    const ExportedTracks file = ReadExportedTracks(path);
    ASSERT_TRUE(file.opened);
    // Both lists are indexed by channel below, so the tracks must come out in the requested
    // channel order.
    const std::vector<const ExportedStream*> videos = file.Of(true);
    const std::vector<const ExportedStream*> captions = file.Captions();
    ASSERT_EQ(videos.size(), 2u);
    ASSERT_EQ(captions.size(), 2u);
    // Matroska carries SubRip and MP4 carries timed text; the sidecar spells the first "SubRip"
    // and the second "mov_text".
    const std::string format = std::string(GetParam()) == ".mkv" ? "subrip" : "mov_text";
    const char* names[] = {"Camera 1 date and time", "Camera 2 date and time"};
    const std::string sidecar = Sidecar(path);
    for (int32_t channel = 0; channel < 2; ++channel) {
        const ExportedStream& video = *videos[static_cast<size_t>(channel)];
        // The stream is copied, not referenced, so that a leading empty sample can be removed from
        // it.
        ExportedStream cues = *captions[static_cast<size_t>(channel)];
        // MP4 gives a text track whose first cue comes later an empty sample at the start.
        if (!cues.packets.empty() && CueText(cues, 0).empty() && cues.ms[0] == 0) {
            // Packets, times and durations are parallel vectors; all three lose their first entry
            // so index i still means the same cue in each.
            cues.packets.erase(cues.packets.begin());
            cues.ms.erase(cues.ms.begin());
            cues.durations.erase(cues.durations.begin());
        }
        const std::vector<int32_t> pictures = recording.Pictures(channel);
        EXPECT_EQ(cues.codec, format);
        EXPECT_EQ(cues.title, names[channel]);
        ASSERT_EQ(video.packets.size(), pictures.size());
        ASSERT_EQ(cues.packets.size(), pictures.size());
        for (size_t i = 0; i < pictures.size(); ++i) {
            // Each cue begins with its picture and lasts until the next.
            EXPECT_EQ(cues.ms[i], video.ms[i]) << channel << " " << i;
            // The last cue has no next picture to end at, so its duration is not checked.
            if (i + 1 < pictures.size()) {
                EXPECT_EQ(cues.durations[i], video.ms[i + 1] - video.ms[i]) << channel << " " << i;
            }
            EXPECT_EQ(CueText(cues, i), ShownText(recording.Packet(pictures[i]))) << channel << " " << i;
        }
        // The sidecar must name the track, its format and a cue count equal to the channel's
        // picture count.
        EXPECT_NE(sidecar.find("\"captions\":{\"track\":\"" + std::string(names[channel]) + "\",\"format\":\"" +
                               (format == "subrip" ? "SubRip" : "mov_text") + "\",\"cues\":" +
                               std::to_string(pictures.size())),
                  std::string::npos)
            << sidecar;
    }
    // Camera 1's pictures carry events, camera 2's do not.
    EXPECT_NE(CueText(*captions[0], 0).find('\n'), std::string::npos);
    EXPECT_EQ(CueText(*captions[1], 0).find('\n'), std::string::npos);

    // A single camera with captions turned off must give a file without a caption track and a
    // sidecar that says "none".
    ExportRequest bare = recording.Request({0}, Out("bare"));
    bare.captions = false;
    ASSERT_EQ(ExportChannel(bare, nullptr, nullptr, &result), kExportOk) << result.message;
    EXPECT_TRUE(ReadExportedTracks(bare.outPath).Captions().empty());
    EXPECT_NE(Sidecar(bare.outPath).find("\"captions\":\"none\""), std::string::npos);
}

TEST_P(TimedExport, ATimeLapseHoldsTheKeyFramesAloneAtTheLapseRateWithTheirOwnTimes)
{
    ASSERT_TRUE(recording.written);
    // The full export is the reference for comparing decoded pictures with the lapse.
    ExportRequest whole = recording.Request({0}, Out("whole"));
    ExportResult result;
    ASSERT_EQ(ExportChannel(whole, nullptr, nullptr, &result), kExportOk) << result.message;
    ExportRequest lapse = recording.Request({0}, Out("lapse"));
    lapse.keyFramesOnly = true;
    lapse.lapseFps = 8;
    // The start time lies at picture 7, but the lapse must begin at the key frame before it,
    // picture 5; the loop below therefore starts at 5.
    lapse.fromTime = recording.Time(recording.Pictures(0)[7]);   // from the key frame at picture 5
    ASSERT_EQ(ExportChannel(lapse, nullptr, nullptr, &result), kExportOk) << result.message;

    std::vector<int32_t> keys;   // the key frames of the range, and their place among all pictures
    std::vector<size_t> places;
    const std::vector<int32_t> pictures = recording.Pictures(0);
    for (size_t i = 5; i < pictures.size(); ++i) {
        if (TavIsKeyFrame(recording.Packet(pictures[i]).data())) {
            keys.push_back(pictures[i]);
            places.push_back(i);
        }
    }
    // Eleven key frames from picture 5 onward is what the test recording holds.
    ASSERT_EQ(keys.size(), 11u);
    const ExportedTracks file = ReadExportedTracks(lapse.outPath);
    ASSERT_EQ(file.Of(true).size(), 1u);
    ASSERT_EQ(file.Captions().size(), 1u);
    const ExportedStream& video = *file.Of(true)[0];
    const ExportedStream& cues = *file.Captions()[0];
    ASSERT_EQ(video.packets.size(), keys.size());
    ASSERT_EQ(cues.packets.size(), keys.size());
    // Each decodes to the very picture the whole export shows at that key frame.
    const ExportedFile decodedLapse = ReadExportedFile(lapse.outPath, true);
    const ExportedFile decodedWhole = ReadExportedFile(whole.outPath, true);
    ASSERT_EQ(decodedLapse.pictures.size(), keys.size());
    for (size_t k = 0; k < keys.size(); ++k) {
        EXPECT_TRUE(video.key[k]);
        EXPECT_TRUE(StoredAsRecorded(video, k, recording.Packet(keys[k]))) << k;
        // At 8 pictures per second, each key frame follows the last by 1000 / 8 = 125 ms; for
        // example, k = 3 gives 375.
        EXPECT_EQ(video.ms[k], static_cast<int64_t>(k) * 125) << k;
        EXPECT_EQ(CueText(cues, k), ShownText(recording.Packet(keys[k]))) << k;
        // `places[k]` is picture k's position among all pictures, so this assumes the full export
        // decodes exactly one picture per recorded picture, in order.
        EXPECT_TRUE(decodedLapse.pictures[k].bgr == decodedWhole.pictures[places[k]].bgr) << k;
    }
    // Half a second of recording in each eighth of a second: four times faster.
    const std::string sidecar = Sidecar(lapse.outPath);
    std::string records;
    // Record numbers are joined by commas without spaces, matching the sidecar's JSON array
    // exactly.
    for (const int32_t key : keys) {
        records += (records.empty() ? "" : ",") + std::to_string(key);
    }
    EXPECT_NE(sidecar.find("\"timeLapse\":{\"picturesPerSecond\":8,\"speedFactor\":4,\"pictures\":11,\"records\":[" +
                           records + "]}"),
              std::string::npos)
        << sidecar;
    // The digest written into the sidecar must be the digest of the exported file as it finally
    // stands.
    EXPECT_NE(sidecar.find("\"sha256\":\"" + FileSha256(lapse.outPath) + "\""), std::string::npos);
}

TEST_P(TimedExport, OnlyTheStretchesGoEachFromItsKeyFrameJoinedInTimeOrder)
{
    ASSERT_TRUE(recording.written);
    const std::vector<int32_t> pictures = recording.Pictures(0);
    // Gives the wall clock of camera 1's picture at the given place.
    const auto at = [&](size_t picture) { return recording.Time(pictures[picture]); };
    ExportRequest request = recording.Request({0, 1}, Out("moving"));
    request.onlyStretches = true;
    // Pictures 12 to 17 (from the key frame at 10), then 41 to 43 and 44 to 46 joined by the pad
    // (from the key frame at 40); camera 2 has nothing.
    request.stretches = {{0, at(42), at(42)}, {0, at(12), at(17)}, {0, at(45), at(45)}};
    // The sidecar reports this pad as padSeconds 0.1.
    request.stretchPad = 10;   // a picture
    request.stretchSource = "the test's stretches";
    ExportResult result;
    ASSERT_EQ(ExportChannel(request, nullptr, nullptr, &result), kExportOk) << result.message;
    // Every stretch is on channel 0, so camera 2 is reported as having none and gets no track.
    EXPECT_EQ(result.channelsWithoutStretches, std::vector<int32_t>{1});
    ASSERT_EQ(result.tracks.size(), 1u);

    std::vector<size_t> expected;
    for (size_t i = 10; i <= 18; ++i) {
        expected.push_back(i);
    }
    for (size_t i = 40; i <= 46; ++i) {
        expected.push_back(i);
    }
    const std::string path = result.tracks[0].outPath;
    // The track's file differs from the requested path, yet the sidecar is still read at the
    // requested path below.
    EXPECT_NE(path, request.outPath);   // a file for each camera
    const ExportedTracks file = ReadExportedTracks(path);
    ASSERT_EQ(file.Of(true).size(), 1u);
    const ExportedStream& video = *file.Of(true)[0];
    const ExportedStream& cues = *file.Captions()[0];
    ASSERT_EQ(video.packets.size(), expected.size());
    for (size_t k = 0; k < expected.size(); ++k) {
        EXPECT_TRUE(StoredAsRecorded(video, k, recording.Packet(pictures[expected[k]]))) << k;
        EXPECT_EQ(CueText(cues, k), ShownText(recording.Packet(pictures[expected[k]]))) << k;
    }
    // Within a stretch the pictures keep their steps; the second follows the first a step on.
    EXPECT_EQ(video.ms[0], 0);
    EXPECT_EQ(video.ms[8], 800);
    EXPECT_EQ(video.ms[9], 900);
    EXPECT_EQ(video.ms[15], 1500);

    const std::string sidecar = Sidecar(request.outPath);
    EXPECT_NE(sidecar.find("\"stretches\":[{\"from\":"), std::string::npos) << sidecar;
    EXPECT_NE(sidecar.find("\"firstRecord\":" + std::to_string(pictures[10]) + ",\"lastRecord\":" +
                           std::to_string(pictures[18])), std::string::npos) << sidecar;
    EXPECT_NE(sidecar.find("\"firstRecord\":" + std::to_string(pictures[40]) + ",\"lastRecord\":" +
                           std::to_string(pictures[46])), std::string::npos) << sidecar;
    EXPECT_NE(sidecar.find("\"onlyStretches\":{\"source\":\"the test's stretches\",\"padSeconds\":0.1,"
                           "\"channelsWithoutStretches\":[1]}"), std::string::npos) << sidecar;
    EXPECT_NE(sidecar.find("\"sha256\":\"" + FileSha256(path) + "\""), std::string::npos);
}

// Each bad request must return its code and a message, and leave the output directory empty.
TEST(TimedExportRequests, AreRefusedBeforeAnythingIsWritten)
{
    TwoCameras recording;
    ASSERT_TRUE(recording.written);
    TempDir out;
    const std::string path = out.File("x.mkv");
    struct Case {
        const char* name;
        void (*change)(ExportRequest*);
        int32_t code;
    } cases[] = {
        {"lapse with sound", [](ExportRequest* r) { r->keyFramesOnly = true; r->audio = true; }, kExportBadRequest},
        {"lapse too slow", [](ExportRequest* r) { r->keyFramesOnly = true; r->lapseFps = 0.01; }, kExportBadRequest},
        {"lapse too fast", [](ExportRequest* r) { r->keyFramesOnly = true; r->lapseFps = 5000; }, kExportBadRequest},
        {"no stretch", [](ExportRequest* r) { r->onlyStretches = true; }, kExportNoVideo},
        {"negative pad", [](ExportRequest* r) { r->onlyStretches = true; r->stretchPad = -1; }, kExportBadRequest},
    };
    // Every case writes to the same path; since the directory must stay empty each time, any file
    // left behind would also fail the cases after it.
    for (const Case& c : cases) {
        ExportRequest request = recording.Request({0}, path);
        c.change(&request);
        ExportResult result;
        EXPECT_EQ(ExportChannel(request, nullptr, nullptr, &result), c.code) << c.name;
        EXPECT_FALSE(result.message.empty()) << c.name;
        EXPECT_TRUE(std::filesystem::is_empty(out.Path())) << c.name;
    }
}

// A recorder's text reaches a subtitle track as UTF-8 whatever its bytes: what is no UTF-8
// becomes U+FFFD, as the views show it.
TEST(CaptionText, BytesThatAreNoUtf8BecomeReplacementCharacters)
{
    // U+FFFD encoded in UTF-8. Each case shows how many replacements a bad sequence yields: the
    // two bytes of a cut three-byte sequence give two, an overlong pair gives two, a surrogate
    // gives three, a code point past U+10FFFF gives four, and a lone continuation byte gives one.
    const std::string replacement = "\xEF\xBF\xBD";
    const struct {
        std::string bytes;
        std::string shown;
    } cases[] = {
        {"Gate 3", "Gate 3"},
        {"T\xC3\xBCr \xE2\x82\xAC \xF0\x9F\x93\xB7", "T\xC3\xBCr \xE2\x82\xAC \xF0\x9F\x93\xB7"},
        {"Latin-1 \xFC", "Latin-1 " + replacement},
        {"cut \xE2\x82", "cut " + replacement + replacement},
        {"overlong \xC0\xAF", "overlong " + replacement + replacement},
        {"surrogate \xED\xA0\x80", "surrogate " + replacement + replacement + replacement},
        {"past the last \xF4\x90\x80\x80", "past the last " + replacement + replacement + replacement + replacement},
        {"\x80lone", replacement + "lone"},
    };
    for (const auto& c : cases) {
        // On failure the raw input bytes are printed alongside, to identify the case.
        EXPECT_EQ(ValidUtf8(c.bytes), c.shown) << c.bytes;
    }
}

}  // namespace

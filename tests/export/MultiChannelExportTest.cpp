#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "Tav/TavPacketUtil.h"
#include "audio/AudioCodecId.h"
#include "export/ChannelExport.h"
#include "export/ExportOutputs.h"
#include "export/ExportPlan.h"
#include "export/PacketClock.h"
#include "export/Sha256.h"
#include "tests/export/CameraRecording.h"
#include "tests/export/ExportedTracks.h"
#include "tests/support/FileBytes.h"
#include "tests/support/RecordingFixture.h"
#include "tests/tools/VideoToolFixtures.h"

namespace {

struct Camera {
    TestCamera camera;
    int32_t number;      // unit x 4 + channel - 1
    const char* name;    // as its tracks are titled
};

// Four cameras, none starting with the recording, the earliest the last in channel order; each
// with its own group of pictures, two with audio.
const Camera kCameras[] = {
    {{0, 1, kVideoCodecH264, 5, 60, kAudioCodecG711}, 0, "Camera 1"},
    {{0, 2, kVideoCodecMpeg4, 4, 250, -1}, 1, "Camera 2"},
    {{0, 3, kVideoCodecJpeg, 1, 130, -1}, 2, "Camera 3"},
    {{1, 2, kVideoCodecH264, 6, 20, kAudioCodecG723}, 5, "Camera 6"},
};

struct FourCameras {
    FourCameras()
    {
        std::vector<TestCamera> cameras;
        for (const Camera& camera : kCameras) {
            cameras.push_back(camera.camera);
        }
        written = WriteCameraRecording(files.media, files.index, cameras, 2);
        records = ReadAllRecords(files.media, files.index);
    }

    ExportRequest Request(const std::vector<int32_t>& channels, const std::string& out) const
    {
        ExportRequest request;
        request.mediaPath = files.media;
        request.channels = channels;
        request.outPath = out;
        return request;
    }

    RecordingFiles files;
    bool written = false;
    std::vector<ReadRecord> records;
};

int64_t TimeOf(const ReadRecord& record)
{
    return PacketWallClock(record.packet.data());
}

std::set<std::string> FilesIn(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

std::string FileText(const std::string& path)
{
    const std::vector<uint8_t> bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// The first video stream of an exported file.
ExportedStream FirstVideo(const std::string& path)
{
    const ExportedTracks file = ReadExportedTracks(path);
    const std::vector<const ExportedStream*> videos = file.Of(true);
    return videos.empty() ? ExportedStream{} : *videos.front();
}

int32_t Export(const ExportRequest& request, ExportResult* result)
{
    return ExportChannel(request, nullptr, nullptr, result);
}

}  // namespace

// Several channels into one file: a video track each in channel order, titled by its camera,
// every frame unchanged at its own time on the clock of the earliest first frame, and the audio of those
// that have some; repeats in the request count once.
TEST(MultiChannelExport, SeveralChannelsShareOneFileAndOneClock)
{
    FourCameras recording;
    ASSERT_TRUE(recording.written);
    struct Case {
        const char* extension;
        std::vector<int32_t> asked;
        std::vector<size_t> cameras;        // into kCameras, the tracks expected
    };
    const Case cases[] = {
        {"mkv", {5, 2, 0, 1, 0}, {0, 1, 2, 3}},
        {"mp4", {1, 5, 0}, {0, 1, 3}},       // MP4 takes no JPEG
    };
    for (const Case& c : cases) {
        TempDir out;
        const std::string path = out.File(std::string("cameras.") + c.extension);
        ExportRequest request = recording.Request(c.asked, path);
        request.audio = true;
        ExportResult result;
        ASSERT_EQ(Export(request, &result), kExportOk) << c.extension << ": " << result.message;
        EXPECT_EQ(result.outPaths, std::vector<std::string>{path});
        ASSERT_EQ(result.tracks.size(), c.cameras.size()) << c.extension;

        int64_t origin = INT64_MAX;
        for (const size_t camera : c.cameras) {
            origin = std::min(origin, TimeOf(recording.records[VideoRecordsOf(recording.records, kCameras[camera].number)[0]]));
        }
        const ExportedTracks file = ReadExportedTracks(path);
        ASSERT_TRUE(file.opened) << c.extension;
        // MP4 keeps the creation time to the second; the title tells the hundredth in both.
        const std::string created = FormatWallClockMicros(origin);
        EXPECT_EQ(file.creationTime, std::string(c.extension) == "mp4" ? created.substr(0, 19) + ".000000Z" : created)
            << c.extension;
        EXPECT_NE(file.title.find(" from " + FormatWallClock(origin)), std::string::npos) << file.title;
        const std::vector<const ExportedStream*> videos = file.Of(true);
        ASSERT_EQ(videos.size(), c.cameras.size()) << c.extension;
        std::vector<std::string> audioTitles;
        for (size_t k = 0; k < c.cameras.size(); ++k) {
            const Camera& camera = kCameras[c.cameras[k]];
            const std::string name = std::string(c.extension) + " " + camera.name;
            const std::vector<int32_t> frames = VideoRecordsOf(recording.records, camera.number);
            const ExportedStream& video = *videos[k];
            EXPECT_EQ(video.title, camera.name) << name;
            EXPECT_EQ(result.tracks[k].channel, camera.number) << name;
            EXPECT_EQ(result.tracks[k].videoFrames, static_cast<int64_t>(frames.size())) << name;
            ASSERT_EQ(video.packets.size(), frames.size()) << name;
            EXPECT_TRUE(video.key[0]) << name;
            for (size_t f = 0; f < frames.size(); ++f) {
                const ReadRecord& frame = recording.records[static_cast<size_t>(frames[f])];
                EXPECT_TRUE(StoredAsRecorded(video, f, frame.packet)) << name << " frame " << f;
                EXPECT_EQ(video.ms[f], (TimeOf(frame) - origin) * 10) << name << " frame " << f;
            }
            if (camera.camera.audioCodec >= 0) {
                audioTitles.push_back(camera.name);
                EXPECT_GT(result.tracks[k].audioPackets, 0) << name;
            } else {
                EXPECT_EQ(result.tracks[k].audioFormat, "") << name;
            }
        }
        std::vector<std::string> audioStreams;
        for (const ExportedStream* audio : file.Of(false)) {
            audioStreams.push_back(audio->title);
            EXPECT_FALSE(audio->packets.empty()) << c.extension << " " << audio->title;
        }
        EXPECT_EQ(audioStreams, audioTitles) << c.extension;

        const std::string sidecar = FileText(result.sidecarPath);
        std::string hex;
        int64_t size = 0;
        ASSERT_EQ(Sha256OfFile(path, &hex, &size), 0);
        EXPECT_NE(sidecar.find("\"size\":" + std::to_string(size) + ",\"sha256\":\"" + hex + "\""), std::string::npos)
            << sidecar;
        EXPECT_NE(sidecar.find("\"clockStart\":\"" + FormatWallClock(origin) + "\""), std::string::npos) << sidecar;
        EXPECT_NE(sidecar.find("{\"channel\":1,\"name\":\"Camera 2\""), std::string::npos) << sidecar;
        EXPECT_NE(sidecar.find("\"audio\":{\"track\":0,\"none\":\"the channel has no audio on track 0 in the range\"}"),
                  std::string::npos) << sidecar;
    }
}

// Whatever the range, each channel of a file of several, and each file of a split export, holds
// exactly what that channel's own export holds, from the same key frame on.
TEST(MultiChannelExport, ARangeExportsWhatEachChannelsOwnExportDoes)
{
    FourCameras recording;
    ASSERT_TRUE(recording.written);
    const std::vector<ReadRecord>& records = recording.records;
    const std::vector<int32_t> second = VideoRecordsOf(records, 1);
    const std::vector<int32_t> last = VideoRecordsOf(records, 5);
    struct Range {
        const char* name;
        int64_t fromTime = kExportNoTime;
        int32_t fromRecord = kExportNoRecord;
        int64_t toTime = kExportNoTime;
        int32_t toRecord = kExportNoRecord;
    };
    const Range ranges[] = {
        {"whole"},
        {"records", kExportNoTime, second[6], kExportNoTime, second[14]},
        {"times", TimeOf(records[static_cast<size_t>(last[8])]) - 5, kExportNoRecord,
         TimeOf(records[static_cast<size_t>(last[15])])},
    };
    const std::vector<int32_t> channels = {0, 1, 2, 5};
    for (const Range& range : ranges) {
        TempDir out;
        auto request = [&](const std::vector<int32_t>& asked, const std::string& name) {
            ExportRequest made = recording.Request(asked, out.File(name));
            made.fromTime = range.fromTime;
            made.fromRecord = range.fromRecord;
            made.toTime = range.toTime;
            made.toRecord = range.toRecord;
            made.force = true;   // each channel alone goes to the same file in turn
            return made;
        };
        ExportResult all;
        ASSERT_EQ(Export(request(channels, "all.mkv"), &all), kExportOk) << range.name << ": " << all.message;
        const ExportedTracks allFile = ReadExportedTracks(out.File("all.mkv"));
        ExportRequest splitRequest = request(channels, "split.mkv");
        splitRequest.split = true;
        ExportResult split;
        ASSERT_EQ(Export(splitRequest, &split), kExportOk) << range.name << ": " << split.message;
        ASSERT_EQ(split.tracks.size(), channels.size());

        for (size_t k = 0; k < channels.size(); ++k) {
            const std::string name = std::string(range.name) + " channel " + std::to_string(channels[k]);
            ExportResult alone;
            ASSERT_EQ(Export(request({channels[k]}, "alone.mkv"), &alone), kExportOk) << name << ": " << alone.message;
            ASSERT_EQ(alone.tracks.size(), 1u) << name;
            EXPECT_EQ(alone.outPaths, std::vector<std::string>{out.File("alone.mkv")}) << name;
            EXPECT_EQ(alone.tracks[0].firstRecord, alone.firstRecord) << name;
            const ExportedStream own = FirstVideo(out.File("alone.mkv"));
            for (const ExportResult* several : {&all, &split}) {
                const ExportTrack& track = several->tracks[k];
                EXPECT_EQ(track.channel, channels[k]) << name;
                EXPECT_EQ(track.firstRecord, alone.firstRecord) << name;
                EXPECT_EQ(track.lastRecord, alone.lastRecord) << name;
                EXPECT_EQ(track.videoFrames, alone.videoFrames) << name;
            }
            // In the file of all: the same packets, each at the same wall-clock time.
            const ExportedStream& shared = *allFile.Of(true).at(k);
            EXPECT_EQ(shared.packets, own.packets) << name;
            ASSERT_EQ(shared.ms.size(), own.ms.size()) << name;
            for (size_t f = 0; f < own.ms.size(); ++f) {
                EXPECT_EQ(shared.ms[f] + all.firstTime * 10, own.ms[f] + alone.firstTime * 10) << name << " frame " << f;
            }
            // A file of its own is that channel's export, its clock its own.
            EXPECT_EQ(split.tracks[k].outPath, ExportSplitPath(out.File("split.mkv"), channels[k])) << name;
            const ExportedStream apart = FirstVideo(split.tracks[k].outPath);
            EXPECT_EQ(apart.packets, own.packets) << name;
            EXPECT_EQ(apart.ms, own.ms) << name;
            EXPECT_EQ(apart.title, kCameras[k].name) << name;
        }
        EXPECT_EQ(split.outPaths.size(), channels.size());
        EXPECT_EQ(FilesIn(out.Path()), (std::set<std::string>{"all.mkv", "all.json", "alone.mkv", "alone.json",
                                                             "split-u0c1.mkv", "split-u0c2.mkv", "split-u0c3.mkv",
                                                             "split-u1c2.mkv", "split.json"}))
            << range.name;
    }
}

// Of several cameras, one that saw nothing in the range is left out and named; the others go.
TEST(MultiChannelExport, ACameraWithoutPicturesInTheRangeIsLeftOutAndNamed)
{
    FourCameras recording;
    ASSERT_TRUE(recording.written);
    const std::vector<int32_t> late = VideoRecordsOf(recording.records, 1);   // starts 250 ms in
    const std::vector<int32_t> early = VideoRecordsOf(recording.records, 5);  // 20 ms in
    TempDir out;
    ExportRequest request = recording.Request({1, 5}, out.File("some.mkv"));
    request.toTime = TimeOf(recording.records[static_cast<size_t>(late[0])]) - 5;
    request.split = true;
    ExportResult result;
    ASSERT_EQ(Export(request, &result), kExportOk) << result.message;
    EXPECT_EQ(result.channelsWithoutVideo, std::vector<int32_t>{1});
    ASSERT_EQ(result.tracks.size(), 1u);
    EXPECT_EQ(result.tracks[0].channel, 5);
    EXPECT_EQ(result.tracks[0].firstRecord, early[0]);
    EXPECT_EQ(FilesIn(out.Path()), (std::set<std::string>{"some-u1c2.mkv", "some.json"}));
    EXPECT_NE(FileText(out.File("some.json")).find("\"channelsWithoutVideo\""), std::string::npos);

    // None of them saw anything: nothing to export.
    request.channels = {1, 2};
    request.toTime = TimeOf(recording.records[static_cast<size_t>(early[0])]) - 1;
    request.outPath = out.File("none.mkv");
    EXPECT_EQ(Export(request, &result), kExportNoVideo);
    EXPECT_EQ(FilesIn(out.Path()).count("none.json"), 0u);
}

// A cancel at any stage, into one file or several, leaves nothing: no output, no sidecar, no
// temporary file.
TEST(MultiChannelExport, ACanceledExportLeavesNothing)
{
    FourCameras recording;
    ASSERT_TRUE(recording.written);
    for (const bool split : {false, true}) {
        for (const ExportStage stage : {ExportStage::HashingRecording, ExportStage::Copying, ExportStage::HashingOutput}) {
            const std::string name = std::string(split ? "split, " : "one file, ") + "stage " +
                                     std::to_string(static_cast<int>(stage));
            TempDir out;
            ExportRequest request = recording.Request({0, 1, 2, 5}, out.File("cameras.mkv"));
            request.split = split;
            std::atomic<bool> cancel{false};
            bool reached = false;
            ExportResult result;
            const int32_t code = ExportChannel(request, [&](const ExportProgress& progress) {
                if (progress.stage == stage) {
                    reached = true;
                    cancel = true;
                }
            }, &cancel, &result);
            EXPECT_TRUE(reached) << name;
            EXPECT_EQ(code, kExportCanceled) << name << ": " << result.message;
            EXPECT_EQ(FilesIn(out.Path()), std::set<std::string>{}) << name;
        }
    }
}

// What cannot be exported as asked is refused before anything is written, with why.
TEST(MultiChannelExport, RefusesBeforeWritingAnything)
{
    FourCameras recording;
    ASSERT_TRUE(recording.written);
    TempDir out;
    const std::string taken = ExportSplitPath(out.File("x.mkv"), 1);
    ASSERT_TRUE(WriteFileBytes(taken, {'o', 'l', 'd'}));
    struct Case {
        std::vector<int32_t> channels;
        bool split;
        std::string outPath;
        int32_t code;
        std::string message;
    };
    const Case cases[] = {
        {{0, 1}, true, out.File("x.mkv"), kExportOutputRefused, taken + ": already exists"},
        {{0, 5}, true, recording.files.dir.File("x.mkv"), kExportOutputRefused, "is in the recording's folder"},
        {{0, 2}, false, out.File("y.mp4"), kExportUnsupported, "channel 2 holds JPEG pictures"},
        {{0, 9}, false, out.File("y.mkv"), kExportNoVideo, "the recording has no channel 9"},
        {{-1, 0}, false, out.File("y.mkv"), kExportBadRequest, "-1 is no channel number"},
    };
    for (const Case& c : cases) {
        ExportRequest request = recording.Request(c.channels, c.outPath);
        request.split = c.split;
        ExportResult result;
        EXPECT_EQ(Export(request, &result), c.code) << c.message;
        EXPECT_NE(result.message.find(c.message), std::string::npos) << result.message;
        EXPECT_EQ(FilesIn(out.Path()), std::set<std::string>{"x-u0c2.mkv"}) << c.message;
        EXPECT_EQ(FilesIn(recording.files.dir.Path()), (std::set<std::string>{"rec.kvr", "rec.idx"})) << c.message;
    }
    EXPECT_EQ(FileText(taken), "old");
}

// A damaged packet of one channel is left out of that channel's track alone, and listed with
// its channel; the other tracks are whole.
TEST(MultiChannelExport, ADamagedPacketIsLeftOutOfItsOwnTrack)
{
    FourCameras recording;
    ASSERT_TRUE(recording.written);
    // Frame 3 of channel 0, H.264, made to say it is MPEG-4: its type byte is the packet's first.
    const int32_t damaged = VideoRecordsOf(recording.records, 0)[3];
    std::vector<uint8_t> index = ReadFileBytes(recording.files.index);
    std::vector<uint8_t> media = ReadFileBytes(recording.files.media);
    const size_t at = static_cast<size_t>(damaged) * 20 + 16;
    media[size_t{index[at]} | size_t{index[at + 1]} << 8 | size_t{index[at + 2]} << 16 | size_t{index[at + 3]} << 24] = 0x44;
    ASSERT_TRUE(WriteFileBytes(recording.files.media, media));

    TempDir out;
    ExportResult result;
    ASSERT_EQ(Export(recording.Request({0, 5}, out.File("cameras.mkv")), &result), kExportOk) << result.message;
    ASSERT_EQ(result.damaged.size(), 1u);
    EXPECT_EQ(result.damaged[0].record, damaged);
    EXPECT_EQ(result.damaged[0].channel, 0);
    EXPECT_EQ(result.tracks[0].damaged, 1);
    EXPECT_EQ(result.tracks[1].damaged, 0);
    const ExportedTracks file = ReadExportedTracks(out.File("cameras.mkv"));
    ASSERT_EQ(file.Of(true).size(), 2u);
    EXPECT_EQ(file.Of(true)[0]->packets.size(), 19u);
    EXPECT_EQ(file.Of(true)[1]->packets.size(), 20u);
    EXPECT_NE(FileText(result.sidecarPath)
                  .find("\"damagedPackets\":[{\"record\":" + std::to_string(damaged) +
                        ",\"channel\":0,\"reason\":\"holds MPEG-4 video where the channel's video is H.264\"}]"),
              std::string::npos)
        << FileText(result.sidecarPath);
}

// Damage that once cost more than its packet: H.264 bytes without a start code, which the
// containers keep nothing of (counted, yet missing from the file), and one key frame whose type
// byte names another codec, which began a run of that codec no track could begin with (and
// failed the whole export).
TEST(MultiChannelExport, APacketTheContainerCannotHoldIsLeftOutAlone)
{
    const struct {
        const char* name;
        int32_t frame;       // of channel 0: a key frame every 5
        void (*damage)(std::vector<uint8_t>& media, size_t packet, size_t payload);
        const char* reason;
    } cases[] = {
        {"no start code", 3, [](std::vector<uint8_t>& media, size_t, size_t payload) { media[payload + 3] = 0; },
         "its H.264 bytes hold no start code"},
        {"a key frame said to be JPEG", 5, [](std::vector<uint8_t>& media, size_t packet, size_t) {
             media[packet] = kTavJpegType;
         },
         "holds JPEG video where the channel's video is H.264"},
    };
    for (const auto& c : cases) {
        FourCameras recording;
        ASSERT_TRUE(recording.written);
        const int32_t damaged = VideoRecordsOf(recording.records, 0)[static_cast<size_t>(c.frame)];
        const std::vector<uint8_t>& packet = recording.records[static_cast<size_t>(damaged)].packet;
        ASSERT_EQ(packet[0], 0x45) << c.name;   // H.264
        std::vector<uint8_t> index = ReadFileBytes(recording.files.index);
        std::vector<uint8_t> media = ReadFileBytes(recording.files.media);
        const size_t at = static_cast<size_t>(damaged) * 20 + 16;
        const size_t offset = size_t{index[at]} | size_t{index[at + 1]} << 8 | size_t{index[at + 2]} << 16 |
                              size_t{index[at + 3]} << 24;
        const size_t payload = offset + static_cast<size_t>(TavGetPayload(packet.data()) - packet.data());
        ASSERT_EQ(media[payload + 3], 1) << c.name;   // the start code 00 00 00 01
        c.damage(media, offset, payload);
        ASSERT_TRUE(WriteFileBytes(recording.files.media, media));

        TempDir out;
        ExportResult result;
        ASSERT_EQ(Export(recording.Request({0}, out.File("camera.mkv")), &result), kExportOk) << c.name << result.message;
        ASSERT_EQ(result.damaged.size(), 1u) << c.name;
        EXPECT_EQ(result.damaged[0].record, damaged) << c.name;
        EXPECT_EQ(result.damaged[0].reason, c.reason) << c.name;
        ASSERT_EQ(result.tracks.size(), 1u) << c.name;
        const ExportedTracks file = ReadExportedTracks(out.File("camera.mkv"));
        ASSERT_EQ(file.Of(true).size(), 1u) << c.name;
        EXPECT_EQ(file.Of(true)[0]->packets.size(), 19u) << c.name;
        EXPECT_EQ(result.videoFrames, 19) << c.name;
    }
}

// A split's files: a camera of one codec keeps its plain name; each run of a camera whose codec
// changes is named by its codec, and a codec the camera comes back to is counted on.
TEST(MultiChannelExport, ASplitNamesEachRunByItsCodec)
{
    auto run = [](int32_t channel, uint8_t type, int32_t index, int32_t runs) {
        ExportPlan plan;
        plan.channel = channel;
        plan.videoType = type;
        plan.run = index;
        plan.runs = runs;
        return plan;
    };
    ExportRequest request;
    request.outPath = "/out/cams.mp4";
    request.split = true;
    const std::vector<ExportPlan> plans = {run(0, 0x44, 0, 3), run(0, 0x45, 1, 3), run(0, 0x44, 2, 3),
                                           run(1, kTavJpegType, 0, 1), run(5, 0x45, 0, 2), run(5, kTavJpegType, 1, 2)};
    EXPECT_EQ(ExportOutputPaths(request, plans),
              (std::vector<std::string>{"/out/cams-u0c1-mpeg4.mp4", "/out/cams-u0c1-h264.mp4", "/out/cams-u0c1-mpeg4-2.mp4",
                                        "/out/cams-u0c2.mp4", "/out/cams-u1c2-h264.mp4", "/out/cams-u1c2-jpeg.mp4"}));
    request.split = false;
    EXPECT_EQ(ExportOutputPaths(request, plans), std::vector<std::string>{"/out/cams.mp4"});
}

/*
 * Runs the kvrtool command line end to end to check that 'kvrtool export' copies recorded channels
 * into Matroska or MP4 files, and that 'kvrtool audio' writes its mono format correctly. Each test
 * first makes recordings, usually with 'kvrtool synth' and once with RecordingWriter directly, and
 * reads their records back with ReadAllRecords. It then runs the export and reads the result with
 * ReadExportedFile or ReadExportedTracks. Expected frame counts, times and bytes are all taken
 * from the recorded packets. The JSON sidecar written beside each export is searched as plain text
 * for exact fragments, and recordings and outputs live in temporary folders so no two cases share
 * files.
 */
#include <gtest/gtest.h>
#include <dirent.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "Tav/TavPacketUtil.h"
#include "export/PacketClock.h"
#include "export/Sha256.h"
#include "recording/RecordingWriter.h"
#include "tests/export/ExportedTracks.h"
#include "tests/support/FileBytes.h"
#include "tests/support/KvrtoolRun.h"
#include "tests/support/RecordingFixture.h"
#include "tests/tools/ExportedFile.h"
#include "tests/tools/VideoToolFixtures.h"
#include "video/StreamEncoder.h"
#include "video/TestPattern.h"

namespace {

// A recording whose channel 0 (unit 0 channel 1) has video, and audio on track 0 when asked;
// channel 1 carries other video between its packets. 10 frames a second, a key frame every 5.
void Synth(const RecordingFiles& files, const std::string& codec, const std::string& audio = "g711",
           int32_t seconds = 2)
{
    // Each --channel takes unit:channel:codec, so 0:1 and 0:2 become channels 0 and 1. The second
    // --audio adds a G.711 track 1 beside the chosen codec on track 0. At 10 frames a second the
    // default two seconds give 20 frames per channel, with key frames at 0, 5, 10 and 15.
    const ToolRun run = Kvrtool("synth " + Quoted(files.media) + " --channel 0:1:" + codec + " --channel 0:2:" + codec +
                                " --audio 0:1:" + audio + " --audio 0:1:g711:1 --fps 10 --gop 5 --size 176x144" +
                                " --seconds " + std::to_string(seconds));
    // ASSERT_EQ here returns from Synth only, not from the calling test, so a failed synth shows
    // up through the caller's own frame-count assertions.
    ASSERT_EQ(run.status, 0) << run.err;
}

// Puts the caller's options between the quoted media file and --out, so each case only has to
// supply its channel and range options.
ToolRun Export(const RecordingFiles& files, const std::string& arguments, const std::string& out)
{
    return Kvrtool("export " + Quoted(files.media) + " " + arguments + " --out " + Quoted(out));
}

// Wall-clock time from the packet header. Tests subtract two of these and multiply by 10 to
// compare with the export's millisecond times, so one unit here is a hundredth of a second.
int64_t TimeOf(const ReadRecord& record)
{
    return PacketWallClock(record.packet.data());
}

std::vector<uint8_t> CodedFrame(const ReadRecord& record)
{
    // The leading :: reaches the global overload that takes the packet bytes, which unqualified
    // lookup from inside this namespace would not find.
    return ::CodedFrame(record.packet);
}

// Collects the names of every entry in the folder, "." and ".." included, which is why the
// expected sets below list both. A folder that cannot be opened yields an empty set, not an error.
std::set<std::string> FilesIn(const std::string& folder)
{
    std::set<std::string> names;
    DIR* dir = opendir(folder.c_str());
    // The loop runs only when opendir succeeded, and readdir returning null ends it at the
    // folder's end.
    while (dir != nullptr) {
        const dirent* entry = readdir(dir);
        if (entry == nullptr) {
            break;
        }
        names.insert(entry->d_name);
    }
    if (dir != nullptr) {
        closedir(dir);
    }
    return names;
}

std::string FileText(const std::string& path)
{
    const std::vector<uint8_t> bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Gives the hex SHA-256 of the file, or an empty string when Sha256OfFile reports failure. The
// size it also returns is not used.
std::string Sha256Of(const std::string& path)
{
    std::string hex;
    int64_t size = 0;
    return Sha256OfFile(path, &hex, &size) == 0 ? hex : "";
}

// Two seconds of two MPEG-4 channels starting at `start`, 10 frames a second, a key frame every 5.
void SynthPart(const std::string& media, const std::string& start)
{
    // Unlike Synth there is no audio, and --start sets the wall clock of the first frame. Two
    // parts started two seconds apart therefore follow each other: 20 frames cover 0.0 to 1.9
    // seconds, and the next part begins at 2.0.
    const ToolRun run = Kvrtool("synth " + Quoted(media) + " --channel 0:1:mpeg4 --channel 0:2:mpeg4 --fps 10 --gop 5" +
                                " --size 176x144 --seconds 2 --start " + start);
    ASSERT_EQ(run.status, 0) << run.err;
}

// A sidecar's entry for a file: its absolute path, size and fingerprint.
std::string SidecarEntry(const std::string& path)
{
    // canonical makes the path absolute and resolves links, to match how the sidecar must write
    // it. Size and hash are read fresh from the file, so an entry matches only while the file is
    // unchanged since the export.
    return "{\"path\":\"" + std::filesystem::canonical(path).string() + "\",\"size\":" +
           std::to_string(ReadFileBytes(path).size()) + ",\"sha256\":\"" + Sha256Of(path) + "\"}";
}

}  // namespace

// Every frame of the channel, in either container: the first one a key frame, each at its
// packet's own time, the coded bytes unchanged (H.264 is checked by decoding the export and
// comparing with what 'kvrtool frame' shows), the audio of track 0 with every sample, and the
// creation time of the first frame.
TEST(KvrtoolExport, CopiesEveryFrameAtItsOwnTime)
{
    // One export configuration. The codec names differ because the first ones are synth's names
    // and the later ones are what the container reader reports; for example synth's jpeg is read
    // back as mjpeg, and G.711 in Matroska as pcm_mulaw.
    struct Case {
        const char* codec;
        const char* audio;
        const char* extension;
        const char* videoCodec;
        const char* audioCodec;
        // Samples per exported audio packet for that audio codec and container. The expected total
        // is this times the recorded packet count; for example 20 G.711 packets would give 20 ×
        // 1024 = 20480.
        int64_t samplesPerPacket;
    };
    const Case cases[] = {
        {"h264", "g711", "mkv", "h264", "pcm_mulaw", 1024},
        {"h264", "ima", "mp4", "h264", "alac", 4096},
        {"mpeg4", "g723", "mp4", "mpeg4", "alac", 8192},
        {"mpeg4", "g711", "mp4", "mpeg4", "alac", 1024},
        {"mpeg4", "ima", "mkv", "mpeg4", "pcm_s16le", 4096},
        {"jpeg", "g723", "mkv", "mjpeg", "pcm_s16le", 8192},
    };
    for (const Case& c : cases) {
        // Labels every failure message with its case.
        const std::string name = std::string(c.codec) + " " + c.audio + " " + c.extension;
        RecordingFiles files;
        Synth(files, c.codec, c.audio);
        const std::vector<ReadRecord> records = ReadAllRecords(files.media, files.index);
        const std::vector<int32_t> frames = VideoRecordsOf(records, 0);
        // Two seconds at 10 frames a second.
        ASSERT_EQ(frames.size(), 20u) << name;
        int64_t audioPackets = 0;
        for (const ReadRecord& record : records) {
            const uint8_t* packet = record.packet.data();
            // Counts the audio packets the export should carry: channel 0, track 0 only, and none
            // before the first video frame, since the export starts there. Each comparison adds 0
            // or 1.
            audioPackets += !record.packet.empty() && TavIsAudio(packet) && TavGetChannelNumber(packet) == 0 &&
                            TavGetAudioTrack(packet) == 0 && TimeOf(record) >= TimeOf(records[frames[0]]);
        }

        TempDir out;
        const std::string path = out.File(std::string("channel.") + c.extension);
        // No range is given, so the whole channel is exported. --audio adds track 0's audio beside
        // the video.
        const ToolRun run = Export(files, "--channel 0 --audio", path);
        ASSERT_EQ(run.status, 0) << name << run.err;
        EXPECT_EQ(run.err, "") << name;
        // The second argument asks the reader to decode pictures. Only H.264 needs this, because
        // its frames are checked by decoding rather than by comparing bytes.
        const ExportedFile file = ReadExportedFile(path, std::string(c.codec) == "h264");
        ASSERT_TRUE(file.opened) << name;
        EXPECT_EQ(file.videoCodec, c.videoCodec) << name;
        ASSERT_EQ(file.videoMs.size(), frames.size()) << name;
        // The export must open on a key frame. Here the first recorded frame is one, since key
        // frames come every 5 starting at 0.
        EXPECT_TRUE(file.videoKey[0]) << name;
        const int64_t start = TimeOf(records[frames[0]]);
        // The container's creation time is the first frame's wall clock, in
        // FormatWallClockMicros's form.
        EXPECT_EQ(file.creationTime, FormatWallClockMicros(start)) << name;
        for (size_t k = 0; k < frames.size(); ++k) {
            // Times are relative to the first frame: frames 10 hundredths apart must appear 100 ms
            // apart, so frame 3 at 30 hundredths is expected at 300 ms.
            EXPECT_EQ(file.videoMs[k], (TimeOf(records[frames[k]]) - start) * 10) << name << " frame " << k;
            if (std::string(c.codec) != "h264") {
                // Frames other than H.264 must carry exactly the recorded coded bytes.
                EXPECT_EQ(file.videoPackets[k], CodedFrame(records[frames[k]])) << name << " frame " << k;
            }
        }
        if (std::string(c.codec) == "h264") {
            ASSERT_EQ(file.pictures.size(), frames.size()) << name;
            // Checks three frames: the first key frame, one inside the first group of pictures,
            // and the last frame of the channel.
            for (const size_t k : {size_t{0}, size_t{3}, size_t{19}}) {
                const std::string bmp = out.File("frame.bmp");
                // 'kvrtool frame' renders record frames[k] to a BMP. That picture is the reference
                // the decoded export picture is compared with through PicturePsnr.
                ASSERT_EQ(Kvrtool("frame " + Quoted(files.media) + " --record " + std::to_string(frames[k]) +
                                  " --out " + Quoted(bmp)).status, 0);
                EXPECT_EQ(PicturePsnr(ReadBmp(bmp), file.pictures[k]), 99.0) << name << " frame " << k;
            }
        }
        EXPECT_EQ(file.audioCodec, c.audioCodec) << name;
        // Every codec in the table is expected as one channel at 8000 samples a second.
        EXPECT_EQ(file.sampleRate, 8000) << name;
        EXPECT_EQ(file.audioChannels, 1) << name;
        EXPECT_EQ(file.audioSamples, audioPackets * c.samplesPerPacket) << name;
    }
}

// A range by records or by times begins at the key frame at or before its start, says so, and
// ends with its last record or time.
TEST(KvrtoolExport, RangesBeginAtAKeyFrame)
{
    RecordingFiles files;
    // Three seconds gives 30 frames in six groups of five.
    Synth(files, "h264", "g711", 3);
    const std::vector<ReadRecord> records = ReadAllRecords(files.media, files.index);
    const std::vector<int32_t> frames = VideoRecordsOf(records, 0);
    ASSERT_EQ(frames.size(), 30u);
    struct Case {
        std::string arguments;
        size_t firstFrame;   // the key frame the export begins with
        // Index into frames of the export's last frame.
        size_t lastFrame;
        // Text the standard output must contain, naming the record where the export starts.
        std::string rule;
    };
    // Case one starts at frame 7, between key frames 5 and 10, and falls back to 5. Case two
    // starts on key frame 10 and ends on the next record, which is not a channel 0 frame, so only
    // frame 10 is kept. Case three starts 5 hundredths before frame 8 and so falls back to 5; its
    // end keeps only the first 22 characters of frame 21's time and still ends at 21. Case four
    // gives only an end, so it starts at the channel's first key frame.
    const Case cases[] = {
        {"--from-record " + std::to_string(frames[7]) + " --to-record " + std::to_string(frames[13]), 5, 13,
         "the export begins at the key frame at or before it, record " + std::to_string(frames[5])},
        {"--from-record " + std::to_string(frames[10]) + " --to-record " + std::to_string(frames[10] + 1), 10, 10,
         "the range begins with a key frame at record " + std::to_string(frames[10])},
        {"--from " + FormatWallClock(TimeOf(records[frames[8]]) - 5) + " --to " +
             FormatWallClock(TimeOf(records[frames[21]])).substr(0, 22),
         5, 21, "the export begins at the key frame at or before it, record " + std::to_string(frames[5])},
        {"--to 2026-01-02T03:04:06", 0, 10, "the export begins at the channel's first key frame, record 0"},
    };
    for (const Case& c : cases) {
        TempDir out;
        const std::string path = out.File("range.mkv");
        const ToolRun run = Export(files, "--channel 0 " + c.arguments, path);
        ASSERT_EQ(run.status, 0) << c.arguments << run.err;
        EXPECT_NE(run.out.find(c.rule), std::string::npos) << c.arguments << "\n" << run.out;
        const ExportedFile file = ReadExportedFile(path, false);
        // The count runs from the key frame, not from the requested start: case one gives 13 − 5 +
        // 1 = 9 frames.
        ASSERT_EQ(file.videoMs.size(), c.lastFrame - c.firstFrame + 1) << c.arguments;
        EXPECT_TRUE(file.videoKey[0]);
        for (size_t k = c.firstFrame; k <= c.lastFrame; ++k) {
            // Times count from the key frame the export begins with, not from the requested start.
            EXPECT_EQ(file.videoMs[k - c.firstFrame], (TimeOf(records[frames[k]]) - TimeOf(records[frames[c.firstFrame]])) * 10)
                << c.arguments << " frame " << k;
        }
        const std::string sidecar = FileText(out.File("range.json"));
        // The sidecar's firstRecord is the key frame's record, not the one asked for.
        EXPECT_NE(sidecar.find("\"firstRecord\":" + std::to_string(frames[c.firstFrame])), std::string::npos) << sidecar;
    }
}

// Packets of the channel that cannot be read are left out, counted, summed up on standard error
// in one line for their cause and listed one by one in the sidecar; the frames around them are
// all there.
TEST(KvrtoolExport, LeavesOutDamagedPacketsAndListsThem)
{
    RecordingFiles files;
    StreamEncoder encoder;
    // An MPEG-4 encoder at 64×48 pixels. Each picture is the test pattern drawn with a different
    // i, so every frame differs.
    ASSERT_EQ(encoder.Open(kVideoCodecMpeg4, 64, 48, 25, 25), 0);
    // Three bytes per pixel.
    std::vector<uint8_t> picture(64 * 48 * 3);
    RecordingWriter writer;
    ASSERT_EQ(writer.Create(files.media, files.index), 0);
    // Six frames in the same second, 4 hundredths apart: 0, 4, 8, 12, 16 and 20 hundredths. They
    // become records 0 to 5, which is why the warning and the sidecar name records 3 and 4.
    for (uint8_t i = 0; i < 6; ++i) {
        PacketSpec frame;
        DrawTestPattern(picture.data(), 64, 48, i, 0);
        bool key = false;
        ASSERT_EQ(encoder.Encode(picture.data(), &frame.payload, &key), 0);
        frame.sequence = i;
        frame.hundredths = static_cast<uint8_t>(4 * i);
        frame.time = 1767323045;
        // Only frames 3 and 4, at 12 and 16 hundredths, get the false length. The frames on either
        // side stay readable.
        if (i == 3 || i == 4) {
            frame.totalLength = 1 << 20;   // a length that lies: the packet cannot be read
        }
        // A non-negative result is success. The damaged packets must still be written so that the
        // export meets them.
        ASSERT_GE(writer.WritePacket(frame), 0);
    }
    ASSERT_EQ(writer.Close(), 0);

    TempDir out;
    const std::string path = out.File("damaged.mp4");
    const ToolRun run = Export(files, "--channel 0", path);
    ASSERT_EQ(run.status, 0) << run.err;
    // The warning gives the count, the camera title, the cause and the first record, all on one
    // line ending in a newline.
    const std::string warning = "kvrtool: warning: " + files.media + ": 2 damaged packets left out of Camera 1: " +
                                "its packet cannot be read: its lengths or its bytes are damaged (the first at record 3)\n";
    EXPECT_NE(run.err.find(warning), std::string::npos) << run.err;
    // find and rfind agree only when "warning" appears once, so both damaged packets share one
    // line.
    EXPECT_EQ(run.err.find("warning"), run.err.rfind("warning")) << run.err;   // one line for the cause
    EXPECT_NE(run.out.find("4 MPEG-4 frames"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("2 damaged packets left out"), std::string::npos) << run.out;
    const ExportedFile file = ReadExportedFile(path, false);
    // Frames 3 and 4 (120 and 160 ms) are missing, and the others keep their own times: frame 5
    // stays at 200 ms rather than moving up to 120.
    EXPECT_EQ(file.videoMs, (std::vector<int64_t>{0, 40, 80, 200}));
    const std::string sidecar = FileText(out.File("damaged.json"));
    EXPECT_NE(sidecar.find("\"damagedPackets\":[{\"record\":3,\"reason\":\"its packet cannot be read"), std::string::npos)
        << sidecar;
    EXPECT_NE(sidecar.find("{\"record\":4,\"reason\":\"its packet cannot be read"), std::string::npos) << sidecar;
}

// The sidecar ties the export to its recording: sizes and fingerprints of both files of the
// pair and of the export, the channel, the range and the counts.
TEST(KvrtoolExport, SidecarFingerprintsTheRecordingAndTheExport)
{
    RecordingFiles files;
    Synth(files, "mpeg4", "g723");
    TempDir out;
    const std::string path = out.File("evidence.mkv");
    // A range is given so that the sidecar must echo it under "requested".
    const ToolRun run = Export(files, "--channel 0 --audio --from-record 3", path);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string sidecar = FileText(out.File("evidence.json"));
    // The media file, the index and the export must each appear with their size and hash. The loop
    // variable hides the outer path inside the loop.
    for (const std::string& path : {files.media, files.index, path}) {
        const std::string field = "\"size\":" + std::to_string(ReadFileBytes(path).size()) + ",\"sha256\":\"" +
                                  Sha256Of(path) + "\"";
        EXPECT_NE(sidecar.find(field), std::string::npos) << path << sidecar;
    }
    // A single recording appears twice: as "recording", and as the only element of "recordings".
    const std::string pair = "{\"media\":" + SidecarEntry(files.media) + ",\"index\":" + SidecarEntry(files.index) + "}";
    EXPECT_NE(sidecar.find("\"recording\":" + pair + ",\"recordings\":[" + pair + "]"), std::string::npos) << sidecar;
    // These fields are matched by their start only, so the tool version and the seconds of the
    // first time are not pinned.
    for (const char* field : {"\"tool\":{\"name\":\"kvrtool\",\"version\":\"",
                                     "\"channel\":0", "\"requested\":{\"fromRecord\":3}", "\"frames\":",
                                     "\"firstTime\":\"2026-01-02T03:04:", "\"samples\":", "\"damagedPackets\":[]",
                                     "\"container\":\"matroska\""}) {
        EXPECT_NE(sidecar.find(field), std::string::npos) << field << sidecar;
    }
}

// A folder of two recordings one after the other is exported as one file: every frame of both,
// in order, unchanged and at its own time, whether whole or a range across the boundary given
// in the set's records. The sidecar lists both pairs of files.
TEST(KvrtoolExport, ASetExportsEveryFrameAcrossTheBoundary)
{
    TempDir folder;
    // Named against the order of time: the set follows time.
    SynthPart(folder.File("a.kvr"), "2026-01-02T03:04:07");
    SynthPart(folder.File("b.kvr"), "2026-01-02T03:04:05");
    // b holds the earlier footage, so records are joined b then a. This makes an index into
    // records equal to the set's record number, as the --from-record and lastRecord checks need.
    const std::vector<ReadRecord> earlier = ReadAllRecords(folder.File("b.kvr"), folder.File("b.idx"));
    const std::vector<ReadRecord> later = ReadAllRecords(folder.File("a.kvr"), folder.File("a.idx"));
    std::vector<ReadRecord> records = earlier;
    records.insert(records.end(), later.begin(), later.end());
    const std::vector<int32_t> frames = VideoRecordsOf(records, 0);
    // 20 frames from each recording.
    ASSERT_EQ(frames.size(), 40u);
    struct Case {
        std::string range;
        size_t firstFrame;
        size_t lastFrame;
    };
    // The second range starts at frame 12, whose key frame 10 is still in the first recording
    // (frames 0 to 19), and ends at frame 27 in the second.
    const Case cases[] = {
        {"", 0, 39},
        // From inside the first recording's last group of pictures into the second recording.
        {"--from-record " + std::to_string(frames[12]) + " --to-record " + std::to_string(frames[27]), 10, 27},
    };
    for (const Case& c : cases) {
        TempDir out;
        const std::string path = out.File("set.mkv");
        // The folder itself is given, not a file, so kvrtool has to find both pairs in it and
        // order them by time.
        const ToolRun run = Kvrtool("export " + Quoted(folder.Path()) + " --channel 0 " + c.range + " --out " + Quoted(path));
        ASSERT_EQ(run.status, 0) << c.range << run.err;
        // Two recordings that meet without a gap produce no warning.
        EXPECT_EQ(run.err, "") << c.range;
        const ExportedFile file = ReadExportedFile(path, false);
        ASSERT_EQ(file.videoPackets.size(), c.lastFrame - c.firstFrame + 1) << c.range;
        EXPECT_TRUE(file.videoKey[0]) << c.range;
        // One clock spans both recordings: frame 20, 200 hundredths after frame 0, is expected at
        // 2000 ms in the whole export.
        const int64_t start = TimeOf(records[frames[c.firstFrame]]);
        for (size_t k = c.firstFrame; k <= c.lastFrame; ++k) {
            const ReadRecord& frame = records[frames[k]];
            EXPECT_EQ(file.videoPackets[k - c.firstFrame], CodedFrame(frame)) << c.range << " frame " << k;
            EXPECT_EQ(file.videoMs[k - c.firstFrame], (TimeOf(frame) - start) * 10) << c.range << " frame " << k;
        }
        const std::string sidecar = FileText(out.File("set.json"));
        // The pairs are listed in time order, so the earlier b comes before a despite the names.
        const std::string pairs = "\"recordings\":[{\"media\":" + SidecarEntry(folder.File("b.kvr")) +
                                  ",\"index\":" + SidecarEntry(folder.File("b.idx")) + "},{\"media\":" +
                                  SidecarEntry(folder.File("a.kvr")) + ",\"index\":" + SidecarEntry(folder.File("a.idx")) +
                                  "}]";
        EXPECT_NE(sidecar.find(pairs), std::string::npos) << pairs << "\n" << sidecar;
        // A set has no singular "recording" entry, unlike the one-recording sidecar.
        EXPECT_EQ(sidecar.find("\"recording\":"), std::string::npos) << sidecar;
        EXPECT_NE(sidecar.find("\"lastRecord\":" + std::to_string(frames[c.lastFrame])), std::string::npos) << sidecar;
    }
}

// A camera whose codec changes between the recordings of a folder (MPEG-4, then H.264) is
// exported whole: a track (or with --split a file) for each run of one codec, titled with the
// camera and the codec, on the one clock of the earliest frame, every picture stored as
// recorded and none counted as damaged; the sidecar lists the runs. A camera that keeps its
// codec keeps its plain title and file name.
TEST(KvrtoolExport, ACameraWhoseCodecChangesGetsATrackForEachRun)
{
    TempDir folder;
    // The first recording has both channels in MPEG-4.
    ASSERT_EQ(Kvrtool("synth " + Quoted(folder.File("a.kvr")) + " --channel 0:1:mpeg4 --channel 0:2:mpeg4 --fps 10" +
                      " --gop 5 --size 176x144 --seconds 2 --start 2026-01-02T03:04:05").status, 0);
    // The second recording starts two seconds later. Channel 0 switches to H.264 there, while
    // channel 1 stays MPEG-4.
    ASSERT_EQ(Kvrtool("synth " + Quoted(folder.File("b.kvr")) + " --channel 0:1:h264 --channel 0:2:mpeg4 --fps 10" +
                      " --gop 5 --size 176x144 --seconds 2 --start 2026-01-02T03:04:07").status, 0);
    std::vector<ReadRecord> records = ReadAllRecords(folder.File("a.kvr"), folder.File("a.idx"));
    const std::vector<ReadRecord> later = ReadAllRecords(folder.File("b.kvr"), folder.File("b.idx"));
    records.insert(records.end(), later.begin(), later.end());
    const std::vector<int32_t> frames = VideoRecordsOf(records, 0);
    ASSERT_EQ(frames.size(), 40u);
    // Channel 0's first frame is the clock that every track of the single file shares.
    const int64_t origin = TimeOf(records[frames[0]]);
    struct Track {
        const char* title;
        // File name under --split. Only the camera that changed codec gets a codec suffix.
        const char* splitName;
        size_t firstFrame;   // of channel 0's, or of channel 1's for the plain camera
        // Number of frames the track must hold.
        size_t frames;
        std::string codec;
    };
    // Camera 1 becomes 20 MPEG-4 frames and then 20 H.264 frames. Camera 2 keeps MPEG-4 across
    // both recordings, so it has 40 frames and a plain title.
    const Track tracks[] = {
        {"Camera 1 (MPEG-4)", "set-u0c1-mpeg4.mkv", 0, 20, "mpeg4"},
        {"Camera 1 (H.264)", "set-u0c1-h264.mkv", 20, 20, "h264"},
        {"Camera 2", "set-u0c2.mkv", 0, 40, "mpeg4"},
    };
    // Runs once with every track in set.mkv and once with --split into one file per run.
    for (const bool split : {false, true}) {
        TempDir out;
        const ToolRun run = Kvrtool("export " + Quoted(folder.Path()) + " --all-channels --out " +
                                    Quoted(out.File("set.mkv")) + (split ? " --split" : ""));
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "") << split;
        // 80 frames means 40 per camera.
        EXPECT_NE(run.out.find("2 channels, 80 frames"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("channel 0 (Camera 1 (H.264)): 20 H.264 frames"), std::string::npos) << run.out;
        const std::string sidecar = FileText(out.File("set.json"));
        EXPECT_NE(sidecar.find("\"damagedPackets\":[]"), std::string::npos) << sidecar;
        EXPECT_NE(sidecar.find("\"channels\":[0,1],"), std::string::npos) << sidecar;
        for (size_t t = 0; t < 3; ++t) {
            const Track& expected = tracks[t];
            const std::string name = std::string(split ? "split " : "") + expected.title;
            const ExportedTracks file = ReadExportedTracks(out.File(split ? expected.splitName : "set.mkv"));
            // Of(true) selects the video streams. In the single file they are expected in the
            // table's order.
            const std::vector<const ExportedStream*> videos = file.Of(true);
            ASSERT_EQ(videos.size(), split ? 1u : 3u) << name;
            const ExportedStream& video = *videos[split ? 0 : t];
            EXPECT_EQ(video.title, expected.title) << name;
            EXPECT_EQ(video.codec, expected.codec) << name;
            // Tracks 0 and 1 take channel 0's frames, and track 2 takes channel 1's.
            const std::vector<int32_t> own = VideoRecordsOf(records, t < 2 ? 0 : 1);
            ASSERT_EQ(video.packets.size(), expected.frames) << name;
            // A split file counts time from its own first frame. The single file counts from
            // origin, so the H.264 track's first frame sits at 2000 ms there.
            const int64_t start = split ? TimeOf(records[own[expected.firstFrame]]) : origin;
            for (size_t f = 0; f < expected.frames; ++f) {
                const ReadRecord& frame = records[own[expected.firstFrame + f]];
                EXPECT_TRUE(StoredAsRecorded(video, f, frame.packet)) << name << " frame " << f;
                EXPECT_EQ(video.ms[f], (TimeOf(frame) - start) * 10) << name << " frame " << f;
            }
        }
        // Where each run lives: with --split the absolute path of its file, otherwise its track
        // title. Only the part shared by both Camera 1 runs is built here.
        const std::string place = split ? "\"file\":\"" + std::filesystem::canonical(out.Path()).string() + "/set-u0c1-"
                                        : "\"track\":\"Camera 1 (";
        // Matches the MPEG-4 run in full and the start of the H.264 run, using the record numbers
        // and times of frames 0, 19 and 20.
        const std::string runs = "\"codecRuns\":[{\"channel\":0,\"runs\":[{\"codec\":\"MPEG-4\",\"firstRecord\":" +
                                 std::to_string(frames[0]) + ",\"lastRecord\":" + std::to_string(frames[19]) +
                                 ",\"firstTime\":\"" + FormatWallClock(TimeOf(records[frames[0]])) +
                                 "\",\"lastTime\":\"" + FormatWallClock(TimeOf(records[frames[19]])) +
                                 "\",\"frames\":20," + place + (split ? "mpeg4.mkv\"}" : "MPEG-4)\"}") +
                                 ",{\"codec\":\"H.264\",\"firstRecord\":" + std::to_string(frames[20]);
        EXPECT_NE(sidecar.find(runs), std::string::npos) << runs << "\n" << sidecar;
    }
}

// Pictures of the new codec before its first key frame decode in no track: they are left out
// and said so in one line, not counted as damaged; the new codec's run begins at its key frame.
TEST(KvrtoolExport, TheNewCodecsPicturesBeforeItsKeyFrameAreNotDamaged)
{
    TempDir folder;
    // Each recording here has channel 0 only.
    ASSERT_EQ(Kvrtool("synth " + Quoted(folder.File("a.kvr")) + " --channel 0:1:mpeg4 --fps 10 --gop 5 --size 176x144" +
                      " --seconds 2 --start 2026-01-02T03:04:05").status, 0);
    ASSERT_EQ(Kvrtool("synth " + Quoted(folder.File("b.kvr")) + " --channel 0:1:h264 --fps 10 --gop 5 --size 176x144" +
                      " --seconds 2 --start 2026-01-02T03:04:07").status, 0);
    // The H.264 recording's first key frame made a later frame: its first five come before a key frame.
    std::vector<uint8_t> media = ReadFileBytes(folder.File("b.kvr"));
    // The file's first packet begins at byte 0, so the header's offset of the sequence field is
    // also its offset in the file.
    ASSERT_EQ(TavGetSequence(media.data()), 0);
    // Writes 1 over the first packet's sequence. The rest of the file is left as synth made it.
    media[offsetof(PacketHeader, sequence)] = 1;
    ASSERT_TRUE(WriteFileBytes(folder.File("b.kvr"), media));

    TempDir out;
    const ToolRun run = Kvrtool("export " + Quoted(folder.Path()) + " --channel 0 --out " + Quoted(out.File("x.mkv")));
    ASSERT_EQ(run.status, 0) << run.err;
    // The standard error must be exactly this one line.
    EXPECT_EQ(run.err, "kvrtool: warning: " + folder.Path() + ": 5 pictures of Camera 1 left out: H.264 before " +
                           "its first key frame, which no track decodes\n");
    const ExportedTracks file = ReadExportedTracks(out.File("x.mkv"));
    ASSERT_EQ(file.Of(true).size(), 2u);
    // All 20 MPEG-4 frames are kept.
    EXPECT_EQ(file.Of(true)[0]->packets.size(), 20u);
    // 20 H.264 frames minus the five before the key frame.
    EXPECT_EQ(file.Of(true)[1]->packets.size(), 15u);
    // The H.264 track opens on its key frame.
    EXPECT_TRUE(file.Of(true)[1]->key[0]);
    const std::string sidecar = FileText(out.File("x.json"));
    EXPECT_NE(sidecar.find("\"damagedPackets\":[]"), std::string::npos) << sidecar;
    // The five pictures are counted under their own field, not among the damaged packets.
    EXPECT_NE(sidecar.find("\"picturesBeforeNextCodecsKeyFrame\":5"), std::string::npos) << sidecar;
}

// A folder of four recordings whose third has its media file cut short (its index whole): an
// export whose range runs into the cut warns of it and says in its sidecar where the footage
// ends and why, and holds every picture there is; one that ends before the cut, or begins after
// it, says nothing of it. The third recording exported alone says so too.
TEST(KvrtoolExport, ARangeIntoACutRecordingSaysWhereTheFootageEnds)
{
    TempDir folder;
    // Each entry is the file's letter, then the second its part starts. That gives four parts two
    // seconds apart, with a the earliest.
    const char* starts[] = {"a 05", "b 07", "c 09", "d 11"};
    // substr(0, 1) gives the letter for the file name, and substr(2) the seconds for --start.
    for (const std::string start : starts) {
        SynthPart(folder.File(start.substr(0, 1) + ".kvr"), "2026-01-02T03:04:" + start.substr(2));
    }
    const std::string cut = folder.File("c.kvr");
    // Half of c's media bytes are removed, while its index still lists every record.
    std::filesystem::resize_file(cut, std::filesystem::file_size(cut) / 2);
    // The assertions require the cut to leave some of c's 20 frames but not all of them.
    const std::vector<ReadRecord> kept = ReadAllRecords(cut, folder.File("c.idx"));
    const size_t keptFrames = VideoRecordsOf(kept, 0).size();
    ASSERT_GT(keptFrames, 0u);
    ASSERT_LT(keptFrames, 20u);
    // The last record still readable is where the sidecar must say the footage ends.
    const int64_t endsAt = TimeOf(kept.back());
    const std::string line = "kvrtool: warning: " + cut + ": cut short at ";
    const std::string entry = "\"cuts\":[{\"recording\":\"" + cut + "\",\"endsAt\":\"" + FormatWallClock(endsAt) +
                              "\",\"reason\":\"cut short at ";
    struct Case {
        std::string arguments;
        bool saysCut;
        size_t frames;
    };
    // The whole folder gives a, b and d in full plus c's kept frames. The start one second into b
    // falls back to b's key frame 10, giving 10 frames, then c's kept frames and all of d. The end
    // just after b's last frame never reaches c, so a and b give 40. The start at d's first frame
    // comes after the cut, giving 20. c alone gives only its kept frames.
    const Case cases[] = {
        {Quoted(folder.Path()), true, 60 + keptFrames},
        {Quoted(folder.Path()) + " --from 2026-01-02T03:04:08", true, 10 + keptFrames + 20},
        {Quoted(folder.Path()) + " --to 2026-01-02T03:04:08.95", false, 40},
        {Quoted(folder.Path()) + " --from 2026-01-02T03:04:11", false, 20},
        {Quoted(cut), true, keptFrames},
    };
    for (const Case& c : cases) {
        TempDir out;
        const ToolRun run = Kvrtool("export " + c.arguments + " --channel 0 --out " + Quoted(out.File("x.mkv")));
        ASSERT_EQ(run.status, 0) << c.arguments << run.err;
        EXPECT_EQ(run.err.find(line) != std::string::npos, c.saysCut) << c.arguments << "\n" << run.err;
        // When the cut is reported, standard error holds exactly one line, the warning; otherwise
        // it is empty.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), c.saysCut ? 1 : 0) << c.arguments << run.err;
        const std::string sidecar = FileText(out.File("x.json"));
        EXPECT_EQ(sidecar.find(entry) != std::string::npos, c.saysCut) << c.arguments << "\n" << sidecar;
        EXPECT_EQ(ReadExportedFile(out.File("x.mkv"), false).videoMs.size(), c.frames) << c.arguments;
    }
}

// Several channels, every one of a recording or some named, into one file with a video track
// each on the clock of the earliest first frame, or with --split into a file each beside one
// sidecar; each track's frames those of the recording, unchanged and at their own times.
TEST(KvrtoolExport, SeveralChannelsIntoOneFileOrAFileEach)
{
    RecordingFiles files;
    // Four channels using three codecs, with audio on channel 0 only.
    const ToolRun synth = Kvrtool("synth " + Quoted(files.media) + " --channel 0:1:h264 --channel 0:2:mpeg4" +
                                  " --channel 0:3:jpeg --channel 0:4:h264 --audio 0:1:g711 --fps 10 --gop 5" +
                                  " --size 176x144 --seconds 2");
    ASSERT_EQ(synth.status, 0) << synth.err;
    const std::vector<ReadRecord> records = ReadAllRecords(files.media, files.index);
    struct Case {
        std::string arguments;
        std::vector<int32_t> channels;
        bool split;
    };
    // The second case names channel 3 twice and in reverse order, yet each channel is exported
    // once.
    const Case cases[] = {
        {"--all-channels --audio", {0, 1, 2, 3}, false},
        {"--channel 3 --channel 1 --channel 3 --split", {1, 3}, true},
        {"--all-channels --split", {0, 1, 2, 3}, true},
    };
    const char* names[] = {"Camera 1", "Camera 2", "Camera 3", "Camera 4"};
    for (const Case& c : cases) {
        TempDir out;
        const ToolRun run = Export(files, c.arguments, out.File("cams.mkv"));
        ASSERT_EQ(run.status, 0) << c.arguments << run.err;
        EXPECT_EQ(run.err, "") << c.arguments;
        EXPECT_NE(run.out.find(std::to_string(c.channels.size()) + " channels"), std::string::npos) << run.out;

        // Besides the exports, one sidecar named after --out is expected.
        std::set<std::string> expected = {".", "..", "cams.json"};
        std::vector<std::string> paths;   // the file holding each channel
        for (const int32_t channel : c.channels) {
            // Split names add u0c and the channel number plus one, so channel 3 becomes
            // cams-u0c4.mkv.
            const std::string name = "cams-u0c" + std::to_string(channel + 1) + ".mkv";
            paths.push_back(out.File(c.split ? name : "cams.mkv"));
            expected.insert(c.split ? name : "cams.mkv");
        }
        EXPECT_EQ(FilesIn(out.Path()), expected) << c.arguments;
        const std::string sidecar = FileText(out.File("cams.json"));
        // In one file every track shares the clock of the earliest first frame among the channels
        // exported.
        int64_t origin = INT64_MAX;
        for (const int32_t channel : c.channels) {
            origin = std::min(origin, TimeOf(records[VideoRecordsOf(records, channel)[0]]));
        }
        for (size_t k = 0; k < c.channels.size(); ++k) {
            const std::string name = c.arguments + " channel " + std::to_string(c.channels[k]);
            const ExportedTracks file = ReadExportedTracks(paths[k]);
            const std::vector<const ExportedStream*> videos = file.Of(true);
            ASSERT_EQ(videos.size(), c.split ? 1u : c.channels.size()) << name;
            const ExportedStream& video = *videos[c.split ? 0 : k];
            // Channel k is titled Camera k+1.
            EXPECT_EQ(video.title, names[c.channels[k]]) << name;
            const std::vector<int32_t> frames = VideoRecordsOf(records, c.channels[k]);
            ASSERT_EQ(frames.size(), 20u) << name;
            ASSERT_EQ(video.packets.size(), frames.size()) << name;
            const int64_t start = c.split ? TimeOf(records[frames[0]]) : origin;
            for (size_t f = 0; f < frames.size(); ++f) {
                EXPECT_TRUE(StoredAsRecorded(video, f, records[frames[f]].packet)) << name << " frame " << f;
                EXPECT_EQ(video.ms[f], (TimeOf(records[frames[f]]) - start) * 10) << name << " frame " << f;
            }
            // The sidecar holds the size and hash of every file written: one per channel with
            // --split, otherwise the one file each time.
            EXPECT_NE(sidecar.find("\"size\":" + std::to_string(ReadFileBytes(paths[k]).size()) + ",\"sha256\":\"" +
                                   Sha256Of(paths[k]) + "\""), std::string::npos) << name << sidecar;
        }
        // Only the first case asks for audio. It is channel 0's audio, and its track is titled
        // like its camera.
        if (c.arguments.find("--audio") != std::string::npos) {
            const ExportedTracks file = ReadExportedTracks(paths[0]);
            const std::vector<const ExportedStream*> audio = file.Of(false);
            ASSERT_EQ(audio.size(), 1u);
            EXPECT_EQ(audio[0]->title, names[0]);
            EXPECT_NE(run.out.find("channel 1 (Camera 2): 20 MPEG-4 frames"), std::string::npos) << run.out;
            // The channels without audio are reported in the output while the export still
            // succeeds.
            EXPECT_NE(run.out.find("no audio in the range"), std::string::npos) << run.out;
        }
    }
}

// Nothing is written in the folder of any recording of a set, nor over one of its files.
TEST(KvrtoolExport, ASetIsNeverWrittenBesideOrOverItsRecordings)
{
    TempDir first;
    TempDir second;
    TempDir out;
    // Two recordings in separate folders, with b the earlier one.
    SynthPart(first.File("b.kvr"), "2026-01-02T03:04:05");
    SynthPart(second.File("a.kvr"), "2026-01-02T03:04:07");
    const std::string overSource = out.File("x.mkv");
    // out/x.mkv is a link to a.kvr, so writing through it would overwrite the recording.
    std::filesystem::create_symlink(second.File("a.kvr"), overSource);
    const struct {
        std::string out;
        std::string complaint;
    } cases[] = {
        {first.File("x.mkv"), "is in the folder of " + first.File("b.kvr")},
        {second.File("x.mkv"), "is in the folder of " + second.File("a.kvr")},
        {overSource, overSource + ": is a file of " + second.File("a.kvr")},
    };
    for (const auto& c : cases) {
        // --force is given so that an existing output alone would not refuse. Only the folder and
        // file rules can.
        const ToolRun run = Kvrtool("export " + Quoted(first.File("b.kvr")) + " " + Quoted(second.File("a.kvr")) +
                                    " --channel 0 --force --out " + Quoted(c.out));
        // Each refusal exits with status 1.
        EXPECT_EQ(run.status, 1) << c.out;
        EXPECT_NE(run.err.find(c.complaint), std::string::npos) << run.err;
        EXPECT_EQ(FilesIn(first.Path()), (std::set<std::string>{".", "..", "b.kvr", "b.idx"})) << c.out;
        EXPECT_EQ(FilesIn(second.Path()), (std::set<std::string>{".", "..", "a.kvr", "a.idx"})) << c.out;
        // out holds only the link afterwards, so no temporary file was left behind.
        EXPECT_EQ(FilesIn(out.Path()), (std::set<std::string>{".", "..", "x.mkv"})) << c.out;
    }
}

// Outputs it must not write, and channels it cannot export: one line, exit status 1, and
// nothing written, not even a temporary file.
TEST(KvrtoolExport, RefusesWithOneLineAndWritesNothing)
{
    RecordingFiles files;
    // JPEG video, so the MP4 case below must be refused.
    Synth(files, "jpeg");
    TempDir out;
    const std::string existing = out.File("old.mkv");
    { std::ofstream(existing) << "earlier"; }
    const std::string regularFile = out.File("plain");
    { std::ofstream(regularFile) << "x"; }
    struct Case {
        std::string arguments;
        std::string out;
        std::string err;
    };
    // The cases are: an existing output without --force, a parent that is a plain file, a missing
    // parent, a folder holding the recording, JPEG into MP4, a channel the recording lacks (only 0
    // and 1 exist), a record past the end, and a start after all video.
    const Case cases[] = {
        {"--channel 0", existing, existing + ": already exists; --force replaces it"},
        {"--channel 0", regularFile + "/x.mkv", regularFile + "/x.mkv: cannot be created: Not a directory"},
        {"--channel 0", out.File("missing/x.mkv"), out.File("missing/x.mkv") + ": cannot be created: No such file or directory"},
        {"--channel 0", files.dir.File("beside.mkv"), "is in the recording's folder; exports are never written beside the recording"},
        {"--channel 0", out.File("x.mp4"), "channel 0 holds JPEG pictures, which go into Matroska (.mkv) only"},
        {"--channel 4", out.File("x.mkv"), "the recording has no channel 4"},
        {"--channel 0 --from-record 9999", out.File("x.mkv"), "record 9999 does not exist"},
        {"--channel 0 --from 2030-01-01T00:00:00", out.File("x.mkv"), "channel 0 has no video at or after 2030-01-01T00:00:00.00Z"},
    };
    for (const Case& c : cases) {
        const ToolRun run = Export(files, c.arguments, c.out);
        EXPECT_EQ(run.status, 1) << c.out;
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
        // Exactly one line of standard error.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        // Nothing goes to standard output on refusal.
        EXPECT_EQ(run.out, "");
        // Neither folder gains a file, not even a temporary one.
        EXPECT_EQ(FilesIn(out.Path()), (std::set<std::string>{".", "..", "old.mkv", "plain"})) << c.arguments;
        EXPECT_EQ(FilesIn(files.dir.Path()), (std::set<std::string>{".", "..", "rec.kvr", "rec.idx"})) << c.arguments;
    }
    EXPECT_EQ(FileText(existing), "earlier");
    // --force overrides only the first refusal and replaces the old text with a JPEG export.
    ASSERT_EQ(Export(files, "--channel 0 --force", existing).status, 0);
    EXPECT_EQ(ReadExportedFile(existing, false).videoCodec, "mjpeg");

    // A channel with audio only.
    RecordingFiles audioOnly;
    // Audio on unit 0 channel 2 only, which is export channel 1, with no video at all.
    ASSERT_EQ(Kvrtool("synth " + Quoted(audioOnly.media) + " --audio 0:2:g711 --seconds 1").status, 0);
    const ToolRun noVideo = Export(audioOnly, "--channel 1", out.File("y.mkv"));
    EXPECT_EQ(noVideo.status, 1);
    EXPECT_NE(noVideo.err.find("channel 1 has no video records"), std::string::npos) << noVideo.err;
    // A range ending at record 0 holds no audio on track 0.
    const ToolRun noAudio = Export(files, "--channel 0 --audio --to-record 0", out.File("y.mkv"));
    EXPECT_EQ(noAudio.status, 1);
    EXPECT_NE(noAudio.err.find("channel 0 has no audio on track 0 in the range"), std::string::npos) << noAudio.err;

    const std::string m = Quoted(files.media);
    // The argument mistakes are: nothing at all, no channel, no --out, a .avi container, both a
    // record start and a time start, a day that does not exist, an unreadable --to, --channel with
    // --all-channels, and --split with no channel.
    for (const std::string& arguments :
         {std::string(""), m + " --out x.mkv", m + " --channel 0", m + " --channel 0 --out x.avi",
          m + " --channel 0 --from-record 1 --from 2026-01-02T03:04:05 --out " + Quoted(out.File("z.mkv")),
          m + " --channel 0 --from 2026-02-30T00:00:00 --out x.mkv", m + " --channel 0 --to yesterday --out x.mkv",
          m + " --channel 0 --all-channels --out x.mkv", m + " --split --out x.mkv"}) {
        const ToolRun run = Kvrtool("export " + arguments);
        // Only the unknown container exits with status 1. Every other mistake here exits with
        // status 2.
        EXPECT_EQ(run.status, arguments.find(".avi") != std::string::npos ? 1 : 2) << arguments << run.err;
        EXPECT_NE(run.err.find("kvrtool"), std::string::npos) << arguments;
    }
    // --help succeeds.
    EXPECT_EQ(Kvrtool("export --help").status, 0);
}

// --format mono: one channel at the rate the samples were recorded, the same samples the
// device format carries (for G.723 two to a stereo frame).
TEST(KvrtoolAudioMono, OneChannelAtTheRecordedRate)
{
    // Each audio codec synth offers is checked.
    for (const char* codec : {"g723", "ima", "g711"}) {
        RecordingFiles files;
        ASSERT_EQ(Kvrtool("synth " + Quoted(files.media) + " --audio 0:1:" + codec + " --seconds 2").status, 0);
        TempDir out;
        const std::string mono = out.File("mono.wav");
        const std::string device = out.File("device.wav");
        // The same channel is written once in mono format and once in the default device format.
        ASSERT_EQ(Kvrtool("audio " + Quoted(files.media) + " --channel 0 --format mono --out " + Quoted(mono)).status, 0);
        ASSERT_EQ(Kvrtool("audio " + Quoted(files.media) + " --channel 0 --out " + Quoted(device)).status, 0);
        const std::vector<uint8_t> monoBytes = ReadFileBytes(mono);
        const std::vector<uint8_t> deviceBytes = ReadFileBytes(device);
        // The WAV header takes 44 bytes, and the samples follow it.
        ASSERT_GT(monoBytes.size(), 44u) << codec;
        EXPECT_EQ(monoBytes[22], 1) << codec;                                  // channels
        EXPECT_EQ(monoBytes[24] | monoBytes[25] << 8, 8000) << codec;          // samples per second
        // After the header the mono samples are byte for byte those of the device format, so only
        // the header differs.
        EXPECT_EQ(std::vector<uint8_t>(monoBytes.begin() + 44, monoBytes.end()),
                  std::vector<uint8_t>(deviceBytes.begin() + 44, deviceBytes.end())) << codec;
        // Two seconds at 8000 samples a second, 2 bytes each, is 32000 bytes.
        EXPECT_GE(monoBytes.size() - 44, 2u * 8000 * 2) << codec;              // two seconds at least
    }
    // Any other format name is an argument error with status 2.
    EXPECT_EQ(Kvrtool("audio x.kvr --channel 0 --format stereo --out x.wav").status, 2);
}

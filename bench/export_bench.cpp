// Export speed: copying one channel, and all 16 channels into one file, of a 16-channel D1
// recording into Matroska, against reading the same packets with ReadNext alone (target: at
// least 0.5 of its speed), and against libavformat's stream copy of one channel's elementary
// stream into Matroska (what ffmpeg -c copy does), and the ffmpeg program itself when installed.
// Then what the caption track costs (target: at most 10 % of the export's time), and a key-frame
// time-lapse of an hour of one D1 camera (target: at most 2 s).
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include "bench/BenchRecording.h"
#include "bench/BenchTiming.h"
#include "export/ChannelExport.h"
#include "export/Sha256.h"
#include "recording/MediaFileMng.h"
#include "recording/RecordingWriter.h"
#include "tools/synth/SynthRecording.h"
#include "video/StreamEncoder.h"
#include "video/TestPattern.h"
#include "video/VideoCodecId.h"

namespace {

constexpr uint32_t kWidth = 704;
constexpr uint32_t kHeight = 480;
constexpr int32_t kChannels = 16;
constexpr int32_t kFramesPerSecond = 25;
constexpr int32_t kSeconds = 60;
// kGop equals kFramesPerSecond, so each channel has one key frame a second.
constexpr int32_t kGop = 25;
constexpr int64_t kStart = 1767323045;   // 2026-01-02T03:04:05

// One GOP of coded D1 H.264 frames, reused by every channel.
bool CodeGop(std::vector<std::vector<uint8_t>>* frames)
{
    StreamEncoder encoder;
    if (encoder.Open(kVideoCodecH264, kWidth, kHeight, kFramesPerSecond, kGop) != 0) {
        return false;
    }
    std::vector<uint8_t> picture(kWidth * kHeight * 3);
    frames->resize(kGop);
    // Frame i of the pattern becomes the i-th frame of the group; the encoder's key flag is not
    // kept, and WriteRecording treats frame % kGop == 0 as the group's first frame.
    for (uint32_t i = 0; i < kGop; ++i) {
        DrawTestPattern(picture.data(), kWidth, kHeight, i, 0);
        bool key = false;
        if (encoder.Encode(picture.data(), &(*frames)[i], &key) != 0) {
            return false;
        }
    }
    return true;
}

// Writes 60 × 25 rounds of one packet per channel, interleaved in time order, and copies channel
// 0's payloads into a raw H.264 file for the stream copy and ffmpeg comparisons. Channel c is
// stored as unit c / 4 and channel c % 4 + 1, e.g. channel 6 becomes unit 1, channel 3.
bool WriteRecording(const std::string& media, const std::string& index, const std::vector<std::vector<uint8_t>>& gop,
                    const std::string& elementary)
{
    RecordingWriter writer;
    FILE* stream = fopen(elementary.c_str(), "wb");
    if (stream == nullptr || writer.Create(media, index) != 0) {
        return false;
    }
    for (int32_t frame = 0; frame < kSeconds * kFramesPerSecond; ++frame) {
        for (int32_t channel = 0; channel < kChannels; ++channel) {
            PacketSpec spec;
            spec.type = 0x45;
            spec.unit = static_cast<uint16_t>(channel / 4);
            spec.channel = static_cast<uint16_t>(channel % 4 + 1);
            spec.sequence = static_cast<uint8_t>(frame % kGop);
            spec.payload = gop[static_cast<size_t>(frame % kGop)];
            // Every channel's packet in a round gets the same offset, frame × 1 000 000 / 25, e.g.
            // 1 200 000 for frame 30.
            StampPacketTime(&spec, kStart, int64_t{frame} * 1000000 / kFramesPerSecond);
            // The second argument differs for a group's first frame and its other frames, matching
            // the sequence number set above; a negative result fails the whole recording.
            if (writer.WritePacket(spec, frame % kGop == 0 ? 0x00 : 0x20) < 0) {
                return false;
            }
            if (channel == 0) {
                fwrite(spec.payload.data(), 1, spec.payload.size(), stream);
            }
        }
    }
    // Both closes are checked, so a failed write of either file fails the run.
    return fclose(stream) == 0 && writer.Close() == 0;
}

// The baseline every export is compared with: every packet of every channel read with ReadNext,
// true only when exactly 60 × 25 × 16 = 24 000 packets come back.
bool ReadEverything(const std::string& media, const std::string& index)
{
    MediaFileMng manager;
    if (manager.Open(media.c_str(), index.c_str()) != 0) {
        return false;
    }
    std::vector<uint8_t> buffer(kMediaReadCapacity);
    int64_t packets = 0;
    while (manager.ReadNext(buffer.data()) > 0) {
        ++packets;
    }
    return packets == int64_t{kSeconds} * kFramesPerSecond * kChannels;
}

// Where the time of one export goes, from the stages its progress reports.
struct ExportTimes {
    double total = 0;
    double hashingRecording = 0;
    double copying = 0;
    double hashingOutput = 0;   // the export and the sidecar
};

// One export as `request` asks, which must copy `frames` frames.
bool TimeExport(const ExportRequest& request, int64_t frames, ExportTimes* times)
{
    // One start time per stage, indexed by the stage's value; only a stage's first report sets it,
    // since 0 marks a stage not yet seen.
    double stageStart[3] = {};
    ExportResult result;
    const auto begun = std::chrono::steady_clock::now();
    const int32_t code = ExportChannel(request, [&](const ExportProgress& progress) {
        double& start = stageStart[static_cast<int>(progress.stage)];
        start = start > 0 ? start : SecondsSince(begun);
    }, nullptr, &result);
    times->total = SecondsSince(begun);
    // With stages starting at 0.3 s and 1.5 s and a total of 1.8 s, this gives 0.3 s hashing the
    // recording, 1.2 s copying and 0.3 s hashing the output.
    times->hashingRecording = stageStart[1];
    times->copying = stageStart[2] - stageStart[1];
    times->hashingOutput = times->total - stageStart[2];
    // True only if the export succeeded and copied exactly the expected number of frames.
    return code == kExportOk && result.videoFrames == frames;
}

// The elementary stream remuxed into Matroska by libavformat as ffmpeg -c copy does: demuxed
// packets written unchanged, each at its frame's time.
bool StreamCopy(const std::string& elementary, const std::string& out)
{
    AVFormatContext* input = nullptr;
    AVDictionary* options = nullptr;
    // A raw H.264 stream carries no timing, so the demuxer is given the frame rate as an option.
    av_dict_set(&options, "framerate", std::to_string(kFramesPerSecond).c_str(), 0);
    const bool opened = avformat_open_input(&input, elementary.c_str(), av_find_input_format("h264"), &options) == 0;
    av_dict_free(&options);
    if (!opened || avformat_find_stream_info(input, nullptr) < 0) {
        avformat_close_input(&input);
        return false;
    }
    AVFormatContext* output = nullptr;
    bool ok = avformat_alloc_output_context2(&output, nullptr, "matroska", out.c_str()) >= 0;
    AVStream* stream = ok ? avformat_new_stream(output, nullptr) : nullptr;
    ok = stream != nullptr && avcodec_parameters_copy(stream->codecpar, input->streams[0]->codecpar) >= 0 &&
         avio_open(&output->pb, out.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(output, nullptr) >= 0;
    AVPacket* packet = av_packet_alloc();
    const AVRational frame = {1, kFramesPerSecond};
    int64_t frames = 0;
    while (ok && packet != nullptr && av_read_frame(input, packet) == 0) {
        // Timestamps are rebuilt from the packet count, one frame of 1/25 s each, rescaled to the
        // output stream's time base, so packet n sits at n/25 s.
        packet->pts = packet->dts = av_rescale_q(frames++, frame, stream->time_base);
        packet->duration = av_rescale_q(1, frame, stream->time_base);
        packet->stream_index = 0;
        ok = av_interleaved_write_frame(output, packet) >= 0;
        av_packet_unref(packet);
    }
    // Also requires 1500 packets, one per frame of channel 0's minute.
    ok = ok && av_write_trailer(output) >= 0 && frames == int64_t{kSeconds} * kFramesPerSecond;
    av_packet_free(&packet);
    // Cleanup runs whichever step failed; output may be null when the context could not be
    // allocated.
    if (output != nullptr) {
        avio_closep(&output->pb);
        avformat_free_context(output);
    }
    avformat_close_input(&input);
    return ok;
}

// An hour of one D1 camera at 25 pictures a second, a key frame a second, exported as a
// time-lapse of its key frames.
void TimeLapseOfAnHour(const std::string& dir, const std::string& outDir)
{
    const std::string media = dir + "/hour.kvr";
    // One camera (the count argument is 1) for 3600 seconds at 25 pictures a second.
    WriteRepeatedCameras(media, kWidth, kHeight, kFramesPerSecond, 3600, 1,
                         [](uint8_t* bgr, uint32_t width, uint32_t height, uint32_t frame) {
                             DrawTestPattern(bgr, width, height, frame, 0);
                         });
    std::string hex;
    int64_t bytes = 0;
    Sha256OfFile(media, &hex, &bytes);   // into the page cache
    ExportRequest lapse;
    lapse.mediaPath = media;
    lapse.channel = 0;
    lapse.keyFramesOnly = true;
    lapse.outPath = outDir + "/hour-lapse.mkv";
    lapse.force = true;
    ExportResult result;
    ExportTimes times;
    // BestSeconds times whole exports; the TimeExport run after it splits one more export into its
    // stages, both expecting 3600 frames, one key frame a second.
    const double seconds = BestSeconds("time-lapse", [&] {
        const bool done = ExportChannel(lapse, nullptr, nullptr, &result) == kExportOk && result.videoFrames == 3600;
        return done;
    });
    TimeExport(lapse, 3600, &times);
    printf("time-lapse of the key frames of an hour of one D1 camera (%.0f MB): %.3f s (target 2 s)\n"
           "  of one of %.3f s: fingerprinting the recording %.3f s, copying %.3f s, fingerprinting the export %.3f s\n",
           bytes / 1e6, seconds, times.total, times.hashingRecording, times.copying, times.hashingOutput);
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string dir = BenchDirectory(argc, argv);
    const std::string media = dir + "/export.kvr";
    const std::string index = dir + "/export.idx";
    const std::string elementary = dir + "/channel0.h264";
    const std::string outDir = dir + "/exports";
    std::vector<std::vector<uint8_t>> gop;
    // The exports write into outDir, so it is made first; failing to make it, to code the group or
    // to write the recording ends the bench with 1.
    if (system(("mkdir -p '" + outDir + "'").c_str()) != 0 || !CodeGop(&gop) ||
        !WriteRecording(media, index, gop, elementary)) {
        fprintf(stderr, "export_bench: the recording cannot be written in %s\n", dir.c_str());
        return 1;
    }
    std::string hex;
    int64_t mediaBytes = 0;
    Sha256OfFile(media, &hex, &mediaBytes);   // brings the recording into the page cache
    printf("recording: %d channels of %ux%u H.264 at %d fps, %d s, %.1f MB\n", kChannels, kWidth, kHeight,
           kFramesPerSecond, kSeconds, mediaBytes / 1e6);

    // The read and hash times are the baselines: export speed against ReadNext is read / exported,
    // e.g. 0.8 s to read and 1.6 s to export gives 0.5, the target.
    const double read = BestSeconds("read", [&] { return ReadEverything(media, index); });
    const double hash = BestSeconds("hash", [&] {
        int64_t size = 0;
        return Sha256OfFile(media, &hex, &size) == 0;
    });
    ExportRequest request;
    request.mediaPath = media;
    request.channel = 0;
    request.outPath = outDir + "/channel0.mkv";
    request.force = true;
    ExportResult result;
    const double exported = BestSeconds("export", [&] {
        return ExportChannel(request, nullptr, nullptr, &result) == kExportOk &&
               result.videoFrames == int64_t{kSeconds} * kFramesPerSecond;
    });
    ExportTimes one;
    // An extra run outside BestSeconds, only to split one export into its stages.
    TimeExport(request, int64_t{kSeconds} * kFramesPerSecond, &one);
    printf("ReadNext over every packet    %8.3f s\n", read);
    printf("SHA-256 of the media file     %8.3f s (%.0f MB/s)\n", hash, mediaBytes / 1e6 / hash);
    printf("export of channel 0 to .mkv   %8.3f s (fingerprints included)\n", exported);
    printf("export speed / ReadNext speed %8.2f (target 0.5)\n", read / exported);
    printf("  of one export of %.3f s: fingerprinting the recording %.3f s, copying %.3f s, fingerprinting\n"
           "  the export and the sidecar %.3f s\n", one.total, one.hashingRecording, one.copying, one.hashingOutput);
    printf("copying alone / ReadNext      %8.2f\n", read / one.copying);

    // Every channel into one file: every packet the bare read reads is copied.
    ExportRequest all = request;
    for (int32_t channel = 0; channel < kChannels; ++channel) {
        all.channels.push_back(channel);
    }
    all.outPath = outDir + "/all.mkv";
    // Seeded high so the first run's copying time replaces it; the output hashing time kept is the
    // one of the run with the least copying, so both printed figures come from one run.
    double allCopying = 1e9;
    double allHashingOutput = 0;
    const double allExported = BestSeconds("export of all channels", [&] {
        ExportTimes times;
        // Every channel's packets are copied, so 24 000 frames are expected.
        const bool done = TimeExport(all, int64_t{kSeconds} * kFramesPerSecond * kChannels, &times);
        if (times.copying < allCopying) {
            allCopying = times.copying;
            allHashingOutput = times.hashingOutput;
        }
        return done;
    });
    printf("export of all %d channels to one .mkv %8.3f s (fingerprints included), copying alone %.3f s,\n"
           "  fingerprinting the export %.3f s\n", kChannels, allExported, allCopying, allHashingOutput);
    printf("all channels: export speed / ReadNext speed %8.2f, copying alone / ReadNext %8.2f (target 0.5)\n",
           read / allExported, read / allCopying);

    // Only libavformat errors are printed from here on, so its messages do not mix with the
    // figures.
    av_log_set_level(AV_LOG_ERROR);
    const double streamCopy = BestSeconds("stream copy", [&] { return StreamCopy(elementary, outDir + "/copy.mkv"); });
    printf("libavformat stream copy of channel 0's elementary stream to .mkv %8.3f s (no recording to read)\n",
           streamCopy);
    printf("copying channel 0 in its export / stream copy %8.2f\n", one.copying / streamCopy);
    // Copying 16 channels in one export against 16 separate stream copies of one channel.
    printf("copying all channels / (%d x stream copy)      %8.2f\n", kChannels, allCopying / (kChannels * streamCopy));

    // The caption track: the same exports without it, the whole export and its copying alone.
    for (ExportRequest* asked : {&request, &all}) {
        const int64_t frames = int64_t{kSeconds} * kFramesPerSecond * (asked == &all ? kChannels : 1);
        ExportRequest bare = *asked;
        bare.captions = false;
        // Total and copying start high for the minimums taken below; the two hashing fields are
        // not compared.
        ExportTimes with{1e9, 0, 1e9, 0};
        ExportTimes without{1e9, 0, 1e9, 0};
        // Each of the 5 rounds runs the export with captions and then without, interleaving the
        // two kinds, and the best of each kind is kept.
        for (int run = 0; run < 5; ++run) {
            for (const bool captions : {true, false}) {
                ExportTimes times;
                if (!TimeExport(captions ? *asked : bare, frames, &times)) {
                    fprintf(stderr, "export_bench: an export failed\n");
                    return 1;
                }
                ExportTimes& best = captions ? with : without;
                best.total = std::min(best.total, times.total);
                best.copying = std::min(best.copying, times.copying);
            }
        }
        // E.g. 1.10 s with the captions and 1.00 s without prints +10.0 %, the limit.
        printf("%s: with the caption track %.3f s (copying %.3f s), without %.3f s (copying %.3f s): it costs\n"
               "  %+.1f %% of the export, %+.1f %% of the copying (target at most 10 %%)\n",
               asked == &all ? "all channels" : "channel 0", with.total, with.copying, without.total, without.copying,
               (with.total / without.total - 1) * 100, (with.copying / without.copying - 1) * 100);
    }
    TimeLapseOfAnHour(dir, outDir);

    // command -v exits 0 only when ffmpeg is found, so the comparison is skipped rather than
    // failed when it is absent.
    if (system("command -v ffmpeg > /dev/null 2>&1") == 0) {
        const std::string command = "ffmpeg -y -v error -f h264 -framerate 25 -i '" + elementary + "' -c copy '" +
                                    outDir + "/ffmpeg.mkv'";
        const double ffmpeg = BestSeconds("ffmpeg", [&] { return system(command.c_str()) == 0; });
        printf("ffmpeg -c copy of the stream  %8.3f s (only channel 0, no recording to read)\n", ffmpeg);
        // Below 1 means the export, fingerprints included, took less time than ffmpeg copying
        // channel 0's stream alone.
        printf("export time / ffmpeg time     %8.2f\n", exported / ffmpeg);
    } else {
        printf("ffmpeg is not installed: no comparison with the program\n");
    }
    return 0;
}

// Motion search on sixteen D1 H.264 cameras: the key-frame pass over an hour (quiet pictures, a
// key frame a second), the full pass against `kvrtool play --decode` on a minute of quiet ones and
// of busy ones,
// a new region's query over the hour's index, and the index's size in the cache's form.
// KVR_BENCH_PART=keys or full runs that part alone.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchRecording.h"
#include "motion/MotionIndexBlob.h"
#include "motion/MotionIndexBuilder.h"
#include "motion/MotionQuery.h"
#include "recording/MediaFileMng.h"
#include "recording/RecordingWriter.h"
#include "video/StreamEncoder.h"
#include "video/TestPattern.h"

namespace {

constexpr uint32_t kWidth = 704;
constexpr uint32_t kHeight = 576;
constexpr uint32_t kFps = 25;
constexpr int kChannels = 16;

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Fills a grey picture and draws a light 48-pixel square, centred vertically, that moves 8 pixels
// right a frame and wraps within kWidth - 48 = 656; e.g. frame 82 puts its left edge at 656 % 656
// = 0.
void Quiet(uint8_t* bgr, uint32_t frame)
{
    constexpr uint32_t kSide = 48;
    std::fill(bgr, bgr + static_cast<size_t>(kWidth) * kHeight * 3, uint8_t{96});
    const uint32_t left = frame * 8 % (kWidth - kSide);
    for (uint32_t y = (kHeight - kSide) / 2; y < (kHeight + kSide) / 2; ++y) {
        std::fill(bgr + (static_cast<size_t>(y) * kWidth + left) * 3, bgr + (static_cast<size_t>(y) * kWidth + left + kSide) * 3,
                  uint8_t{240});
    }
}

// `seconds` of sixteen cameras showing ten seconds of one stream over and over.
void WriteCameras(const std::string& media, uint32_t seconds, bool busy)
{
    WriteRepeatedCameras(media, kWidth, kHeight, kFps, seconds, kChannels,
                         [busy](uint8_t* bgr, uint32_t width, uint32_t height, uint32_t frame) {
                             if (busy) {
                                 DrawTestPattern(bgr, width, height, frame, 3);
                             } else {
                                 Quiet(bgr, frame);
                             }
                         });
}

std::vector<int32_t> AllChannels()
{
    std::vector<int32_t> channels;
    for (int c = 0; c < kChannels; ++c) {
        channels.push_back(c);
    }
    return channels;
}

// The index path is the media path with its last three characters replaced by idx, so
// motion-hour.kvr is opened with motion-hour.idx.
MotionReaderOpener Opener(const std::string& media)
{
    return [media](MediaFileMng& reader) {
        return reader.Open(media.c_str(), (media.substr(0, media.size() - 3) + "idx").c_str());
    };
}

void BenchKeyFramePass(const std::string& directory)
{
    const std::string media = directory + "/motion-hour.kvr";
    WriteCameras(media, 3600, false);
    std::vector<MotionIndex> indexes;
    const auto start = std::chrono::steady_clock::now();
    double firstAnswer = 0;
    BuildMotionIndexes(Opener(media), AllChannels(), MotionPass::kKeyFrames, 2, nullptr,
                       [&](MotionPass, const std::vector<MotionIndex>&) { firstAnswer = SecondsSince(start); },
                       &indexes);
    printf("Key-frame pass, 1 h of 16 D1 H.264 cameras (a key frame a second): %.1f s (target 60 s)\n", firstAnswer);
    MotionQuery query;
    // Two regions queried over each of the 16 indexes built above; the time covers only
    // FindMotion, not the build.
    query.regions = {{100, 100, 200, 150}, {400, 300, 100, 100}};
    const auto queried = std::chrono::steady_clock::now();
    size_t found = 0;
    for (const MotionIndex& index : indexes) {
        std::vector<MotionInterval> intervals;
        FindMotion(index, query, &intervals);
        found += intervals.size();
    }
    printf("  a new region over the 16 indexes: %.1f ms, %zu intervals (target 1 s)\n", SecondsSince(queried) * 1000,
           found);
    remove(media.c_str());
    remove((directory + "/motion-hour.idx").c_str());
}

void BenchFullPass(const std::string& directory, bool busy)
{
    const uint32_t seconds = 60;
    const std::string media = directory + "/motion-minute.kvr";
    WriteCameras(media, seconds, busy);
    // kvrtool's decode time for the same minute is the baseline; when it is 0 or less, its rate
    // and the ratio print as 0.
    const double decode = KvrtoolPlaySeconds(KVRTOOL_PATH, media, "--decode --speed 5");
    std::vector<MotionIndex> indexes;
    const auto start = std::chrono::steady_clock::now();
    BuildMotionIndexes(Opener(media), AllChannels(), MotionPass::kEveryPicture, 2, nullptr, nullptr, &indexes);
    const double built = SecondsSince(start);
    // 60 s × 25 × 16 = 24 000 pictures.
    const double pictures = static_cast<double>(seconds) * kFps * kChannels;
    size_t blobBytes = 0;
    size_t analysed = 0;
    for (const MotionIndex& index : indexes) {
        std::vector<uint8_t> blob;
        EncodeMotionIndex(index, &blob);
        blobBytes += blob.size();
        analysed += index.pictures.size();
    }
    const char* scene = busy ? "busy (every cell moving in every picture)" : "quiet (one box always moving)";
    printf("Both passes, 1 min of 16 %s D1 H.264 cameras: %.1f s, %.0f pictures a second; kvrtool play --decode "
           "%.0f a second: %.2f of it (target 0.9)\n",
           scene, built, pictures / built, decode > 0 ? pictures / decode : 0.0, decode > 0 ? decode / built : 0.0);
    // One minute's blobs times 60 give the hourly size, e.g. 200 kB a minute comes to about 11.7
    // MB an hour.
    printf("  %zu pictures analysed; the index %.1f kB, %.1f MB an hour of the 16 (target 20 MB)\n", analysed,
           blobBytes / 1024.0, blobBytes * 60.0 / (1024.0 * 1024.0));
    remove(media.c_str());
    remove((directory + "/motion-minute.idx").c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string directory = BenchDirectory(argc, argv);
    // Unset runs both parts; a value other than full or keys runs neither.
    const char* part = getenv("KVR_BENCH_PART");
    if (part == nullptr || strcmp(part, "full") == 0) {
        BenchFullPass(directory, false);
        BenchFullPass(directory, true);
    }
    if (part == nullptr || strcmp(part, "keys") == 0) {
        BenchKeyFramePass(directory);
    }
    return 0;
}

// Small pictures of one D1 H.264 camera over 24 hours: a storyboard of 100 pictures made cold,
// and the timeline's hover, the time from asking to having the picture, made cold and taken from
// the cache. Cold: a reader and decoders just made, the files out of the page cache. The camera shows a still, detailed scene with a small box moving, a picture a second
// and a key frame every ten seconds: what finding and decoding key frames meets in a day of
// footage, in a file of a few hundred megabytes.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchRecording.h"
#include "bench/BenchTiming.h"
#include "pictures/KeyFramePictures.h"
#include "pictures/PictureCache.h"
#include "pictures/StoryboardSpans.h"
#include "recording/CaptionText.h"
#include "recording/MediaFileMng.h"
#include "recording/RecordingWriter.h"
#include "store/CacheDatabase.h"
#include "video/StreamEncoder.h"
#include "video/TestPattern.h"

namespace {

constexpr uint32_t kWidth = 704;
constexpr uint32_t kHeight = 576;
constexpr uint32_t kKeyInterval = 10;     // pictures, one a second
constexpr uint32_t kStreamPictures = 60;  // coded once, repeated through the day
constexpr uint32_t kDaySeconds = 24 * 3600;
constexpr uint32_t kStartSeconds = 1267747200;   // 2010-03-05 00:00:00 UTC
constexpr int32_t kBoardPictures = 100;
constexpr int32_t kBoardWidth = 160;
constexpr int32_t kHovers = 200;
constexpr int32_t kHoverWidth = 240;

void Fail(const char* what)
{
    fprintf(stderr, "bench_pictures: %s\n", what);
    exit(1);
}

// A still scene (a frame of the test pattern) with a box moving across it.
void Scene(const std::vector<uint8_t>& still, uint32_t frame, std::vector<uint8_t>* bgr)
{
    constexpr uint32_t kSide = 48;
    *bgr = still;
    const uint32_t left = frame * 11 % (kWidth - kSide);
    for (uint32_t y = kHeight / 3; y < kHeight / 3 + kSide; ++y) {
        std::fill(bgr->begin() + (static_cast<size_t>(y) * kWidth + left) * 3,
                  bgr->begin() + (static_cast<size_t>(y) * kWidth + left + kSide) * 3, uint8_t{240});
    }
}

// Codes 60 pictures once, at one a second with a key frame every tenth, and then writes them again
// and again for 86 400 seconds, each with its own time, so the file covers a day while only a
// minute is ever encoded.
void WriteDay(const std::string& media, const std::string& index)
{
    StreamEncoder encoder;
    if (encoder.Open(kVideoCodecH264, kWidth, kHeight, 1, kKeyInterval) != 0) {
        Fail("cannot open the encoder");
    }
    std::vector<uint8_t> still(static_cast<size_t>(kWidth) * kHeight * 3);
    std::vector<uint8_t> picture;
    std::vector<PacketSpec> stream;
    uint8_t sequence = 0;
    size_t keyBytes = 0;
    for (uint32_t i = 0; i < kStreamPictures; ++i) {
        if (i % kKeyInterval == 0) {
            DrawTestPattern(still.data(), kWidth, kHeight, i, 5);   // another scene each key frame
        }
        Scene(still, i, &picture);
        PacketSpec spec;
        spec.type = 0x45;
        spec.year = 2010;
        spec.month = 3;
        spec.day = 5;
        bool key = false;
        if (encoder.Encode(picture.data(), &spec.payload, &key) != 0) {
            Fail("cannot encode");
        }
        // The sequence counts pictures since the encoder's last key frame, so it restarts at 0 on
        // each one: 0 to 9 with a key interval of 10.
        sequence = key ? 0 : static_cast<uint8_t>(sequence + 1);
        spec.sequence = sequence;
        keyBytes += key ? spec.payload.size() : 0;
        stream.push_back(spec);
    }
    RecordingWriter writer;
    if (writer.Create(media, index) != 0) {
        Fail("cannot create the recording");
    }
    // Second s reuses picture s % 60; since 60 is a multiple of 10, key frames go on falling every
    // tenth second through the day.
    for (uint32_t second = 0; second < kDaySeconds; ++second) {
        PacketSpec spec = stream[second % kStreamPictures];
        spec.time = kStartSeconds + second;
        // The flag is chosen by sequence 0, that is by whether the picture is a key frame.
        writer.WritePacket(spec, spec.sequence == 0 ? 0x00 : 0x20);
    }
    if (writer.Close() != 0) {
        Fail("cannot write the recording");
    }
    // The average divides the key frames' bytes by 60 / 10 = 6 key frames.
    printf("24 h of one D1 H.264 camera: %u records, key frames of %zu kB on average, %.0f MB\n", kDaySeconds,
           keyBytes / (kStreamPictures / kKeyInterval) / 1024, static_cast<double>(writer.MediaOffset()) / 1e6);
}

// Out of the page cache, written to disk first: the next read of the files comes from the disk, as
// that of a recording not opened for a while does.
void Evict(const std::string& path)
{
    const int file = open(path.c_str(), O_RDONLY);
    // fdatasync first, so that the file's dirty pages are written and can be dropped; a failure is
    // reported, but the bench goes on.
    if (file < 0 || fdatasync(file) != 0 || posix_fadvise(file, 0, 0, POSIX_FADV_DONTNEED) != 0) {
        fprintf(stderr, "bench_pictures: %s stays in the page cache\n", path.c_str());
    }
    if (file >= 0) {
        close(file);
    }
}

PictureReaderOpener Opener(const std::string& media, const std::string& index)
{
    return [media, index](MediaFileMng& reader) { return reader.Open(media.c_str(), index.c_str()); };
}

int64_t DayStart()
{
    // Times here are in hundredths of a second, so the start is kStartSeconds × 100 and the day
    // spans kDaySeconds × 100.
    return int64_t{kStartSeconds} * 100;
}

// Sorts a copy and takes the value at index fraction × count, clamped to the last; e.g. 200 values
// at 0.95 give index 190, and 1.0 gives the last, the largest.
double Percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, static_cast<size_t>(fraction * static_cast<double>(values.size())));
    return values[at];
}

void BenchBoard(const std::string& media, const std::string& index)
{
    const std::vector<StoryboardSpan> spans = StoryboardSpans(DayStart(), DayStart() + kDaySeconds * int64_t{100},
                                                              kBoardPictures);
    std::vector<double> runs;
    for (int run = 0; run < kBenchRepetitions; ++run) {
        // Both files are evicted before each run, and the reader is opened inside the timing, so
        // every run starts cold.
        Evict(media);
        Evict(index);
        const auto start = std::chrono::steady_clock::now();
        KeyFramePictures pictures;
        if (pictures.Open(Opener(media, index)) != kPictureOk) {
            Fail("cannot open the recording");
        }
        for (const StoryboardSpan& span : spans) {
            SmallPicture picture;
            if (pictures.MakeAt(0, span.instant, kBoardWidth, &picture) != kPictureOk) {
                Fail("a board's picture failed");
            }
        }
        runs.push_back(SecondsSince(start));
    }
    printf("Board of %d pictures over 24 h at %d px, cold (files out of the page cache; open + every picture): "
           "best %.2f s, worst %.2f s of %d (target 2 s)\n",
           kBoardPictures, kBoardWidth, *std::min_element(runs.begin(), runs.end()),
           *std::max_element(runs.begin(), runs.end()), kBenchRepetitions);
}

void BenchHover(const std::string& media, const std::string& index, const std::string& directory)
{
    // A fixed seed gives the same 200 times on each run of the bench.
    std::mt19937 random(7);
    std::uniform_int_distribution<int64_t> within(0, kDaySeconds * int64_t{100} - 1);
    std::vector<int64_t> times;
    for (int32_t i = 0; i < kHovers; ++i) {
        times.push_back(DayStart() + within(random));
    }
    Evict(media);
    Evict(index);
    KeyFramePictures pictures;
    if (pictures.Open(Opener(media, index)) != kPictureOk) {
        Fail("cannot open the recording");
    }
    CacheDatabase cache;
    const std::string cachePath = directory + "/pictures-bench-cache.sqlite";
    // Removed first, so the cache starts empty and every picture found later was kept by this run.
    remove(cachePath.c_str());
    if (cache.Open(cachePath) != kCacheOk) {
        Fail("cannot open the cache");
    }
    std::vector<double> cold;
    // The cold pass decodes each time's picture and keeps it in the cache under the name
    // bench-day.
    for (const int64_t time : times) {
        const auto start = std::chrono::steady_clock::now();
        SmallPicture picture;
        if (pictures.MakeAt(0, time, kHoverWidth, &picture) != kPictureOk) {
            Fail("a hover's picture failed");
        }
        cold.push_back(SecondsSince(start) * 1000);
        KeepPicture(cache, "bench-day", picture);
    }
    std::vector<double> loaded;
    std::vector<double> asked;
    // The second pass times the cached path: finding the record of the key frame for the time,
    // then loading the picture kept for that record and width.
    for (const int64_t time : times) {
        const auto start = std::chrono::steady_clock::now();
        int32_t record = -1;
        int64_t keyTime = -1;
        if (pictures.FindKeyFrame(0, time, &record, &keyTime) != kPictureOk) {
            Fail("a hover's key frame was not found");
        }
        const auto found = std::chrono::steady_clock::now();
        SmallPicture picture;
        if (!LoadCachedPicture(cache, "bench-day", 0, record, kHoverWidth, &picture)) {
            Fail("a kept picture was not found");
        }
        asked.push_back(SecondsSince(start) * 1000);
        // Loaded counts from the key frame being found, so it isolates the cache load within each
        // asked time.
        loaded.push_back(SecondsSince(found) * 1000);
    }
    printf("Hover at %d px, %d random times over 24 h, cold (files out of the page cache, decoded): p50 %.1f ms, p95 %.1f ms, most %.1f ms "
           "(target p95 100 ms)\n",
           kHoverWidth, kHovers, Percentile(cold, 0.5), Percentile(cold, 0.95), Percentile(cold, 1.0));
    printf("  from the cache (key frame found, picture loaded): p50 %.2f ms, p95 %.2f ms (target p95 16 ms); "
           "the load alone p95 %.2f ms\n",
           Percentile(asked, 0.5), Percentile(asked, 0.95), Percentile(loaded, 0.95));
    cache.Close();
    remove(cachePath.c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string directory = BenchDirectory(argc, argv);
    const std::string media = directory + "/pictures-day.kvr";
    const std::string index = directory + "/pictures-day.idx";
    WriteDay(media, index);
    BenchBoard(media, index);
    BenchHover(media, index, directory);
    remove(media.c_str());
    remove(index.c_str());
    return 0;
}

// Summarising a recording of a million small packets over 16 channels for the time axis: how
// long the build takes and how much memory the summary holds; with the window code, how long the
// timeline strip takes to paint it at every zoom.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/BenchRecording.h"
#include "bench/BenchTiming.h"
#include "recording/FootageSummary.h"
#ifdef KVR_BENCH_TIMELINE_PAINT
#include "bench/timeline_paint.h"
#endif

namespace {

constexpr int64_t kRecords = 1000000;
constexpr int32_t kChannels = 16;
constexpr double kTargetSeconds = 1.5;
constexpr double kTargetMegabytes = 16.0;

// Builds the summary of the pair into `kept` and prints its figures. False when a build fails.
bool PrintSummaryFigures(const std::string& mediaPath, const std::string& indexPath, FootageSummary& kept)
{
    // The first build reads the pair from disk, as a window opening a recording would; the
    // growth is taken over it, before timed runs leave freed pages behind.
    const long residentBefore = ResidentKilobytes();
    const auto start = std::chrono::steady_clock::now();
    if (BuildFootageSummary(mediaPath.c_str(), indexPath.c_str(), &kept, nullptr) != 0 || kept.records != kRecords) {
        return false;
    }
    const double firstSeconds = SecondsSince(start);
    const long residentAfter = ResidentKilobytes();

    const double seconds = BestSeconds("bench_timeline", [&] {
        FootageSummary summary;
        return BuildFootageSummary(mediaPath.c_str(), indexPath.c_str(), &summary, nullptr) == 0 &&
               summary.records == kRecords;
    });

    size_t runs = 0;
    for (const FootageLane& lane : kept.lanes) {
        runs += lane.video[0].size() + lane.audio[0].size();
    }
    const double growthMegabytes = static_cast<double>(residentAfter - residentBefore) / 1024.0;
    printf("timeline: %lld records on %d channels, media %.1f MB, index %.1f MB (best of %d runs)\n",
           static_cast<long long>(kRecords), kChannels,
           static_cast<double>(std::filesystem::file_size(mediaPath)) / 1e6,
           static_cast<double>(std::filesystem::file_size(indexPath)) / 1e6, kBenchRepetitions);
    printf("BuildFootageSummary: %8.4f s  %10.0f records/s  (target <= %.1f s)\n", seconds, kRecords / seconds,
           kTargetSeconds);
    printf("first build (disk):  %8.4f s\n", firstSeconds);
    printf("summary held:        %8.1f KB  %zu lanes, %zu runs at level 0 (MemoryBytes)\n",
           static_cast<double>(kept.MemoryBytes()) / 1024.0, kept.lanes.size(), runs);
    printf("resident growth:     %8.1f MB  (target <= %.0f MB)\n", growthMegabytes, kTargetMegabytes);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string dir = BenchDirectory(argc, argv);
    const std::string mediaPath = dir + "/timeline.kvr";
    const std::string indexPath = dir + "/timeline.idx";
    if (WriteBenchRecording(mediaPath, indexPath, kRecords, kChannels, 16) != 0) {
        fprintf(stderr, "bench_timeline: cannot write %s\n", mediaPath.c_str());
        return 1;
    }
    FootageSummary summary;
    const bool built = PrintSummaryFigures(mediaPath, indexPath, summary);
    std::filesystem::remove(mediaPath);
    std::filesystem::remove(indexPath);
    if (!built) {
        fprintf(stderr, "bench_timeline: the summary could not be built\n");
        return 1;
    }
#ifdef KVR_BENCH_TIMELINE_PAINT
    if (!PrintPaintFigures(argc, argv, summary)) {
        return 1;
    }
#endif
    return 0;
}

// The event index of a recording of a million small packets over 16 channels, an event record on
// every 50th packet of each: how long the build takes; and how long a text filter takes over
// 100,000 events, the most a long recording lists.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchRecording.h"
#include "bench/BenchTiming.h"
#include "video/EventIndex.h"
#ifdef KVR_BENCH_EVENTS_PANEL
#include "bench/events_panel.h"
#endif

namespace {

constexpr int64_t kRecords = 1000000;
constexpr int32_t kChannels = 16;
constexpr int32_t kEventEvery = 50;
constexpr double kTargetBuildSeconds = 2.0;
constexpr int32_t kFilterEvents = 100000;
constexpr double kTargetFilterSeconds = 0.050;

// Builds the index of the pair and prints its figures. False when a build fails.
bool PrintBuildFigures(const std::string& mediaPath, const std::string& indexPath)
{
    // The first build reads the pair from disk, as a window opening a recording would.
    EventIndex index;
    const auto start = std::chrono::steady_clock::now();
    if (BuildEventIndex(mediaPath.c_str(), indexPath.c_str(), &index, nullptr) != 0 || index.records != kRecords) {
        return false;
    }
    const double firstSeconds = SecondsSince(start);
    const double seconds = BestSeconds("bench_events", [&] {
        EventIndex built;
        return BuildEventIndex(mediaPath.c_str(), indexPath.c_str(), &built, nullptr) == 0 &&
               built.events.size() == index.events.size();
    });
    printf("events: %lld records on %d channels, an event record on every %dth packet of each, media %.1f MB "
           "(best of %d runs)\n",
           static_cast<long long>(kRecords), kChannels, kEventEvery,
           static_cast<double>(std::filesystem::file_size(mediaPath)) / 1e6, kBenchRepetitions);
    printf("BuildEventIndex:     %8.4f s  %10.0f records/s  (target <= %.1f s)\n", seconds, kRecords / seconds,
           kTargetBuildSeconds);
    printf("first build (disk):  %8.4f s\n", firstSeconds);
    printf("index:               %8zu events, %d damaged\n", index.events.size(), index.damaged);
    return true;
}

// 100,000 events over the channels, with texts as the built-in composer writes them.
EventIndex ManyEvents()
{
    const char* kinds[] = {"MOTION Zone", "ALARM Input", "TAMPER Zone", "VIDEO LOSS"};
    EventIndex index;
    index.events.reserve(kFilterEvents);
    for (int32_t i = 0; i < kFilterEvents; ++i) {
        const int32_t seconds = i * 7;
        char text[96];
        snprintf(text, sizeof text, "%s %d %02d:%02d:%02d Camera %d entrance", kinds[i % 4], i % 8 + 1,
                 seconds / 3600 % 24, seconds / 60 % 60, seconds % 60, i % kChannels);
        const int64_t first = int64_t{seconds} * 100;
        index.events.push_back(RecordingEvent{i % kChannels, first, first + 300, i * 10, i * 10 + 9, text});
    }
    return index;
}

void PrintFilterFigures(const EventIndex& index)
{
    std::vector<int32_t> rows;
    // Letters in another case than the texts', so every comparison folds.
    const std::string wanted = "zone 3 1";
    const double seconds = BestSeconds("bench_events", [&] {
        FilterEvents(index, wanted, -1, &rows);
        return !rows.empty();
    });
    printf("FilterEvents:        %8.4f s  %zu of %d events match '%s'  (target <= %.3f s)\n", seconds, rows.size(),
           kFilterEvents, wanted.c_str(), kTargetFilterSeconds);
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string dir = BenchDirectory(argc, argv);
    const std::string mediaPath = dir + "/events.kvr";
    const std::string indexPath = dir + "/events.idx";
    if (WriteBenchEventRecording(mediaPath, indexPath, kRecords, kChannels, 16, kEventEvery) != 0) {
        fprintf(stderr, "bench_events: cannot write %s\n", mediaPath.c_str());
        return 1;
    }
    const bool built = PrintBuildFigures(mediaPath, indexPath);
    std::filesystem::remove(mediaPath);
    std::filesystem::remove(indexPath);
    if (!built) {
        fprintf(stderr, "bench_events: the index could not be built\n");
        return 1;
    }
    const EventIndex many = ManyEvents();
    PrintFilterFigures(many);
#ifdef KVR_BENCH_EVENTS_PANEL
    if (!PrintPanelFigures(argc, argv, many)) {
        return 1;
    }
#endif
    return 0;
}

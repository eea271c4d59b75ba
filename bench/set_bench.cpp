// Recording sets: opening a folder of many recordings (the first and last time of each), the
// cost of reading across the boundary between two recordings, and what playing through a hundred
// of them keeps open and resident.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/BenchRecording.h"
#include "bench/BenchTiming.h"
#include "recording/IndexPath.h"
#include "recording/MediaFileMng.h"
#include "recording/RecordingSet.h"

namespace {

constexpr int32_t kFolderRecordings = 500;
constexpr int32_t kPlayedRecordings = 100;
constexpr int32_t kChannels = 4;
constexpr int64_t kRecordsEach = 1000;   // 10 s of 4 cameras at 25 frames a second

int32_t OpenFiles()
{
    DIR* folder = opendir("/proc/self/fd");
    if (folder == nullptr) {
        return -1;
    }
    int32_t count = 0;
    while (const dirent* entry = readdir(folder)) {
        count += entry->d_name[0] != '.' ? 1 : 0;
    }
    closedir(folder);
    return count - 1;   // the listing's own
}

std::string RecordingName(const std::string& folder, int32_t i)
{
    char name[32];
    snprintf(name, sizeof name, "/rec%04d.kvr", i);
    return folder + name;
}

bool WriteFolder(const std::string& folder, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        const std::string media = RecordingName(folder, i);
        // One after another, 10 s each with a second's gap between them.
        if (WriteBenchRecordingFrom(media, IndexPathFor(media), kRecordsEach, kChannels, 200, int64_t{i} * 1100) != 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string base = BenchDirectory(argc, argv);
    const std::string folder = base + "/set500";
    mkdir(folder.c_str(), 0755);
    if (!WriteFolder(folder, kFolderRecordings)) {
        fprintf(stderr, "bench_sets: cannot write the recordings under %s\n", folder.c_str());
        return 1;
    }

    // The first opening reads the files from disk (they were written back and dropped from the page
    // cache); the best of the runs after it, from the cache.
    RecordingSet set;
    const auto openFolder = [&] {
        set = RecordingSet{};
        return OpenSetArguments({folder}, &set, nullptr) == 0 && set.parts.size() == kFolderRecordings;
    };
    const auto coldStart = std::chrono::steady_clock::now();
    if (!openFolder()) {
        fprintf(stderr, "bench_sets: cannot open the folder\n");
        return 1;
    }
    const double cold = SecondsSince(coldStart);
    const double open = BestSecondsAfter("open folder", [] { return true; }, openFolder);
    printf("open a folder of %d recordings: %.3f s first, %.3f s cached (target 2 s), %zu segments\n",
           kFolderRecordings, cold, open, set.segments.size());

    // Reading through the first hundred: the longest read, which is one that crosses into the next
    // recording, the files open at any boundary, and resident memory before and after.
    RecordingSet played = set;
    played.parts.resize(kPlayedRecordings);
    played.segments.resize(kPlayedRecordings);
    played.segmentsByPart.clear();
    for (uint32_t i = 0; i < kPlayedRecordings; ++i) {
        played.segmentsByPart.push_back(i);
    }
    played.recordCount = played.segments.back().globalStart + played.segments.back().count;
    const int32_t filesBefore = OpenFiles();
    MediaFileMng manager;
    std::vector<uint8_t> buffer(kMediaReadCapacity);
    if (manager.OpenSet(played) != 0) {
        fprintf(stderr, "bench_sets: cannot open the set\n");
        return 1;
    }
    long residentAtTenth = 0;
    int32_t boundaries = 0;
    int32_t mostFiles = 0;
    double slowestCrossing = 0;
    double slowestWithin = 0;
    int64_t read = 0;
    int32_t part = manager.PartOf(0);
    for (;;) {
        const auto start = std::chrono::steady_clock::now();
        const int32_t length = manager.ReadNext(buffer.data());
        const double seconds = SecondsSince(start);
        if (length <= 0) {
            break;
        }
        ++read;
        const int32_t now = manager.PartOf(manager.lastRecord);
        if (now != part) {
            slowestCrossing = std::max(slowestCrossing, seconds);
            mostFiles = std::max(mostFiles, OpenFiles() - filesBefore);
            part = now;
            if (++boundaries == 10) {
                residentAtTenth = ResidentKilobytes();
            }
        } else {
            slowestWithin = std::max(slowestWithin, seconds);
        }
    }
    const long residentAfter = ResidentKilobytes();
    printf("read %lld records of %d recordings: slowest read across a boundary %.2f ms (target 50 ms), "
           "within one %.2f ms\n",
           static_cast<long long>(read), kPlayedRecordings, slowestCrossing * 1000, slowestWithin * 1000);
    printf("files the set holds open: at most %d at any boundary (target 4)\n", mostFiles);
    printf("resident memory: %ld KB at the 10th recording, %ld KB at the 100th\n", residentAtTenth, residentAfter);
    return read == played.recordCount ? 0 : 1;
}

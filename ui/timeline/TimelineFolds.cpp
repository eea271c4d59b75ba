/*
 * Finds the long stretches where no lane of a footage summary has pictures or sound, and writes a
 * gap's length as text. FindFoldableGaps pools every lane's video and audio runs at one summary
 * level, sorts them by start, and sweeps them while keeping the furthest end reached so far;
 * FormatGapLength writes into a buffer the caller supplies.
 */
#include "ui/timeline/TimelineFolds.h"

#include <algorithm>
#include <cstdio>

namespace {

// Times here are hundredths of a second.
constexpr int64_t kMinute = 60 * 100;
constexpr int64_t kHour = 60 * kMinute;
constexpr int64_t kDay = 24 * kHour;

}  // namespace

std::vector<TimelineFold> FindFoldableGaps(const FootageSummary& summary)
{
    // A level that joins only gaps shorter than the shortest fold keeps every gap that may fold,
    // with far fewer runs than the records.
    const int32_t level = FootageLevelFor(kTimelineFoldMinGap);
    std::vector<FootageRun> runs;
    for (const FootageLane& lane : summary.lanes) {
        runs.insert(runs.end(), lane.video[level].begin(), lane.video[level].end());
        runs.insert(runs.end(), lane.audio[level].begin(), lane.audio[level].end());
    }
    std::sort(runs.begin(), runs.end(), [](const FootageRun& a, const FootageRun& b) { return a.first < b.first; });
    std::vector<TimelineFold> gaps;
    if (runs.empty()) {
        return gaps;
    }
    int64_t footageEnd = runs.front().last;
    for (const FootageRun& run : runs) {
        // A gap opens only where a run starts more than the minimum past the end of every earlier
        // run. Runs [0,1000], [500,2000] and [40000,41000] give one gap, {2000, 40000}, because
        // 38000 exceeds 30000.
        if (run.first - footageEnd > kTimelineFoldMinGap) {
            gaps.push_back({footageEnd, run.first});
        }
        footageEnd = std::max(footageEnd, run.last);
    }
    return gaps;
}

void FormatGapLength(int64_t hundredths, char* text, size_t capacity)
{
    if (capacity == 0) {
        return;
    }
    // Negative lengths count as 0 minutes. 372000 hundredths are 62 minutes, written "1 h 02 min";
    // from a day on, the minutes are dropped.
    const long long minutes = static_cast<long long>(std::max<int64_t>(hundredths, 0) / kMinute);
    if (hundredths < kHour) {
        snprintf(text, capacity, "%lld min", minutes);
    } else if (hundredths < kDay) {
        snprintf(text, capacity, "%lld h %02lld min", minutes / 60, minutes % 60);
    } else {
        const long long hours = minutes / 60;
        snprintf(text, capacity, "%lld d %02lld h", hours / 24, hours % 24);
    }
}

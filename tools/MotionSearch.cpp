/*
 * Motion pieces shared by the commands. It parses the options into a MotionQuery, gets a channel's
 * motion index, and asks it for intervals. MotionIndexOf loads the index from the cache only when
 * useCache is set and the recording's identity could be derived. Otherwise it builds the index by
 * decoding every picture and keeps it in the cache. FindCameraMotion runs MotionIndexOf first and
 * then FindMotion on the index it leaves in the MotionRun.
 */
#include "tools/MotionSearch.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "motion/MotionCache.h"
#include "motion/MotionIndexBuilder.h"
#include "recording/IndexPath.h"
#include "recording/MediaFileMng.h"
#include "recording/RecordingIdentity.h"
#include "store/CacheDatabase.h"
#include "tools/CameraRange.h"
#include "tools/CommandLine.h"
#include "tools/ToolRecording.h"

namespace {

int TakeRegion(const char* command, const char* value, std::vector<MotionRegion>* regions)
{
    MotionRegion region;
    char end = 0;
    // The trailing %c catches anything after the fourth number: "10,20,30,40x" scans five fields
    // and is rejected, while "10,20,30,40" scans exactly four.
    if (value == nullptr || sscanf(value, "%d,%d,%d,%d%c", &region.x, &region.y, &region.width, &region.height, &end) != 4 ||
        region.x < 0 || region.y < 0 || region.width <= 0 || region.height <= 0) {
        fprintf(stderr, "kvrtool %s: --region takes X,Y,W,H: a corner at or right of and below 0,0 and a "
                        "width and height above 0, in pixels\n", command);
        // kOptionReported tells the caller the complaint is already printed.
        return kOptionReported;
    }
    regions->push_back(region);
    // 2 means the option and its value were both consumed.
    return 2;
}

}  // namespace

int TakeSeconds(const char* value, int64_t* hundredths)
{
    char* end = nullptr;
    const double seconds = value != nullptr ? strtod(value, &end) : -1;
    // end == value rejects empty or non-numeric text, and *end rejects trailing text. isfinite
    // rejects the "inf" and "nan" that strtod accepts. The upper bound keeps seconds * 100 well
    // inside int64_t for llround. For example, "1.234" gives 123.4 and then 123 hundredths, and
    // "2.5" gives 250.
    if (value == nullptr || end == value || *end != '\0' || !std::isfinite(seconds) || seconds < 0 || seconds > 1e9) {
        return kOptionWrongValue;
    }
    *hundredths = std::llround(seconds * 100);
    return 2;
}

int TakeMotionOption(const char* command, const char* name, const char* value, MotionQuery* query)
{
    if (strcmp(name, "--region") == 0) {
        return TakeRegion(command, value, &query->regions);
    }
    if (strcmp(name, "--sensitivity") == 0) {
        return TakeInteger(value, kMotionSensitivityLeast, kMotionSensitivityMost, &query->sensitivity);
    }
    if (strcmp(name, "--min-seconds") == 0) {
        return TakeSeconds(value, &query->minHundredths);
    }
    return kOptionUnknown;
}

int MotionIndexOf(const ToolRecordings& recordings, int32_t channel, bool useCache, MotionRun* run)
{
    const auto start = std::chrono::steady_clock::now();
    std::string identity;
    // A set and a single pair are identified differently. A nonzero result means no identity, so
    // the cache is not used at all.
    const int32_t identified = recordings.IsSet()
                                   ? RecordingSetIdentity(recordings.set, &identity)
                                   : RecordingIdentity(recordings.mediaPath, IndexPathFor(recordings.mediaPath), &identity);
    CacheDatabase cache;
    // A cache that will not open only warns; the index is then built.
    if (useCache && identified == 0 && cache.Open() != kCacheOk) {
        fprintf(stderr, "kvrtool: warning: %s\n", cache.Problem().c_str());
    }
    // A cached index is used only if it came from a pass over every picture; any other pass is
    // rebuilt.
    run->fromCache = useCache && identified == 0 && cache.Available() &&
                     LoadCachedMotionIndex(cache, identity, channel, &run->index) &&
                     run->index.pass == MotionPass::kEveryPicture;
    if (!run->fromCache) {
        std::vector<MotionIndex> built;
        const auto open = [&recordings](MediaFileMng& reader) { return OpenRecordingsReader(recordings, reader); };
        // The index is built for this one channel alone, so built[0] is its index. Any result
        // other than kMotionBuildOk is reported as a lack of memory.
        const int32_t result = BuildMotionIndexes(open, {channel}, MotionPass::kEveryPicture, 1, nullptr, nullptr, &built);
        if (result != kMotionBuildOk) {
            fprintf(stderr, "kvrtool: %s: not enough memory to decode the pictures\n", recordings.label.c_str());
            return 1;
        }
        run->index = std::move(built[0]);
        // Kept so a later run loads it instead of decoding again.
        if (useCache && identified == 0 && cache.Available()) {
            KeepMotionIndex(cache, identity, run->index);
        }
    }
    // The time covers loading or building, whichever happened.
    run->seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return 0;
}

int FindCameraMotion(const ToolRecordings& recordings, int32_t channel, const MotionQuery& query, bool useCache,
                     MotionRun* run, std::vector<MotionInterval>* intervals)
{
    if (MotionIndexOf(recordings, channel, useCache, run) != 0) {
        return 1;
    }
    // Only kMotionQueryBadRegion is treated as an error here; any other result returns 0.
    if (FindMotion(run->index, query, intervals) == kMotionQueryBadRegion) {
        fprintf(stderr, "kvrtool: %s: a region lies wholly outside the camera's %d x %d picture\n",
                recordings.label.c_str(), run->index.pictureWidth, run->index.pictureHeight);
        return 2;
    }
    return 0;
}

// kvrtool motion: when something moved in a region of one camera's picture, from the camera's
// motion index (built, or taken from the cache), as text, JSON or CSV on standard output.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Tav/TavPacketUtil.h"
#include "export/JsonWriter.h"
#include "export/PacketClock.h"
#include "motion/MotionQuery.h"
#include "recording/MediaFileMng.h"
#include "tools/CameraRange.h"
#include "tools/CommandLine.h"
#include "tools/Commands.h"
#include "tools/MotionSearch.h"
#include "tools/ToolRecording.h"

namespace {

// The help and error text for this command. Its defaults, such as sensitivity 5 and the whole
// picture when no region is given, are applied where the options are taken, so keep it in step
// with TakeMotionOption and TakeCameraRangeOption.
const char kMotionUsage[] =
    "usage: kvrtool motion RECORDING.kvr...|FOLDER --channel N [--region X,Y,W,H]...\n"
    "                      [--from TIME] [--to TIME] [--sensitivity 1-10] [--min-seconds S]\n"
    "                      [--json | --csv] [--no-cache]\n"
    "\n"
    "Lists the intervals in which something moved in the picture of one camera: one line each,\n"
    "in order of time, with its first and last time (UTC, as 'kvrtool export' takes them), its\n"
    "first and last index records and its peak (the largest change of a cell of the region, 0 to\n"
    "255); then the number of intervals, of pictures analysed, and how long it took. The camera's\n"
    "motion index (a grid of 16 x 12 cells for five pictures a second of recording) is built\n"
    "from the recording and kept in the cache (XDG_CACHE_HOME/kvrplayer), so that the next\n"
    "question about the same recording decodes nothing.\n"
    "A folder (every .kvr directly in it) or several recordings are one set.\n"
    "\n"
    "  --channel N        the camera: channel N (unit x 4 + channel - 1, as 'kvrtool info' lists\n"
    "                     them: Camera N + 1)\n"
    "  --region X,Y,W,H   a rectangle in the picture's own pixels; given again, the rectangles are\n"
    "                     joined; none: the whole picture\n"
    "  --from TIME        only motion at or after TIME, given as the caption shows it\n"
    "                     (Mar 05,2010 14:07:40.000) or as 2010-03-05 14:07:40 or\n"
    "                     2010-03-05T14:07:40.25Z, the fraction optional (UTC)\n"
    "  --to TIME          only motion at or before TIME\n"
    "  --sensitivity N    1 (only large changes) to 10 (the smallest above the camera's noise);\n"
    "                     5 unless given\n"
    "  --min-seconds S    leave out intervals shorter than S seconds (a fraction allowed)\n"
    "  --json             print one JSON object\n"
    "  --csv              print a header line and one comma-separated row per interval\n"
    "  --no-cache         neither read nor write the cache: build the index anew\n"
    "\n"
    "The recording is only read. Exit status 1 when it cannot be read or lacks the channel.\n";

// The output form; text unless --json or --csv is given.
enum class MotionFormat { kText, kJson, kCsv };

// Extends the camera range options, whose paths, channel, from and to fields are used below, with
// the motion query, the output form and the cache switch.
struct MotionOptions : CameraRangeOptions {
    MotionQuery query;
    MotionFormat format = MotionFormat::kText;
    bool useCache = true;
};

// -1 when the options are complete, else the exit status.
int ParseMotionOptions(int argc, char** argv, MotionOptions* options)
{
    // formats counts every --json or --csv seen. It catches both being given, and also the same
    // flag given twice, such as --json --json.
    int formats = 0;
    const int walked = WalkRecordingArguments(argc, argv, "motion", kMotionUsage, &options->paths,
                                              [options, &formats](const char* name, const char* value) {
        // Camera range options are tried first, then the motion query options, then this command's
        // own flags; the first handler that knows the name takes it.
        const int range = TakeCameraRangeOption(name, value, options);
        if (range != kOptionUnknown) {
            return range;
        }
        const int motion = TakeMotionOption("motion", name, value, &options->query);
        if (motion != kOptionUnknown) {
            return motion;
        }
        if (strcmp(name, "--no-cache") == 0) {
            options->useCache = false;
            // --no-cache takes no value and is answered like the format flags.
            return 1;
        }
        if (strcmp(name, "--json") == 0 || strcmp(name, "--csv") == 0) {
            // name[2] is the first letter after "--": 'j' means --json, and otherwise it is --csv.
            options->format = name[2] == 'j' ? MotionFormat::kJson : MotionFormat::kCsv;
            ++formats;
            return 1;
        }
        return kOptionUnknown;
    });
    if (walked >= 0) {
        return walked;
    }
    // A missing recording or --channel is reported here, before the format and range checks.
    const int missing = RequireArguments(argc, "motion", kMotionUsage,
                                         {{"a recording or folder", !options->paths.empty()},
                                          {"--channel", options->channel >= 0}});
    if (missing >= 0) {
        return missing;
    }
    if (formats > 1) {
        fprintf(stderr, "kvrtool motion: --json and --csv cannot be given together\n");
        return 2;
    }
    // The range times parsed into the base options are copied into the query, so the motion search
    // sees the same limits that CheckRangeOrder checks.
    options->query.fromTime = options->from;
    options->query.toTime = options->to;
    return CheckRangeOrder("motion", *options);
}

void PrintText(const MotionRun& run, const std::vector<MotionInterval>& intervals)
{
    for (const MotionInterval& interval : intervals) {
        printf("%s  %s  records %d-%d  peak %d\n", FormatWallClock(interval.firstTime).c_str(),
               FormatWallClock(interval.lastTime).c_str(), interval.firstRecord, interval.lastRecord, interval.peak);
    }
    // The summary line follows the intervals and is printed even when there are none.
    printf("%zu intervals, %zu pictures analysed, %s in %.2f s\n", intervals.size(), run.index.pictures.size(),
           run.fromCache ? "the index taken from the cache" : "the index built", run.seconds);
}

// threshold comes from the caller; it is derived from the index and the query's sensitivity.
// milliseconds truncates the run time, so 1.2345 s becomes 1234.
void PrintJson(const MotionRun& run, const std::vector<MotionInterval>& intervals, int32_t threshold)
{
    JsonWriter json;
    json.BeginObject();
    json.Field("channel", run.index.channel);
    json.Field("width", run.index.pictureWidth);
    json.Field("height", run.index.pictureHeight);
    json.Field("analysed", static_cast<int64_t>(run.index.pictures.size()));
    json.Field("fromCache", run.fromCache);
    json.Field("milliseconds", static_cast<int64_t>(run.seconds * 1000));
    json.Field("threshold", threshold);
    json.Field("count", static_cast<int64_t>(intervals.size()));
    json.Key("intervals");
    json.BeginArray();
    for (const MotionInterval& interval : intervals) {
        json.BeginObject();
        json.Field("first", FormatWallClock(interval.firstTime));
        json.Field("last", FormatWallClock(interval.lastTime));
        // Raw hundredths are given beside the formatted times so the values can be compared
        // without parsing text.
        json.Field("firstHundredths", interval.firstTime);
        json.Field("lastHundredths", interval.lastTime);
        json.Field("firstRecord", interval.firstRecord);
        json.Field("lastRecord", interval.lastRecord);
        json.Field("peak", interval.peak);
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
    printf("%s\n", json.Text().c_str());
}

// The header names the columns in the order the rows print them; the fields are written without
// quoting.
void PrintCsv(const std::vector<MotionInterval>& intervals)
{
    printf("first,last,firstHundredths,lastHundredths,firstRecord,lastRecord,peak\n");
    for (const MotionInterval& interval : intervals) {
        printf("%s,%s,%lld,%lld,%d,%d,%d\n", FormatWallClock(interval.firstTime).c_str(),
               FormatWallClock(interval.lastTime).c_str(), static_cast<long long>(interval.firstTime),
               static_cast<long long>(interval.lastTime), interval.firstRecord, interval.lastRecord, interval.peak);
    }
}

}  // namespace

// Checks the command line without opening any recording; the result is -1 when it is complete,
// else the exit status.
int CheckMotionArguments(int argc, char** argv)
{
    MotionOptions options;
    return ParseMotionOptions(argc, argv, &options);
}

int RunMotionCommand(int argc, char** argv)
{
    MotionOptions options;
    const int parsed = ParseMotionOptions(argc, argv, &options);
    if (parsed >= 0) {
        return parsed;
    }
    TavSetReportStream(stderr);   // standard output carries the list alone
    ToolRecordings recordings;
    // manager is declared beside recordings and handed by reference to OpenCameraRecordings, so it
    // stays alive for the rest of the run.
    MediaFileMng manager;
    if (OpenCameraRecordings(options, &recordings, manager) != 0) {
        return 1;
    }
    MotionRun run;
    std::vector<MotionInterval> intervals;
    // A non-zero result becomes the exit status as it is, and nothing is printed on standard
    // output.
    const int found = FindCameraMotion(recordings, options.channel, options.query, options.useCache, &run, &intervals);
    if (found != 0) {
        return found;
    }
    if (options.format == MotionFormat::kJson) {
        // Only the JSON form reports the threshold, so it is computed for that branch alone.
        PrintJson(run, intervals, MotionThreshold(run.index, options.query.sensitivity));
    } else if (options.format == MotionFormat::kCsv) {
        PrintCsv(intervals);
    } else {
        PrintText(run, intervals);
    }
    return 0;
}

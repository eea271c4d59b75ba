// kvrtool info: what a recording holds, channel by channel; of a set, what each recording adds.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Tav/TavPacketUtil.h"
#include "recording/CameraName.h"
#include "recording/IndexPath.h"
#include "recording/MediaFileMng.h"
#include "tools/Commands.h"
#include "tools/DamageWarnings.h"
#include "export/JsonWriter.h"
#include "recording/RecordingCut.h"
#include "export/PacketClock.h"
#include "tools/ReadOnlyRecording.h"
#include "tools/RecordingSummary.h"
#include "tools/ToolRecording.h"

namespace {

const char kInfoUsage[] =
    "usage: kvrtool info RECORDING.kvr...|FOLDER [--json]\n"
    "\n"
    "Opens the recording and the index beside it (same path, extension idx) and prints the\n"
    "number of index records, the sizes of both files, and for each channel number in ascending\n"
    "order its camera's name (Camera N, N = channel + 1) and its unit and channel, its video and\n"
    "audio record counts, the packet codecs seen and the dates and times of its first and last\n"
    "packets; then the number of records of each index kind. Damage is warned of on standard\n"
    "error, one line for each cause, naming the file and the first record and offset it hit: a\n"
    "recording cut short, and records whose packet cannot be read. Files that are no recording\n"
    "are refused with why (exit status 1).\n"
    "\n"
    "A folder (every .kvr directly in it) or several recordings are one set, as the player plays\n"
    "them: its name, its records, the union of its channels, and each recording in the order of\n"
    "time with its records and first and last times. Recordings that cannot be opened are left\n"
    "out, each named with why on standard error, and the damage of the others is warned of.\n"
    "\n"
    "  --json   print one JSON object instead of text\n";

// A std::set iterates in sorted order, so names come out sorted and comma-separated. An empty set
// gives "-". For example, {"H264", "JPEG"} gives "H264, JPEG".
std::string Joined(const std::set<std::string>& names)
{
    std::string text;
    for (const std::string& name : names) {
        text += (text.empty() ? "" : ", ") + name;
    }
    return text.empty() ? "-" : text;
}

// "damaged": whether the footage ends before the index does, and where and why when it does.
void CutJson(JsonWriter& json, const RecordingCut& cut)
{
    // "damaged" is always written. The "cut" object follows only for a cut recording, and endsAt
    // is "-" when lastTime is negative.
    json.Field("damaged", IsCut(cut));
    if (!IsCut(cut)) {
        return;
    }
    json.Key("cut");
    json.BeginObject();
    json.Field("firstLostRecord", cut.firstLost);
    json.Field("lostRecords", LostRecords(cut));
    json.Field("endsAt", cut.lastTime >= 0 ? FormatWallClock(cut.lastTime) : std::string("-"));
    json.Field("reason", CutDescription(cut));
    json.EndObject();
}

// Prints the whole summary as one JSON object on a single line of standard output. It has one
// object per channel in the summary's order and a "kinds" object keyed by the described index
// kind.
void PrintJson(const RecordingSummary& summary, const RecordingCut& cut)
{
    JsonWriter json;
    json.BeginObject();
    json.Field("records", summary.records);
    json.Field("mediaSize", summary.mediaSize);
    json.Field("indexSize", summary.indexSize);
    json.Field("unreadablePackets", summary.unreadablePackets);
    CutJson(json, cut);
    json.Key("channels");
    json.BeginArray();
    for (const ChannelSummary& channel : summary.channels) {
        json.BeginObject();
        json.Field("number", channel.number);
        json.Field("name", CameraName(channel.number));
        json.Field("unit", channel.unit);
        json.Field("channel", channel.channel);
        json.Field("videoRecords", channel.videoRecords);
        json.Field("audioRecords", channel.audioRecords);
        json.Key("codecs");
        json.BeginArray();
        for (const std::string& codec : channel.codecs) {
            json.String(codec);
        }
        json.EndArray();
        json.Field("first", channel.firstDate);
        json.Field("last", channel.lastDate);
        json.EndObject();
    }
    json.EndArray();
    json.Key("kinds");
    json.BeginObject();
    for (const auto& [kind, count] : summary.kinds) {
        json.Field(DescribeIndexKind(kind), count);
    }
    json.EndObject();
    json.EndObject();
    printf("%s\n", json.Text().c_str());
}

void PrintText(const RecordingSummary& summary, const std::string& mediaPath, const std::string& indexPath,
               const RecordingCut& cut)
{
    printf("media file   %s (%lld bytes)\n", mediaPath.c_str(), static_cast<long long>(summary.mediaSize));
    printf("index file   %s (%lld bytes)\n", indexPath.c_str(), static_cast<long long>(summary.indexSize));
    printf("records      %lld\n", static_cast<long long>(summary.records));
    // A size that is not a multiple of 20 leaves a trailing piece that is reported on its own
    // line. For example, 1005 bytes gives a piece of 5 bytes.
    if (summary.indexSize % 20 != 0) {
        printf("             (index ends with a piece of %lld bytes)\n", static_cast<long long>(summary.indexSize % 20));
    }
    if (summary.unreadablePackets != 0) {
        printf("unreadable   %lld packet headers\n", static_cast<long long>(summary.unreadablePackets));
    }
    if (IsCut(cut)) {
        // firstLost counts from 0, so it equals the number of records before the cut, which are
        // the ones that play. A cut at record 120 means 120 records play.
        printf("damaged      %s; %d records play\n", CutDescription(cut).c_str(), cut.firstLost);
    }
    printf("channels     %zu\n", summary.channels.size());
    for (const ChannelSummary& channel : summary.channels) {
        printf("  %4d  %s  %s  video %lld  audio %lld  codecs %s\n", channel.number, CameraName(channel.number).c_str(),
               CameraAddress(channel.number).c_str(), static_cast<long long>(channel.videoRecords),
               static_cast<long long>(channel.audioRecords), Joined(channel.codecs).c_str());
        // The first/last line is printed only when the channel has a first date; the JSON form
        // always writes both fields.
        if (!channel.firstDate.empty()) {
            printf("        first %s  last %s\n", channel.firstDate.c_str(), channel.lastDate.c_str());
        }
    }
    printf("kinds\n");
    for (const auto& [kind, count] : summary.kinds) {
        printf("  %s  %lld\n", DescribeIndexKind(kind).c_str(), static_cast<long long>(count));
    }
}

// Negative hundredths stand for an unknown time and print as "-"; anything else is formatted as
// wall-clock time.
std::string TimeText(int64_t hundredths)
{
    return hundredths >= 0 ? FormatWallClock(hundredths) : "-";
}

// Parts are indexed in step with summary.partRecords, so set.parts[i] and partRecords[i] describe
// the same recording. "leftOut" lists the recordings that could not be opened, with their reasons.
void PrintSetJson(const ToolRecordings& recordings, const SetSummary& summary)
{
    const RecordingSet& set = recordings.set;
    JsonWriter json;
    json.BeginObject();
    json.Field("set", set.name);
    json.Field("records", set.recordCount);
    json.Key("channels");
    json.BeginArray();
    for (const SetChannel& channel : summary.channels) {
        json.BeginObject();
        json.Field("number", channel.number);
        json.Field("name", CameraName(channel.number));
        json.Field("unit", channel.unit);
        json.Field("channel", channel.channel);
        json.EndObject();
    }
    json.EndArray();
    json.Key("recordings");
    json.BeginArray();
    for (size_t i = 0; i < set.parts.size(); ++i) {
        const SetPart& part = set.parts[i];
        json.BeginObject();
        json.Field("media", part.mediaPath);
        json.Field("index", part.indexPath);
        json.Field("records", part.recordCount);
        json.Field("setRecords", summary.partRecords[i]);
        json.Field("first", TimeText(part.firstTime));
        json.Field("last", TimeText(part.lastTime));
        CutJson(json, part.cut);
        json.EndObject();
    }
    json.EndArray();
    json.Key("leftOut");
    json.BeginArray();
    for (const SetProblem& problem : set.problems) {
        json.BeginObject();
        json.Field("path", problem.path);
        json.Field("reason", problem.reason);
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
    printf("%s\n", json.Text().c_str());
}

void PrintSetText(const ToolRecordings& recordings, const SetSummary& summary)
{
    const RecordingSet& set = recordings.set;
    printf("set          %s (%zu recordings)\n", set.name.c_str(), set.parts.size());
    printf("records      %d\n", set.recordCount);
    printf("channels     %zu\n", summary.channels.size());
    for (const SetChannel& channel : summary.channels) {
        printf("  %4d  %s  %s\n", channel.number, CameraName(channel.number).c_str(),
               CameraAddress(channel.number).c_str());
    }
    printf("recordings, in the order of time\n");
    for (size_t i = 0; i < set.parts.size(); ++i) {
        const SetPart& part = set.parts[i];
        printf("  %s\n        records %d", part.mediaPath.c_str(), part.recordCount);
        // The set's count for a recording is shown only when it differs from the recording's own
        // record count.
        if (summary.partRecords[i] != part.recordCount) {
            printf(" (%d in the set)", summary.partRecords[i]);
        }
        printf("  first %s  last %s\n", TimeText(part.firstTime).c_str(), TimeText(part.lastTime).c_str());
        if (IsCut(part.cut)) {
            printf("        damaged: %s\n", CutDescription(part.cut).c_str());
        }
    }
}

// Summarizing comes first, so a set that cannot be read through fails with status 1 before any
// warning or output. Damage warnings go to standard error, one recording at a time, before the
// report is printed.
int RunOnSet(const ToolRecordings& recordings, bool asJson)
{
    SetSummary summary;
    // A non-zero result here stops the command before any warnings are printed.
    if (SummarizeSet(recordings.set, &summary) != 0) {
        fprintf(stderr, "kvrtool: %s: cannot be read through\n", recordings.label.c_str());
        return 1;
    }
    const RecordingSet& set = recordings.set;
    for (size_t i = 0; i < set.parts.size(); ++i) {
        const SetPart& part = set.parts[i];
        WarnOfCut(part.mediaPath, part.indexPath, part.cut);
        WarnOfPacketDamage(part.mediaPath, part.indexPath, summary.partMediaBytes[i], summary.partDamage[i]);
    }
    if (asJson) {
        PrintSetJson(recordings, summary);
    } else {
        PrintSetText(recordings, summary);
    }
    return 0;
}

// -1 when the arguments are complete, else the exit status.
int ParseInfoArguments(int argc, char** argv, std::vector<std::string>* paths, bool* asJson)
{
    // Unlike the other commands, arguments are walked by hand. --help or -h prints usage and
    // returns 0 at once, even after earlier paths. Any other argument starting with '-' besides
    // --json is status 2. Empty arguments are skipped, and every remaining argument is a path.
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) {
            fputs(kInfoUsage, stdout);
            return 0;
        }
        if (strcmp(argv[i], "--json") == 0) {
            *asJson = true;
        } else if (argv[i][0] == '-') {
            fprintf(stderr, "kvrtool info: unexpected argument '%s'\n%s", argv[i], kInfoUsage);
            return 2;
        } else if (argv[i][0] != '\0') {
            paths->emplace_back(argv[i]);
        }
    }
    // With no path at all, the usage goes to standard error and the status is 2.
    if (paths->empty()) {
        fputs(kInfoUsage, stderr);
        return 2;
    }
    return -1;
}

}  // namespace

// Checks the command line alone, with throwaway outputs; the result is -1 when it is complete.
int CheckInfoArguments(int argc, char** argv)
{
    std::vector<std::string> paths;
    bool asJson = false;
    return ParseInfoArguments(argc, argv, &paths, &asJson);
}

int RunInfoCommand(int argc, char** argv)
{
    std::vector<std::string> paths;
    bool asJson = false;
    const int parsed = ParseInfoArguments(argc, argv, &paths, &asJson);
    if (parsed >= 0) {
        return parsed;
    }
    if (asJson) {
        // In text mode the report stream is left unchanged.
        TavSetReportStream(stderr);   // standard output carries the document alone
    }
    ToolRecordings recordings;
    // Resolves the paths to one recording or to a set; failure is exit status 1.
    if (ResolveToolRecordings(paths, &recordings) != 0) {
        return 1;
    }
    // A folder or several recordings form a set and are reported by RunOnSet; otherwise a single
    // recording follows.
    if (recordings.IsSet()) {
        return RunOnSet(recordings, asJson);
    }

    const std::string& mediaPath = recordings.mediaPath;
    ReadOnlyRecording recording;
    if (recording.Open(mediaPath) != 0) {
        return 1;
    }
    MediaFileMng& manager = recording.manager;
    const std::string indexPath = IndexPathFor(mediaPath);
    RecordingSummary summary;
    if (SummarizeRecording(manager, mediaPath, indexPath, &summary) != 0) {
        fprintf(stderr, "kvrtool: %s: cannot be read through\n", indexPath.c_str());
        return 1;
    }
    // A single recording is opened as a set of one, so its cut is taken from the first part of the
    // manager's set.
    const RecordingCut& cut = manager.Set().parts.front().cut;
    WarnOfCut(mediaPath, indexPath, cut);
    // The media size serves as the byte count for the damage warning, as partMediaBytes does for
    // each recording of a set.
    WarnOfPacketDamage(mediaPath, indexPath, summary.mediaSize, summary.damage);
    if (asJson) {
        PrintJson(summary, cut);
    } else {
        PrintText(summary, mediaPath, indexPath, cut);
    }
    return 0;
}

// kvrtool events: the event index of a recording or a set, as text, JSON or CSV on standard output.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Tav/TavPacketUtil.h"
#include "export/JsonWriter.h"
#include "export/PacketClock.h"
#include "recording/CameraName.h"
#include "recording/IndexPath.h"
#include "recording/RecordScan.h"
#include "tools/CameraRange.h"
#include "tools/CommandLine.h"
#include "tools/Commands.h"
#include "tools/ReadOnlyRecording.h"
#include "tools/ToolRecording.h"
#include "video/EventIndex.h"

namespace {

// The usage text handed to the argument walker and to RequireArguments, which print it on a usage
// error.
const char kEventsUsage[] =
    "usage: kvrtool events RECORDING.kvr...|FOLDER [--channel N] [--from TIME]\n"
    "                      [--to TIME] [--json | --csv]\n"
    "\n"
    "Lists the events of the recording: the event text a camera view draws over the picture,\n"
    "composed as the player composes it, with the packets of one channel that carry the same\n"
    "text one after another taken as one event. One line per event, in order of time: its first\n"
    "and last time (UTC), its channel number, its camera's name and its unit and channel, its\n"
    "first and last index records and its text; then the number of events and of damaged event\n"
    "records skipped.\n"
    "A folder (every .kvr directly in it) or several recordings are one set: the events of all\n"
    "of them, their records counted through the whole set as the player's slider counts them.\n"
    "\n"
    "  --channel N   only the events of channel N (unit x 4 + channel - 1, as 'kvrtool info'\n"
    "                lists them: Camera N + 1); a channel the recording lacks is an error\n"
    "  --from TIME   only the events still going on at or after TIME, given as the caption\n"
    "                shows it (Mar 05,2010 14:07:40.000) or as 2010-03-05 14:07:40 or\n"
    "                2010-03-05T14:07:40.25Z, the fraction optional (UTC)\n"
    "  --to TIME     only the events begun at or before TIME\n"
    "  --json        print one JSON object: every field of every event and the damaged count\n"
    "  --csv         print a header line and one comma-separated row per event\n"
    "\n"
    "No file is written: the list goes to standard output, warnings to standard error. Exit status\n"
    "1 when the recording cannot be read.\n";

// -1 marks --from or --to as not given; ChosenEvents skips a bound that still holds it.
constexpr int64_t kNoTime = -1;

enum class EventsFormat { kText, kJson, kCsv };

// Adds the output format to the shared camera-range options, whose paths, channel, from and to are
// filled by TakeCameraRangeOption.
struct EventsOptions : CameraRangeOptions {
    EventsFormat format = EventsFormat::kText;
};

// -1 when the options are complete, else the exit status.
int ParseEventsOptions(int argc, char** argv, EventsOptions* options)
{
    // Counts every --json or --csv seen, so any second format flag, even the same one again, makes
    // the count 2 and is refused after the walk.
    int formats = 0;
    const int walked = WalkRecordingArguments(argc, argv, "events", kEventsUsage, &options->paths,
                                     [options, &formats](const char* name, const char* value) {
        const int range = TakeCameraRangeOption(name, value, options);
        if (range != kOptionUnknown) {
            return range;
        }
        if (strcmp(name, "--json") == 0 || strcmp(name, "--csv") == 0) {
            // The third character tells "--json" from "--csv"; the flag given last decides the
            // format.
            options->format = name[2] == 'j' ? EventsFormat::kJson : EventsFormat::kCsv;
            ++formats;
            return 1;
        }
        return kOptionUnknown;
    });
    // A non-negative result is the exit status the walker settled on; only -1 goes on.
    if (walked >= 0) {
        return walked;
    }
    const int missing =
        RequireArguments(argc, "events", kEventsUsage, {{"a recording or folder", !options->paths.empty()}});
    if (missing >= 0) {
        return missing;
    }
    if (formats > 1) {
        fprintf(stderr, "kvrtool events: --json and --csv cannot be given together\n");
        return 2;
    }
    // The last check, whose result follows the same convention: -1 to go on, else the exit status.
    return CheckRangeOrder("events", *options);
}

// The events the options ask for, as positions in `index.events`.
std::vector<int32_t> ChosenEvents(const EventIndex& index, const EventsOptions& options)
{
    std::vector<int32_t> rows;
    // FilterEvents narrows the rows to the channel, with an empty string as its second argument;
    // erase_if then removes the rows that fall outside the time bounds.
    FilterEvents(index, "", options.channel, &rows);
    std::erase_if(rows, [&](int32_t row) {
        const RecordingEvent& event = index.events[static_cast<size_t>(row)];
        // An event is kept when it overlaps the range: it ends at or after from and begins at or
        // before to. Example: with from = 1000, an event from 900 to 1100 stays, and one ending at
        // 950 goes.
        return (options.from != kNoTime && event.last < options.from) ||
               (options.to != kNoTime && event.first > options.to);
    });
    return rows;
}

// Whether any index record of the recording or set is of `channelNumber`, events or none.
bool RecordsChannel(const ToolRecordings& recordings, int32_t channelNumber)
{
    bool found = false;
    int32_t read = 0;
    // A set is walked across all its recordings, while a lone recording needs its own scan. The
    // visitors do not stop early, so every record is read even after a match.
    if (recordings.IsSet()) {
        VisitSetRecords(recordings.set, nullptr, [&](const IndexRecord& record, int32_t, RecordScan&) {
            found = found || IndexRecordChannelNumber(record) == channelNumber;
        }, &read);
        return found;
    }
    const std::string indexPath = IndexPathFor(recordings.mediaPath);
    RecordScan scan;
    // If the scan cannot be opened, the channel counts as absent.
    if (OpenRecordScan(recordings.mediaPath.c_str(), indexPath.c_str(), &scan) == 0) {
        VisitIndexRecords(scan, nullptr, [&](const IndexRecord& record, int32_t) {
            found = found || IndexRecordChannelNumber(record) == channelNumber;
        }, &read);
    }
    return found;
}

// The unit and channel a channel number stands for (number = unit x 4 + channel - 1).
int32_t UnitOf(int32_t number)
{
    // Floor division, so negative numbers still leave a channel from 1 to 4. Example: 5 gives unit
    // 1 and channel 2 (1 x 4 + 2 - 1 = 5); -1 gives unit -((3 + 1) / 4) = -1 and channel -1 + 4 +
    // 1 = 4.
    return number >= 0 ? number / 4 : -((3 - number) / 4);
}

int32_t ChannelOf(int32_t number)
{
    return number - UnitOf(number) * 4 + 1;
}

void PrintText(const EventIndex& index, const std::vector<int32_t>& rows)
{
    for (const int32_t row : rows) {
        const RecordingEvent& event = index.events[static_cast<size_t>(row)];
        // One line per chosen row, in index order. Both times are wall-clock text, and the record
        // numbers are the event's first and last index records.
        printf("%s  %s  %4d  %s  %s  records %d-%d  %s\n", FormatWallClock(event.first).c_str(),
               FormatWallClock(event.last).c_str(), event.channelNumber, CameraName(event.channelNumber).c_str(),
               CameraAddress(event.channelNumber).c_str(), event.firstRecord, event.lastRecord, event.text.c_str());
    }
    // The count is of the rows printed after filtering, while damaged is the count for the whole
    // index.
    printf("%zu events, %d damaged event records skipped\n", rows.size(), index.damaged);
}

void PrintJson(const EventIndex& index, const std::vector<int32_t>& rows)
{
    JsonWriter json;
    json.BeginObject();
    json.Field("records", index.records);
    // records and damaged describe the whole index, while count covers only the rows that passed
    // the filters. Each event carries both its formatted times and the raw hundredths they came
    // from.
    json.Field("damaged", index.damaged);
    json.Field("count", static_cast<int64_t>(rows.size()));
    json.Key("events");
    json.BeginArray();
    for (const int32_t row : rows) {
        const RecordingEvent& event = index.events[static_cast<size_t>(row)];
        json.BeginObject();
        json.Field("number", event.channelNumber);
        json.Field("unit", UnitOf(event.channelNumber));
        json.Field("channel", ChannelOf(event.channelNumber));
        json.Field("camera", CameraName(event.channelNumber));
        json.Field("first", FormatWallClock(event.first));
        json.Field("last", FormatWallClock(event.last));
        json.Field("firstHundredths", event.first);
        json.Field("lastHundredths", event.last);
        json.Field("firstRecord", event.firstRecord);
        json.Field("lastRecord", event.lastRecord);
        json.Field("text", event.text);
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
    printf("%s\n", json.Text().c_str());
}

// A CSV field in quotes, its own quotes doubled.
std::string CsvQuoted(const std::string& text)
{
    // Example: a"b becomes "a""b". Commas and line breaks inside the text stay within the quotes.
    std::string quoted = "\"";
    for (const char c : text) {
        quoted += c == '"' ? "\"\"" : std::string(1, c);
    }
    return quoted + "\"";
}

void PrintCsv(const EventIndex& index, const std::vector<int32_t>& rows)
{
    // The camera's name comes last, so that the columns before it keep their places.
    printf("number,unit,channel,first,last,firstHundredths,lastHundredths,firstRecord,lastRecord,text,camera\n");
    for (const int32_t row : rows) {
        const RecordingEvent& event = index.events[static_cast<size_t>(row)];
        // The times appear twice, as formatted text and as hundredths cast to long long to match
        // %lld.
        printf("%d,%d,%d,%s,%s,%lld,%lld,%d,%d,%s,%s\n", event.channelNumber, UnitOf(event.channelNumber),
               ChannelOf(event.channelNumber), FormatWallClock(event.first).c_str(),
               FormatWallClock(event.last).c_str(), static_cast<long long>(event.first),
               static_cast<long long>(event.last), event.firstRecord, event.lastRecord, CsvQuoted(event.text).c_str(),
               CameraName(event.channelNumber).c_str());
    }
}

}  // namespace

// Parses the arguments and returns the status RunEventsCommand would give before reading anything;
// the options are then dropped.
int CheckEventsArguments(int argc, char** argv)
{
    EventsOptions options;
    return ParseEventsOptions(argc, argv, &options);
}

int RunEventsCommand(int argc, char** argv)
{
    EventsOptions options;
    const int parsed = ParseEventsOptions(argc, argv, &options);
    if (parsed >= 0) {
        return parsed;
    }
    // From here on, reports from the packet layer go to standard error, before any recording is
    // read.
    TavSetReportStream(stderr);   // standard output carries the list alone
    ToolRecordings recordings;
    if (ResolveToolRecordings(options.paths, &recordings) != 0) {
        return 1;
    }
    if (!recordings.IsSet()) {
        // Says why a recording cannot be used, as every command does.
        ReadOnlyRecording recording;
        // The opened recording serves only as a check: on failure it has already said why, and it
        // is not used after.
        if (recording.Open(recordings.mediaPath) != 0) {
            return 1;
        }
    }
    const std::string indexPath = IndexPathFor(recordings.mediaPath);
    EventIndex index;
    // A set builds one index across its recordings, with records numbered through the whole set; a
    // lone recording uses its own media and index paths.
    const int32_t built = recordings.IsSet() ? BuildSetEventIndex(recordings.set, &index, nullptr)
                                             : BuildEventIndex(recordings.mediaPath.c_str(), indexPath.c_str(), &index, nullptr);
    if (built != 0) {
        fprintf(stderr, "kvrtool: %s: cannot be read through\n", recordings.label.c_str());
        return 1;
    }
    // The rows are chosen before the channel check, and they are not printed if that check fails.
    const std::vector<int32_t> rows = ChosenEvents(index, options);
    // A camera the recording lacks is a mistake, as in export; one without events lists none.
    const auto ofChannel = [&](const RecordingEvent& event) { return event.channelNumber == options.channel; };
    // The record scan runs only when no event has the channel. So a channel with records but no
    // events lists nothing and exits 0, while a channel with no records at all is an error.
    if (options.channel >= 0 && std::none_of(index.events.begin(), index.events.end(), ofChannel) &&
        !RecordsChannel(recordings, options.channel)) {
        fprintf(stderr, "kvrtool: %s: the %s has no channel %d\n", recordings.label.c_str(),
                recordings.IsSet() ? "set" : "recording", options.channel);
        return 1;
    }
    if (options.format == EventsFormat::kJson) {
        PrintJson(index, rows);
    } else if (options.format == EventsFormat::kCsv) {
        // Only CSV warns on standard error, because its rows have no summary line; text output
        // ends with one, and JSON has a damaged field.
        if (index.damaged > 0) {
            fprintf(stderr, "kvrtool: warning: %s: %d damaged event records skipped\n", recordings.label.c_str(),
                    index.damaged);
        }
        PrintCsv(index, rows);
    } else {
        PrintText(index, rows);
    }
    return 0;
}

// kvrtool play: plays a recording, or a set of them, on the real playback engine without a
// window and counts what each channel's handler was given.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Tav/TavPacketUtil.h"
#include "playback/DecodePool.h"
#include "playback/PlaybackEngine.h"
#include "playback/PlayerSession.h"
#include "tools/Commands.h"
#include "tools/HeadlessOwner.h"
#include "tools/play/HeadlessPlayback.h"
#include "export/JsonWriter.h"
#include "recording/CameraName.h"
#include "recording/RecordingCut.h"
#include "tools/CommandLine.h"
#include "tools/ToolArguments.h"
#include "tools/ToolRecording.h"

namespace {

// Both the walker and RequireArguments get this text. The ranges it gives (0.2 to 64, 1 to 5, 1 to
// 64) are enforced below through kSlowestRate, kTopRate, the literal 5 and kMaxDecodeThreads, so a
// change on one side needs the same change on the other.
const char kPlayUsage[] =
    "usage: kvrtool play RECORDING.kvr...|FOLDER [--rate F | --speed 1-5] [--backward]\n"
    "                    [--decode [--threads N]] [--json]\n"
    "\n"
    "Plays the recording as the player does, paced by the packets' own times, with a counting\n"
    "handler for each channel instead of a window, until playback pauses at the end. Prints,\n"
    "per channel number, the video and audio packets delivered, then the records read, the\n"
    "time it took, whether reading failed and what was skipped: the footage of a recording\n"
    "cut short (its index naming packets past the end of its media file), and the rest of a\n"
    "recording of a set whose packets could not be read from some record on, where playback\n"
    "went on with the next recording. A folder (every .kvr directly in it) or several\n"
    "recordings play as one set, one recording after another in the order of time.\n"
    "\n"
    "  --rate F     the speed as a multiple of the recording's own time, 0.2 to 64, a decimal\n"
    "               number (0.5, 1.5, 16); 1, the player's \"Normal\", by default. Audio packets\n"
    "               are delivered only at 1, forwards.\n"
    "  --speed N    five fixed speeds: 1 to 4 play at 0.2, 0.5, 1 and 2 times the recording's\n"
    "               own time, 5 does not wait. Not with --rate.\n"
    "  --backward   play from the end back to the start (the recording is first read\n"
    "               through forwards, uncounted, as the player would have reached its end)\n"
    "  --decode     each channel decodes its video packets as the player's view does (the\n"
    "               frame-sequence check, then the channel's own decoder, then the view's\n"
    "               size adjustments); the report adds per channel the frames decoded, the\n"
    "               packets the decoder refused, those the sequence check dropped, and the\n"
    "               width and height of the last frame as the view would show it. Channels\n"
    "               decode at the same time on a pool of workers, each channel's packets in\n"
    "               order, as in the player\n"
    "  --threads N  the pool's workers, 1 to 64; by default as many as the machine has cores\n"
    "               (or KVR_DECODE_THREADS)\n"
    "  --json       print one JSON object instead of text\n"
    "\n"
    "Exit status 1 when the recording cannot be opened, or reading failed with nothing after it\n"
    "to go on with.\n";

// Filled by ParseArguments; RunPlayCommand then turns it into a rate, a thread count for the pool
// and the report's form.
struct PlayArguments {
    std::vector<std::string> paths;
    // Index for SpeedIndexRate, used only when no --rate was taken; 3 is the index the usage gives
    // as the recording's own time.
    int32_t speed = 3;
    // Kept apart from speed because speed already holds a default, so only this flag can show that
    // --speed and --rate were both given.
    bool speedGiven = false;
    // Stays -1 unless TakeRate accepts a value, and RunPlayCommand takes any value of 0 or more
    // over the speed.
    int32_t rate = -1;   // thousandths (see PaceClock); -1: none given, the speed's
    bool backward = false;
    bool decode = false;
    bool asJson = false;
    // Only a value above 0 restarts the decode pool in RunPlayCommand.
    int32_t threads = 0;   // 0: the pool's own count
};

// A whole number from 1 to `high` for `name`, or kOptionReported after saying what it takes.
int TakeCount(const char* name, const char* value, int32_t high, int32_t* number)
{
    // A negative result with a value present means the text was no number or out of range, so the
    // bounds are named here. With no value (the option ended the line), TakeInteger's result goes
    // back unchanged.
    const int taken = TakeInteger(value, 1, high, number);
    if (taken < 0 && value != nullptr) {
        fprintf(stderr, "kvrtool play: %s takes 1 to %d, not '%s'\n", name, high, value);
        return kOptionReported;
    }
    return taken;
}

// A decimal factor of the recording's own time for `name`, or kOptionReported after saying what it
// takes.
int TakeRate(const char* name, const char* value, int32_t* rate)
{
    // Success stores thousandths, so "0.5" becomes 500 and "16" becomes 16000, and returns the
    // same 2 that an accepted count returns.
    if (value != nullptr && ParseThousandthsArgument(value, kSlowestRate, kTopRate, rate)) {
        return 2;
    }
    // A missing value prints nothing here and hands back kOptionWrongValue instead.
    if (value == nullptr) {
        return kOptionWrongValue;
    }
    fprintf(stderr, "kvrtool play: %s takes a number from 0.2 to 64 (times the recording's own time), not '%s'\n",
            name, value);
    return kOptionReported;
}

// -1 to run, or the exit status.
int ParseArguments(int argc, char** argv, PlayArguments* arguments)
{
    // The lambda is asked about each option name together with the argument after it. A result of
    // 0 or more from the walk is an exit status, and -1 means every argument was taken.
    const int walked = WalkRecordingArguments(argc, argv, "play", kPlayUsage, &arguments->paths,
                                              [arguments](const char* name, const char* value) {
        if (strcmp(name, "--speed") == 0) {
            // Set before the value is checked, so it records that --speed appeared even when its
            // number is refused.
            arguments->speedGiven = true;
            return TakeCount(name, value, 5, &arguments->speed);
        }
        if (strcmp(name, "--rate") == 0) {
            return TakeRate(name, value, &arguments->rate);
        }
        if (strcmp(name, "--threads") == 0) {
            // The upper bound comes from kMaxDecodeThreads, not from a literal.
            return TakeCount(name, value, kMaxDecodeThreads, &arguments->threads);
        }
        // Whatever is left is matched only as a bare flag; a name that is none of these three
        // comes back as unknown.
        return TakeFlag(name, {{"--json", &arguments->asJson},
                               {"--backward", &arguments->backward},
                               {"--decode", &arguments->decode}});
    });
    if (walked >= 0) {
        return walked;
    }
    // Checked after the whole walk because the two options may come in either order; a rate of 0
    // or more means --rate was accepted.
    if (arguments->speedGiven && arguments->rate >= 0) {
        fputs("kvrtool play: --rate and --speed cannot be given together; --rate alone names any speed\n", stderr);
        return 2;
    }
    // Returns -1 only when at least one path was given, which lets RunPlayCommand go on.
    return RequireArguments(argc, "play", kPlayUsage, {{"a recording or folder", !arguments->paths.empty()}});
}

// The HeadlessViewsCheck handed to PlayHeadless, with the HeadlessOwner as context. The message is
// printed here because PlayHeadless only returns -1 when this is false.
bool ViewsReady(void* context)
{
    if (static_cast<HeadlessOwner*>(context)->ViewsReady()) {
        return true;
    }
    fputs("kvrtool play: not enough memory for a frame buffer and decoder per channel\n", stderr);
    return false;
}

// Runs between the forward and backward passes, while the playback worker is paused, so the views
// are not being written as their counts are reset.
void ClearViewCounts(void* context)
{
    // The decoders keep their state, as a view's do when the player turns round.
    for (const std::unique_ptr<CountingView>& view : static_cast<HeadlessOwner*>(context)->views) {
        // Value-initialising resets every count to zero in one step.
        view->counts = ViewCounts{};
    }
}

// The decode fields are added only with --decode. Width and height are read from the feed's
// FrameLayout as it stands after playback, which is the size of the last frame.
void PrintChannelJson(JsonWriter& json, int32_t number, const CountingView& view, bool decode)
{
    json.BeginObject();
    json.Field("number", number);
    json.Field("videoPackets", view.counts.videoPackets);
    json.Field("audioPackets", view.counts.audioPackets);
    if (decode) {
        json.Field("decoded", view.counts.decoded);
        json.Field("failed", view.counts.failed);
        json.Field("dropped", view.counts.dropped);
        json.Field("width", static_cast<int64_t>(view.channel.feed.FrameLayout().width));
        json.Field("height", static_cast<int64_t>(view.channel.feed.FrameLayout().height));
    }
    json.EndObject();
}

// The format widths (7, 10, 13, 13, then 7, 6, 7, 10) line up each row under the header printed in
// PrintReport.
void PrintChannelText(int32_t number, const CountingView& view, bool decode)
{
    printf("%7d   %-10s   %13lld   %13lld", number, CameraName(number).c_str(),
           static_cast<long long>(view.counts.videoPackets), static_cast<long long>(view.counts.audioPackets));
    if (decode) {
        // Room for two unsigned values of up to 10 digits each, " x " and the terminator: 24 bytes
        // at most.
        char size[32];
        snprintf(size, sizeof size, "%u x %u", view.channel.feed.FrameLayout().width, view.channel.feed.FrameLayout().height);
        printf("   %7lld   %6lld   %7lld   %10s", static_cast<long long>(view.counts.decoded),
               static_cast<long long>(view.counts.failed), static_cast<long long>(view.counts.dropped), size);
    }
    printf("\n");
}

// What playback passed over: the footage of recordings cut short, and the rest of any recording of
// a set whose reading failed part way.
struct Skipped {
    std::string recording;
    int32_t fromRecord = 0;   // the recording's own index record
    std::string reason;
};

// Collects cut recordings from the set's parts first, then each read failure the reader passed
// over while playing, in the order the reader kept them.
std::vector<Skipped> SkippedFootage(const MediaFileMng& manager)
{
    const RecordingSet& set = manager.Set();
    std::vector<Skipped> skipped;
    for (const SetPart& part : set.parts) {
        // A cut part is reported from part.cut.firstLost, the first record the index names past
        // the end of the media file.
        if (IsCut(part.cut)) {
            skipped.push_back(Skipped{part.mediaPath, part.cut.firstLost, CutDescription(part.cut)});
        }
    }
    for (const MediaFileMng::PassedFailure& failure : manager.PassedFailures()) {
        // A failure naming no part of the set has no recording to report and is skipped.
        if (failure.part < 0 || static_cast<size_t>(failure.part) >= set.parts.size()) {
            continue;
        }
        // Turns the failure's position across the whole set into a record number inside its own
        // recording. For example, a segment with globalStart 1000 and localStart 200 and a failure
        // at position 1050 gives 250. If no segment holds the position, the result is 0.
        const size_t at = SegmentOf(set, failure.position);
        const int32_t local = at < set.segments.size()
                                  ? set.segments[at].localStart + (failure.position - set.segments[at].globalStart)
                                  : 0;
        skipped.push_back(Skipped{set.parts[static_cast<size_t>(failure.part)].mediaPath, local,
                                  failure.code == kMediaOpenFailed ? "the recording can no longer be opened"
                                                                   : "its packets cannot be read from there on"});
    }
    return skipped;
}

// The JSON document is always built, but printed only with --json. In text mode the header and
// channel rows are printed inside the same loop, and the totals after it.
void PrintReport(const MediaFileMng& manager, const HeadlessOwner& owner, const HeadlessPlayResult& result,
                 const PlayArguments& arguments)
{
    JsonWriter json;
    json.BeginObject();
    json.Key("channels");
    json.BeginArray();
    if (!arguments.asJson) {
        printf("channel   camera       video packets   audio packets%s\n",
               arguments.decode ? "   decoded   failed   dropped   last frame" : "");
    }
    // Bounded by both the reader's channel count and the number of views, so a mismatch never
    // reads past either. The channel number printed is manager.channels[i], not i.
    for (int32_t i = 0; i < manager.channelCount && static_cast<size_t>(i) < owner.views.size(); ++i) {
        const CountingView& view = *owner.views[static_cast<size_t>(i)];
        if (arguments.asJson) {
            PrintChannelJson(json, manager.channels[i], view, arguments.decode);
        } else {
            PrintChannelText(manager.channels[i], view, arguments.decode);
        }
    }
    json.EndArray();
    json.Field("records", result.records);
    json.Field("wallMs", result.wallMs);
    // Computed once and used both in the JSON document and in the text lines.
    const std::vector<Skipped> skipped = SkippedFootage(manager);
    json.Key("skipped");
    json.BeginArray();
    for (const Skipped& each : skipped) {
        json.BeginObject();
        json.Field("recording", each.recording);
        json.Field("fromRecord", each.fromRecord);
        json.Field("reason", each.reason);
        json.EndObject();
    }
    json.EndArray();
    json.Field("readFailure", result.readFailure);
    json.EndObject();
    if (arguments.asJson) {
        printf("%s\n", json.Text().c_str());
        return;
    }
    printf("records read   %lld\n", static_cast<long long>(result.records));
    printf("wall time      %lld ms\n", static_cast<long long>(result.wallMs));
    // With a read failure, RunPlayCommand also exits with 1 after this report.
    printf("read failure   %s\n", result.readFailure ? "yes (\"Fail to read media file\")" : "no");
    for (const Skipped& each : skipped) {
        printf("skipped        %s from record %d: %s\n", each.recording.c_str(), each.fromRecord, each.reason.c_str());
    }
}

}  // namespace

// Only parses, so that usage errors can be found before anything runs. -1 means the arguments
// would run.
int CheckPlayArguments(int argc, char** argv)
{
    PlayArguments arguments;
    return ParseArguments(argc, argv, &arguments);
}

int RunPlayCommand(int argc, char** argv)
{
    PlayArguments arguments;
    const int parsed = ParseArguments(argc, argv, &arguments);
    if (parsed >= 0) {
        return parsed;
    }
    if (arguments.asJson) {
        TavSetReportStream(stderr);   // standard output carries the document alone
    }
    ToolRecordings recordings;
    // A non-zero result ends the command with status 1 without anything further printed here.
    if (ResolveToolRecordings(arguments.paths, &recordings) != 0) {
        return 1;
    }

    PlayerSession session;
    PlaybackEngine* engine = session.Engine();
    if (engine == nullptr) {
        fputs("kvrtool play: not enough memory for the playback engine\n", stderr);
        return 1;
    }
    // Without --threads, or without a pool, the pool keeps its own worker count.
    if (arguments.threads > 0 && engine->decodePool != nullptr) {
        engine->decodePool->Start(arguments.threads);
    }
    // The owner's views are what ViewsReady checks, what ClearViewCounts resets and what
    // PrintReport reads. It is declared before result and the session calls, so it lives until the
    // report is printed.
    HeadlessOwner owner(engine->lcid2Callback, arguments.decode);
    HeadlessPlayResult result;
    // This has to come before PlayHeadless: the end notification writes readFailure into this same
    // result, which PlayHeadless then fills with records and wall time.
    session.Connect(&owner, &HeadlessPlayEnd, &result);
    // For example, --rate 1.5 arrives here as 1500. Without --rate, the speed index gives the
    // rate.
    const int32_t rate = arguments.rate >= 0 ? arguments.rate : SpeedIndexRate(arguments.speed);
    // The owner is the context for both callbacks. A -1 means nothing was played and the reason
    // was already printed, so no report follows.
    if (PlayHeadless(session, recordings, rate, arguments.backward, &ViewsReady, &ClearViewCounts, &owner, &result) != 0) {
        return 1;
    }
    // The run closed the files as it ended; the channel list stays for the report.
    PrintReport(session.Reader(), owner, result, arguments);
    // Exits with 1 when the loop reported a read failure, even though the report above was printed
    // in full.
    return result.readFailure ? 1 : 0;
}

// kvrtool's command lines across its commands: each mistake named in one line (a value left
// out, a required option left out, a time in no form "go to time" takes, a camera the recording
// lacks), and the time forms every time option takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "tests/support/KvrtoolRun.h"
#include "tests/support/RecordingFixture.h"
#include "tests/tools/SetFixtures.h"
#include "tests/video/EventFixtures.h"
#include "tools/ToolArguments.h"

namespace {

// Channel 0 has one event, from 2020-06-01 00:00:01.00 to 00:00:03.00; channel 1 a picture
// without one.
void WriteTwoCameras(const RecordingFiles& files)
{
    RecordingWriter writer;
    ASSERT_EQ(writer.Create(files.media, files.index), 0);
    const EventSpec gate = EventOf(kEventKindMotion, 1, 1, "Gate");
    for (const PacketSpec& spec : {EventPacket(0, 100, gate), TimedVideoPacket(1, 200), EventPacket(0, 300, gate)}) {
        ASSERT_GE(writer.WritePacket(spec), 0);
    }
    ASSERT_EQ(writer.Close(), 0);
}

size_t EntriesIn(const std::string& folder)
{
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

class KvrtoolArguments : public testing::Test {
protected:
    void SetUp() override { WriteTwoCameras(files); }

    RecordingFiles files;
    TempDir out;
};

}  // namespace

TEST_F(KvrtoolArguments, EachMistakeIsNamedInOneLineAndNothingIsWritten)
{
    TempDir folder;
    ASSERT_NE(WriteRecordingIn(folder, "a", {TestPacket{TimedVideoPacket(0, 0), 0x00}}), "");
    ASSERT_NE(WriteRecordingIn(folder, "b", {TestPacket{TimedVideoPacket(1, 1000), 0x00}}), "");
    const std::string r = Quoted(files.media) + " ";
    const std::string mkv = " --out " + Quoted(out.File("x.mkv"));
    const std::string made = Quoted(out.File("new.kvr")) + " ";
    const std::string forms = "a date and time as the captions show it (Mar 05,2010 14:07:40.000), as 2010-03-05 "
                              "14:07:40 or as 2010-03-05T14:07:40.250Z, the fraction of a second optional; not ";
    struct Case {
        std::string arguments;
        int status;
        std::string message;
    };
    const Case cases[] = {
        // A value left out: at the end, or where the next option stands.
        {"events " + r + "--channel", 2, "kvrtool events: --channel needs a value"},
        {"events " + r + "--channel --json", 2, "kvrtool events: --channel needs a value"},
        {"events " + r + "--from", 2, "kvrtool events: --from needs a value"},
        {"export " + r + "--channel 0 --out", 2, "kvrtool export: --out needs a value"},
        {"export " + r + "--out --channel 0", 2, "kvrtool export: --out needs a value"},
        {"export " + r + "--channel 0 --to-record" + mkv, 2, "kvrtool export: --to-record needs a value"},
        {"frame " + r + "--out x.bmp --record", 2, "kvrtool frame: --record needs a value"},
        {"audio " + r + "--channel 0 --out x.wav --track", 2, "kvrtool audio: --track needs a value"},
        {"play " + r + "--speed", 2, "kvrtool play: --speed needs a value"},
        {"play " + r + "--threads --json", 2, "kvrtool play: --threads needs a value"},
        {"play " + r + "--rate", 2, "kvrtool play: --rate needs a value"},
        {"synth " + made + "--channel", 2, "kvrtool synth: --channel needs a value"},
        {"synth " + made + "--channel 0:1:jpeg --start", 2, "kvrtool synth: --start needs a value"},
        {"sample " + made + "--fps", 2, "kvrtool sample: --fps needs a value"},
        // A required one left out; every one missing is named.
        {"export " + r + "--channel 0", 2, "kvrtool export: --out is required"},
        {"export " + r + mkv, 2, "kvrtool export: --channel (or --all-channels) is required"},
        {"export --channel 0" + mkv, 2, "kvrtool export: a recording or folder is required"},
        {"export --json", 2,
         "kvrtool export: a recording or folder, --channel (or --all-channels) and --out are required"},
        {"frame " + r, 2, "kvrtool frame: --record and --out are required"},
        {"audio " + r + "--out x.wav", 2, "kvrtool audio: --channel is required"},
        {"events --json", 2, "kvrtool events: a recording or folder is required"},
        {"play --speed 5", 2, "kvrtool play: a recording or folder is required"},
        // A speed out of range or no number, and two speeds at once.
        {"play " + r + "--rate 65", 2,
         "kvrtool play: --rate takes a number from 0.2 to 64 (times the recording's own time), not '65'"},
        {"play " + r + "--rate 0.1999", 2, "kvrtool play: --rate takes a number from 0.2 to 64"},
        {"play " + r + "--rate 1,5", 2, "kvrtool play: --rate takes a number from 0.2 to 64 (times the recording's own time), not '1,5'"},
        {"play " + r + "--rate fast", 2, "kvrtool play: --rate takes a number from 0.2 to 64"},
        {"play " + r + "--rate 2 --speed 3", 2, "kvrtool play: --rate and --speed cannot be given together"},
        {"play " + r + "--speed 3 --rate 2", 2, "kvrtool play: --rate and --speed cannot be given together"},
        {"synth --channel 0:1:jpeg", 2, "kvrtool synth: OUT.kvr is required"},
        {"synth " + made + "--seconds 2", 2, "kvrtool synth: a stream (--channel or --audio) is required"},
        {"sample --fps 10", 2, "kvrtool sample: OUT.kvr is required"},
        {"export", 2, "usage: kvrtool export"},   // nothing at all: the usage
        // The time-lapse's and the motion's options, alone or out of range.
        {"export " + r + "--channel 0 --lapse-fps 5" + mkv, 2, "kvrtool export: --lapse-fps goes with --key-frames-only"},
        {"export " + r + "--channel 0 --key-frames-only --lapse-fps 0" + mkv, 2, "kvrtool export: --lapse-fps takes a number of pictures a second from 0.1 to 1000, not '0'"},
        {"export " + r + "--channel 0 --key-frames-only --audio" + mkv, 2,
         "kvrtool export: --key-frames-only and --audio cannot be given together"},
        {"export " + r + "--channel 0 --pad 2" + mkv, 2, "kvrtool export: --region, --sensitivity, --min-seconds and --pad go with --motion-only"},
        {"export " + r + "--channel 0 --motion-only --region 0,0,0,5" + mkv, 2, "kvrtool export: --region takes X,Y,W,H"},
        {"export " + r + "--channel 0 --motion-only --pad -1" + mkv, 2, "kvrtool export: --pad takes a number of seconds, 0 or more, not '-1'"},
        // A time in no form "go to time" takes; the refusal lists them.
        {"events " + r + "--from yesterday", 2, "kvrtool events: --from takes " + forms + "'yesterday'"},
        {"events " + r + "--to 00:00:02", 2, "kvrtool events: --to takes " + forms + "'00:00:02'"},   // no day shown
        {"events " + r + "--to '2020-06-01 00:00:02.1234'", 2, "--to takes a date and time"},
        {"events " + r + "--from 2020/06/01T00:00:02", 2, "--from takes a date and time"},
        {"export " + r + "--channel 0 --from 'Jun 31,2020 00:00:00'" + mkv, 2, "kvrtool export: --from takes a date"},
        {"export " + r + "--channel 0 --to 2020-06-01T00:00" + mkv, 2, "kvrtool export: --to takes a date"},
        {"synth " + made + "--channel 0:1:jpeg --start tomorrow", 2, "kvrtool synth: --start takes a date and time"},
        {"synth " + made + "--channel 0:1:jpeg --start '2026-01-02 03:04:05.5'", 2,
         "kvrtool synth: --start takes a whole second of the years 2001 to 2099, not '2026-01-02 03:04:05.5'"},
        {"synth " + made + "--channel 0:1:jpeg --start 2100-01-01T00:00:00", 2,
         "--start takes a whole second of the years 2001 to 2099"},
        // A camera the recording lacks, in events as in export.
        {"events " + r + "--channel 9", 1, "kvrtool: " + files.media + ": the recording has no channel 9"},
        {"export " + r + "--channel 9" + mkv, 1, "kvrtool: " + files.media + ": the recording has no channel 9"},
        {"events " + Quoted(folder.Path()) + " --channel 2 --json", 1,
         "kvrtool: " + folder.Path() + ": the set has no channel 2"},
    };
    for (const Case& c : cases) {
        const ToolRun run = Kvrtool(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.arguments << "\n" << run.err;
        if (c.message.rfind("usage:", 0) != 0) {
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.arguments << "\n" << run.err;
        }
        EXPECT_EQ(run.out, "") << c.arguments;
    }
    EXPECT_EQ(EntriesIn(out.Path()), 0u);
    EXPECT_EQ(EntriesIn(files.dir.Path()), 2u);
    // A camera that records, but without events, lists none.
    const ToolRun quiet = Kvrtool("events " + r + "--channel 1");
    EXPECT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_EQ(quiet.out, "0 events, 0 damaged event records skipped\n");
}

// Each form lands on its instant: the event ends at 00:00:03.00, so --from lists it up to that
// hundredth and not after, and --to from its start at 00:00:01.00 on.
TEST_F(KvrtoolArguments, EveryTimeOptionTakesTheFormsOfGoToTime)
{
    const struct {
        const char* time;
        bool listedFrom;   // by --from TIME
        bool listedTo;     // by --to TIME
    } cases[] = {
        {"2020-06-01T00:00:03", true, true},
        {"2020-06-01 00:00:03", true, true},
        {"2020-06-01T00:00:03.000Z", true, true},
        {"2020-06-01 00:00:03.01", false, true},
        {"2020-06-01T00:00:03.010Z", false, true},
        {"Jun 01,2020 00:00:03.000", true, true},
        {"Jun 01,2020 00:00:03", true, true},
        {"jun 1,2020 00:00:03.009", true, true},   // below a hundredth is dropped
        {"Jun 01,2020 00:00:03.01", false, true},
        {"Jun 01,2020 00:00:00.990", true, false},
        {"  2020-06-01 00:00:01 ", true, true},   // as pasted
    };
    for (const auto& c : cases) {
        const std::string time = "'" + std::string(c.time) + "'";
        const ToolRun from = Kvrtool("events " + Quoted(files.media) + " --from " + time);
        ASSERT_EQ(from.status, 0) << c.time << "\n" << from.err;
        EXPECT_NE(from.out.find(c.listedFrom ? "\n1 events," : "0 events,"), std::string::npos) << c.time << from.out;
        const ToolRun to = Kvrtool("events " + Quoted(files.media) + " --to " + time);
        ASSERT_EQ(to.status, 0) << c.time << "\n" << to.err;
        EXPECT_NE(to.out.find(c.listedTo ? "\n1 events," : "0 events,"), std::string::npos) << c.time << to.out;
        // export reads its range past the command line: it gets as far as the missing camera.
        const ToolRun exported = Kvrtool("export " + Quoted(files.media) + " --channel 9 --from " + time + " --to " +
                                         time + " --out " + Quoted(out.File("x.mkv")));
        EXPECT_EQ(exported.status, 1) << c.time << "\n" << exported.err;
    }
    // synth's start, in each form with a date, is the first packet's time.
    for (const char* start : {"Jan 02,2026 03:04:05", "2026-01-02 03:04:05.000", "2026-01-02T03:04:05Z"}) {
        const std::string media = out.File("start.kvr");
        const ToolRun synth = Kvrtool("synth " + Quoted(media) + " --force --channel 0:1:jpeg --fps 1 --seconds 1 "
                                                                 "--size 32x32 --events --start '" + start + "'");
        ASSERT_EQ(synth.status, 0) << start << "\n" << synth.err;
        const ToolRun events = Kvrtool("events " + Quoted(media));
        EXPECT_EQ(events.out.rfind("2026-01-02T03:04:05.00Z  ", 0), 0u) << start << "\n" << events.out;
    }
}

// A factor of the recording's own time, as --rate takes it: a plain decimal number in thousandths,
// its exact value within the range, a longer fraction rounded; anything else is no number.
TEST(ToolArguments, DecimalFactorsAreReadAsThousandths)
{
    struct Case { const char* text; int32_t thousandths; };   // -1: refused
    const Case cases[] = {
        {"1", 1000}, {"0.2", 200}, {"64", 64000}, {"64.000", 64000}, {"1.5", 1500}, {".5", 500}, {"2.", 2000},
        {"0.2004", 200}, {"2.0005", 2001}, {"0.33333", 333}, {"007", 7000},
        {"0.1999", -1}, {"0.1", -1}, {"0", -1}, {"64.0001", -1}, {"64.0004", -1}, {"65", -1},
        {"99999999999999999999", -1}, {"-2", -1}, {"+2", -1}, {"1e1", -1}, {"1,5", -1}, {"", -1}, {".", -1},
        {"2x", -1}, {" 2", -1}, {"2 ", -1}, {"0x10", -1}, {"inf", -1}, {"nan", -1},
    };
    for (const Case& c : cases) {
        int32_t value = -1;
        EXPECT_EQ(ParseThousandthsArgument(c.text, 200, 64000, &value), c.thousandths >= 0) << "'" << c.text << "'";
        EXPECT_EQ(value, c.thousandths) << "'" << c.text << "'";
    }
    int32_t untouched = 7;
    EXPECT_FALSE(ParseThousandthsArgument(nullptr, 200, 64000, &untouched));
    EXPECT_EQ(untouched, 7);
}

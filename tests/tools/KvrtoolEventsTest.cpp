// kvrtool events: each output form on a recording written here, the filters, and the command
// lines and recordings it refuses.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/KvrtoolRun.h"
#include "tests/support/RecordingFixture.h"
#include "tests/tools/SetFixtures.h"
#include "tests/video/EventFixtures.h"

namespace {

// Channel 0 repeats one event, channel 1 another whose text needs escaping, channel 5 (unit 1
// channel 2) has one of a single packet; record 3 is a damaged event record; channel 2 records
// a picture without an event last.
void WriteEventRecording(const RecordingFiles& files)
{
    // One event value is used for both channel 1 packets, so they are joined into a single event
    // spanning records 1 to 5.
    EventSpec door = EventOf(kEventKindAlarm, 2, 0, "Door \"B\" \\ side");
    RecordingWriter writer;
    ASSERT_EQ(writer.Create(files.media, files.index), 0);
    // This is record 3: a channel 0 video packet whose event option is eight zero bytes, which the
    // outputs count as the one damaged event record.
    PacketSpec damaged = TimedVideoPacket(0, 150);
    damaged.options = {PacketOptionSpec{kEventOptionKind, std::vector<uint8_t>(8, 0)}};
    // The write order fixes the record numbers: channel 0's Gate packets are records 0, 2 and 4 (0
    // to 200 hundredths), channel 1's door packets are records 1 and 5, the note on channel 5 is
    // record 6, and the video packet on channel 2 is record 7, eight records in all.
    for (const PacketSpec& spec : {EventPacket(0, 0, EventOf(kEventKindMotion, 3, 0, "Gate")), EventPacket(1, 0, door),
                                   EventPacket(0, 100, EventOf(kEventKindMotion, 3, 0, "Gate")), damaged,
                                   EventPacket(0, 200, EventOf(kEventKindMotion, 3, 0, "Gate")), EventPacket(1, 300, door),
                                   EventPacket(5, 500, EventOf(kEventKindNote, 0, 5, "Shift change, north")),
                                   TimedVideoPacket(2, 600)}) {
        // WritePacket gives a negative value when it fails, so any value from zero up is success.
        ASSERT_GE(writer.WritePacket(spec), 0);
    }
    ASSERT_EQ(writer.Close(), 0);
}

class KvrtoolEvents : public testing::Test {
protected:
    void SetUp() override { WriteEventRecording(files); }

    ToolRun Events(const std::string& options) { return Kvrtool("events " + Quoted(files.media) + " " + options); }

    RecordingFiles files;
};

// Whether `text` from `at` holds one JSON value; `at` moves past it.
bool JsonValue(const std::string& text, size_t& at)
{
    // Moves past spaces, tabs and newlines between tokens.
    const auto skipBlanks = [&] {
        while (at < text.size() && isspace(static_cast<unsigned char>(text[at])) != 0) {
            ++at;
        }
    };
    // Starts with at on the opening quote. It fails on a raw control character, on an unknown
    // escape, or if the text ends before the closing quote. On success it leaves at just past that
    // quote: for "ab" read from 0, the loop stops at 3 and at ends at 4.
    const auto readString = [&] {
        for (++at; at < text.size() && text[at] != '"'; ++at) {
            if (static_cast<unsigned char>(text[at]) < 0x20) {
                return false;
            }
            if (text[at] == '\\') {
                ++at;
                // Only the escape letters JSON allows may follow a backslash.
                if (at >= text.size() || std::string("\"\\/bfnrtu").find(text[at]) == std::string::npos) {
                    return false;
                }
            }
        }
        return at++ < text.size();
    };
    skipBlanks();
    if (at >= text.size()) {
        return false;
    }
    const char open = text[at];
    if (open == '"') {
        return readString();
    }
    // An empty container is accepted at once; otherwise elements are read one by one, each
    // followed by a comma or the closing bracket.
    if (open == '{' || open == '[') {
        const char close = open == '{' ? '}' : ']';
        ++at;
        skipBlanks();
        if (at < text.size() && text[at] == close) {
            ++at;
            return true;
        }
        while (true) {
            // An object element needs a quoted key and a colon before its value, which is why
            // "{\"a\":1,}" fails: after the comma a key is expected but '}' is found.
            if (open == '{') {
                skipBlanks();
                if (at >= text.size() || text[at] != '"' || !readString()) {
                    return false;
                }
                skipBlanks();
                if (at >= text.size() || text[at++] != ':') {
                    return false;
                }
            }
            // Nested values are read by calling this function again, with at shared.
            if (!JsonValue(text, at)) {
                return false;
            }
            skipBlanks();
            if (at >= text.size()) {
                return false;
            }
            // The character is consumed either way: the matching close ends the container, and a
            // comma reads one more element.
            if (text[at++] == close) {
                return true;
            }
            if (text[at - 1] != ',') {
                return false;
            }
        }
    }
    // A scalar is the longest run of number characters and the letters of true, false and null. It
    // is accepted if it spells one of the three literals or holds number characters only.
    const size_t start = at;
    while (at < text.size() && std::string("-+.eE0123456789truefalsn").find(text[at]) != std::string::npos) {
        ++at;
    }
    const std::string word = text.substr(start, at - start);
    return word == "true" || word == "false" || word == "null" ||
           (!word.empty() && word.find_first_not_of("-+.eE0123456789") == std::string::npos);
}

bool IsOneJsonDocument(const std::string& text)
{
    size_t at = 0;
    // The output must be exactly one value followed by a single newline, with nothing before it
    // but spaces.
    return JsonValue(text, at) && text.substr(at) == "\n";
}

// The "records A-B" of each line of the text form, in order.
std::vector<std::string> ListedRecords(const std::string& out)
{
    std::vector<std::string> listed;
    const std::string field = "  records ";
    // For each "  records " in the text the range up to the next space is taken, such as "0-4", in
    // the order the lines appear.
    for (size_t at = out.find(field); at != std::string::npos; at = out.find(field, at + 1)) {
        const size_t from = at + field.size();
        listed.push_back(out.substr(from, out.find(' ', from) - from));
    }
    return listed;
}

}  // namespace

TEST_F(KvrtoolEvents, TextAndCsvGiveEveryEventAndTheDamagedCount)
{
    // The text form puts the damaged count on its summary line, while CSV keeps standard output to
    // rows and gives the count as a warning on standard error. Channel 5 shows as unit 1 channel 2
    // and Camera 6, channel 0 as unit 0 channel 1. In each row the two hundredths values differ by
    // the first and last packets' offsets, 0 and 300 for the door event.
    const struct {
        const char* options;
        std::string out;
        std::string err;
    } cases[] = {
        {"",
         "2020-06-01T00:00:00.00Z  2020-06-01T00:00:02.00Z     0  Camera 1  unit 0 channel 1  records 0-4  "
         "MOTION Zone 3 00:00:00 Gate\n"
         "2020-06-01T00:00:00.00Z  2020-06-01T00:00:03.00Z     1  Camera 2  unit 0 channel 2  records 1-5  "
         "ALARM Input 2 00:00:00 Door \"B\" \\ side\n"
         "2020-06-01T00:00:05.00Z  2020-06-01T00:00:05.00Z     5  Camera 6  unit 1 channel 2  records 6-6  "
         "NOTE 00:00:05 Shift change, north\n"
         "3 events, 1 damaged event records skipped\n",
         ""},
        {"--csv",
         "number,unit,channel,first,last,firstHundredths,lastHundredths,firstRecord,lastRecord,text,camera\n"
         "0,0,1,2020-06-01T00:00:00.00Z,2020-06-01T00:00:02.00Z,159096960000,159096960200,0,4,"
         "\"MOTION Zone 3 00:00:00 Gate\",Camera 1\n"
         "1,0,2,2020-06-01T00:00:00.00Z,2020-06-01T00:00:03.00Z,159096960000,159096960300,1,5,"
         "\"ALARM Input 2 00:00:00 Door \"\"B\"\" \\ side\",Camera 2\n"
         "5,1,2,2020-06-01T00:00:05.00Z,2020-06-01T00:00:05.00Z,159096960500,159096960500,6,6,"
         "\"NOTE 00:00:05 Shift change, north\",Camera 6\n",
         "kvrtool: warning: " + files.media + ": 1 damaged event records skipped\n"},
    };
    for (const auto& c : cases) {
        const ToolRun run = Events(c.options);
        EXPECT_EQ(run.status, 0) << c.options;
        EXPECT_EQ(run.out, c.out) << c.options;
        EXPECT_EQ(run.err, c.err) << c.options;
    }
    // Nothing but the recording stands in its folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(files.dir.Path()), {}), 2);
}

TEST_F(KvrtoolEvents, JsonIsOneDocumentWithEveryField)
{
    const ToolRun run = Events("--json");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(IsOneJsonDocument(run.out)) << run.out;
    // The JSON escapes the quotes and backslash of the door text, where CSV doubles the quotes and
    // leaves the backslash as it is.
    for (const char* fragment :
         {"{\"records\":8,\"damaged\":1,\"count\":3,\"events\":[",
          "{\"number\":1,\"unit\":0,\"channel\":2,\"camera\":\"Camera 2\",\"first\":\"2020-06-01T00:00:00.00Z\","
          "\"last\":\"2020-06-01T00:00:03.00Z\",\"firstHundredths\":159096960000,\"lastHundredths\":159096960300,"
          "\"firstRecord\":1,\"lastRecord\":5,\"text\":\"ALARM Input 2 00:00:00 Door \\\"B\\\" \\\\ side\"}",
          "{\"number\":5,\"unit\":1,\"channel\":2,\"camera\":\"Camera 6\","}) {
        EXPECT_NE(run.out.find(fragment), std::string::npos) << fragment << "\n" << run.out;
    }
    // These two check the checker itself: a trailing comma and a stray character after a string
    // must both fail.
    EXPECT_FALSE(IsOneJsonDocument("{\"a\":1,}\n"));
    EXPECT_FALSE(IsOneJsonDocument("{\"a\":\"b\"c\"}\n"));
}

TEST_F(KvrtoolEvents, FiltersKeepTheChannelAndTheEventsOverlappingTheRange)
{
    // An event is kept when it overlaps the range with both ends counted: a --from of exactly 2 s
    // keeps the Gate event that ends there and 2.01 s drops it, a --to of exactly 5 s keeps the
    // note that begins there and 4.99 s drops it, 3.01 to 4 s falls between the door's end and the
    // note, and the zero-length range at 1 s still keeps Gate, which spans 0 to 2 s.
    const struct {
        const char* options;
        std::vector<std::string> records;
    } cases[] = {
        {"--channel 1", {"1-5"}},
        {"--channel 2", {}},   // a camera without events
        {"--from 2020-06-01T00:00:02", {"0-4", "1-5", "6-6"}},   // ends exactly there
        {"--from 2020-06-01T00:00:02.01", {"1-5", "6-6"}},
        {"--to 2020-06-01T00:00:04.99", {"0-4", "1-5"}},
        {"--to 2020-06-01T00:00:05Z", {"0-4", "1-5", "6-6"}},   // begins exactly there
        {"--from 2020-06-01T00:00:03.01 --to 2020-06-01T00:00:04", {}},
        {"--from 2020-06-01T00:00:01 --to 2020-06-01T00:00:01 --channel 0", {"0-4"}},
    };
    for (const auto& c : cases) {
        const ToolRun run = Events(c.options);
        ASSERT_EQ(run.status, 0) << c.options << "\n" << run.err;
        EXPECT_EQ(ListedRecords(run.out), c.records) << c.options << "\n" << run.out;
        // The summary's count must match the number of listed events, zero included.
        EXPECT_NE(run.out.find(std::to_string(c.records.size()) + " events,"), std::string::npos) << run.out;
    }
}

TEST_F(KvrtoolEvents, WrongCommandLinesAndUnusableRecordingsWriteNothingToStandardOutput)
{
    RecordingFiles empty;
    // The recording is written whole and then its media file is cut to zero bytes, so only the
    // emptiness is refused.
    WriteEventRecording(empty);
    std::filesystem::resize_file(empty.media, 0);
    const std::string missing = files.dir.File("none.kvr");
    const struct {
        std::string arguments;
        int status;
        std::string complaint;
    } cases[] = {
        {Quoted(missing), 1, "kvrtool: " + missing + ": No such file or directory\n"},
        {Quoted(empty.media), 1, "kvrtool: " + empty.media + ": file is empty\n"},
        {Quoted(files.media) + " --from 2020-06-01T00:00:02 --to 2020-06-01T00:00:01", 2,
         "the range ends before it begins"},
        {Quoted(files.media) + " --json --csv", 2, "--json and --csv cannot be given together"},
        {Quoted(files.media) + " --channel -1", 2, "bad argument '--channel' '-1'"},
        {"", 2, "usage: kvrtool events"},
    };
    for (const auto& c : cases) {
        const ToolRun run = Kvrtool("events " + c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments;
        EXPECT_NE(run.err.find(c.complaint), std::string::npos) << c.arguments << "\n" << run.err;
        EXPECT_EQ(run.out, "") << c.arguments;
    }
    EXPECT_EQ(Kvrtool("events --help").status, 0);
}

// Over a folder the events of every recording are listed, their records the set's positions:
// the recording named first comes second in time, so its records follow the other's.
TEST(KvrtoolEventsOfASet, ListEveryRecordingsEventsAtSetPositions)
{
    TempDir folder;
    const auto gate = [](int64_t hundredths, uint32_t began) {
        return TestPacket{EventPacket(0, hundredths, EventOf(kEventKindMotion, 3, began, "Gate")), 0x00};
    };
    const TestPacket door{EventPacket(1, 1050, EventOf(kEventKindAlarm, 2, 10, "Door")), 0x00};
    // Recording a holds events from 10 s onwards and b from 0 s, so b's two records take set
    // positions 0 and 1 and a's take 2 to 4, with the door at position 3 between a's two Gate
    // packets; five records in all, as the JSON says.
    ASSERT_NE(WriteRecordingIn(folder, "a", {gate(1000, 10), door, gate(1100, 10)}), "");
    ASSERT_NE(WriteRecordingIn(folder, "b", {gate(0, 0), gate(100, 0)}), "");
    const ToolRun run = Kvrtool("events " + Quoted(folder.Path()));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "2020-06-01T00:00:00.00Z  2020-06-01T00:00:01.00Z     0  Camera 1  unit 0 channel 1  records 0-1  "
              "MOTION Zone 3 00:00:00 Gate\n"
              "2020-06-01T00:00:10.00Z  2020-06-01T00:00:11.00Z     0  Camera 1  unit 0 channel 1  records 2-4  "
              "MOTION Zone 3 00:00:10 Gate\n"
              "2020-06-01T00:00:10.50Z  2020-06-01T00:00:10.50Z     1  Camera 2  unit 0 channel 2  records 3-3  "
              "ALARM Input 2 00:00:10 Door\n"
              "3 events, 0 damaged event records skipped\n");
    // Neither recording has a damaged record, so no warning is given.
    EXPECT_EQ(run.err, "");
    const ToolRun json = Kvrtool("events --json " + Quoted(folder.Path()));
    EXPECT_NE(json.out.find("{\"records\":5,\"damaged\":0,\"count\":3,"), std::string::npos) << json.out;
}

// kvrtool case: a case made for a recording written here, its bookmarks and log, verify passing
// and then naming what changed, the case found again by identity after the recording moved,
// and the command lines and case files it refuses.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "case/CaseFile.h"
#include "export/Sha256.h"
#include "recording/RecordingIdentity.h"
#include "tests/support/FileBytes.h"
#include "tests/support/KvrtoolRun.h"
#include "tests/support/TempDir.h"
#include "tests/support/TimedPackets.h"

namespace {

// A plain substring test, used so that a failed check can print the whole output it searched, and
// an empty part is always found.
bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Each test gets a fresh TempDir holding a four-packet recording and a case path where no file
// exists yet, so every test that needs a case calls MakeCase first.
class KvrtoolCase : public testing::Test {
protected:
    void SetUp() override
    {
        files.media = dir.File("gate.kvr");
        files.index = dir.File("gate.idx");
        // A fatal failure in SetUp makes gtest skip the test body, so no kvrtool command runs
        // against a recording that was not written.
        ASSERT_TRUE(WriteTestRecording(files, {VideoPacket(1, 0), VideoPacket(2, 1000, 0, 2), VideoPacket(3, 2000),
                                               VideoPacket(4, 3000, 0, 2)}));
    }

    // The arguments are pasted in as they are, so the callers wrap values that hold spaces in
    // their own single quotes, as with --title 'North gate'.
    ToolRun Case(const std::string& arguments) { return Kvrtool("case " + Quoted(casePath) + " " + arguments); }

    void MakeCase()
    {
        // This title and examiner are what the log check and the Info check later expect to find.
        const ToolRun made = Case("new " + Quoted(files.media) + " --title 'North gate' --examiner Vale");
        ASSERT_EQ(made.status, 0) << made.err;
    }

    TempDir dir;
    RecordingFiles files;
    // This initializer calls dir.File, which works because dir is declared above and is therefore
    // built before this member.
    std::string casePath = dir.File("gate.kvrcase");
};

TEST_F(KvrtoolCase, BookmarksAreAddedListedAndRemovedEachLoggedAndTheCaseVerifies)
{
    const std::vector<uint8_t> media = ReadFileBytes(files.media);
    MakeCase();
    // Channels are given as 2 then 1, but the listing shows Camera 2, Camera 3 and the JSON shows
    // [1,2], so channels are kept sorted and shown to people counted from one; the output is only
    // the new id.
    const ToolRun door = Case("bookmark add --from '2026-03-04 05:00:01' --to '2026-03-04 05:00:02.50' --channel 2 "
                              "--channel 1 --title 'Door opens' --note 'Left wing' --tag door --tag entry");
    ASSERT_EQ(door.status, 0) << door.err;
    EXPECT_EQ(door.out, "1\n");
    // A second date form is accepted for --from, and ids count on, so this bookmark gets 2.
    const ToolRun start = Case("bookmark add --from 'Mar 04,2026 05:00:00.000' --title Start");
    ASSERT_EQ(start.status, 0) << start.err;
    EXPECT_EQ(start.out, "2\n");

    const ToolRun listed = Case("bookmark list");
    ASSERT_EQ(listed.status, 0) << listed.err;
    // The list is in time order, not id order: bookmark 2 at 05:00:00 comes before bookmark 1 at
    // 05:00:01. A bookmark without --channel reads "every camera", and a note goes on its own
    // indented line.
    EXPECT_EQ(listed.out, "2  Mar 04,2026 05:00:00.000  every camera  \"Start\"\n"
                          "1  Mar 04,2026 05:00:01.000 to Mar 04,2026 05:00:02.500  Camera 2, Camera 3  \"Door opens\""
                          " #door #entry\n    note: \"Left wing\"\n");
    const ToolRun json = Case("bookmark list --json");
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_TRUE(Contains(json.out, "\"id\":1,\"from\":\"Mar 04,2026 05:00:01.000\",\"to\":\"Mar 04,2026 05:00:02.500\","
                                   "\"channels\":[1,2],\"title\":\"Door opens\",\"note\":\"Left wing\","
                                   "\"tags\":[\"door\",\"entry\"]"))
        << json.out;

    ASSERT_EQ(Case("bookmark remove 2").status, 0);
    // Removing an id that is already gone is a failure of the run (status 1), not a wrong command
    // line (status 2).
    const ToolRun gone = Case("bookmark remove 2");
    EXPECT_EQ(gone.status, 1);
    EXPECT_TRUE(Contains(gone.err, "no bookmark 2")) << gone.err;
    EXPECT_FALSE(Contains(Case("bookmark list").out, "Start"));

    const ToolRun log = Case("log");
    ASSERT_EQ(log.status, 0) << log.err;
    // The "1  " entry checks that log entries are numbered. The six entries the verify below
    // counts are the making of the case, the two recording files opened, two bookmarks added and
    // one removed; the removal entry repeats what the bookmark held.
    for (const std::string& action : std::vector<std::string>{"1  ", "case made: title \"North gate\"; examiner \"Vale\"",
                                      "recording opened: " + files.media, "recording opened: " + files.index,
                                      "bookmark added: bookmark 1", "bookmark added: bookmark 2",
                                      "bookmark removed: bookmark 2: Mar 04,2026 05:00:00.000; every camera"}) {
        EXPECT_TRUE(Contains(log.out, action)) << action << " in\n" << log.out;
    }
    EXPECT_FALSE(Contains(log.out, "broken"));
    EXPECT_TRUE(Contains(Case("log --json").out, "\"action\":\"bookmark removed\""));

    // The bytes are taken after every command that writes, so the comparison below covers verify
    // alone.
    const std::vector<uint8_t> kept = ReadFileBytes(casePath);
    const ToolRun verified = Case("verify");
    EXPECT_EQ(verified.status, 0) << verified.out << verified.err;
    // The two recording files are the media and index files; no output was registered, so zero
    // files made.
    EXPECT_TRUE(Contains(verified.out, "2 recording files, 0 files made and 6 log entries as they were")) << verified.out;
    // Reading commands leave the case as it was; no command writes the recording.
    EXPECT_EQ(ReadFileBytes(casePath), kept);
    EXPECT_EQ(ReadFileBytes(files.media), media);
}

TEST_F(KvrtoolCase, VerifyNamesAChangedRecordingARemovedOutputAndABrokenLogEntry)
{
    MakeCase();
    const std::string exported = dir.File("door.mkv");
    // Only the file's hash and size go into the case, so what its bytes hold does not matter.
    ASSERT_TRUE(WriteFileBytes(exported, std::vector<uint8_t>(100, 7)));
    {
        // The block ends the CaseFile object's lifetime before kvrtool opens the same case file.
        CaseFile file;
        ASSERT_EQ(file.Open(casePath, true), kCaseOk);
        // The size and sha256 given here are replaced by the next call, which computes both from
        // the file itself.
        CaseOutput output{"export", exported, 0, ""};
        ASSERT_EQ(Sha256OfFile(exported, &output.sha256, &output.size), 0);
        ASSERT_EQ(file.AddOutput(output), kCaseOk);
    }
    // Verify must pass before the damage, so that the failure below is caused by the two changes
    // alone.
    ASSERT_EQ(Case("verify").status, 0);
    std::vector<uint8_t> media = ReadFileBytes(files.media);
    // Flipping one bit in the middle keeps the file's length, so verify can only see the change by
    // checking content.
    media[media.size() / 2] ^= 0x10;
    ASSERT_TRUE(WriteFileBytes(files.media, media));
    ASSERT_EQ(unlink(exported.c_str()), 0);
    const ToolRun verified = Case("verify");
    EXPECT_EQ(verified.status, 1);
    // Each difference is one line on standard output, the recording first and then the made files,
    // while the count goes to standard error.
    EXPECT_EQ(verified.out, files.media + ": changed\n" + exported + ": missing\n");
    EXPECT_TRUE(Contains(verified.err, casePath + ": 2 differences")) << verified.err;
}

TEST_F(KvrtoolCase, ACaseMadeAtTheDefaultPlaceIsFoundAgainAfterTheRecordingMoved)
{
    // setenv changes this process's environment, which the kvrtool runs started after it inherit,
    // so DefaultCasePath here and kvrtool look under the same data folder.
    setenv("XDG_DATA_HOME", dir.File("data").c_str(), 1);
    std::string identity;
    ASSERT_EQ(RecordingIdentity(files.media, files.index, &identity), 0);
    // casePath is replaced before MakeCase, so the case is made at the default place for this
    // identity.
    casePath = DefaultCasePath(identity);
    ASSERT_FALSE(casePath.empty());
    MakeCase();   // kvrtool sees the same XDG_DATA_HOME, but is told the path

    const std::string moved = dir.File("elsewhere");
    std::filesystem::create_directory(moved);
    // Both files get new names in a new folder, so only their content is left to tie them to the
    // case.
    std::filesystem::rename(files.media, moved + "/copy.kvr");
    std::filesystem::rename(files.index, moved + "/copy.idx");
    std::string movedIdentity;
    ASSERT_EQ(RecordingIdentity(moved + "/copy.kvr", moved + "/copy.idx", &movedIdentity), 0);
    // The identity is the same after the move, so it does not depend on the files' path or names.
    EXPECT_EQ(movedIdentity, identity);
    EXPECT_EQ(DefaultCasePath(movedIdentity), casePath);
    CaseFile file;
    ASSERT_EQ(file.Open(DefaultCasePath(movedIdentity), false), kCaseOk);
    CaseInfo info;
    ASSERT_EQ(file.Info(&info), kCaseOk);
    EXPECT_EQ(info.identity, identity);
    EXPECT_EQ(info.title, "North gate");
}

TEST_F(KvrtoolCase, WrongCommandLinesAreRefusedWithStatusTwoAndTouchNothing)
{
    MakeCase();
    const std::vector<uint8_t> kept = ReadFileBytes(casePath);
    struct Wrong {
        std::string arguments;
        std::string complaint;
    };
    // The prefix ends in a space, so the entry made of the prefix alone gives the case file and no
    // command.
    const std::string prefix = Quoted(casePath) + " ";
    // Each entry must exit with status 2 and name its fault. A bare "bookmark" counts as an
    // unknown command, options placed before the case file are refused because the case file must
    // come first, and a negative channel is a bad argument.
    for (const Wrong& wrong : std::vector<Wrong>{
             {"", "usage: kvrtool case"},
             {prefix, "a command is required"},
             {prefix + "open", "unknown command 'open'"},
             {prefix + "bookmark", "unknown command 'bookmark'"},
             {prefix + "bookmark rename 1", "unknown command 'bookmark rename'"},
             {"--title x new", "the case file comes first"},
             {prefix + "new", "a recording or folder is required"},
             {prefix + "bookmark add --title x", "--from is required"},
             {prefix + "bookmark add --from '2026-03-04 05:00:01'", "--title is required"},
             {prefix + "bookmark add --from 05:00:01 --title x", "--from takes a date and time"},
             {prefix + "bookmark add --from '2026-03-04 05:00:02' --to '2026-03-04 05:00:01' --title x",
              "the range ends before it begins"},
             {prefix + "bookmark add --from '2026-03-04 05:00:01' --title x --channel -1", "bad argument '--channel'"},
             {prefix + "bookmark add --from '2026-03-04 05:00:01' --title", "--title needs a value"},
             {prefix + "bookmark remove one", "a bookmark's id is a whole number"},
             {prefix + "bookmark remove", "a bookmark's id is required"},
             {prefix + "log extra", "bad argument 'extra'"},
             {prefix + "verify --json", "bad argument '--json'"},
             {prefix + "report --out report.txt", "--out must end in .html or .pdf"},
             {prefix + "report", "--out is required"}}) {
        const ToolRun run = Kvrtool("case " + wrong.arguments);
        EXPECT_EQ(run.status, 2) << wrong.arguments << "\n" << run.err;
        EXPECT_TRUE(Contains(run.err, wrong.complaint)) << wrong.arguments << "\n" << run.err;
    }
    // The case is compared after every refused line has run, so none of them may have written to
    // it.
    EXPECT_EQ(ReadFileBytes(casePath), kept);
    const ToolRun help = Kvrtool("case --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(Contains(help.out, "bookmark add --from TIME"));
}

TEST_F(KvrtoolCase, CaseFilesThatCannotBeUsedAreRefusedAndLeftAsTheyWere)
{
    MakeCase();
    std::vector<uint8_t> damaged = ReadFileBytes(casePath);
    // Overwriting bytes 4096 to 4159 assumes the case file just made is at least 4160 bytes long.
    std::fill(damaged.begin() + 4096, damaged.begin() + 4160, 0xA5);
    const std::string damagedPath = dir.File("damaged.kvrcase");
    ASSERT_TRUE(WriteFileBytes(damagedPath, damaged));
    const std::string textPath = dir.File("notes.kvrcase");
    ASSERT_TRUE(WriteFileBytes(textPath, {'n', 'o', 't', 'e', 's', '\n'}));
    struct Refused {
        std::string path;
        std::string reason;
    };
    // The three paths cover a case file with damaged bytes, a file that is no case file, and a
    // path where no file exists; each has its own reason.
    for (const Refused& refused : {Refused{damagedPath, " is a damaged case file"},
                                   Refused{textPath, " is not a case file"},
                                   Refused{dir.File("none.kvrcase"), " cannot be opened"}}) {
        const std::vector<uint8_t> before = ReadFileBytes(refused.path);
        // Both the commands that write and those that only read are refused the same way, so the
        // check comes before any command runs.
        for (const std::string& command : std::vector<std::string>{"bookmark add --from '2026-03-04 05:00:01' --title x", "bookmark list",
                                          "bookmark remove 1", "log", "verify", "report --out " +
                                          Quoted(dir.File("r.html"))}) {
            const ToolRun run = Kvrtool("case " + Quoted(refused.path) + " " + command);
            EXPECT_EQ(run.status, 1) << command;
            // rfind with position 0 returns 0 only when the error text begins with the message, so
            // the reason must come first.
            EXPECT_EQ(run.err.rfind("kvrtool: " + refused.path + refused.reason, 0), 0u) << command << ": " << run.err;
            EXPECT_EQ(ReadFileBytes(refused.path), before) << command;
        }
    }
    // No refused command may create the missing case file or a report.
    EXPECT_FALSE(std::filesystem::exists(dir.File("none.kvrcase")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("r.html")));
    // A case is never made over a file.
    const ToolRun over = Kvrtool("case " + Quoted(textPath) + " new " + Quoted(files.media));
    // new refuses to make a case where any file already is, and that is a failure of the run
    // (status 1).
    EXPECT_EQ(over.status, 1);
    EXPECT_TRUE(Contains(over.err, "is there already")) << over.err;
}

}  // namespace

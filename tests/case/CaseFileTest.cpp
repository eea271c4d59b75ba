// The case file: what is added reads back after closing, every action grows the log by one
// chained entry, a log row edited outside breaks the chain at that entry, and the log's rows
// cannot be changed or removed through SQL.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "case/CaseFile.h"
#include "case/CaseLogText.h"
#include "recording/CaptionText.h"
#include "tests/case/CaseFixtures.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"

namespace {

// Returns the entries' action names in log order. A failing Entries call is reported as a test
// failure, and whatever was gathered is still returned.
std::vector<std::string> Actions(CaseFile& file)
{
    std::vector<CaseLogEntry> entries;
    EXPECT_EQ(file.Entries(&entries), kCaseOk);
    std::vector<std::string> actions;
    for (const CaseLogEntry& entry : entries) {
        actions.push_back(entry.action);
    }
    return actions;
}

// Seeded with -1, so an empty result means CheckChain emptied the vector itself rather than
// leaving it untouched.
std::vector<int64_t> Broken(CaseFile& file)
{
    std::vector<int64_t> broken{-1};
    EXPECT_EQ(file.CheckChain(&broken), kCaseOk);
    return broken;
}

TEST(CaseFile, WhatIsAddedReadsBackAfterClosingAndEveryActionIsLoggedInOrder)
{
    TempDir dir;
    const std::string path = dir.File("deep/folder/a.kvrcase");
    {
        ASSERT_TRUE(MakeFixtureCase(path));
        CaseFile file;
        ASSERT_EQ(file.Open(path, true), kCaseOk);
        std::vector<CaseBookmark> bookmarks;
        ASSERT_EQ(file.Bookmarks(&bookmarks), kCaseOk);
        ASSERT_EQ(bookmarks.size(), 2u);
        // bookmarks[1] is id 2. It is changed with an unsorted channel list holding a repeat; the
        // list reads back as {0, 4}, sorted and without the second 4.
        CaseBookmark changed = bookmarks[1];
        changed.title = "Van leaves north";
        changed.channels = {4, 0, 4};
        changed.tags = {"vehicle", "exit"};
        ASSERT_EQ(file.ChangeBookmark(changed), kCaseOk);
        // Removes id 1, leaving only id 2 to read back.
        ASSERT_EQ(file.RemoveBookmark(bookmarks[0].id), kCaseOk);
        CaseInfo info = FixtureInfo();
        info.title = "Break-in, north gate (2)";
        // SetInfo keeps the stored identity and creation time; the reads below compare them with
        // the fixture's values, not with these.
        info.identity = "ignored";
        ASSERT_EQ(file.SetInfo(info), kCaseOk);
        ASSERT_EQ(file.AddOutput(CaseOutput{"report", "/evidence/report.pdf", 5000, std::string(64, 'd')}), kCaseOk);
        ASSERT_EQ(file.Log("note", "looked again"), kCaseOk);
    }
    CaseFile file;
    ASSERT_EQ(file.Open(path, false), kCaseOk) << file.Problem();
    CaseInfo info;
    ASSERT_EQ(file.Info(&info), kCaseOk);
    EXPECT_EQ(info.title, "Break-in, north gate (2)");
    EXPECT_EQ(info.examiner, "R. Vale");
    EXPECT_EQ(info.reference, "2026/0413");
    EXPECT_EQ(info.identity, FixtureInfo().identity);
    EXPECT_EQ(info.created, FixtureInfo().created);

    std::vector<CaseSource> sources;
    ASSERT_EQ(file.Sources(&sources), kCaseOk);
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_EQ(sources[1].path, "/evidence/rec.idx");
    EXPECT_EQ(sources[1].size, 200);
    EXPECT_EQ(sources[1].sha256, std::string(64, 'b'));

    std::vector<CaseBookmark> bookmarks;
    ASSERT_EQ(file.Bookmarks(&bookmarks), kCaseOk);
    ASSERT_EQ(bookmarks.size(), 1u);
    EXPECT_EQ(bookmarks[0].id, 2);
    EXPECT_EQ(bookmarks[0].first, 177260010000);
    EXPECT_EQ(bookmarks[0].last, 177260020000);
    EXPECT_EQ(bookmarks[0].channels, (std::vector<int32_t>{0, 4}));
    EXPECT_EQ(bookmarks[0].title, "Van leaves north");
    EXPECT_EQ(bookmarks[0].note, "Plate not readable");
    EXPECT_EQ(bookmarks[0].tags, (std::vector<std::string>{"vehicle", "exit"}));

    std::vector<CaseOutput> outputs;
    ASSERT_EQ(file.Outputs(&outputs), kCaseOk);
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_EQ(outputs[0].kind, "snapshot");
    EXPECT_EQ(outputs[1].path, "/evidence/report.pdf");

    // The fixture makes six entries: case made, two recording opened, two bookmark added and a
    // snapshot. The five actions of this test follow them in the order they were made.
    EXPECT_EQ(Actions(file), (std::vector<std::string>{"case made", "recording opened", "recording opened",
                                                        "bookmark added", "bookmark added", "snapshot",
                                                        "bookmark changed", "bookmark removed", "fields changed",
                                                        "report", "note"}));
    std::vector<CaseLogEntry> entries;
    ASSERT_EQ(file.Entries(&entries), kCaseOk);
    EXPECT_EQ(entries[0].previousHash, std::string(64, '0'));
    for (size_t i = 0; i < entries.size(); ++i) {
        // Ids run from 1 without gaps. Each stored hash equals the one recomputed from the entry,
        // each entry has a user, and no detail spans two lines.
        EXPECT_EQ(entries[i].id, static_cast<int64_t>(i + 1));
        EXPECT_EQ(entries[i].hash, CaseLogEntryHash(entries[i]));
        EXPECT_FALSE(entries[i].user.empty());
        EXPECT_EQ(entries[i].detail.find('\n'), std::string::npos);
    }
    // A changed bookmark's entry names all its new fields; a removed one's names what it was.
    const std::string& change = entries[6].detail;
    // Cameras are named from channel plus one: channels 0 and 4 appear as Camera 1 and Camera 5.
    for (const std::string& part : {std::string("bookmark 2"), WallClockCaption(177260010000),
                                    WallClockCaption(177260020000), std::string("Camera 1, Camera 5"),
                                    std::string("\"Van leaves north\""), std::string("\"Plate not readable\""),
                                    std::string("\"vehicle\", \"exit\"")}) {
        EXPECT_NE(change.find(part), std::string::npos) << part << " in " << change;
    }
    // The removed bookmark 1 is described by its start, Camera 2 (its channel 1) and its title.
    EXPECT_NE(entries[7].detail.find("bookmark 1: " + WallClockCaption(177260000000) + "; Camera 2; title \"Door opens\""),
              std::string::npos)
        << entries[7].detail;
    EXPECT_TRUE(Broken(file).empty());
}

TEST(CaseFile, RefusesWhatCannotBeABookmarkAndLogsNothingForIt)
{
    TempDir dir;
    const std::string path = dir.File("a.kvrcase");
    ASSERT_TRUE(MakeFixtureCase(path));
    CaseFile file;
    ASSERT_EQ(file.Open(path, true), kCaseOk);
    const size_t logged = Actions(file).size();
    struct Wrong {
        const char* what;
        CaseBookmark bookmark;
    };
    // Fields in order are id, first, last, channels, title, note and tags. A last of -1 is
    // accepted, as the valid bookmarks here show, while a last of 99 before a first of 100 is
    // refused.
    for (const Wrong& wrong : {Wrong{"no title", {0, 100, -1, {}, "", "", {}}},
                               Wrong{"ends before it begins", {0, 100, 99, {}, "t", "", {}}},
                               Wrong{"negative camera", {0, 100, -1, {-1}, "t", "", {}}},
                               Wrong{"empty tag", {0, 100, -1, {}, "t", "", {""}}},
                               Wrong{"two-line tag", {0, 100, -1, {}, "t", "", {"a\nb"}}}}) {
        CaseBookmark bookmark = wrong.bookmark;
        EXPECT_EQ(file.AddBookmark(&bookmark), kCaseBadInput) << wrong.what;
        // Id 2 exists, so the change is refused because of its content, not because of its id.
        bookmark.id = 2;
        EXPECT_EQ(file.ChangeBookmark(bookmark), kCaseBadInput) << wrong.what;
    }
    // Id 99 does not exist: change and remove both report not found rather than bad input.
    CaseBookmark absent{99, 100, -1, {}, "t", "", {}};
    EXPECT_EQ(file.ChangeBookmark(absent), kCaseNotFound);
    EXPECT_EQ(file.RemoveBookmark(99), kCaseNotFound);
    EXPECT_EQ(file.AddOutput(CaseOutput{"movie", "/x", 1, std::string(64, 'e')}), kCaseBadInput);
    // None of the refused calls added a log entry.
    EXPECT_EQ(Actions(file).size(), logged);

    CaseFile again;
    // Create does not overwrite an existing case, and its problem text names the path.
    EXPECT_EQ(again.Create(path, FixtureInfo()), kCaseExists);
    EXPECT_NE(again.Problem().find(path), std::string::npos);
}

TEST(CaseFile, AnEntryEditedOrRemovedOutsideBreaksTheChainThere)
{
    struct Tamper {
        const char* what;
        const char* sql;
        std::vector<int64_t> broken;
    };
    // Removes the two triggers that guard the log, so the raw edits below go through.
    const std::string dropGuards = "DROP TRIGGER log_never_changed; DROP TRIGGER log_never_cut; ";
    // Each case expects the ids CheckChain reports. Editing entry 4 breaks only 4, because entry 5
    // still names 4's stored hash. Replacing 3's hash breaks 3 and also 4, whose previous hash no
    // longer matches. Deleting 5 is reported at 6, and deleting 1 at 2.
    for (const Tamper& tamper :
         {Tamper{"detail edited", "UPDATE log SET detail = 'nothing happened' WHERE id = 4", {4}},
          Tamper{"time moved", "UPDATE log SET time = time - 3600 WHERE id = 2", {2}},
          Tamper{"hash replaced", "UPDATE log SET user = 'someone', hash = 'f' WHERE id = 3", {3, 4}},
          Tamper{"entry taken out", "DELETE FROM log WHERE id = 5", {6}},
          Tamper{"first entry taken out", "DELETE FROM log WHERE id = 1", {2}}}) {
        // A fresh folder and fixture for each case, so one tamper cannot affect the next.
        TempDir dir;
        const std::string path = dir.File("a.kvrcase");
        ASSERT_TRUE(MakeFixtureCase(path));
        ASSERT_EQ(RawSql(path, dropGuards + tamper.sql), SQLITE_OK) << tamper.what;
        CaseFile file;
        ASSERT_EQ(file.Open(path, false), kCaseOk) << tamper.what << ": " << file.Problem();
        EXPECT_EQ(Broken(file), tamper.broken) << tamper.what;
    }
}

TEST(CaseFile, TheLogsRowsCannotBeChangedOrRemovedThroughSql)
{
    TempDir dir;
    const std::string path = dir.File("a.kvrcase");
    ASSERT_TRUE(MakeFixtureCase(path));
    // With the triggers in place, updates and deletes of log rows, even of the whole table, fail
    // with SQLITE_CONSTRAINT.
    EXPECT_EQ(RawSql(path, "UPDATE log SET detail = 'x' WHERE id = 2"), SQLITE_CONSTRAINT);
    EXPECT_EQ(RawSql(path, "DELETE FROM log WHERE id = 6"), SQLITE_CONSTRAINT);
    EXPECT_EQ(RawSql(path, "DELETE FROM log"), SQLITE_CONSTRAINT);
    // All six of the fixture's rows remain, and the chain checks whole.
    EXPECT_EQ(RawLogCount(path), 6);
    CaseFile file;
    ASSERT_EQ(file.Open(path, false), kCaseOk);
    EXPECT_TRUE(Broken(file).empty());
}

TEST(CaseFile, OpenedForReadingItIsNeverWritten)
{
    TempDir dir;
    const std::string path = dir.File("a.kvrcase");
    ASSERT_TRUE(MakeFixtureCase(path));
    // The file is made read-only on disk, so any write attempt would also fail at the file system.
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    const std::vector<uint8_t> before = ReadFileBytes(path);
    CaseFile file;
    ASSERT_EQ(file.Open(path, false), kCaseOk) << file.Problem();
    CaseBookmark bookmark{0, 100, -1, {}, "t", "", {}};
    // Every change, the log included, is refused with kCaseReadOnly.
    EXPECT_EQ(file.AddBookmark(&bookmark), kCaseReadOnly);
    EXPECT_EQ(file.ChangeBookmark(CaseBookmark{1, 100, -1, {}, "t", "", {}}), kCaseReadOnly);
    EXPECT_EQ(file.RemoveBookmark(1), kCaseReadOnly);
    EXPECT_EQ(file.AddSource(CaseSource{"/x", 1, std::string(64, 'a')}), kCaseReadOnly);
    EXPECT_EQ(file.AddOutput(CaseOutput{"export", "/x", 1, std::string(64, 'a')}), kCaseReadOnly);
    EXPECT_EQ(file.SetInfo(FixtureInfo()), kCaseReadOnly);
    EXPECT_EQ(file.Log("note", "x"), kCaseReadOnly);
    file.Close();
    // After Close the bytes are unchanged, and no journal file was left beside the case.
    EXPECT_EQ(ReadFileBytes(path), before);
    EXPECT_NE(access((path + "-journal").c_str(), F_OK), 0);
}

TEST(CaseFile, DefaultPathFollowsXdgDataHomeOrHome)
{
    const std::string identity = "00112233445566778899aabbccddeeff";
    // setenv changes this process's environment; both variables are unset at the end of the test.
    setenv("XDG_DATA_HOME", "/data/home", 1);
    setenv("HOME", "/home/vale", 1);
    EXPECT_EQ(DefaultCasePath(identity), "/data/home/kvrplayer/cases/" + identity + ".kvrcase");
    // A relative XDG_DATA_HOME is no place by the standard's rule.
    setenv("XDG_DATA_HOME", "data", 1);
    EXPECT_EQ(DefaultCasePath(identity), "/home/vale/.local/share/kvrplayer/cases/" + identity + ".kvrcase");
    // A long or strange identity is named by its hash: 64 hex digits, no slash.
    const std::string named = DefaultCasePath(identity + identity + identity + "/..");
    const std::string prefix = "/home/vale/.local/share/kvrplayer/cases/";
    ASSERT_EQ(named.size(), prefix.size() + 64 + 8);
    EXPECT_EQ(named.substr(0, prefix.size()), prefix);
    EXPECT_EQ(named.find('/', prefix.size()), std::string::npos);
    unsetenv("XDG_DATA_HOME");
    unsetenv("HOME");
    // With neither variable set there is no default path, while CaseUserName still returns a name.
    EXPECT_EQ(DefaultCasePath(identity), "");
    EXPECT_FALSE(CaseUserName().empty());
}

}  // namespace

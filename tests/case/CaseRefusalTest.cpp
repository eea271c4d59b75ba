// Files that are no case file of this program's layout are refused with a code and a sentence
// naming the file and the reason, whether opened for writing or reading, and never changed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "case/CaseFile.h"
#include "tests/case/CaseFixtures.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"

namespace {

struct Refused {
    const char* what;
    std::function<bool(const std::string& path)> make;
    int32_t code;
    const char* reason;   // part of the problem's sentence
};

bool WriteText(const std::string& path, const std::string& text)
{
    return WriteFileBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// A real case with `sql` run on it afterwards.
std::function<bool(const std::string&)> CaseThen(const std::string& sql)
{
    return [sql](const std::string& path) { return MakeFixtureCase(path) && RawSql(path, sql) == 0; };
}

// A real case with `count` bytes from `offset` overwritten.
bool OverwrittenCase(const std::string& path, size_t offset, size_t count)
{
    if (!MakeFixtureCase(path)) {
        return false;
    }
    std::vector<uint8_t> bytes = ReadFileBytes(path);
    if (bytes.size() < offset + count) {
        return false;
    }
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
              bytes.begin() + static_cast<std::ptrdiff_t>(offset + count), 0xA5);
    return WriteFileBytes(path, bytes);
}

TEST(CaseRefusal, EachFileThatIsNoCaseIsRefusedWithItsCodeAndLeftAsItWas)
{
    const std::vector<Refused> cases = {
        {"another program's database",
         [](const std::string& path) { return RawSql(path, "PRAGMA application_id = 1234; CREATE TABLE t(x);") == 0; },
         kCaseForeign, "is not a case file"},
        {"an unmarked database", [](const std::string& path) { return RawSql(path, "CREATE TABLE log(x);") == 0; },
         kCaseForeign, "is not a case file"},
        {"a text file", [](const std::string& path) { return WriteText(path, "title: break-in\n"); }, kCaseForeign,
         "is not a case file"},
        {"an empty file", [](const std::string& path) { return WriteText(path, ""); }, kCaseForeign,
         "is not a case file"},
        {"a newer layout", CaseThen("PRAGMA user_version = 2"), kCaseNewer, "newer version"},
        {"a page overwritten", [](const std::string& path) { return OverwrittenCase(path, 4096, 64); }, kCaseDamaged,
         "damaged"},
        {"the schema overwritten", [](const std::string& path) { return OverwrittenCase(path, 100, 40); },
         kCaseDamaged, "damaged"},
        {"a column missing", CaseThen("DROP TABLE outputs; CREATE TABLE outputs(id INTEGER PRIMARY KEY, kind TEXT)"),
         kCaseDamaged, "damaged"},
        {"a stranger's trigger", CaseThen("CREATE TRIGGER spy AFTER INSERT ON bookmarks BEGIN SELECT 1; END"),
         kCaseDamaged, "damaged"},
        {"its fields missing",
         CaseThen("PRAGMA foreign_keys = 0; DELETE FROM info"), kCaseDamaged, "damaged"},
    };
    for (const Refused& refused : cases) {
        for (const bool writable : {true, false}) {
            TempDir dir;
            const std::string path = dir.File("case.kvrcase");
            ASSERT_TRUE(refused.make(path)) << refused.what;
            const std::vector<uint8_t> before = ReadFileBytes(path);
            CaseFile file;
            EXPECT_EQ(file.Open(path, writable), refused.code) << refused.what;
            EXPECT_FALSE(file.IsOpen()) << refused.what;
            EXPECT_EQ(file.Problem().rfind(path + " ", 0), 0u) << refused.what << ": " << file.Problem();
            EXPECT_NE(file.Problem().find(refused.reason), std::string::npos) << refused.what << ": " << file.Problem();
            EXPECT_EQ(file.Problem().back(), '.') << file.Problem();
            CaseBookmark bookmark{0, 100, -1, {}, "t", "", {}};
            EXPECT_EQ(file.AddBookmark(&bookmark), kCaseNotOpen);
            file.Close();
            EXPECT_EQ(ReadFileBytes(path), before) << refused.what;
            EXPECT_NE(access((path + "-journal").c_str(), F_OK), 0) << refused.what;
        }
    }
}

TEST(CaseRefusal, AMissingFileIsNotMade)
{
    TempDir dir;
    const std::string path = dir.File("none.kvrcase");
    CaseFile file;
    EXPECT_EQ(file.Open(path, true), kCaseCannotOpen);
    EXPECT_NE(file.Problem().find(path), std::string::npos);
    EXPECT_NE(access(path.c_str(), F_OK), 0);
}

}  // namespace

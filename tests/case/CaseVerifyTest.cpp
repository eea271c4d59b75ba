// Verifying a case: the recordings and the files made from them hashed again, each one that
// changed or went named with how, and the log's broken entries named by id.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "case/CaseFile.h"
#include "case/CaseVerify.h"
#include "export/Sha256.h"
#include "tests/case/CaseFixtures.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"

namespace {

class CaseVerify : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(WriteFileBytes(media, std::vector<uint8_t>(5000, 0x11)));
        ASSERT_TRUE(WriteFileBytes(index, std::vector<uint8_t>(400, 0x22)));
        ASSERT_TRUE(WriteFileBytes(picture, std::vector<uint8_t>(700, 0x33)));
        ASSERT_TRUE(WriteFileBytes(exported, std::vector<uint8_t>(900, 0x44)));
        CaseFile file;
        ASSERT_EQ(file.Create(casePath, FixtureInfo()), kCaseOk);
        for (const std::string& path : {media, index}) {
            CaseSource source{path, 0, ""};
            ASSERT_EQ(Sha256OfFile(path, &source.sha256, &source.size), 0);
            ASSERT_EQ(file.AddSource(source), kCaseOk);
        }
        for (const auto& [kind, path] : {std::pair{"report-picture", picture}, std::pair{"export", exported}}) {
            CaseOutput output{kind, path, 0, ""};
            ASSERT_EQ(Sha256OfFile(path, &output.sha256, &output.size), 0);
            ASSERT_EQ(file.AddOutput(output), kCaseOk);
        }
    }

    std::vector<CaseDifference> Differences()
    {
        CaseFile file;
        std::vector<CaseDifference> differences;
        EXPECT_EQ(file.Open(casePath, false), kCaseOk) << file.Problem();
        EXPECT_EQ(VerifyCase(file, &differences), kCaseOk);
        return differences;
    }

    TempDir dir;
    std::string casePath = dir.File("a.kvrcase");
    std::string media = dir.File("rec.kvr");
    std::string index = dir.File("rec.idx");
    std::string picture = dir.File("report-1-camera-2.png");
    std::string exported = dir.File("door.mkv");
};

TEST_F(CaseVerify, NamesEachFileThatChangedOrWentAndNothingElse)
{
    EXPECT_TRUE(Differences().empty());
    std::vector<uint8_t> changed = ReadFileBytes(media);
    changed[4000] ^= 1;
    ASSERT_TRUE(WriteFileBytes(media, changed));
    std::vector<uint8_t> longer = ReadFileBytes(picture);
    longer.push_back(0);
    ASSERT_TRUE(WriteFileBytes(picture, longer));
    ASSERT_EQ(unlink(exported.c_str()), 0);
    const std::vector<CaseDifference> differences = Differences();
    ASSERT_EQ(differences.size(), 3u);
    EXPECT_EQ(differences[0].path, media);
    EXPECT_EQ(differences[0].reason, "changed");
    EXPECT_EQ(differences[1].path, picture);
    EXPECT_EQ(differences[1].reason, "size changed");
    EXPECT_EQ(differences[2].path, exported);
    EXPECT_EQ(differences[2].reason, "missing");
}

TEST_F(CaseVerify, AFileWrittenAgainIsCheckedAgainstItsLatestRecord)
{
    ASSERT_TRUE(WriteFileBytes(exported, std::vector<uint8_t>(950, 0x55)));
    {
        CaseFile file;
        ASSERT_EQ(file.Open(casePath, true), kCaseOk);
        CaseOutput output{"export", exported, 0, ""};
        ASSERT_EQ(Sha256OfFile(exported, &output.sha256, &output.size), 0);
        ASSERT_EQ(file.AddOutput(output), kCaseOk);
    }
    EXPECT_TRUE(Differences().empty());
}

TEST_F(CaseVerify, NamesTheBrokenLogEntries)
{
    ASSERT_EQ(RawSql(casePath, "DROP TRIGGER log_never_changed; UPDATE log SET detail = 'x' WHERE id = 2"), 0);
    const std::vector<CaseDifference> differences = Differences();
    ASSERT_EQ(differences.size(), 1u);
    EXPECT_EQ(differences[0].path, "");
    EXPECT_EQ(differences[0].logEntry, 2);
    EXPECT_EQ(differences[0].reason, "broken link");
}

}  // namespace

// The case in the main dialog: found or made as a recording opens (by its identity, wherever the
// recording lies), the opening logged with the files' SHA-256, bookmarks added, changed, removed,
// listed and marked on the timeline, the keys to the next and previous, snapshots logged, the
// case saved elsewhere and a report made.
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>

#include "app/CaseController.h"
#include "app/TimelineController.h"
#include "case/CaseFile.h"
#include "case/CaseVerify.h"
#include "export/Sha256.h"
#include "playback/PlayerSession.h"
#include "tests/app/PlayerFixture.h"
#include "tests/motion/MotionScene.h"
#include "ui/bookmarks/BookmarksPanel.h"
#include "ui/timeline/TimelineStrip.h"

namespace {

class CaseWindowTest : public PlayerTest {
protected:
    void StartWithScene(const std::string& name)
    {
        MotionScene scene;
        scene.seconds = 6;
        scene.noiseSeed = ++scenes;   // each test's own recording, and so its own case
        media = dir.File(name + ".kvr");
        ASSERT_TRUE(WriteMotionScene(media, dir.File(name + ".idx"), scene));
        OpenAndSettle(media);
    }
    void OpenAndSettle(const std::string& path)
    {
        StartPlaying(path);
        Case()->WaitIdle();
        ASSERT_FALSE(Case()->CasePath().empty());
        ASSERT_TRUE(SettlesPaused([&] { dlg->GoToTime(SceneTime(1000)); }));
    }
    CaseController* Case() const { return dlg->m_case; }
    std::vector<CaseLogEntry> Log()
    {
        CaseFile file;
        std::vector<CaseLogEntry> entries;
        EXPECT_EQ(file.Open(Case()->CasePath(), false), kCaseOk) << file.Problem();
        file.Entries(&entries);
        return entries;
    }

    std::string media;
    static inline uint32_t scenes = 300;
};

bool Logged(const std::vector<CaseLogEntry>& entries, const std::string& action)
{
    return std::any_of(entries.begin(), entries.end(), [&](const CaseLogEntry& e) { return e.action == action; });
}

}  // namespace

TEST_F(CaseWindowTest, BookmarksAreKeptListedMarkedAndVisitedAndTheCaseIsFoundAgainElsewhere)
{
    StartWithScene("scene");
    std::vector<CaseLogEntry> log = Log();
    EXPECT_TRUE(Logged(log, "recording opened"));
    // The opening names both files with their SHA-256.
    std::string sha256;
    int64_t size = 0;
    ASSERT_EQ(Sha256OfFile(media, &sha256, &size), 0);
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const CaseLogEntry& e) { return e.detail.find(sha256) != std::string::npos; }));

    // One at the instant shown (every camera: none selected), one at a marked range.
    Case()->AddBookmarkHere(false);
    CaseBookmark range;
    range.first = SceneTime(3000);
    range.last = SceneTime(4000);
    range.title = "Van arrives";
    range.note = "white van, left";
    range.tags = {"vehicle"};
    ASSERT_EQ(Case()->AddBookmark(&range), kCaseOk);
    std::vector<CaseBookmark> bookmarks = Case()->Bookmarks();
    ASSERT_EQ(bookmarks.size(), 2u);
    EXPECT_EQ(bookmarks[0].first, SceneTime(1000));
    EXPECT_EQ(Case()->Panel()->list->topLevelItemCount(), 2);
    ASSERT_EQ(dlg->m_timeline->Strip()->Bookmarks().size(), 2u);
    EXPECT_EQ(dlg->m_timeline->Strip()->Bookmarks()[1].text, "Van arrives");

    // The filters: text and tag.
    Case()->Panel()->filter->setText(QStringLiteral("van"));
    EXPECT_EQ(Case()->Panel()->ShownIds(), (std::vector<int64_t>{range.id}));
    Case()->Panel()->filter->clear();

    // Ctrl+Alt with the arrows go from one to the next.
    ASSERT_TRUE(SettlesPaused([&] { QTest::keyClick(dlg.get(), Qt::Key_Right, Qt::ControlModifier | Qt::AltModifier); }));
    EXPECT_EQ(dlg->Session()->State().instant, SceneTime(3000));
    ASSERT_TRUE(SettlesPaused([&] { QTest::keyClick(dlg.get(), Qt::Key_Left, Qt::ControlModifier | Qt::AltModifier); }));
    EXPECT_EQ(dlg->Session()->State().instant, SceneTime(1000));

    // Changed and removed: each a new log entry, the chain whole.
    range.title = "Van leaves";
    ASSERT_EQ(Case()->ChangeBookmark(range), kCaseOk);
    ASSERT_EQ(Case()->RemoveBookmark(bookmarks[0].id), kCaseOk);
    log = Log();
    EXPECT_TRUE(Logged(log, "bookmark changed"));
    EXPECT_TRUE(Logged(log, "bookmark removed"));
    CaseFile check;
    ASSERT_EQ(check.Open(Case()->CasePath(), false), kCaseOk);
    std::vector<int64_t> broken;
    ASSERT_EQ(check.CheckChain(&broken), kCaseOk);
    EXPECT_TRUE(broken.empty());
    check.Close();

    // The same recording copied elsewhere opens the same case.
    const std::string casePath = Case()->CasePath();
    const std::string moved = dir.File("elsewhere/scene.kvr");
    std::filesystem::create_directories(dir.File("elsewhere"));
    std::filesystem::copy_file(media, moved);
    std::filesystem::copy_file(dir.File("scene.idx"), dir.File("elsewhere/scene.idx"));
    OpenAndSettle(moved);
    EXPECT_EQ(Case()->CasePath(), casePath);
    ASSERT_EQ(Case()->Bookmarks().size(), 1u);
    EXPECT_EQ(Case()->Bookmarks()[0].title, "Van leaves");
}

TEST_F(CaseWindowTest, SnapshotsAndReportsAreNamedInTheCaseSavedElsewhereWhichVerifies)
{
    StartWithScene("snap");
    const std::string snapshot = dir.File("snapshot.jpg");
    {
        FILE* out = fopen(snapshot.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        fputs("picture", out);
        fclose(out);
    }
    dlg->SnapshotSaved(snapshot);
    Case()->WaitIdle();
    std::string problem;
    const std::string saved = dir.File("handed-on.kvrcase");
    ASSERT_EQ(Case()->SaveCaseTo(saved, &problem), kCaseOk) << problem;
    EXPECT_EQ(Case()->CasePath(), saved);
    CaseFile file;
    ASSERT_EQ(file.Open(saved, false), kCaseOk);
    std::vector<CaseOutput> outputs;
    ASSERT_EQ(file.Outputs(&outputs), kCaseOk);
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_EQ(outputs[0].kind, "snapshot");
    std::vector<CaseDifference> differences;
    ASSERT_EQ(VerifyCase(file, &differences), kCaseOk);
    EXPECT_TRUE(differences.empty());
    // A changed snapshot shows.
    {
        FILE* out = fopen(snapshot.c_str(), "ab");
        fputs("!", out);
        fclose(out);
    }
    ASSERT_EQ(VerifyCase(file, &differences), kCaseOk);
    ASSERT_EQ(differences.size(), 1u);
    EXPECT_EQ(differences[0].path, snapshot);

    // A report of the case, with a bookmark's picture; the case names it.
    CaseBookmark bookmark;
    bookmark.first = SceneTime(2000);
    bookmark.title = "Box enters";
    ASSERT_EQ(Case()->AddBookmark(&bookmark), kCaseOk);
    const std::string report = dir.File("report.html");
    ASSERT_EQ(Case()->MakeReportAt(report, &problem), kCaseOk) << problem;
    EXPECT_TRUE(std::filesystem::exists(report));
    file.Close();
    ASSERT_EQ(file.Open(saved, false), kCaseOk);
    ASSERT_EQ(file.Outputs(&outputs), kCaseOk);
    EXPECT_TRUE(std::any_of(outputs.begin(), outputs.end(), [&](const CaseOutput& o) { return o.kind == "report" && o.path == report; }));
    EXPECT_TRUE(std::any_of(outputs.begin(), outputs.end(), [](const CaseOutput& o) { return o.kind == "report-picture"; }));

    // Another recording's case is refused; nothing changes.
    CaseFile other;
    CaseInfo info;
    info.identity = "0123";
    ASSERT_EQ(other.Create(dir.File("other.kvrcase"), info), kCaseOk);
    other.Close();
    EXPECT_NE(Case()->OpenCaseFrom(dir.File("other.kvrcase"), &problem), kCaseOk);
    EXPECT_NE(problem.find("another recording"), std::string::npos);
    EXPECT_EQ(Case()->CasePath(), saved);
}

// The report of a case: every bookmark named, its pictures the frames of its cameras at its start
// (embedded, and copied beside the report), every printed SHA-256 that of the bytes it names, the
// case told of each file; a PDF of the same; failures that leave nothing behind.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "case/CaseVerify.h"
#include "export/Sha256.h"
#include "report/CaseReport.h"
#include "report/ReportText.h"
#include "tests/report/ReportFixture.h"
#include "tests/support/FileBytes.h"

namespace {

// Every byte is kept, zeros included, so the PDF test can search the binary file as text.
std::string ReadText(const std::string& path)
{
    const std::vector<uint8_t> bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Hex SHA-256 of bytes held in memory, compared against the hashes the report prints and the case
// logs.
std::string HashOf(const std::vector<uint8_t>& bytes)
{
    Sha256 hash;
    hash.Update(bytes.data(), bytes.size());
    return hash.FinishHex();
}

// Counts occurrences that do not overlap, because each search resumes past the end of the last
// match; "aa" in "aaaa" counts 2, not 3.
size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

// Titles must appear escaped inside h3 headings; the fixture's first title holds "<opens>", so
// finding that raw text anywhere would mean some spot skipped escaping.
TEST_F(ReportCase, HtmlShowsEachBookmarkCameraAtItsStart)
{
    const std::string path = dir.File("report.html");
    std::string problem;
    ASSERT_EQ(WriteCaseReport(file, set, path, &problem), kReportOk) << problem;
    const std::string html = ReadText(path);

    for (const CaseBookmark& bookmark : bookmarks) {
        EXPECT_NE(html.find("<h3>" + HtmlEscaped(bookmark.title) + "</h3>"), std::string::npos) << bookmark.title;
    }
    EXPECT_EQ(html.find("<opens>"), std::string::npos);
    // The case name from the fixture, with <, >, & and the double quote each turned into its
    // entity.
    EXPECT_NE(html.find("North gate &lt;night&gt; &amp; &quot;day&quot;"), std::string::npos);
    EXPECT_NE(html.find("<span class=\"tag\">a&amp;b</span>"), std::string::npos);
    EXPECT_NE(html.find("R. Vale"), std::string::npos);
    EXPECT_NE(html.find("2026/0413"), std::string::npos);

    // Bookmark 1 (every camera): Camera 1 and Camera 3 at its start; bookmark 2: Camera 3 only.
    struct Expected {
        std::string file;
        uint16_t channel;
        int64_t time;
    };
    // Pictures follow bookmark order, then camera order, and each is taken at its bookmark's
    // start; the third bookmark contributes none.
    const std::vector<Expected> expected = {
        {"report-pictures/bookmark-" + std::to_string(bookmarks[0].id) + "-camera-1.png", 1, bookmarks[0].first},
        {"report-pictures/bookmark-" + std::to_string(bookmarks[0].id) + "-camera-3.png", 3, bookmarks[0].first},
        {"report-pictures/bookmark-" + std::to_string(bookmarks[1].id) + "-camera-3.png", 3, bookmarks[1].first},
    };
    const std::vector<PrintedPicture> printed = PrintedPictures(html);
    ASSERT_EQ(printed.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].file);
        EXPECT_EQ(printed[i].file, expected[i].file);
        // Three ties per picture: the printed hash matches the embedded PNG, the copy beside the
        // report holds the same bytes, and the frame shows the colour its camera had at that time.
        EXPECT_EQ(printed[i].sha256, HashOf(printed[i].png));
        EXPECT_EQ(ReadFileBytes(dir.File(printed[i].file)), printed[i].png);
        ExpectFrame(DecodePng(printed[i].png), ColourAt(expected[i].channel, expected[i].time));
    }
    // Nothing else is left in the pictures folder.
    EXPECT_EQ(FolderNames(dir.File("report-pictures")).size(), expected.size());

    // The cameras without a picture, each with why.
    EXPECT_EQ(Count(html, "<p class=\"missing\">Camera 8: no picture: the camera has no picture at or before this "
                          "time</p>"), 1u);
    EXPECT_EQ(Count(html, "<p class=\"missing\">Camera 1: no picture: the recording begins after this time</p>"), 1u);

    // The four rows are the four sources added in SetUp; each printed hash is recomputed from the
    // file on disk.
    const std::vector<std::pair<std::string, std::string>> files = PrintedFiles(html);
    ASSERT_EQ(files.size(), 4u);
    for (const auto& [name, sha256] : files) {
        std::string hash;
        int64_t size = 0;
        ASSERT_EQ(Sha256OfFile(name, &hash, &size), 0) << name;
        EXPECT_EQ(hash, sha256) << name;
    }

    // The case names the pictures and the report, logged, and they verify.
    std::vector<CaseOutput> outputs;
    // The case lists the picture outputs first, in printed order, then the report itself last.
    ASSERT_EQ(file.Outputs(&outputs), kCaseOk);
    ASSERT_EQ(outputs.size(), expected.size() + 1);
    EXPECT_EQ(outputs.back().kind, "report");
    EXPECT_EQ(outputs.back().path, path);
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(outputs[i].kind, "report-picture");
        EXPECT_EQ(outputs[i].path, dir.File(expected[i].file));
        EXPECT_EQ(outputs[i].sha256, printed[i].sha256);
    }
    std::vector<CaseLogEntry> entries;
    ASSERT_EQ(file.Entries(&entries), kCaseOk);
    EXPECT_EQ(entries.back().action, "report");
    std::vector<CaseDifference> differences;
    // An empty list of differences means every recorded hash still matches its file.
    ASSERT_EQ(VerifyCase(file, &differences), kCaseOk);
    EXPECT_TRUE(differences.empty());
}

TEST_F(ReportCase, PdfHasTheSamePicturesOverItsPages)
{
    const std::string path = dir.File("report.pdf");
    std::string problem;
    ASSERT_EQ(WriteCaseReport(file, set, path, &problem), kReportOk) << problem;
    const std::string pdf = ReadText(path);
    ASSERT_EQ(pdf.compare(0, 5, "%PDF-"), 0);
    // %%EOF is searched for only within the last 8 bytes, which leaves room for a trailing line
    // break.
    EXPECT_NE(pdf.find("%%EOF", pdf.size() - 8), std::string::npos);
    // Each picture at the page's width takes most of an A4 page.
    EXPECT_EQ(Count(pdf, "/Subtype /Image"), 3u);
    // A newline or space must follow "/Page", so the "/Pages" tree node is not counted.
    EXPECT_GE(Count(pdf, "/Type /Page\n") + Count(pdf, "/Type /Page "), 3u);

    const std::vector<std::string> names = FolderNames(dir.File("report-pictures"));
    ASSERT_EQ(names.size(), 3u);
    std::vector<CaseOutput> outputs;
    ASSERT_EQ(file.Outputs(&outputs), kCaseOk);
    ASSERT_EQ(outputs.size(), 4u);
    // The first three outputs are the pictures; each must still hash to its logged value and
    // decode to a real image.
    for (size_t i = 0; i < names.size(); ++i) {
        const std::vector<uint8_t> png = ReadFileBytes(outputs[i].path);
        EXPECT_EQ(HashOf(png), outputs[i].sha256);
        EXPECT_GT(DecodePng(png).width, 0);
    }
    EXPECT_EQ(outputs[3].path, path);
    EXPECT_EQ(HashOf(ReadFileBytes(path)), outputs[3].sha256);
}

// With bookmark 0 removed, only bookmark 1's picture may remain, and no backup or temporary report
// file may linger.
TEST_F(ReportCase, ASecondReportReplacesTheFirstWhole)
{
    const std::string path = dir.File("report.html");
    ASSERT_EQ(WriteCaseReport(file, set, path, nullptr), kReportOk);
    ASSERT_EQ(file.RemoveBookmark(bookmarks[0].id), kCaseOk);
    std::string problem;
    ASSERT_EQ(WriteCaseReport(file, set, path, &problem), kReportOk) << problem;
    EXPECT_EQ(FolderNames(dir.File("report-pictures")),
              std::vector<std::string>{"bookmark-" + std::to_string(bookmarks[1].id) + "-camera-3.png"});
    EXPECT_EQ(PrintedPictures(ReadText(path)).size(), 1u);
    for (const std::string& name : FolderNames(dir.Path())) {
        EXPECT_EQ(name.find(".previous"), std::string::npos) << name;
        EXPECT_EQ(name.find("report.html."), std::string::npos) << name;
    }
}

TEST_F(ReportCase, AFailureLeavesNothingBehind)
{
    // A plain file occupies the name that blocked.html's pictures folder would take, so creating
    // that folder fails.
    ASSERT_TRUE(WriteFileBytes(dir.File("blocked-pictures"), {1, 2, 3}));
    CaseFile readOnly;
    ASSERT_EQ(readOnly.Open(casePath, false), kCaseOk);
    // Both parts point at media that does not exist, so no picture can be taken.
    RecordingSet gone = set;
    gone.parts[0].mediaPath = dir.File("gone.kvr");
    gone.parts[1].mediaPath = dir.File("gone2.kvr");
    struct Failure {
        const char* name;
        CaseFile* file;
        const RecordingSet* recordings;
        std::string path;
        int32_t result;
    };
    const std::vector<Failure> failures = {
        {"neither html nor pdf", &file, &set, dir.File("report.txt"), kReportBadPath},
        {"no name before the ending", &file, &set, dir.File(".pdf"), kReportBadPath},
        {"a folder that is not there", &file, &set, dir.File("missing/report.html"), kReportWriteFailed},
        {"a file where the pictures go", &file, &set, dir.File("blocked.html"), kReportWriteFailed},
        {"a recording that is gone", &file, &gone, dir.File("report.pdf"), kReportNoRecording},
        {"a case opened for reading", &readOnly, &set, dir.File("report.html"), kReportCaseFailed},
    };
    // The snapshot is taken after blocked-pictures is written, so every failure must leave exactly
    // this listing.
    const std::vector<std::string> before = FolderNames(dir.Path());
    std::vector<CaseLogEntry> entriesBefore;
    ASSERT_EQ(file.Entries(&entriesBefore), kCaseOk);
    for (const Failure& failure : failures) {
        SCOPED_TRACE(failure.name);
        std::string problem;
        EXPECT_EQ(WriteCaseReport(*failure.file, *failure.recordings, failure.path, &problem), failure.result);
        EXPECT_FALSE(problem.empty());
        EXPECT_EQ(FolderNames(dir.Path()), before);
    }
    // The file in the pictures folder's place is left untouched.
    EXPECT_EQ(ReadFileBytes(dir.File("blocked-pictures")), (std::vector<uint8_t>{1, 2, 3}));
    std::vector<CaseLogEntry> entries;
    ASSERT_EQ(file.Entries(&entries), kCaseOk);
    // No failed attempt may add a log entry.
    EXPECT_EQ(entries.size(), entriesBefore.size());
}

}  // namespace

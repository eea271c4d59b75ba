/*
 * Writes a case's report as HTML or PDF, with a folder of pictures beside it, and records both in
 * the case file. WriteCaseReport reads the content and plans the pictures. ReportFiles then makes
 * a pending report file and a temporary pictures folder, where the pictures and the report are
 * written and the report is hashed. Only after that are they moved over whatever stood at their
 * final paths, with the earlier files kept aside. The case is told of each picture, then of the
 * report. Unless Keep is called, ReportFiles' destructor undoes the placing and puts the earlier
 * files back.
 */
#include "report/CaseReport.h"

#include <ftw.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "case/CaseFile.h"
#include "export/PendingFile.h"
#include "export/Sha256.h"
#include "report/ReportContent.h"
#include "report/ReportHtml.h"
#include "report/ReportPdf.h"
#include "report/ReportPictures.h"

namespace {

enum class ReportFormat { kNone, kHtml, kPdf };

// Matches the ending in any case and needs at least one character before it that is not a slash.
// "a.PDF" matches, while ".pdf" and "dir/.pdf" do not.
bool EndsWith(const std::string& path, const char* ending)
{
    const size_t length = strlen(ending);
    return path.size() > length && strcasecmp(path.c_str() + path.size() - length, ending) == 0 &&
           path[path.size() - length - 1] != '/';
}

ReportFormat FormatOf(const std::string& path)
{
    return EndsWith(path, ".html") ? ReportFormat::kHtml : EndsWith(path, ".pdf") ? ReportFormat::kPdf : ReportFormat::kNone;
}

// The path as the case keeps it: from the root, so that it names the same file wherever the
// program runs from later.
std::string AbsolutePath(const std::string& path)
{
    // The path is left as given when it is already absolute, and also when the working folder
    // cannot be read.
    if (path.empty() || path[0] == '/') {
        return path;
    }
    char folder[PATH_MAX];
    return getcwd(folder, sizeof folder) != nullptr ? std::string(folder) + "/" + path : path;
}

std::string FileNameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Used as the nftw callback. It removes each entry, ignores any failure, and returns 0 so the walk
// goes on.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*)
{
    remove(path);
    return 0;
}

void RemoveFolder(const std::string& folder)
{
    if (!folder.empty()) {
        // FTW_DEPTH visits a folder's contents before the folder itself, so remove() meets each
        // folder empty. FTW_PHYS removes symbolic links rather than following them. 16 bounds the
        // descriptors nftw keeps open.
        nftw(folder.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    }
}

bool Exists(const std::string& path)
{
    struct stat status {};
    // Uses lstat, so a dangling symbolic link counts as standing there and is moved aside too.
    return lstat(path.c_str(), &status) == 0;
}

// Moves what stands at `path` to a new name beside it, into `aside` ("" when nothing stood there).
bool MoveAside(const std::string& path, std::string* aside)
{
    aside->clear();
    if (!Exists(path)) {
        // Finding nothing there is success only when lstat failed with ENOENT. Any other failure
        // to look is a failure.
        return errno == ENOENT;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Tries names such as /cases/r.pdf.previous-4321-0, then -1 and so on past any that are
        // taken. It gives up after 100.
        const std::string name = path + ".previous-" + std::to_string(getpid()) + "-" + std::to_string(attempt);
        if (Exists(name)) {
            continue;
        }
        if (rename(path.c_str(), name.c_str()) != 0) {
            return false;
        }
        *aside = name;
        return true;
    }
    return false;
}

void PutBack(const std::string& aside, const std::string& path)
{
    if (!aside.empty()) {
        rename(aside.c_str(), path.c_str());
    }
}

// The files of one report on their way into place: the report under a temporary name and the
// pictures in a temporary folder, each beside where it goes, and what stood there before kept
// aside until the report is whole, so that any failure puts everything back as it was.
class ReportFiles {
public:
    ReportFiles(const std::string& reportPath, const std::string& picturesPath)
        : reportPath(reportPath), picturesPath(picturesPath), report(reportPath)
    {
    }
    // Runs on every return from WriteCaseReport. An uncommitted report is undone, and the
    // temporary pictures folder is removed unless PutInPlace has moved it and cleared its name.
    ~ReportFiles()
    {
        if (!committed) {
            Undo();
        }
        RemoveFolder(pendingPictures);
    }
    ReportFiles(const ReportFiles&) = delete;
    ReportFiles& operator=(const ReportFiles&) = delete;

    int32_t Create(std::string* problem)
    {
        if (report.Create() != 0) {
            *problem = reportPath + " cannot be written: " + strerror(errno);
            return kReportWriteFailed;
        }
        // mkdtemp replaces the six X's in place, so it needs a writable copy ending in NUL. The
        // folder is made beside the final one.
        std::string pattern = picturesPath + ".XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (mkdtemp(name.data()) == nullptr) {
            *problem = picturesPath + " cannot be made: " + strerror(errno);
            return kReportWriteFailed;
        }
        pendingPictures = name.data();
        // mkdtemp's folder is private; give it what a new folder would get.
        const mode_t mask = umask(0);
        // umask can be read only by changing it. The line above set it to 0, and this line
        // restores it. With a mask of 022, the folder becomes 0755.
        umask(mask);
        chmod(pendingPictures.c_str(), 0777 & ~mask);
        return kReportOk;
    }
    const std::string& PendingReport() const { return report.TemporaryPath(); }
    const std::string& PendingPictures() const { return pendingPictures; }

    // Moves both into place, `withPictures` false leaving the pictures folder alone.
    int32_t PutInPlace(bool withPictures, std::string* problem)
    {
        struct stat status {};
        // Checked before anything is moved, so a file standing where the pictures folder goes
        // fails with nothing to undo.
        if (withPictures && lstat(picturesPath.c_str(), &status) == 0 && !S_ISDIR(status.st_mode)) {
            *problem = picturesPath + " is not a folder: the report's pictures cannot go there";
            return kReportWriteFailed;
        }
        // Earlier files are renamed aside, not deleted, so Undo can put them back. Without
        // pictures, the earlier pictures folder stays where it is.
        if (!MoveAside(reportPath, &oldReport) || (withPictures && !MoveAside(picturesPath, &oldPictures))) {
            *problem = std::string("the earlier report cannot be replaced: ") + strerror(errno);
            return kReportWriteFailed;
        }
        if (withPictures) {
            if (rename(pendingPictures.c_str(), picturesPath.c_str()) != 0) {
                *problem = picturesPath + " cannot be made: " + strerror(errno);
                return kReportWriteFailed;
            }
            // Cleared so the destructor does not remove the folder now at picturesPath.
            // picturesPlaced makes Undo remove it instead.
            pendingPictures.clear();
            picturesPlaced = true;
        }
        if (report.Commit() != 0) {
            *problem = reportPath + " cannot be written: " + strerror(errno);
            return kReportWriteFailed;
        }
        reportPlaced = true;
        return kReportOk;
    }

    // The new files stay; what stood there before goes.
    void Keep()
    {
        committed = true;
        // oldReport and oldPictures are empty when nothing stood there, and RemoveFolder skips an
        // empty name.
        remove(oldReport.c_str());
        RemoveFolder(oldPictures);
    }

private:
    void Undo()
    {
        // The new files go first, which frees their names for the earlier files to be renamed
        // back.
        if (reportPlaced) {
            remove(reportPath.c_str());
        }
        if (picturesPlaced) {
            RemoveFolder(picturesPath);
        }
        PutBack(oldReport, reportPath);
        PutBack(oldPictures, picturesPath);
    }

    std::string reportPath;
    std::string picturesPath;
    PendingFile report;
    std::string pendingPictures;
    std::string oldReport;
    std::string oldPictures;
    bool reportPlaced = false;
    bool picturesPlaced = false;
    bool committed = false;
};

int32_t WriteReportFile(ReportFormat format, const std::string& path, const ReportContent& content,
                        ReportPictures& pictures, std::string* problem)
{
    FILE* out = fopen(path.c_str(), "wb");
    if (out == nullptr) {
        *problem = path + " cannot be written: " + strerror(errno);
        return kReportWriteFailed;
    }
    int32_t result = format == ReportFormat::kPdf ? WriteReportPdf(out, content, pictures, problem)
                                                  : WriteReportHtml(out, content, pictures, problem);
    // A close failure counts only when writing succeeded, so the writer's own problem text is not
    // overwritten.
    if (fclose(out) != 0 && result == kReportOk) {
        *problem = path + " cannot be written: " + strerror(errno);
        result = kReportWriteFailed;
    }
    return result;
}

}  // namespace

int32_t WriteCaseReport(CaseFile& file, const RecordingSet& recordings, const std::string& path, std::string* problem)
{
    std::string ignored;
    // A null problem pointer is pointed at a local string, so every step below can set it.
    problem = problem != nullptr ? problem : &ignored;
    problem->clear();
    const ReportFormat format = FormatOf(path);
    if (format == ReportFormat::kNone) {
        *problem = "a report's file name ends in .html or .pdf, not '" + FileNameOf(path) + "'";
        return kReportBadPath;
    }
    const std::string reportPath = AbsolutePath(path);
    // rfind finds the dot of .html or .pdf, which FormatOf has made sure is there. For example,
    // /cases/r.pdf gives /cases/r-pictures.
    const std::string picturesPath = reportPath.substr(0, reportPath.rfind('.')) + "-pictures";

    ReportContent content;
    int32_t result = ReadReportContent(file, &content, problem);
    if (result != kReportOk) {
        return result;
    }
    content.version = KVR_VERSION;
    content.madeAt = time(nullptr);
    // The content carries only the folder's own name, r-pictures in that example.
    content.picturesFolder = FileNameOf(picturesPath);
    ReportPictures pictures;
    result = pictures.Plan(recordings, content.bookmarks, problem);
    if (result != kReportOk) {
        return result;
    }

    // From here on, each step runs only while result is still kReportOk. An early return leaves it
    // to ReportFiles' destructor to undo what was placed.
    ReportFiles files(reportPath, picturesPath);
    result = files.Create(problem);
    if (result == kReportOk) {
        result = pictures.Start(files.PendingPictures(), format == ReportFormat::kPdf, problem);
    }
    if (result == kReportOk) {
        result = WriteReportFile(format, files.PendingReport(), content, pictures, problem);
    }
    CaseOutput report{"report", reportPath, 0, ""};
    // Hashes the pending file before PutInPlace gives it its final name, and the same call fills
    // in its size.
    if (result == kReportOk && Sha256OfFile(files.PendingReport(), &report.sha256, &report.size) != 0) {
        *problem = reportPath + " cannot be read back: " + strerror(errno);
        result = kReportWriteFailed;
    }
    bool withPictures = false;
    // Only pictures with a hash are recorded below. When none has one, the final pictures folder
    // is not touched and the temporary one is removed.
    for (const ReportPicture& picture : pictures.All()) {
        withPictures = withPictures || !picture.sha256.empty();
    }
    if (result == kReportOk) {
        result = files.PutInPlace(withPictures, problem);
    }
    if (result != kReportOk) {
        return result;
    }

    // The case names every file made, the report last; should it refuse the first, the report is
    // taken back, for a report the case does not know of could not be verified later.
    size_t added = 0;
    bool refused = false;
    for (const ReportPicture& picture : pictures.All()) {
        if (picture.sha256.empty()) {
            continue;
        }
        const CaseOutput output{"report-picture", picturesPath + "/" + picture.fileName, picture.size, picture.sha256};
        if (file.AddOutput(output) != kCaseOk) {
            refused = true;
            break;
        }
        ++added;
    }
    // Reached with refused false only when every picture with a hash was added. Keep then removes
    // the earlier files.
    if (!refused && file.AddOutput(report) == kCaseOk) {
        files.Keep();
        return kReportOk;
    }
    *problem = "the case cannot record the report" + (file.Problem().empty() ? std::string() : ": " + file.Problem());
    // When nothing was added, returning without Keep lets the destructor take back the new report
    // and pictures and restore the earlier ones. This also covers a report refused when there were
    // no pictures.
    if (added > 0) {
        files.Keep();   // the case names some of its pictures already: they stay where it says
    }
    return kReportCaseFailed;
}

// A case's report over 16 D1 H.264 cameras (two minutes, a key frame a second): 50 bookmarks of
// every camera, 800 pictures each decoded exactly from its key frame, captioned and encoded as
// PNG, written as HTML and as PDF; then VerifyCase of that case beside plain hashing of the same
// files.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchRecording.h"
#include "bench/BenchTiming.h"
#include "case/CaseFile.h"
#include "case/CaseVerify.h"
#include "export/Sha256.h"
#include "recording/RecordingSet.h"
#include "report/CaseReport.h"
#include "video/TestPattern.h"

namespace {

constexpr uint32_t kWidth = 704;
constexpr uint32_t kHeight = 576;
constexpr uint32_t kFps = 25;
constexpr uint32_t kSeconds = 120;
constexpr int32_t kCameras = 16;
constexpr int32_t kBookmarks = 50;
constexpr int64_t kStart = 126779802900;   // the recording's first picture, caption hundredths

void Fail(const char* what)
{
    fprintf(stderr, "bench_report: %s\n", what);
    exit(1);
}

// A fresh case over the recording: its two files, and bookmarks of every camera at instants spread
// over the footage (any picture of a group, as a reviewer would stop).
void MakeCase(const std::string& path, const std::string& media, const std::string& index)
{
    // Any earlier case at this path is deleted so Create starts from nothing; the result of remove
    // is ignored, so a missing file is not an error.
    remove(path.c_str());
    CaseFile file;
    if (file.Create(path, CaseInfo{"Report benchmark", "Bench", "B-1", "bench", 0}) != kCaseOk) {
        Fail("cannot make the case");
    }
    // The media and index files are both registered as sources, each with the SHA-256 and size
    // that Sha256OfFile fills in before AddSource. A failure in either call ends the benchmark.
    for (const std::string& source : {media, index}) {
        CaseSource entry{source, 0, ""};
        if (Sha256OfFile(source, &entry.sha256, &entry.size) != 0 || file.AddSource(entry) != kCaseOk) {
            Fail("cannot add a source");
        }
    }
    // The fixed seed 7 puts the bookmarks at the same instants on every run.
    std::mt19937 random(7);
    // Pictures are drawn from kFps (25) to 2999, so no bookmark falls in the first second of
    // footage.
    std::uniform_int_distribution<int64_t> picture(kFps, kSeconds * kFps - 1);
    for (int32_t i = 0; i < kBookmarks; ++i) {
        // Each picture lasts 100 / kFps = 4 hundredths. Picture 25 gives kStart + 100 and picture
        // 2999 gives kStart + 11996.
        const int64_t at = kStart + picture(random) * (100 / kFps);
        CaseBookmark bookmark{0, at, -1, {}, "Bookmark " + std::to_string(i + 1), "Seen on every camera.", {"bench"}};
        if (file.AddBookmark(&bookmark) != kCaseOk) {
            Fail("cannot add a bookmark");
        }
    }
}

// Returns ru_maxrss, the peak resident size of the whole process so far, which Linux reports in
// kilobytes. The getrusage result is not checked, so a failed call returns 0 from the zeroed
// struct.
long PeakKilobytes()
{
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string directory = BenchDirectory(argc, argv);
    const std::string media = directory + "/report-16.kvr";
    const std::string index = directory + "/report-16.idx";
    const std::string casePath = directory + "/report.kvrcase";
    // All 16 cameras share the frame size, rate and length, and every frame is drawn with test
    // pattern 3.
    WriteRepeatedCameras(media, kWidth, kHeight, kFps, kSeconds, kCameras,
                         [](uint8_t* bgr, uint32_t width, uint32_t height, uint32_t frame) {
                             DrawTestPattern(bgr, width, height, frame, 3);
                         });
    RecordingSet set;
    if (BuildRecordingSet({media}, "report-16", &set) != 0) {
        Fail("cannot open the recording");
    }

    for (const char* ending : {"html", "pdf"}) {
        const std::string report = directory + "/report." + ending;
        // The case is rebuilt by MakeCase, passed as the first callable, so every report is
        // written for a fresh case. Only opening the case and WriteCaseReport sit in the second
        // callable.
        const double seconds = BestSecondsAfter(
            "report", [&] { MakeCase(casePath, media, index); return true; },
            [&] {
                CaseFile file;
                std::string problem;
                // Because of the short circuit, WriteCaseReport runs only if the case opens. If
                // Open fails, problem stays empty and an empty message is printed.
                const bool written = file.Open(casePath, true) == kCaseOk &&
                                     WriteCaseReport(file, set, report, &problem) == kReportOk;
                if (!written) {
                    fprintf(stderr, "bench_report: %s\n", problem.c_str());
                }
                return written;
            });
        std::string hash;
        int64_t size = 0;
        // The hash is computed only to get the report's size. The result is ignored, so size stays
        // 0 if the file cannot be read.
        Sha256OfFile(report, &hash, &size);
        printf("report of %d bookmarks x %d D1 cameras (%d pictures), %s: %.2f s (target 10 s), %.1f MB\n", kBookmarks,
               kCameras, kBookmarks * kCameras, ending, seconds, size / 1e6);
    }
    printf("peak resident memory: %ld MB\n", PeakKilobytes() / 1024);

    // The last case names the recording, 800 pictures and the PDF.
    CaseFile file;
    // This is the case left by the last pass of the loop, the PDF pass, now opened with false
    // rather than true.
    if (file.Open(casePath, false) != kCaseOk) {
        Fail("cannot open the case");
    }
    // The sources and outputs go into one list so the plain hashing reads the same files that
    // VerifyCase checks.
    std::vector<std::string> paths;
    std::vector<CaseSource> sources;
    std::vector<CaseOutput> outputs;
    file.Sources(&sources);
    file.Outputs(&outputs);
    for (const CaseSource& source : sources) {
        paths.push_back(source.path);
    }
    for (const CaseOutput& output : outputs) {
        paths.push_back(output.path);
    }
    const double verify = BestSeconds("verify", [&] {
        std::vector<CaseDifference> differences;
        // A run counts as successful only when VerifyCase returns kCaseOk and reports no
        // differences.
        return VerifyCase(file, &differences) == kCaseOk && differences.empty();
    });
    int64_t bytes = 0;
    const double plain = BestSeconds("hash", [&] {
        // bytes is reset inside the timed callable, so it holds the total for one pass and not a
        // sum over all runs.
        bytes = 0;
        for (const std::string& path : paths) {
            std::string hash;
            int64_t size = 0;
            if (Sha256OfFile(path, &hash, &size) != 0) {
                return false;
            }
            bytes += size;
        }
        return true;
    });
    // A ratio above 1 means VerifyCase took longer than hashing the same files directly.
    printf("VerifyCase of %zu files (%.0f MB): %.2f s; Sha256OfFile of the same: %.2f s (ratio %.2f)\n", paths.size(),
           bytes / 1e6, verify, plain, verify / plain);

    for (const char* name : {"/report-16.kvr", "/report-16.idx", "/report.kvrcase", "/report.html", "/report.pdf"}) {
        remove((directory + name).c_str());
    }
    // The pictures folder is removed with everything in it; the five single files above are
    // removed one by one.
    std::filesystem::remove_all(directory + "/report-pictures");
    return 0;
}

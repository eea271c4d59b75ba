/*
 * Opens the recordings a command names and reports why they cannot be used. ResolveToolRecordings
 * turns the path arguments into either a single media path or a RecordingSet. OpenToolRecordings
 * then opens that with a MediaFileMng. The Report functions put one line on standard error for
 * each failure. For failures up to kFailureIndexEmpty they fall back to ProblemWith's checks of
 * each file. OutputIsRecordingFile refuses an output path that names either file of the pair.
 */
#include "tools/ToolRecording.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "recording/IndexPath.h"
#include "recording/MediaFileMng.h"
#include "recording/RecordingFailure.h"
#include "tools/ToolArguments.h"

namespace {

// Why one file of the pair cannot serve, or an empty text when it looks usable.
std::string ProblemWith(const std::string& path)
{
    // The file is opened to prove it can be read; errno then holds fopen's reason.
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return strerror(errno);
    }
    struct stat status {};
    // fstat goes through the open descriptor, so it examines the file just opened.
    const int statResult = fstat(fileno(file), &status);
    fclose(file);
    if (statResult != 0) {
        return strerror(errno);
    }
    if (S_ISDIR(status.st_mode)) {
        return "is a directory";
    }
    if (status.st_size == 0) {
        return "file is empty";
    }
    // Sizes past INT32_MAX cannot be addressed by a recording.
    if (status.st_size > INT32_MAX) {
        return "file is larger than 2 GiB - 1 byte, beyond what a recording can address";
    }
    return "";
}

}  // namespace

int32_t OpenRecordingForTool(MediaFileMng& manager, const std::string& mediaPath)
{
    const std::string indexPath = IndexPathFor(mediaPath);
    if (manager.Open(mediaPath.c_str(), indexPath.c_str()) == 0) {
        return 0;
    }
    ReportRecordingUnusable(mediaPath, manager.Failure());
    return -1;
}

void ReportRecordingUnusable(const std::string& mediaPath, const RecordingFailure& failure)
{
    // A file that cannot be opened, or is empty, is named in the words every command uses; what
    // the reader found inside the files it says itself.
    if (failure.code > kFailureIndexEmpty) {
        fprintf(stderr, "kvrtool: %s: %s\n", mediaPath.c_str(), FailureReason(failure).c_str());
        return;
    }
    const std::string indexPath = IndexPathFor(mediaPath);
    // The media file is checked before the index, and only the first problem is printed.
    for (const std::string& path : {mediaPath, indexPath}) {
        const std::string problem = ProblemWith(path);
        if (!problem.empty()) {
            fprintf(stderr, "kvrtool: %s: %s\n", path.c_str(), problem.c_str());
            return;
        }
    }
    // Both files passed ProblemWith, yet the reader got no record.
    fprintf(stderr, "kvrtool: %s: no index record can be read\n", indexPath.c_str());
}

bool OutputIsRecordingFile(const std::string& outPath, const std::string& mediaPath)
{
    // The output path is compared with both files of the pair. A path that does not exist yet
    // never matches, so a new output passes.
    for (const std::string& path : {mediaPath, IndexPathFor(mediaPath)}) {
        if (IsSameFile(outPath, path)) {
            fprintf(stderr, "kvrtool: %s: is a file of the recording; the recording is never written\n",
                    outPath.c_str());
            return true;
        }
    }
    return false;
}

int32_t ResolveToolRecordings(const std::vector<std::string>& paths, ToolRecordings* recordings)
{
    *recordings = ToolRecordings{};
    if (paths.empty()) {
        return -1;
    }
    // A single path that is not a set folder is taken as one pair, labelled by its path.
    if (paths.size() == 1 && !IsSetFolder(paths.front())) {
        recordings->mediaPath = paths.front();
        recordings->label = paths.front();
        return 0;
    }
    // A folder is labelled by its own path, and several paths by SetNameFor.
    recordings->label = paths.size() == 1 ? paths.front() : SetNameFor(paths);
    RecordingSet& set = recordings->set;
    size_t found = 0;
    const int32_t built = OpenSetArguments(paths, &set, &found);
    const std::vector<SetProblem>& problems = set.problems;
    // Each file left out is reported, even when the rest of the set still opens.
    for (const SetProblem& problem : problems) {
        fprintf(stderr, "kvrtool: %s: left out: %s\n", problem.path.c_str(), problem.reason.c_str());
    }
    if (built == 0) {
        return 0;
    }
    // This separates a folder with no .kvr file in it from one whose files all failed.
    const bool nothingFound = found == 0 && problems.empty();
    // The partly built set is cleared before returning -1.
    set = RecordingSet{};
    if (nothingFound) {
        fprintf(stderr, "kvrtool: %s: holds no recording (no .kvr file directly in it)\n", recordings->label.c_str());
    } else {
        fprintf(stderr, "kvrtool: %s: no recording can be opened\n", recordings->label.c_str());
    }
    return -1;
}

int32_t OpenToolRecordings(MediaFileMng& manager, const ToolRecordings& recordings)
{
    if (!recordings.IsSet()) {
        return OpenRecordingForTool(manager, recordings.mediaPath);
    }
    // A set that fails to open gets one line for the whole set.
    if (manager.OpenSet(recordings.set) != 0) {
        ReportRecordingsUnusable(recordings, manager.Failure());
        return -1;
    }
    return 0;
}

void ReportRecordingsUnusable(const ToolRecordings& recordings, const RecordingFailure& failure)
{
    if (!recordings.IsSet()) {
        ReportRecordingUnusable(recordings.mediaPath, failure);
    } else {
        fprintf(stderr, "kvrtool: %s: the recordings of the set cannot be opened\n", recordings.label.c_str());
    }
}

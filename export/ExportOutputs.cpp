/*
 * Names an export's output and sidecar files, refuses outputs that would land on or beside a
 * recording or over existing files, and writes the files under temporary names through PendingFile
 * before putting them in place. ExportOutputPaths derives the media paths. CheckExportOutputs then
 * tests them, with the sidecar, against the set. PendingOutputs::Create makes the temporaries, and
 * Commit puts them in place, the outputs first and the sidecar last.
 */
#include "export/ExportOutputs.h"

#include <strings.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "export/ExportVideoStream.h"

namespace {

bool Exists(const std::string& path)
{
    struct stat status {};
    // lstat is used so that a dangling link at the path still counts as existing.
    return lstat(path.c_str(), &status) == 0;
}

bool SameFile(const std::string& first, const std::string& second)
{
    struct stat a {};
    struct stat b {};
    // Comparing device and inode catches the same file reached through links or other spellings; a
    // path that cannot be stat'ed never matches.
    return stat(first.c_str(), &a) == 0 && stat(second.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    // Example: "out.mkv" gives ".", "/out.mkv" gives "/", and "a/b/out.mkv" gives "a/b".
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// Where the extension begins; npos without one.
size_t ExtensionAt(const std::string& path)
{
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    // A dot before the last slash belongs to a folder name, so "a.b/out" has no extension.
    return dot != std::string::npos && (slash == std::string::npos || dot > slash) ? dot : std::string::npos;
}

}  // namespace

bool HasExtension(const std::string& path, const char* extension)
{
    const size_t length = strlen(extension);
    // The strict > keeps a name that is only the extension, such as ".mp4", from matching.
    return path.size() > length && strcasecmp(path.c_str() + path.size() - length, extension) == 0;
}

std::string AbsolutePath(const std::string& path)
{
    // realpath with a null buffer returns memory from malloc, so it is freed after copying.
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr) {
        return path;
    }
    std::string absolute = resolved;
    free(resolved);
    return absolute;
}

std::string FinalAbsolutePath(const std::string& path)
{
    const size_t slash = path.rfind('/');
    // Only the folder is resolved, because the file itself need not exist yet; with no slash the
    // folder is ".".
    return AbsolutePath(FolderOf(path)) + "/" + (slash == std::string::npos ? path : path.substr(slash + 1));
}

std::string ExportSidecarPath(const std::string& outPath)
{
    const size_t dot = ExtensionAt(outPath);
    return (dot != std::string::npos ? outPath.substr(0, dot) : outPath) + ".json";
}

std::string ExportSplitPath(const std::string& outPath, int32_t channel, const std::string& runCodec, int32_t codecRun)
{
    const size_t dot = ExtensionAt(outPath);
    // Channels count from 0 in units of four: channel 5 gives "-u1c2", so "out.mkv" becomes
    // "out-u1c2.mkv".
    std::string name = "-u" + std::to_string(channel / 4) + "c" + std::to_string(channel % 4 + 1);
    if (!runCodec.empty()) {
        // The run number is added only from the second run of one codec: "-h264", then "-h264-2".
        name += "-" + runCodec + (codecRun > 1 ? "-" + std::to_string(codecRun) : "");
    }
    return dot == std::string::npos ? outPath + name : outPath.substr(0, dot) + name + outPath.substr(dot);
}

std::vector<std::string> ExportOutputPaths(const ExportRequest& request, const std::vector<int32_t>& channels)
{
    if (!request.split) {
        return {request.outPath};
    }
    std::vector<std::string> paths;
    for (const int32_t channel : channels) {
        paths.push_back(ExportSplitPath(request.outPath, channel));
    }
    return paths;
}

std::vector<std::string> ExportOutputPaths(const ExportRequest& request, const std::vector<ExportPlan>& plans)
{
    if (!request.split) {
        return {request.outPath};
    }
    std::vector<std::string> paths;
    for (size_t i = 0; i < plans.size(); ++i) {
        const ExportPlan& plan = plans[i];
        if (plan.runs == 1) {
            paths.push_back(ExportSplitPath(request.outPath, plan.channel));
            continue;
        }
        // "h264", "mpeg4", "jpeg"; a codec the channel comes back to is counted.
        std::string codec;
        for (const char letter : ExportVideoStream::CodecName(plan.videoType)) {
            if (isalnum(static_cast<unsigned char>(letter))) {
                codec += static_cast<char>(tolower(static_cast<unsigned char>(letter)));
            }
        }
        int32_t codecRun = 1;
        // Counts the plan.run plans just before this one that share its video type. Example: runs
        // H.264, JPEG, H.264 with this plan at run 2 count one match, giving codecRun 2.
        for (size_t k = i - static_cast<size_t>(plan.run); k < i; ++k) {
            codecRun += plans[k].videoType == plan.videoType ? 1 : 0;
        }
        paths.push_back(ExportSplitPath(request.outPath, plan.channel, codec, codecRun));
    }
    return paths;
}

int32_t CheckExportOutputs(const ExportRequest& request, const RecordingSet& sources,
                           const std::vector<std::string>& outputs, std::string* message)
{
    std::vector<std::string> written = outputs;
    // The sidecar is checked along with the media outputs, though ExportOutputPaths does not list
    // it.
    written.push_back(ExportSidecarPath(request.outPath));
    // No parts named in the request means a lone recording; this changes only the wording of the
    // message.
    const bool lone = request.recordings.parts.empty();
    for (const SetPart& part : sources.parts) {
        for (const std::string& path : written) {
            if (SameFile(path, part.mediaPath) || SameFile(path, part.indexPath)) {
                *message = path + (lone ? ": is a file of the recording; the recording is never written"
                                        : ": is a file of " + part.mediaPath + ", a recording of the set; "
                                                                                "recordings are never written");
                return kExportOutputRefused;
            }
        }
        // Exports go elsewhere than the evidence they were taken from; every file shares a folder.
        if (SameFile(FolderOf(request.outPath), FolderOf(part.mediaPath))) {
            *message = request.outPath + (lone ? ": is in the recording's folder; exports are never written beside the recording"
                                               : ": is in the folder of " + part.mediaPath +
                                                     ", a recording of the set; exports are never written beside a recording");
            return kExportOutputRefused;
        }
    }
    // With force, existing files pass, but the checks against the recordings above still apply.
    if (!request.force) {
        for (const std::string& path : written) {
            if (Exists(path)) {
                *message = path + ": already exists";
                return kExportOutputRefused;
            }
        }
    }
    return kExportOk;
}

int32_t PendingOutputs::Create(const std::vector<std::string>& outputs, const std::string& sidecar, std::string* message)
{
    paths = outputs;
    // The sidecar goes last, so SidecarTemporary reads files.back() and Commit puts it in place
    // after the outputs.
    paths.push_back(sidecar);
    for (const std::string& path : paths) {
        files.push_back(std::make_unique<PendingFile>(path));
        if (files.back()->Create() != 0) {
            // Named as the output, whichever file failed: they all lie in its folder.
            *message = outputs.front() + ": cannot be created: " + strerror(errno);
            return kExportWriteFailed;
        }
    }
    return kExportOk;
}

int32_t PendingOutputs::Commit(std::string* message)
{
    for (size_t i = 0; i < files.size(); ++i) {
        if (files[i]->Commit() != 0) {
            *message = paths[i] + ": cannot be put in place: " + strerror(errno);
            // Files already put in place by this call are removed again by their final names.
            for (size_t done = 0; done < i; ++done) {
                remove(paths[done].c_str());
            }
            return kExportWriteFailed;
        }
    }
    return kExportOk;
}

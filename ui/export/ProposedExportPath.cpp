/*
 * Proposes an export output path by asking the export's own output checks about candidates: each
 * writable folder in turn, first whether the folder is allowed at all with replacing permitted,
 * then the name numbered 1, 2, 3, … with replacing forbidden until one is accepted.
 */
#include "ui/export/ProposedExportPath.h"

#include <unistd.h>

#include <cstdlib>

#include "export/ExportOutputs.h"
#include "recording/IndexPath.h"
#include "recording/RecordingSet.h"

namespace {

// Numbers tried in one folder before it is given up.
constexpr int kMostNumbers = 100;

// "rec.mkv" numbered 2 gives "rec-2.mkv".
std::string Numbered(const std::string& name, int number)
{
    // Number 1 is the name unchanged, so the bare name is always tried first.
    if (number == 1) {
        return name;
    }
    const size_t dot = name.rfind('.');
    const std::string suffix = "-" + std::to_string(number);
    // Without a dot, or with only a leading one, the suffix goes at the end: "rec" gives "rec-2",
    // ".mkv" gives ".mkv-2".
    return dot == std::string::npos || dot == 0 ? name + suffix : name.substr(0, dot) + suffix + name.substr(dot);
}

// The recordings an export reads, as far as where their files lie.
RecordingSet Sources(const ExportRequest& request)
{
    // A set with parts is read as it stands; otherwise a one-part set is built from the media path
    // and its index path.
    if (!request.recordings.parts.empty()) {
        return request.recordings;
    }
    return SingleRecordingSet(request.mediaPath, IndexPathFor(request.mediaPath), 0);
}

bool Accepted(const ExportRequest& request, const RecordingSet& sources)
{
    // An empty channel list means the request's single channel.
    const std::vector<int32_t> channels = request.channels.empty() ? std::vector<int32_t>{request.channel}
                                                                   : request.channels;
    std::string message;
    return CheckExportOutputs(request, sources, ExportOutputPaths(request, channels), &message) == kExportOk;
}

}  // namespace

std::string ProposedExportPath(ExportRequest request, const std::string& name, const std::vector<std::string>& folders)
{
    const RecordingSet sources = Sources(request);
    for (const std::string& folder : folders) {
        if (folder.empty() || access(folder.c_str(), W_OK) != 0) {
            continue;
        }
        const std::string base = folder.back() == '/' ? folder : folder + "/";
        // Replacing allowed, only the folder is judged: beside a recording no number helps.
        request.force = true;
        request.outPath = base + name;
        if (!Accepted(request, sources)) {
            continue;
        }
        // With replacing forbidden an existing output refuses the name and the next number is
        // tried; after 100 numbers the next folder is tried.
        request.force = false;
        for (int number = 1; number <= kMostNumbers; ++number) {
            request.outPath = base + Numbered(name, number);
            if (Accepted(request, sources)) {
                return request.outPath;
            }
        }
    }
    return name;
}

std::vector<std::string> ProposalFolders()
{
    std::vector<std::string> folders;
    // getcwd with a null buffer allocates the string, which is freed once copied.
    if (char* working = getcwd(nullptr, 0)) {
        folders.emplace_back(working);
        free(working);
    }
    if (const char* home = getenv("HOME")) {
        folders.emplace_back(home);
    }
    return folders;
}

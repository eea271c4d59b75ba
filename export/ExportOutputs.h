// Where an export writes: the names of its files, the checks that keep them off the evidence and
// off what exists, and the files written under temporary names and put in place together.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "export/ChannelExport.h"
#include "export/ExportPlan.h"
#include "export/PendingFile.h"
#include "recording/RecordingSet.h"

// True when `path` ends in `extension`, in any case, after at least one character.
bool HasExtension(const std::string& path, const char* extension);
// The path with its links and dots resolved; as given when it does not exist.
std::string AbsolutePath(const std::string& path);
// The absolute path a file not written yet will have: its folder resolved.
std::string FinalAbsolutePath(const std::string& path);

// The media files the export writes, sidecar aside: the output, or with `split` a file for
// each of `channels`.
std::vector<std::string> ExportOutputPaths(const ExportRequest& request, const std::vector<int32_t>& channels);
// The same for the planned tracks: with `split` a file for each, a run of one codec named by it.
std::vector<std::string> ExportOutputPaths(const ExportRequest& request, const std::vector<ExportPlan>& plans);

// Refuses `outputs` and the sidecar over a file of the recordings, in a recording's folder, or
// over an existing file without `force`. kExportOk, or kExportOutputRefused with `message` set.
int32_t CheckExportOutputs(const ExportRequest& request, const RecordingSet& sources,
                           const std::vector<std::string>& outputs, std::string* message);

// The outputs and the sidecar under temporary names; whatever is not put in place is removed.
class PendingOutputs {
public:
    // Creates every temporary file. kExportOk, or kExportWriteFailed with `message` set.
    int32_t Create(const std::vector<std::string>& outputs, const std::string& sidecar, std::string* message);
    const std::string& Temporary(size_t output) const { return files[output]->TemporaryPath(); }
    const std::string& SidecarTemporary() const { return files.back()->TemporaryPath(); }
    // Puts the outputs in place, then the sidecar; on a failure takes back what was put in place.
    // kExportOk, or kExportWriteFailed with `message` set.
    int32_t Commit(std::string* message);

private:
    std::vector<std::string> paths;   // the outputs, then the sidecar
    std::vector<std::unique_ptr<PendingFile>> files;
};

/*
 * Hashes one file of an export with SHA-256, reporting progress as bytes counted over every file
 * of the stage, and gives a file's size through stat.
 */
#include "export/ExportFingerprint.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "export/ExportOutputs.h"
#include "export/Sha256.h"

namespace {

void ReportHashed(void* context, int64_t bytes)
{
    // Callback for Sha256OfFile: adds the bytes hashed in this file to those of the files before
    // it, so reports count across the whole stage.
    const auto* hashing = static_cast<const HashProgress*>(context);
    if (*hashing->progress) {
        (*hashing->progress)(ExportProgress{hashing->stage, hashing->before + bytes, hashing->total});
    }
}

}  // namespace

int32_t FingerprintFile(const std::string& path, const std::string& shownPath, HashProgress* hashing,
                        const std::atomic<bool>* cancel, int32_t failure, FingerprintedFile* file, std::string* message)
{
    file->path = AbsolutePath(shownPath);
    const int32_t hashed = Sha256OfFile(path, &file->sha256, &file->size, cancel, ReportHashed, hashing);
    if (hashed == -2) {
        *message = "canceled";
        return kExportCanceled;
    }
    if (hashed != 0) {
        *message = shownPath + ": cannot be read: " + strerror(errno);
        return failure;
    }
    // Only a finished hash moves the running total on, so the next file's reports start where this
    // one ended.
    hashing->before += file->size;
    return kExportOk;
}

int64_t FileSize(const std::string& path)
{
    struct stat status {};
    return stat(path.c_str(), &status) == 0 ? static_cast<int64_t>(status.st_size) : 0;
}

// The SHA-256 of the files an export reads and writes, with progress reports by bytes.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "export/ChannelExport.h"
#include "export/ExportSidecar.h"

// Progress of one stage of fingerprinting, over every file it covers.
struct HashProgress {
    const ExportProgressCallback* progress;
    ExportStage stage;
    int64_t before;   // bytes of the files fingerprinted already
    int64_t total;
};

// Fingerprints the file at `path` into `file`, named `shownPath` (made absolute). kExportOk,
// kExportCanceled, or `failure` with `message` set.
int32_t FingerprintFile(const std::string& path, const std::string& shownPath, HashProgress* hashing,
                        const std::atomic<bool>* cancel, int32_t failure, FingerprintedFile* file, std::string* message);

// The file's size; 0 when it cannot be seen.
int64_t FileSize(const std::string& path);

// The chain-of-custody record written beside an export (FILE.json): where it came from, with
// sizes and fingerprints of both files of every recording pair it was read from and of every
// file of the export, what range and what packets of each channel went into it, and which were
// damaged and left out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "export/ChannelExport.h"
#include "export/JsonWriter.h"

struct FingerprintedFile {
    std::string path;       // absolute
    int64_t size = 0;
    std::string sha256;     // lowercase hexadecimal
};

struct FingerprintedPair {
    FingerprintedFile media;
    FingerprintedFile index;
};

struct SidecarSources {
    std::vector<FingerprintedPair> recordings;   // in the set's order; one for a lone recording
    std::vector<FingerprintedFile> outputs;      // as the result's outPaths
    int64_t exportedAt = 0;   // seconds since 1970, UTC
};

// Every track of the result as "tracks": [...], as the sidecar lists them; for other JSON that
// tells of an export.
void PutExportTracks(JsonWriter& json, const ExportRequest& request, const ExportResult& result);

// The recordings cut short that the range runs into, as "cuts": [...]; nothing when none is.
void PutExportCuts(JsonWriter& json, const ExportResult& result);

std::string BuildExportSidecar(const ExportRequest& request, const ExportResult& result, const SidecarSources& sources);

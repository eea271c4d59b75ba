// What a report prints of its case, read once before anything is written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "case/CaseFile.h"

struct ReportContent {
    CaseInfo info;
    std::vector<CaseSource> sources;
    std::vector<CaseBookmark> bookmarks;
    std::vector<CaseOutput> outputs;       // the snapshots, exports and earlier reports
    std::vector<CaseLogEntry> entries;
    std::string version;                   // the program's
    int64_t madeAt = 0;                    // seconds since 1970, UTC
    std::string picturesFolder;            // its name as the report names it ("report-pictures")
};

// Reads the case into `content` (its outputs without report pictures: an earlier report names
// them). kReportOk, or kReportCaseFailed with `problem` saying why.
int32_t ReadReportContent(CaseFile& file, ReportContent* content, std::string* problem);

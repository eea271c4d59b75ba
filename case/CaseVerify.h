// Whether what a case names is as it was: every source, snapshot, export and report picture
// hashed again, and the log's chain checked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CaseFile;

struct CaseDifference {
    std::string path;     // the file that differs or is missing; empty for a log entry
    int64_t logEntry = 0; // the broken log entry's id; 0 for a file
    std::string reason;   // "missing", "changed", "size changed", "broken link"
};

// kCaseOk with `differences` empty when everything matches, kCaseOk with them listed otherwise,
// or a failure reading the case.
int32_t VerifyCase(CaseFile& file, std::vector<CaseDifference>* differences);

#include "case/CaseVerify.h"

#include <cerrno>
#include <map>

#include "case/CaseFile.h"
#include "export/Sha256.h"

namespace {

// The difference of one file from what the case holds of it, or "" when it is as it was.
std::string Compare(const std::string& path, int64_t size, const std::string& sha256)
{
    std::string hex;
    int64_t found = 0;
    if (Sha256OfFile(path, &hex, &found) != 0) {
        return errno == ENOENT || errno == ENOTDIR ? "missing" : "cannot be read";
    }
    if (found != size) {
        return "size changed";
    }
    return hex == sha256 ? std::string() : "changed";
}

void CheckFile(const std::string& path, int64_t size, const std::string& sha256,
               std::vector<CaseDifference>* differences)
{
    const std::string reason = Compare(path, size, sha256);
    if (!reason.empty()) {
        differences->push_back(CaseDifference{path, 0, reason});
    }
}

}  // namespace

int32_t VerifyCase(CaseFile& file, std::vector<CaseDifference>* differences)
{
    differences->clear();
    std::vector<CaseSource> sources;
    std::vector<CaseOutput> outputs;
    std::vector<int64_t> broken;
    int32_t read = file.Sources(&sources);
    if (read == kCaseOk) {
        read = file.Outputs(&outputs);
    }
    if (read == kCaseOk) {
        read = file.CheckChain(&broken);
    }
    if (read != kCaseOk) {
        return read;
    }
    for (const CaseSource& source : sources) {
        CheckFile(source.path, source.size, source.sha256, differences);
    }
    // A file written again (a report made anew at its old path) is as its latest record says.
    std::map<std::string, size_t> latest;
    for (size_t i = 0; i < outputs.size(); ++i) {
        latest[outputs[i].path] = i;
    }
    for (size_t i = 0; i < outputs.size(); ++i) {
        if (latest[outputs[i].path] == i) {
            CheckFile(outputs[i].path, outputs[i].size, outputs[i].sha256, differences);
        }
    }
    for (const int64_t entry : broken) {
        differences->push_back(CaseDifference{std::string(), entry, "broken link"});
    }
    return kCaseOk;
}

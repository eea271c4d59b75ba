// A case file from outside: the input is the file. Opened for reading, it is either refused with
// a code and a sentence or read whole (fields, recordings, bookmarks, files made, the log and
// its chain) with one of the case's codes, and its bytes stay as they were.
#include <unistd.h>

#include <string>
#include <vector>

#include "case/CaseFile.h"
#include "case/CaseVerify.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/ScratchPair.h"
#include "tests/support/FileBytes.h"

namespace {

std::string gPath;

bool IsCaseCode(int32_t result)
{
    return result <= kCaseOk && result >= kCaseBadInput;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    gPath = MakeScratchFolder("case") + "/input.kvrcase";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> bytes(data, data + size);
    FUZZ_CHECK(WriteFileBytes(gPath, bytes));
    {
        CaseFile file;
        const int32_t opened = file.Open(gPath, false);
        FUZZ_CHECK(opened == kCaseOk || opened == kCaseCannotOpen || opened == kCaseForeign ||
                   opened == kCaseDamaged || opened == kCaseNewer);
        FUZZ_CHECK(file.IsOpen() == (opened == kCaseOk));
        FUZZ_CHECK(file.Problem().empty() == (opened == kCaseOk));
        if (opened == kCaseOk) {
            CaseInfo info;
            std::vector<CaseSource> sources;
            std::vector<CaseBookmark> bookmarks;
            std::vector<CaseOutput> outputs;
            std::vector<CaseLogEntry> entries;
            std::vector<int64_t> broken;
            FUZZ_CHECK(IsCaseCode(file.Info(&info)));
            FUZZ_CHECK(IsCaseCode(file.Sources(&sources)));
            FUZZ_CHECK(IsCaseCode(file.Bookmarks(&bookmarks)));
            FUZZ_CHECK(IsCaseCode(file.Outputs(&outputs)));
            FUZZ_CHECK(IsCaseCode(file.Entries(&entries)));
            const int32_t checked = file.CheckChain(&broken);
            FUZZ_CHECK(IsCaseCode(checked));
            FUZZ_CHECK(checked != kCaseOk || broken.size() <= entries.size() + 1);
            CaseBookmark bookmark{0, 100, -1, {}, "t", "", {}};
            FUZZ_CHECK(file.AddBookmark(&bookmark) == kCaseReadOnly);
        }
    }
    // Opened for reading, nothing is written: not the file, and no journal beside it.
    FUZZ_CHECK(ReadFileBytes(gPath) == bytes);
    FUZZ_CHECK(access((gPath + "-journal").c_str(), F_OK) != 0);
    return 0;
}

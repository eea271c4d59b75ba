// The cache database opened on a file from outside: the input is the file. Whatever it holds, the
// cache either opens it or sets it aside, and an open cache answers every call with one of its
// codes and gives back what it keeps as it was given.
#include <algorithm>
#include <string>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "fuzz/ScratchPair.h"
#include "platform/DebugOutput.h"
#include "store/CacheDatabase.h"
#include "tests/support/FileBytes.h"

namespace {

std::string gFolder;
std::string gPath;

// Nearly every input is set aside on purpose: saying so in the system log each time would only
// slow the run.
class Silence : public DebugOutputSink {
public:
    void Write(const char*) override {}
};

Silence gSilence;

bool IsCacheCode(int32_t result)
{
    return result == kCacheOk || result == kCacheNotFound || result == kCacheUnavailable || result == kCacheFailed;
}

void CheckGet(CacheDatabase& cache, const std::string& key, const std::vector<uint8_t>* expected)
{
    std::vector<uint8_t> found{1};
    const int32_t result = cache.Get("motion", key, &found);
    FUZZ_CHECK(IsCacheCode(result));
    FUZZ_CHECK(result == kCacheOk || found.empty());
    FUZZ_CHECK(expected == nullptr || result != kCacheOk || found == *expected);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    DebugOutputSetSink(&gSilence);
    gFolder = MakeScratchFolder("cache");
    gPath = gFolder + "/cache.sqlite";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // What the last input left: the cache, SQLite's files beside it and the files set aside.
    EmptyScratchFolder(gFolder);
    FUZZ_CHECK(WriteFileBytes(gPath, std::vector<uint8_t>(data, data + size)));
    CacheDatabase cache;
    const int32_t opened = cache.Open(gPath);
    FUZZ_CHECK(opened == kCacheOk || opened == kCacheUnavailable);
    FUZZ_CHECK(cache.Available() == (opened == kCacheOk));
    FUZZ_CHECK(cache.Problem().empty() == (opened == kCacheOk));
    if (opened != kCacheOk) {
        return 0;
    }
    // What the seeds keep, then a blob of the input's own, replaced, removed, trimmed and cleared.
    CheckGet(cache, "seed 0", nullptr);
    CheckGet(cache, "seed 1", nullptr);
    const std::vector<uint8_t> blob(data, data + std::min<size_t>(size, 300));
    for (const size_t length : {blob.size(), blob.size() / 2}) {
        const std::vector<uint8_t> put(blob.begin(), blob.begin() + static_cast<std::ptrdiff_t>(length));
        const int32_t stored = cache.Put("motion", "fuzz", put.data(), put.size());
        FUZZ_CHECK(IsCacheCode(stored) && stored != kCacheNotFound);
        CheckGet(cache, "fuzz", &put);
    }
    const int64_t bytes = cache.Bytes();
    FUZZ_CHECK(cache.Available() || bytes == 0);
    FUZZ_CHECK(IsCacheCode(cache.Remove("motion", "seed 0")));
    cache.SetLimit(static_cast<int64_t>(size / 2));
    CheckGet(cache, "seed 1", nullptr);
    const int32_t cleared = cache.Clear();
    FUZZ_CHECK(IsCacheCode(cleared) && cleared != kCacheNotFound);
    FUZZ_CHECK(cleared != kCacheOk || cache.Bytes() == 0);
    CheckGet(cache, "fuzz", nullptr);
    return 0;
}

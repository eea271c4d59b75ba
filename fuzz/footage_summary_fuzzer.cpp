// The footage summary of the time axis over a recording pair from outside (the media-file
// fuzzer's layout): built from the index and each record's header, whatever they hold, its runs
// are sorted and joined as every zoom level promises, and its lanes are the channels the media
// file manager lists for the same pair.
#include <vector>

#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzQuiet.h"
#include "fuzz/ScratchPair.h"
#include "fuzz/SummaryChecks.h"
#include "recording/FootageSummary.h"
#include "recording/MediaFileMng.h"

namespace {

ScratchPair gPair;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QuietPacketReports();
    gPair = MakeScratchPair("footage");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const ScratchInput input = WriteScratchPair(gPair, data, size);
    FootageSummary summary;
    FUZZ_CHECK(BuildFootageSummary(gPair.mediaPath.c_str(), gPair.indexPath.c_str(), &summary, nullptr) == 0);
    const auto records = static_cast<int32_t>(input.indexBytes / kIndexRecordSize);
    FUZZ_CHECK(summary.records == records);
    CheckFootageSummary(summary, records);
    MediaFileMng manager;
    if (manager.Open(gPair.mediaPath.c_str(), gPair.indexPath.c_str()) == 0) {
        CheckLanesAreChannels(summary, manager);
    }
    return 0;
}

// The event index over a recording pair from outside (the media-file fuzzer's layout): every
// video packet's event record composed into its text, whatever the index, the headers and the
// records hold. The events come sorted, inside the recording and of its channels, and the
// searches of the event list and the next and previous event keys land on events that answer
// them.
#include <vector>

#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzQuiet.h"
#include "fuzz/ScratchPair.h"
#include "fuzz/SummaryChecks.h"
#include "recording/MediaFileMng.h"
#include "video/EventIndex.h"

namespace {

ScratchPair gPair;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QuietPacketReports();
    gPair = MakeScratchPair("events");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const ScratchInput input = WriteScratchPair(gPair, data, size);
    EventIndex index;
    FUZZ_CHECK(BuildEventIndex(gPair.mediaPath.c_str(), gPair.indexPath.c_str(), &index, nullptr) == 0);
    const auto records = static_cast<int32_t>(input.indexBytes / kIndexRecordSize);
    FUZZ_CHECK(index.records == records);
    CheckEventIndex(index, records, true);
    MediaFileMng manager;
    if (manager.Open(gPair.mediaPath.c_str(), gPair.indexPath.c_str()) == 0) {
        for (const RecordingEvent& event : index.events) {
            FUZZ_CHECK(IsChannelOf(manager, event.channelNumber));
        }
    }
    return 0;
}

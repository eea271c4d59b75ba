// The media file manager over a recording pair from outside: the input is written into a
// scratch media file and index file, opened read-only, and read in the order the input asks.
// Every result must be one of the manager's codes, and every packet whole and in the buffer.
#include <vector>

#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzQuiet.h"
#include "fuzz/PacketReadCheck.h"
#include "fuzz/ScratchPair.h"
#include "playback/RegisterViews.h"
#include "recording/MediaFileMng.h"
#include "tests/support/TestOwner.h"

namespace {

ScratchPair gPair;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QuietPacketReports();
    gPair = MakeScratchPair("media");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const ScratchInput input = WriteScratchPair(gPair, data, size);
    TestOwner owner;
    MediaFileMng manager;
    if (manager.Open(gPair.mediaPath.c_str(), gPair.indexPath.c_str()) != 0) {
        return 0;
    }
    RegisterChannelViews(&owner, manager);
    // A cut leaves out a tail of the index, never all of it, and only what lies past the footage.
    const RecordingCut& cut = manager.Set().parts.front().cut;
    const auto indexRecords = static_cast<int32_t>(input.indexBytes / kIndexRecordSize);
    FUZZ_CHECK(!IsCut(cut) || (cut.firstLost > 0 && cut.firstLost < indexRecords));
    FUZZ_CHECK(manager.RecordCount() == (IsCut(cut) ? cut.firstLost : indexRecords));
    // The buffer is the reader's capacity exactly: a write past it is caught.
    static std::vector<uint8_t> buffer(kMediaReadCapacity);
    for (uint8_t read : input.reads) {
        switch (read >> 6) {
        case 0:
            CheckManagerRead(manager.ReadNext(buffer.data()), buffer);
            break;
        case 1:
            CheckManagerRead(manager.ReadPrevious(buffer.data()), buffer);
            break;
        case 2: {
            CheckManagerRead(manager.ReadAt(PickedPosition(manager.RecordCount(), read), buffer.data()), buffer);
            break;
        }
        default: {
            const int32_t scanned = manager.ScanIndex();
            FUZZ_CHECK(scanned == 0 || scanned == kMediaScanFailed);
            FUZZ_CHECK(manager.channelCount >= 0 && manager.channelCount <= kMaxChannels);
            break;
        }
        }
    }
    manager.Close();
    return 0;
}

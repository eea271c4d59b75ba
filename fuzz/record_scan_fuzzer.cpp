// The scan reader of a recording pair from outside, and the export's plan read through it: the
// input (the media-file fuzzer's layout) is written into a scratch pair, which is scanned and
// read at the records the input asks for, then planned for export on each of its video channels.
// Every read must stay inside the index as it was opened and every header inside its window.
#include <string>
#include <vector>

#include "Tav/TavPacketUtil.h"
#include "export/ExportPlan.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzQuiet.h"
#include "fuzz/ScratchPair.h"
#include "recording/RecordScan.h"

namespace {

ScratchPair gPair;

// Reads records around `position`, into a block of exactly the size asked for.
void ReadRecordsAround(RecordScan& scan, int32_t position, int32_t count)
{
    std::vector<IndexRecord> records(static_cast<size_t>(count));
    const int32_t read = ReadScanRecords(scan, position, count, records.data());
    FUZZ_CHECK(read >= 0 && read <= count);
    FUZZ_CHECK(read == 0 || (position >= 0 && position + read <= scan.recordCount));
    for (int32_t i = 0; i < read; ++i) {
        for (const bool withOptions : {false, true}) {
            const uint8_t* packet = ScanPacketAt(scan, IndexRecordOffset(records[static_cast<size_t>(i)]), withOptions);
            if (packet == nullptr) {
                continue;
            }
            FUZZ_CHECK(packet >= scan.window.data());
            FUZZ_CHECK(packet + kTavHeaderSize <= scan.window.data() + scan.windowLength);
        }
    }
}

void PlanEveryChannel(int32_t recordCount, uint8_t bounds)
{
    ExportRequest request;
    request.mediaPath = gPair.mediaPath;
    const RecordingSet set = SingleRecordingSet(gPair.mediaPath, gPair.indexPath, recordCount);
    std::vector<int32_t> channels;
    std::string message;
    if (VideoChannelsOf(set, &channels, &message) != kExportOk) {
        return;
    }
    // A range from a record in the first half and to one in the second, or the whole.
    if ((bounds & 1) != 0 && recordCount > 0) {
        request.fromRecord = recordCount * (bounds >> 4) / 32;
        request.toRecord = recordCount - 1 - recordCount * ((bounds >> 1) & 7) / 16;
    }
    std::vector<ExportPlan> plans;
    std::vector<int32_t> withoutVideo;
    if (PlanExports(set, request, channels, &plans, &message, &withoutVideo) != kExportOk) {
        return;
    }
    for (const ExportPlan& plan : plans) {
        FUZZ_CHECK(plan.first >= 0 && plan.first <= plan.last && plan.last < recordCount);
        FUZZ_CHECK(plan.run >= 0 && plan.run < plan.runs);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QuietPacketReports();
    gPair = MakeScratchPair("scan");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const ScratchInput input = WriteScratchPair(gPair, data, size);
    RecordScan scan;
    if (OpenRecordScan(gPair.mediaPath.c_str(), gPair.indexPath.c_str(), &scan) != 0) {
        return 0;
    }
    FUZZ_CHECK(scan.recordCount == static_cast<int32_t>(input.indexBytes / kIndexRecordSize));
    for (uint8_t read : input.reads) {
        // 1 to 4 records.
        ReadRecordsAround(scan, PickedPosition(scan.recordCount, read), 1 + (read >> 6));
    }
    int32_t visited = 0;
    FUZZ_CHECK(VisitIndexRecords(scan, nullptr, [](const IndexRecord&, int32_t) {}, &visited) == 0);
    FUZZ_CHECK(visited == scan.recordCount);
    PlanEveryChannel(scan.recordCount, input.reads.empty() ? 0 : input.reads.front());
    return 0;
}

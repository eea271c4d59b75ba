// The test of a recording at opening, on a pair from outside (the media-file fuzzer's layout):
// it decides with one of its documented reasons, and what it takes for a packet is what the
// packet reader reads: at the offsets the input's read bytes pick, PacketProblem finds no
// problem exactly where the reader reads the packet whole from the same bytes.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "Tav/TavPacketUtil.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzQuiet.h"
#include "fuzz/ScratchPair.h"
#include "recording/MediaFileMng.h"
#include "recording/RecordingCheck.h"

namespace {

ScratchPair gPair;

// The media file's bytes from an offset on, as the packet reader takes them.
class BytesFrom : public TavByteSource {
public:
    BytesFrom(const std::vector<uint8_t>& bytes, size_t at) : bytes(bytes), at(at) {}
    int32_t ReadChunk(void* destination, size_t count, const char*) override
    {
        if (count > bytes.size() - at) {
            return 0;
        }
        memcpy(destination, bytes.data() + at, count);
        at += count;
        return static_cast<int32_t>(count);
    }

private:
    const std::vector<uint8_t>& bytes;
    size_t at;
};

void CheckPacketAt(const std::vector<uint8_t>& media, size_t offset)
{
    const size_t got = std::min(media.size() - offset, static_cast<size_t>(kTavHeaderSize));
    std::vector<uint8_t> header(media.begin() + static_cast<std::ptrdiff_t>(offset),
                                media.begin() + static_cast<std::ptrdiff_t>(offset + got));
    const int32_t problem = PacketProblem(static_cast<int64_t>(offset), static_cast<int64_t>(media.size()),
                                          header.data(), static_cast<int64_t>(got));
    FUZZ_CHECK(problem == kFailureNone || problem == kFailureCutShort || problem == kFailureNoHeader);
    static std::vector<uint8_t> buffer(kMediaReadCapacity);
    BytesFrom source(media, offset);
    const int32_t length = TavReadPacketFrom(source, buffer.data(), kMediaReadCapacity);
    FUZZ_CHECK((problem == kFailureNone) == (length > 0));
    FUZZ_CHECK(problem != kFailureNone || static_cast<uint32_t>(length) == TavGetTotalLength(header.data()));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QuietPacketReports();
    gPair = MakeScratchPair("check");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const ScratchInput input = WriteScratchPair(gPair, data, size);
    const std::vector<uint8_t> media = ReadFileBytes(gPair.mediaPath);
    for (uint8_t read : input.reads) {
        if (!media.empty()) {
            CheckPacketAt(media, media.size() * read / 256);
        }
    }

    RecordingFailure failure;
    const int32_t checked = CheckRecordingStartOf(gPair.mediaPath.c_str(), gPair.indexPath.c_str(), &failure);
    const auto records = static_cast<int32_t>(input.indexBytes / kIndexRecordSize);
    if (checked == 0) {
        FUZZ_CHECK(failure.code == kFailureNone);
        return 0;
    }
    FUZZ_CHECK(checked == -1 && !media.empty() && records > 0);
    FUZZ_CHECK(failure.code == kFailureNotARecording || failure.code == kFailureCutShort ||
               failure.code == kFailureMediaUnread || failure.code == kFailureIndexUnread);
    FUZZ_CHECK(failure.probed > 0 && failure.probed <= kRecordingProbeRecords && failure.probed <= records);
    FUZZ_CHECK(failure.code != kFailureNotARecording || failure.detail == kFailurePastEnd ||
               failure.detail == kFailureNoHeader);
    FUZZ_CHECK(!FailureReason(failure).empty());
    return 0;
}

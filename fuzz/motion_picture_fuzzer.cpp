// Motion analysis of pictures from outside: a run of length-prefixed packets, analysed two ways.
// First each is decoded as JPEG luma at a reduced size by the decompressor's scaling, reduced to
// the motion samples and compared with the picture before. Then the packets, their lengths made
// to pass the packet reader, are written as a recording, an index record each (the channel from
// the packet's header, a key frame's kind where the header says the picture stands alone), and
// the motion indexes of its cameras are built over both passes as the motion window builds them,
// decoding JPEG, MPEG-4 and H.264 alike. Damaged pictures are passed over: what is built names
// each camera's own records in order at their packets' times, and the cache keeps it as it is.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

#include "Tav/TavPacketUtil.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzQuiet.h"
#include "fuzz/PacketLengths.h"
#include "fuzz/ScratchPair.h"
#include "motion/MotionGrid.h"
#include "motion/MotionIndexBlob.h"
#include "motion/MotionIndexBuilder.h"
#include "recording/CaptionText.h"
#include "recording/MediaFileMng.h"
#include "recording/RecordingWriter.h"
#include "video/JpegDecoder.h"

namespace {

// The cameras whose indexes are built, at most: the decoders are made afresh for every input.
constexpr size_t kMostCameras = 4;

JpegDecoder* gDecoder = nullptr;
std::vector<uint8_t> gGray(2048 * 1536);
ScratchPair gPair;

void AnalyseJpegRun(const std::vector<std::vector<uint8_t>>& packets)
{
    MotionLuma before;
    bool any = false;
    for (const std::vector<uint8_t>& packet : packets) {
        int32_t fullWidth = 0;
        int32_t fullHeight = 0;
        int32_t width = 0;
        int32_t height = 0;
        if (ReadJpegGrayScaled(gDecoder, packet.data(), static_cast<uint32_t>(packet.size()), kMotionLumaWidth * 2,
                               kMotionLumaHeight * 2, gGray.data(), gGray.size(), &fullWidth, &fullHeight, &width,
                               &height) != 0) {
            continue;
        }
        FUZZ_CHECK(width > 0 && height > 0 && width <= fullWidth && height <= fullHeight);
        FUZZ_CHECK(static_cast<size_t>(width) * static_cast<size_t>(height) <= gGray.size());
        MotionLuma luma;
        if (ReduceLuma(gGray.data(), width, height, width, &luma) != 0) {
            continue;
        }
        uint8_t cells[kMotionCells];
        if (any) {
            CellChanges(before, luma, cells);
        }
        before = luma;
        any = true;
    }
}

// The recording the packets make: each packet whole, after the one before.
struct WrittenRecording {
    std::vector<std::vector<uint8_t>> packets;   // by record
    std::vector<int32_t> channelOf;              // each record's channel number
    std::vector<int32_t> cameras;                // in order of their first record
};

WrittenRecording WriteRecording(const std::vector<std::vector<uint8_t>>& chunks)
{
    WrittenRecording written;
    RecordingWriter writer;
    FUZZ_CHECK(writer.Create(gPair.mediaPath, gPair.indexPath) == 0);
    for (std::vector<uint8_t> packet : chunks) {
        if (packet.size() < kFuzzLeastPacket) {
            continue;
        }
        MakeLengthsAgree(&packet);
        const auto offset = static_cast<uint32_t>(writer.MediaOffset());
        const uint8_t kind = TavIsKeyFrame(packet.data()) ? 0x00 : 0x20;
        const IndexRecord record =
            MakeIndexRecord(TavGetUnit(packet.data()), TavGetChannel(packet.data()), kind, offset);
        FUZZ_CHECK(writer.WriteMediaBytes(packet.data(), packet.size()) == 0 && writer.WriteIndexRecord(record) == 0);
        const int32_t channel = IndexRecordChannelNumber(record);
        written.channelOf.push_back(channel);
        if (written.cameras.size() < kMostCameras &&
            std::find(written.cameras.begin(), written.cameras.end(), channel) == written.cameras.end()) {
            written.cameras.push_back(channel);
        }
        written.packets.push_back(std::move(packet));
    }
    FUZZ_CHECK(writer.Close() == 0);
    return written;
}

void CheckBuiltIndex(const MotionIndex& index, int32_t camera, const WrittenRecording& written)
{
    FUZZ_CHECK(index.channel == camera && index.pass == MotionPass::kEveryPicture);
    FUZZ_CHECK(index.pictures.empty() || (index.pictureWidth > 0 && index.pictureHeight > 0));
    int32_t before = -1;
    for (size_t i = 0; i < index.pictures.size(); ++i) {
        const MotionPicture& picture = index.pictures[i];
        FUZZ_CHECK(picture.record > before && static_cast<size_t>(picture.record) < written.packets.size());
        before = picture.record;
        FUZZ_CHECK(written.channelOf[static_cast<size_t>(picture.record)] == camera);
        FUZZ_CHECK(picture.time == PacketWallClock(written.packets[static_cast<size_t>(picture.record)].data()));
        for (const uint8_t cell : picture.cells) {
            FUZZ_CHECK(i > 0 ? cell == 0 || cell >= kMotionStoredFloor : cell == 0);
        }
    }
    // The cache gives back what was built, cell for cell.
    std::vector<uint8_t> blob;
    EncodeMotionIndex(index, &blob);
    MotionIndex kept;
    FUZZ_CHECK(DecodeMotionIndex(blob.data(), blob.size(), &kept) == kMotionBlobOk);
    FUZZ_CHECK(kept.channel == index.channel && kept.pictures.size() == index.pictures.size());
    for (size_t i = 0; i < kept.pictures.size(); ++i) {
        FUZZ_CHECK(kept.pictures[i].record == index.pictures[i].record && kept.pictures[i].time == index.pictures[i].time);
        FUZZ_CHECK(std::equal(std::begin(kept.pictures[i].cells), std::end(kept.pictures[i].cells),
                              std::begin(index.pictures[i].cells)));
    }
}

void BuildIndexes(const std::vector<std::vector<uint8_t>>& chunks)
{
    const WrittenRecording written = WriteRecording(chunks);
    const MotionReaderOpener open = [](MediaFileMng& reader) {
        return reader.Open(gPair.mediaPath.c_str(), gPair.indexPath.c_str());
    };
    int32_t passes = 0;
    const MotionPassEnded passEnded = [&passes](MotionPass pass, const std::vector<MotionIndex>&) {
        FUZZ_CHECK(static_cast<int32_t>(pass) == ++passes);
    };
    std::vector<MotionIndex> indexes;
    const int32_t built =
        BuildMotionIndexes(open, written.cameras, MotionPass::kEveryPicture, 1, nullptr, passEnded, &indexes);
    FUZZ_CHECK(built == kMotionBuildOk || built == kMediaOpenFailed);
    if (built != kMotionBuildOk) {
        // Refused at opening: nothing else is read.
        FUZZ_CHECK(passes == 0);
        return;
    }
    FUZZ_CHECK(passes == 2 && indexes.size() == written.cameras.size());
    for (size_t i = 0; i < indexes.size(); ++i) {
        CheckBuiltIndex(indexes[i], written.cameras[i], written);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QuietPacketReports();
    av_log_set_level(AV_LOG_QUIET);
    gDecoder = CreateJpegDecoder();
    FUZZ_CHECK(gDecoder != nullptr);
    gPair = MakeScratchPair("motion");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    std::vector<std::vector<uint8_t>> chunks;
    while (input.Remaining() > 0) {
        chunks.push_back(input.Chunk());
    }
    AnalyseJpegRun(chunks);
    BuildIndexes(chunks);
    return 0;
}

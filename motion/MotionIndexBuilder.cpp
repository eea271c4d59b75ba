#include "motion/MotionIndexBuilder.h"

#include <algorithm>
#include <memory>
#include <thread>

#include "Tav/TavPacketUtil.h"
#include "motion/MotionIndexBlob.h"
#include "recording/CaptionText.h"
#include "recording/IndexRecord.h"
#include "recording/MediaFileMng.h"
#include "video/DecodedFrame.h"
#include "video/FrameDecoder.h"
#include "video/JpegDecoder.h"
#include "video/PlanarPicture.h"

namespace {

constexpr int64_t kAnalysisSpacing = 100 / kMotionPicturesPerSecond;   // hundredths
// The first pass looks at about a key frame a second: a JPEG camera's every picture is one.
constexpr int64_t kKeyFrameSpacing = 90;
// A JPEG picture is decoded at the smallest scale of at least twice the motion samples a side.
constexpr int32_t kJpegLumaCapacity = 2048 * 1536;

// One camera's decoding and the picture last analysed.
struct CameraPass {
    FrameDecoder* decoder = nullptr;
    int32_t lastSequence = -1;   // -1: waiting for a key frame
    bool analysedAny = false;
    int64_t lastAnalysed = 0;
    MotionLuma previous;
    MotionIndex index;
    ~CameraPass() { DestroyFrameDecoder(decoder); }
};

struct Decoding {
    DecodedFrame frame;   // stream pictures stay in their decoders' planes: never written
    JpegDecoder* jpeg = nullptr;
    std::vector<uint8_t> gray = std::vector<uint8_t>(kJpegLumaCapacity);
    std::vector<uint8_t> packet = std::vector<uint8_t>(kMediaReadCapacity);
    ~Decoding()
    {
        FreeFramePixels(&frame);
        FreeJpegDecoder(jpeg);
    }
};

// The picture's motion samples into `luma` and its own size; false when it yields none.
bool LumaOf(Decoding& decoding, CameraPass& camera, const uint8_t* packet, int32_t length, MotionLuma* luma,
            int32_t* width, int32_t* height)
{
    if (TavIsJpeg(packet)) {
        int32_t w = 0;
        int32_t h = 0;
        return decoding.jpeg != nullptr &&
               ReadJpegGrayScaled(decoding.jpeg, packet, static_cast<uint32_t>(length), kMotionLumaWidth * 2,
                                  kMotionLumaHeight * 2, decoding.gray.data(), decoding.gray.size(), width, height, &w,
                                  &h) == 0 &&
               ReduceLuma(decoding.gray.data(), w, h, w, luma) == 0;
    }
    const uint64_t before = StreamPicturesDecoded(camera.decoder);
    if (DecodeVideoPacket(packet, static_cast<uint32_t>(length), camera.decoder, &decoding.frame, false) !=
            kDecodeOk ||
        StreamPicturesDecoded(camera.decoder) == before) {
        return false;
    }
    const PlanarPicture planes = DecodedPlanes(camera.decoder);
    *width = planes.width;
    *height = planes.height;
    return ReduceLuma(planes.data[0], planes.width, planes.height, planes.linesize[0], luma) == 0;
}

// Whether a stream packet follows the one before (a gap waits for the next key frame).
bool InSequence(CameraPass& camera, const uint8_t* packet, bool keyFramesOnly)
{
    if (TavIsJpeg(packet) || keyFramesOnly) {
        return true;
    }
    const int32_t sequence = TavGetSequence(packet);
    if (sequence != 0 && (camera.lastSequence == -1 || sequence != camera.lastSequence + 1)) {
        camera.lastSequence = -1;
        return false;
    }
    camera.lastSequence = sequence;
    return true;
}

void Analyse(CameraPass& camera, const MotionLuma& luma, int32_t width, int32_t height, int32_t record, int64_t time)
{
    MotionPicture picture;
    picture.record = record;
    picture.time = time;
    if (camera.analysedAny) {
        CellChanges(camera.previous, luma, picture.cells);
        // What the cache would not keep is not kept here either: a query gives the same answer
        // from memory and from the cache.
        for (uint8_t& cell : picture.cells) {
            cell = cell < kMotionStoredFloor ? 0 : cell;
        }
    }
    camera.previous = luma;
    camera.analysedAny = true;
    camera.lastAnalysed = time;
    camera.index.pictureWidth = width;
    camera.index.pictureHeight = height;
    camera.index.pictures.push_back(picture);
}

// One thread's cameras through one pass over the records: key frames only, or every picture at
// the analysis rate.
class PassRunner {
public:
    PassRunner(MediaFileMng& recording, const std::vector<int32_t>& channels, ScanProgress* progress)
        : recording(recording), channels(channels), progress(progress)
    {
    }

    int32_t Run(MotionPass pass, std::vector<std::unique_ptr<CameraPass>>& cameras, Decoding& decoding)
    {
        const bool keyFramesOnly = pass == MotionPass::kKeyFrames;
        const int32_t count = recording.RecordCount();
        for (int32_t position = 0; position < count; ++position) {
            if (progress != nullptr) {
                if (progress->cancel.load(std::memory_order_relaxed)) {
                    return kMotionBuildCancelled;
                }
                progress->done.fetch_add(1, std::memory_order_relaxed);
            }
            IndexRecord record{};
            if (recording.ReadRecordAt(position, &record) != 0 || !IndexKindIsVideo(record.kind) ||
                (keyFramesOnly && !IndexKindStopsBackward(record.kind))) {
                continue;
            }
            const auto slot = std::find(channels.begin(), channels.end(), IndexRecordChannelNumber(record));
            if (slot == channels.end() || (keyFramesOnly && !KeyFrameHeader(record))) {
                continue;
            }
            Take(*cameras[static_cast<size_t>(slot - channels.begin())], decoding, position, keyFramesOnly);
        }
        return kMotionBuildOk;
    }

private:
    // Some recorders give every picture a key frame's kind: the header tells, for a read of 60
    // bytes instead of the packet.
    bool KeyFrameHeader(const IndexRecord& record)
    {
        uint8_t header[kTavHeaderSize];
        return recording.ReadHeaderAt(IndexRecordOffset(record), header) == 0 &&
               (TavIsJpeg(header) || TavGetSequence(header) == 0);
    }

    void Take(CameraPass& camera, Decoding& decoding, int32_t position, bool keyFramesOnly)
    {
        const int32_t length = recording.ReadAt(position, decoding.packet.data());
        const uint8_t* packet = decoding.packet.data();
        if (length < kTavHeaderSize || !TavIsVideo(packet) ||
            (keyFramesOnly && !TavIsJpeg(packet) && TavGetSequence(packet) != 0) ||
            !InSequence(camera, packet, keyFramesOnly)) {
            return;   // the index called it a key frame, the packet does not
        }
        const int64_t time = PacketWallClock(packet);
        const bool due = !camera.analysedAny || time < camera.lastAnalysed ||
                         time - camera.lastAnalysed >= (keyFramesOnly ? kKeyFrameSpacing : kAnalysisSpacing);
        // A picture not analysed is not decoded when nothing after it needs it.
        if (!due && (TavIsJpeg(packet) || keyFramesOnly)) {
            return;
        }
        MotionLuma luma;
        int32_t width = 0;
        int32_t height = 0;
        if (!LumaOf(decoding, camera, packet, length, &luma, &width, &height)) {
            if (!TavIsJpeg(packet)) {
                camera.lastSequence = -1;
            }
            return;
        }
        if (due) {
            Analyse(camera, luma, width, height, position, time);
        }
    }

    MediaFileMng& recording;
    const std::vector<int32_t>& channels;
    ScanProgress* progress;
};

// One pass of one thread's share of the cameras, into their places in `indexes`.
int32_t RunShare(const MotionReaderOpener& open, const std::vector<int32_t>& channels, const std::vector<size_t>& slots,
                 MotionPass pass, ScanProgress* progress, std::vector<MotionIndex>* indexes)
{
    MediaFileMng reader;
    const int32_t opened = open(reader);
    if (opened != 0) {
        return opened;
    }
    Decoding decoding;
    decoding.jpeg = CreateJpegDecoder();
    if (!AllocateFramePixels(&decoding.frame) || decoding.jpeg == nullptr) {
        return kMotionBuildNoMemory;
    }
    std::vector<int32_t> mine;
    std::vector<std::unique_ptr<CameraPass>> cameras;
    for (const size_t slot : slots) {
        mine.push_back(channels[slot]);
        cameras.push_back(std::make_unique<CameraPass>());
        cameras.back()->decoder = CreateFrameDecoder();
        cameras.back()->index.channel = channels[slot];
        if (cameras.back()->decoder == nullptr) {
            return kMotionBuildNoMemory;
        }
    }
    PassRunner runner(reader, mine, progress);
    const int32_t result = runner.Run(pass, cameras, decoding);
    if (result != kMotionBuildOk) {
        return result;
    }
    for (size_t i = 0; i < slots.size(); ++i) {
        cameras[i]->index.pass = pass;
        (*indexes)[slots[i]] = std::move(cameras[i]->index);
    }
    return kMotionBuildOk;
}

}  // namespace

int32_t BuildMotionIndexes(const MotionReaderOpener& open, const std::vector<int32_t>& channels, MotionPass upTo,
                           int32_t threads, ScanProgress* progress, const MotionPassEnded& passEnded,
                           std::vector<MotionIndex>* indexes)
{
    indexes->assign(channels.size(), MotionIndex{});
    for (size_t i = 0; i < channels.size(); ++i) {
        (*indexes)[i].channel = channels[i];
    }
    const int32_t passes = upTo == MotionPass::kEveryPicture ? 2 : upTo == MotionPass::kKeyFrames ? 1 : 0;
    // The cameras dealt out in turn: each thread decodes its own, reading the records by itself.
    const size_t shares = std::clamp<size_t>(static_cast<size_t>(std::max(threads, 1)), 1, std::max<size_t>(channels.size(), 1));
    std::vector<std::vector<size_t>> slots(shares);
    for (size_t i = 0; i < channels.size(); ++i) {
        slots[i % shares].push_back(i);
    }
    if (progress != nullptr) {
        MediaFileMng counter;
        progress->done = 0;
        progress->total = open(counter) == 0 ? counter.RecordCount() * passes * static_cast<int32_t>(shares) : 0;
    }
    for (int32_t number = 1; number <= passes; ++number) {
        const auto pass = static_cast<MotionPass>(number);
        std::vector<MotionIndex> built(channels.size());
        std::vector<int32_t> results(shares, kMotionBuildOk);
        std::vector<std::thread> workers;
        for (size_t share = 1; share < shares; ++share) {
            workers.emplace_back([&, share] {
                results[share] = RunShare(open, channels, slots[share], pass, progress, &built);
            });
        }
        results[0] = RunShare(open, channels, slots[0], pass, progress, &built);
        for (std::thread& worker : workers) {
            worker.join();
        }
        for (const int32_t result : results) {
            if (result != kMotionBuildOk) {
                return result;
            }
        }
        *indexes = std::move(built);
        if (passEnded) {
            passEnded(pass, *indexes);
        }
    }
    return kMotionBuildOk;
}

#include "video/CameraFeed.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

#include "Tav/TavPacketUtil.h"
#include "platform/Clock.h"
#include "recording/MediaFileMng.h"
#include "video/ComposerLayout.h"
#include "video/EventText.h"
#include "video/FrameAdjustments.h"
#include "video/FrameDecoder.h"
#include "video/PicturePlacement.h"

namespace {

// Room for every item's text and its space, so composing never allocates.
constexpr size_t kOverlayTextReserve = kMaxComposerItems * kComposerTextCapacity;

// A period of the shown-pictures cap, in the units its phase is counted in.
constexpr uint64_t kPeriodUnits = 1000;

// How long a view's packets must stop before the picture the cap left unshown is shown without
// them: while they flow, the next picture shown takes its place on the decoding thread.
constexpr uint32_t kStrandedAfterMs = 100;

// A JPEG packet kept whole: as long as the longest the reader gives.
constexpr size_t kKeptPacketCapacity = std::max<size_t>(kMediaReadCapacity, kKeptHeadCapacity);

static_assert(kKeptHeadCapacity >= static_cast<size_t>(kTavHeaderSize), "a kept head holds the whole header");

// Zeroes the first `bytes` of the buffer. Whole pages go back to the system (they read as zero
// again), so a cleared view costs no memory for what it once showed.
void ClearDrawnPixels(uint8_t* pixels, size_t bytes)
{
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t start = reinterpret_cast<uintptr_t>(pixels);
    const uintptr_t end = start + bytes;
    const uintptr_t firstPage = (start + page - 1) / page * page;
    const uintptr_t lastPage = end / page * page;
    if (firstPage >= lastPage || madvise(reinterpret_cast<void*>(firstPage), lastPage - firstPage, MADV_DONTNEED) != 0) {
        memset(pixels, 0, bytes);
        return;
    }
    memset(pixels, 0, firstPage - start);
    memset(reinterpret_cast<void*>(lastPage), 0, end - lastPage);
}

}  // namespace

CameraFeed::CameraFeed()
{
    overlayText.reserve(kOverlayTextReserve);
}

CameraFeed::~CameraFeed()
{
    Destroy();
}

int32_t CameraFeed::Create(bool clearPixels)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    if (decoder == nullptr) {
        decoder = CreateFrameDecoder();
    }
    if (decoder == nullptr || !AllocateFramePixels(&frame)) {
        return -1;
    }
    // Without it every picture is shown, as with no cap.
    if (keptPacket == nullptr) {
        keptPacket = new (std::nothrow) uint8_t[kKeptPacketCapacity];
    }
    kept = Kept::kNothing;
    everShown = false;
    // Without it the view scales the frame as it paints.
    if (shown.pixels == nullptr) {
        AllocateFramePixels(&shown);
    }
    shownReady = false;
    drawnBytes = 0;
    frameIsDecoderPicture = false;
    framePending = false;
    stepDecoderRecord = -1;
    if (clearPixels) {
        memset(frame.pixels, 0, kFramePixelCapacity);
    }
    hasFrame = 0;
    return 0;
}

void CameraFeed::Destroy()
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    DestroyFrameDecoder(decoder);
    decoder = nullptr;
    FreeFramePixels(&frame);
    FreeFramePixels(&shown);
    FreePictureScaler(&shownScaler);
    delete[] keptPacket;
    keptPacket = nullptr;
    kept = Kept::kNothing;
    shownReady = false;
    framePending = false;
    drawnBytes = 0;
    hasFrame = 0;
    DropHeldPictures();
}

bool CameraFeed::PassesSequenceCheck(const uint8_t* packet)
{
    if (TavIsJpeg(packet)) {
        return true;
    }
    // After a gap nothing is shown until the next key frame (sequence 0).
    const int32_t sequence = TavGetSequence(packet);
    if (sequence != 0 && (lastSequence == -1 || sequence != lastSequence + 1)) {
        lastSequence = -1;
        return false;
    }
    lastSequence = sequence;
    return true;
}

int32_t CameraFeed::TakeVideo(const uint8_t* packet, uint32_t length, const FeedSettings& settings,
                              bool* captionChanged, bool moreComing)
{
    *captionChanged = false;
    std::lock_guard<std::recursive_mutex> guard(lock);
    if (!Ready()) {
        return kFeedNoFrameBuffer;
    }
    ApplyKeyFramesOnly();
    if (!PassesSequenceCheck(packet)) {
        return kFeedPacketDropped;
    }
    stepDecoderRecord = -1;   // normal play moves the decoder on
    const uint32_t now = ClockNowMs();
    lastTakenMs = now;
    if (!ShowsNextPicture(settings, moreComing, now) && KeepsUnshown(packet, length)) {
        return DecodeUnshown(packet, length);
    }
    const uint64_t decodedBefore = StreamPicturesDecoded(decoder);
    const int32_t result = Decode(packet, length, ForShowing(settings));
    if (result == kDecodeOk && keyFramesOnlyInForce && !TavIsJpeg(packet) &&
        StreamPicturesDecoded(decoder) == decodedBefore) {
        return kFeedNotShown;   // skipped for not being a key frame
    }
    kept = Kept::kNothing;
    NoteDrawnBytes();
    FinishPicture(packet, result, settings, captionChanged);
    NoteShownAt(settings, now);
    return result;
}

void CameraFeed::ApplyKeyFramesOnly()
{
    const bool asked = keyFramesOnlyAsked.load(std::memory_order_relaxed);
    // The pictures skipped left the decoder without the references of those that follow.
    if (keyFramesOnlyInForce && !asked) {
        lastSequence = -1;
    }
    keyFramesOnlyInForce = asked;
    decoder->keyFramesOnly = asked;
}

// Why a cap: a screen shows no more pictures than its refresh rate (the user interface passes it,
// 60 by default), so at high speeds converting and repainting every picture decoded would only
// take the decoding threads' time from the decodes that keep play on time. Wall time is cut into
// periods of 1/shownPerSecond s and each period shows one picture at most (the first decoded in
// it), so no wall second ever shows more. A picture with more of its view's packets already
// waiting is also left unshown until a whole period has passed since the last one shown: a newer
// picture comes at once to take its place.
bool CameraFeed::ShowsNextPicture(const FeedSettings& settings, bool moreComing, uint32_t now) const
{
    if (settings.shownPerSecond == 0 || !everShown || keptPacket == nullptr ||
        showEveryPicture.load(std::memory_order_relaxed)) {
        return true;
    }
    const uint64_t elapsed = UnitsSinceShown(settings, now);
    if (shownPhase + elapsed < kPeriodUnits) {
        return false;   // still the period of the last picture shown
    }
    return !moreComing || elapsed >= kPeriodUnits;
}

uint64_t CameraFeed::UnitsSinceShown(const FeedSettings& settings, uint32_t now) const
{
    return static_cast<uint64_t>(now - lastShownMs) * settings.shownPerSecond;
}

int32_t CameraFeed::UnshownPictureWaitMs(const FeedSettings& settings)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    if (kept == Kept::kNothing) {
        return -1;
    }
    if (settings.shownPerSecond == 0 || !everShown) {
        return 0;
    }
    const uint32_t now = ClockNowMs();
    const uint32_t sinceTaken = now - lastTakenMs;
    const int32_t strandedWait = sinceTaken >= kStrandedAfterMs ? 0 : static_cast<int32_t>(kStrandedAfterMs - sinceTaken);
    const uint64_t passed = shownPhase + UnitsSinceShown(settings, now);
    if (passed >= kPeriodUnits) {
        return strandedWait;
    }
    return std::max(strandedWait, static_cast<int32_t>((kPeriodUnits - passed + settings.shownPerSecond - 1) /
                                                       settings.shownPerSecond));
}

void CameraFeed::NoteShownAt(const FeedSettings& settings, uint32_t now)
{
    const uint64_t elapsed = UnitsSinceShown(settings, now);
    shownPhase = everShown ? static_cast<uint32_t>((shownPhase + elapsed) % kPeriodUnits) : 0;
    lastShownMs = now;
    everShown = true;
}

// Whether the cap may leave the packet's picture unshown: only when ShowLatest can bring it back.
// Other packets (no picture, or a JPEG one too long to keep) are taken as if there were no cap.
bool CameraFeed::KeepsUnshown(const uint8_t* packet, uint32_t length) const
{
    if (TavIsMpeg4(packet) || TavIsH264(packet)) {
        return true;
    }
    return TavIsJpeg(packet) && length <= kKeptPacketCapacity;
}

// A stream picture not shown stays in the decoder's planes, for the pictures of its group that
// follow and for ShowLatest; a JPEG picture is not decoded, its packet is kept instead.
int32_t CameraFeed::DecodeUnshown(const uint8_t* packet, uint32_t length)
{
    if (TavIsJpeg(packet)) {
        memcpy(keptPacket, packet, length);
        keptLength = length;
        kept = Kept::kJpegPacket;
        return kFeedNotShown;
    }
    const uint64_t decodedBefore = StreamPicturesDecoded(decoder);
    if (Decode(packet, length, FramePixels::kNone) == kDecodeOk && StreamPicturesDecoded(decoder) != decodedBefore) {
        KeepHead(packet, length);
        kept = Kept::kStreamPicture;
    } else if (kept == Kept::kJpegPacket) {
        // Decoding it now would release the stream decoder the pictures that follow need.
        kept = Kept::kNothing;
    }
    return kFeedNotShown;
}

// The header and the option area it announces, zero where the packet handed over is shorter:
// all that the caption and the overlay read.
void CameraFeed::KeepHead(const uint8_t* packet, uint32_t length)
{
    const size_t wanted = std::min<size_t>(
        std::max<size_t>(kTavHeaderSize, 4 + static_cast<size_t>(TavGetHeaderLength(packet))), kKeptHeadCapacity);
    const size_t copied = std::min<size_t>(wanted, length);
    memcpy(keptPacket, packet, copied);
    memset(keptPacket + copied, 0, wanted - copied);
}

const uint8_t* CameraFeed::ShowLatest(const FeedSettings& settings, bool* captionChanged)
{
    *captionChanged = false;
    std::lock_guard<std::recursive_mutex> guard(lock);
    showEveryPicture.store(true, std::memory_order_relaxed);
    if (!Ready() || kept == Kept::kNothing) {
        return nullptr;
    }
    const Kept what = kept;
    kept = Kept::kNothing;
    int32_t result = kDecodeOk;
    if (what == Kept::kJpegPacket) {
        result = Decode(keptPacket, keptLength, FramePixels::kNow);
    } else if (ConvertKeptPicture(decoder, &frame) == 0) {
        frameIsDecoderPicture = true;
        framePending = false;
    } else {
        return nullptr;
    }
    NoteDrawnBytes();
    FinishPicture(keptPacket, result, settings, captionChanged);
    NoteShownAt(settings, ClockNowMs());
    return keptPacket;
}

void CameraFeed::ComposeOverlayText(const uint8_t* packet, const FeedSettings& settings)
{
    if (settings.composer == nullptr || settings.composerLayout == nullptr) {
        return;
    }
    // A packet without a record to show leaves the text as it was.
    ComposeEventText(packet, *settings.composer, *settings.composerLayout, settings.overlaySourceMask,
                     EventTextJoin::kEachItemThenBlank, &overlayText);
}

void CameraFeed::NoteDrawnBytes()
{
    if (FrameSizeFits(frame.width, frame.height)) {
        drawnBytes = std::max(drawnBytes, static_cast<size_t>(frame.width) * frame.height * 3);
    }
}

void CameraFeed::Reset()
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    hasFrame = 0;
    if (frame.pixels != nullptr) {
        ClearDrawnPixels(frame.pixels, drawnBytes);
    }
    drawnBytes = 0;
    shownReady = false;
    frameIsDecoderPicture = false;
    framePending = false;
    kept = Kept::kNothing;
    everShown = false;
    caption[0] = '\0';
    overlayText.clear();
    DropHeldPictures();
}

void CameraFeed::ClearOverlay()
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    overlayText.clear();
}

std::string CameraFeed::Caption()
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    return caption;
}

std::string CameraFeed::OverlayText()
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    return overlayText;
}

int32_t CameraFeed::Decode(const uint8_t* packet, uint32_t length, FramePixels pixels)
{
    // The decoder's planes are about to change (or, for JPEG, to be given up): the picture the
    // frame stands for is made first, unless the one decoded now takes its place.
    const bool stream = TavIsMpeg4(packet) || TavIsH264(packet);
    const VideoCodecId codec = TavIsH264(packet) ? kVideoCodecH264 : kVideoCodecMpeg4;
    if (!stream || pixels == FramePixels::kNone || codec != frame.codec) {
        MakeFramePixels();
    }
    const uint64_t convertedBefore = StreamPicturesConverted(decoder);
    const uint64_t decodedBefore = StreamPicturesDecoded(decoder);
    const int32_t result = DecodeVideoPacket(packet, length, decoder, &frame, pixels == FramePixels::kNow);
    const bool decodedOne = StreamPicturesDecoded(decoder) != decodedBefore;
    if (pixels == FramePixels::kWhenAsked && stream && decodedOne) {
        const PlanarPicture planes = DecodedPlanes(decoder);
        framePending = result == kDecodeOk && planes.data[0] != nullptr;
        frameIsDecoderPicture = framePending;
        if (framePending) {
            frame.width = static_cast<uint32_t>(planes.width);
            frame.height = static_cast<uint32_t>(planes.height);
            frame.codec = codec;
        }
        return result;
    }
    if (StreamPicturesConverted(decoder) != convertedBefore) {
        frameIsDecoderPicture = result == kDecodeOk;
        framePending = false;
    } else if (result != kDecodeOk || TavIsJpeg(packet) || decodedOne) {
        // JPEG wrote the frame, a failure may have, or the decoder moved on without it.
        frameIsDecoderPicture = false;
    }
    return result;
}

CameraFeed::FramePixels CameraFeed::ForShowing(const FeedSettings& settings)
{
    // Only a view on a screen draws from `shown`; elsewhere the frame is what is read.
    return settings.shownPerSecond != 0 && settings.areaWidth != 0 && settings.areaHeight != 0
               ? FramePixels::kWhenAsked
               : FramePixels::kNow;
}

void CameraFeed::MakeFramePixels()
{
    if (!framePending) {
        return;
    }
    framePending = false;
    // Left as it was should the planes be gone: the frame's size still fits its buffer.
    ConvertKeptPicture(decoder, &frame);
}

DecodedFrame& CameraFeed::Frame()
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    MakeFramePixels();
    return frame;
}

bool CameraFeed::StepShowHeld(int32_t record, const uint8_t* packet, uint32_t, const FeedSettings& settings,
                              bool* captionChanged)
{
    *captionChanged = false;
    std::lock_guard<std::recursive_mutex> guard(lock);
    if (!Ready() || !heldPictures.Take(record, &frame)) {
        return false;
    }
    frameIsDecoderPicture = false;
    framePending = false;
    kept = Kept::kNothing;
    NoteDrawnBytes();
    // The decoder stands elsewhere: normal play that follows waits for a key frame rather than
    // decode on top of the wrong picture.
    lastSequence = stepDecoderRecord == record && !TavIsJpeg(packet) ? TavGetSequence(packet) : -1;
    FinishPicture(packet, kDecodeOk, settings, captionChanged);
    return true;
}

int32_t CameraFeed::StepDecode(int32_t keyRecord, int32_t record, int32_t targetRecord, const uint8_t* packet,
                               uint32_t length, const FeedSettings& settings, bool* captionChanged, bool keep)
{
    *captionChanged = false;
    std::lock_guard<std::recursive_mutex> guard(lock);
    if (!Ready()) {
        return kFeedNoFrameBuffer;
    }
    // Every picture of the group is decoded whatever normal play skips, and a picture play left
    // unshown gives way to the step's.
    decoder->keyFramesOnly = false;
    kept = Kept::kNothing;
    // Pictures on the way to the target stay in the decoder's planes: only the target is converted.
    const uint64_t decodedBefore = StreamPicturesDecoded(decoder);
    const int32_t result =
        Decode(packet, length, record == targetRecord ? ForShowing(settings) : FramePixels::kNone);
    NoteDrawnBytes();
    stepDecoderRecord = result >= 0 ? record : -1;
    stepDecoderKey = keyRecord;
    if (result >= 0 && keep && StreamPicturesDecoded(decoder) != decodedBefore) {
        heldPictures.Put(record, targetRecord, DecodedPlanes(decoder),
                         TavIsH264(packet) ? kVideoCodecH264 : kVideoCodecMpeg4);
    }
    if (record == targetRecord) {
        lastSequence = result >= 0 && !TavIsJpeg(packet) ? TavGetSequence(packet) : -1;
        FinishPicture(packet, result, settings, captionChanged);
    }
    return result;
}

// What follows every decode, whatever it gave: the overlay (after a good one), the adjustments of
// special sizes, and the caption, written under the lock too so painting never reads half of it.
void CameraFeed::FinishPicture(const uint8_t* packet, int32_t decodeResult, const FeedSettings& settings,
                               bool* captionChanged)
{
    if (decodeResult >= 0) {
        ComposeOverlayText(packet, settings);
    }
    const uint32_t decodedWidth = frame.width;
    const uint32_t decodedHeight = frame.height;
    const uint16_t optionMask = TavGetOptionMask(packet);
    if (AdjustsFrame(optionMask, frame.width, frame.height)) {
        MakeFramePixels();
    }
    AdjustFrameForView(&frame, optionMask, settings.naturalSize, settings.areaWidth, settings.areaHeight);
    NoteDrawnBytes();
    constexpr uint16_t kFieldStacked = 0x8000;
    ConvertShownPicture(settings, (optionMask & kFieldStacked) != 0 || frame.width != decodedWidth ||
                                      frame.height != decodedHeight);
    *captionChanged = FormatPacketCaption(packet, caption, sizeof caption);
    hasFrame = 1;
}

void CameraFeed::ConvertShownPicture(const FeedSettings& settings, bool adjusted)
{
    shownReady = false;
    if (shown.pixels == nullptr || settings.areaWidth == 0 || settings.areaHeight == 0 ||
        !FrameSizeFits(frame.width, frame.height)) {
        return;
    }
    const PicturePlace place =
        PlacePicture(static_cast<int32_t>(std::min<uint32_t>(settings.areaWidth, INT32_MAX)),
                     static_cast<int32_t>(std::min<uint32_t>(settings.areaHeight, INT32_MAX)), 0,
                     static_cast<int32_t>(frame.width), static_cast<int32_t>(frame.height), settings.naturalSize);
    if (place.width <= 0 || place.height <= 0) {
        return;
    }
    const auto width = static_cast<uint32_t>(place.width);
    const auto height = static_cast<uint32_t>(place.height);
    if (frameIsDecoderPicture && !adjusted && ConvertDecodedPicture(decoder, width, height, &shown) == 0) {
        shownReady = true;
        return;
    }
    MakeFramePixels();
    const bool bottomUp = frame.codec != kVideoCodecMpeg4 && frame.codec != kVideoCodecH264;
    shownReady = ScalePicture(&shownScaler, frame, bottomUp, width, height, &shown) == 0;
}

int32_t CameraFeed::StepDecoderRecord(int32_t keyRecord)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    return stepDecoderKey == keyRecord ? stepDecoderRecord : -1;
}

void CameraFeed::DropHeldPictures()
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    heldPictures.Release();
}

// What a camera view does with the packets of its channel, without a window: the frame
// sequence check, the decode into the view's frame, the adjustments of special frame sizes,
// the event text drawn over the picture and the date and time caption. The player's views,
// kvrtool and the tests all run this one class, so headless runs exercise the player's code.
//
// Besides the frame at its own size (what snapshots and exports take), each picture shown is
// converted once, where it was decoded, to the size the view draws it at (`shown`), so painting
// copies pixels instead of scaling them on the user-interface thread. A view on a screen that
// draws the picture smaller than its own size seldom needs the frame's pixels: a stream picture
// then stays in the decoder's planes and Frame() converts it when someone asks (a snapshot, a
// zoom, a paint at another size), or before the decoder moves on without showing the next one. A view on a screen shows at
// most FeedSettings::shownPerSecond pictures a wall second: the others are decoded (those after
// them need them; a JPEG picture is not even decoded) but neither converted nor captioned, so the
// frame, its caption and its overlay always belong to one picture. The last of them is kept so a
// pause can show it.
//
// The frame buffers and the decoder are made by Create and freed by Destroy (or the destructor).
// `lock` guards the decoder, the frame, the sequence, the overlay text and the caption between
// the thread that feeds packets and the thread that paints or saves them.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "recording/CaptionText.h"
#include "video/DecodedFrame.h"
#include "video/GroupPictureCache.h"
#include "video/PictureScaler.h"

class LogComposer;
struct ComposerLayout;
struct FrameDecoder;

// TakeVideo's results besides DecodeVideoPacket's own.
constexpr int32_t kFeedPacketDropped = 1;    // the sequence check dropped it: nothing changed
constexpr int32_t kFeedNoFrameBuffer = -2;   // the view has no frame buffer: nothing changed
constexpr int32_t kFeedNotShown = 2;         // decoded, skipped or left undecoded, not shown: nothing changed

// What a feed keeps of a packet whose picture it may show later: of a stream picture (waiting in
// the decoder's planes) the header and the largest option area a header can announce (its length
// field is 16 bits); of a JPEG picture (not decoded) the whole packet, as long as any the reader
// gives. A longer JPEG packet is shown as it comes rather than be lost.
constexpr size_t kKeptHeadCapacity = 4 + 0xFFFF;

// What the view's grid says for each packet.
struct FeedSettings {
    bool naturalSize = false;          // frames shown at their own size (field-stacked frames woven)
    uint32_t areaWidth = 0;            // the view's video area at its last paint
    uint32_t areaHeight = 0;
    LogComposer* composer = nullptr;   // null: no overlay text is composed
    const ComposerLayout* composerLayout = nullptr;
    uint32_t overlaySourceMask = 1;    // option-8 source numbers accepted (bit n: source n)
    // The most pictures a wall second the view converts for showing; 0: every picture (no screen).
    uint32_t shownPerSecond = 0;
};

class CameraFeed {
public:
    CameraFeed();
    ~CameraFeed();
    CameraFeed(const CameraFeed&) = delete;
    CameraFeed& operator=(const CameraFeed&) = delete;

    // 0, or -1 when memory is short (then video packets are ignored). With `clearPixels` the
    // whole buffer starts black, for callers that may write out a frame nothing has filled.
    int32_t Create(bool clearPixels = false);
    // Frees the decoder and the frame buffer; the feed can be made again.
    void Destroy();
    bool Ready() const { return decoder != nullptr && frame.pixels != nullptr; }

    // A video packet of the channel. kFeedPacketDropped, kFeedNoFrameBuffer, kFeedNotShown, or the
    // decode's result; after a decode shown (failed or not) the caption follows the packet and
    // hasFrame is set. `captionChanged` tells whether the caption was formatted (the view then
    // reports its position). `moreComing`: packets of the view already wait behind this one.
    int32_t TakeVideo(const uint8_t* packet, uint32_t length, const FeedSettings& settings, bool* captionChanged,
                      bool moreComing = false);

    // Playback pauses: the last picture decoded and not shown is shown now, and every picture
    // decoded from now on is shown until CapShownPictures. The head of the packet shown (valid
    // while the caller holds `lock`), or null when no picture waited.
    const uint8_t* ShowLatest(const FeedSettings& settings, bool* captionChanged);
    // Packets flow again: settings.shownPerSecond holds once more.
    void CapShownPictures() { showEveryPicture.store(false, std::memory_order_relaxed); }
    bool ShowsEveryPicture() const { return showEveryPicture.load(std::memory_order_relaxed); }
    // A picture the cap left unshown is shown once its period is over and the view's packets have
    // stopped coming for a while (a gap, a slow read), so that no newer one is on its way: a
    // window asks when (ShowLatest then shows it). -1 when none waits, else the milliseconds left
    // (0: now).
    int32_t UnshownPictureWaitMs(const FeedSettings& settings);

    // Normal play decodes key frames only (the others yield no picture) from the next packet on;
    // when it stops, play waits for the next key frame. Steps always decode every picture.
    void SetKeyFramesOnly(bool only) { keyFramesOnlyAsked.store(only, std::memory_order_relaxed); }

    // Stop: no picture, black pixels, no caption and no overlay text. The sequence is kept.
    void Reset();
    // The overlay text becomes empty.
    void ClearOverlay();

    // Copies of the texts, taken under the lock.
    std::string Caption();
    std::string OverlayText();

    // Exact steps, on the thread that feeds packets. BeginStep takes the lock until EndStep, so
    // painting never shows the pictures decoded on the way to the target.
    void BeginStep() { lock.lock(); }
    void EndStep() { lock.unlock(); }
    // Shows the held picture of `record` with the caption and event text of its packet; false when
    // it is not held.
    bool StepShowHeld(int32_t record, const uint8_t* packet, uint32_t length, const FeedSettings& settings,
                      bool* captionChanged);
    // Decodes a picture of the group of `keyRecord` on the way to `targetRecord` and holds it (unless
    // not `keep`); the target is shown like a packet of normal play. The decode's result, or
    // kFeedNoFrameBuffer.
    int32_t StepDecode(int32_t keyRecord, int32_t record, int32_t targetRecord, const uint8_t* packet, uint32_t length,
                       const FeedSettings& settings, bool* captionChanged, bool keep = true);
    // The record the decoder stands at after steps in the group of `keyRecord`, else -1.
    int32_t StepDecoderRecord(int32_t keyRecord);
    // Frees the held pictures.
    void DropHeldPictures();

    GroupPictureCache heldPictures;

    std::recursive_mutex lock;
    // The picture shown at its own size, its pixels made now if they still wait in the decoder's
    // planes; read under `lock`.
    DecodedFrame& Frame();
    // Its size and codec only: its pixels may not be made yet.
    const DecodedFrame& FrameLayout() const { return frame; }
    // The frame at the size the view draws it, top row first, kShownBytesPerPixel; valid while
    // `shownReady`. Painting uses it when its size is that of the place the picture is drawn at.
    DecodedFrame shown;
    bool shownReady = false;
    int32_t lastSequence = -1;   // -1: waiting for a key frame
    std::string overlayText;
    char caption[kCaptionCapacity] = {};
    std::atomic<int32_t> hasFrame{0};

private:
    bool PassesSequenceCheck(const uint8_t* packet);
    void ApplyKeyFramesOnly();
    bool ShowsNextPicture(const FeedSettings& settings, bool moreComing, uint32_t now) const;
    void NoteShownAt(const FeedSettings& settings, uint32_t now);
    // Thousandths of a cap period since the last picture shown.
    uint64_t UnitsSinceShown(const FeedSettings& settings, uint32_t now) const;
    bool KeepsUnshown(const uint8_t* packet, uint32_t length) const;
    int32_t DecodeUnshown(const uint8_t* packet, uint32_t length);
    void KeepHead(const uint8_t* packet, uint32_t length);
    void ComposeOverlayText(const uint8_t* packet, const FeedSettings& settings);
    void NoteDrawnBytes();
    void FinishPicture(const uint8_t* packet, int32_t decodeResult, const FeedSettings& settings,
                       bool* captionChanged);
    void ConvertShownPicture(const FeedSettings& settings, bool adjusted);
    // Where a decoded picture goes: nowhere yet (it stays in the decoder's planes), into the
    // frame, or into the frame when someone asks.
    enum class FramePixels { kNone, kNow, kWhenAsked };
    int32_t Decode(const uint8_t* packet, uint32_t length, FramePixels pixels);
    static FramePixels ForShowing(const FeedSettings& settings);
    void MakeFramePixels();

    DecodedFrame frame;
    // The frame's size and codec are those of the decoder's last picture, its pixels not made yet.
    bool framePending = false;

    FrameDecoder* decoder = nullptr;
    PictureScaler shownScaler;
    // The frame holds the stream decoder's last picture as it gave it: the display-size picture is
    // then converted from the decoder's own planes, the cheaper way.
    bool frameIsDecoderPicture = false;
    size_t drawnBytes = 0;   // pixels written since the buffer was last cleared
    // Where steps left the decoder: the record and its group's key frame; -1 after normal play.
    int32_t stepDecoderRecord = -1;
    int32_t stepDecoderKey = -1;
    // The last picture not shown, for ShowLatest: a stream picture waits in the decoder's planes
    // and `keptPacket` holds what FinishPicture reads of its packet; a JPEG picture's whole packet
    // (`keptLength` bytes) waits there to be decoded. Create makes the buffer, as long as the
    // longest packet the reader gives.
    enum class Kept { kNothing, kStreamPicture, kJpegPacket };
    Kept kept = Kept::kNothing;
    uint8_t* keptPacket = nullptr;
    uint32_t keptLength = 0;
    // When the last picture was shown, and where that instant lies in its period of
    // 1/shownPerSecond s, in thousandths of the period.
    bool everShown = false;
    uint32_t lastShownMs = 0;
    uint32_t shownPhase = 0;
    uint32_t lastTakenMs = 0;   // when the last packet came
    std::atomic<bool> showEveryPicture{false};
    std::atomic<bool> keyFramesOnlyAsked{false};
    bool keyFramesOnlyInForce = false;
};

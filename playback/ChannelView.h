// The view of one channel without a window: the feed of its pictures (frame, caption, overlay),
// its queue on the engine's decode pool, and the target of exact steps and synchronised seeks.
// The playback thread hands it its channel's packets through OnChannelPacket: video goes to the
// pool (or is decoded at once without one), audio and what only a window can do (repaint, move
// the position shown) go to its listener. The player's camera views and kvrtool's headless views
// are this one class.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "playback/DecodeQueue.h"
#include "playback/StepView.h"
#include "playback/ViewLinks.h"
#include "recording/ChannelHandler.h"
#include "video/CameraFeed.h"

class ChannelListener;

// Packets handed over whose records are remembered until decoded: the queue's slots, the one being
// decoded, and room for those a seek dropped.
constexpr int32_t kHandedRecords = 8;

class ChannelView : public StepView, public DecodeQueue {
public:
    ChannelView() = default;
    ~ChannelView() override;

    // The frame buffer, the decoder and the queue; the feed's result (0, or -1 when memory is short:
    // video is then ignored). Without queue buffers the view decodes on the playback thread.
    int32_t Create();
    // Frees them once the pool holds nothing of the queue.
    void Destroy();

    // Once, before packets come.
    void Listen(ChannelListener* newListener) { listener = newListener; }
    // The engine's links; while the playback thread is stopped.
    void Bind(std::shared_ptr<const ViewLinks> engineLinks) { links = std::move(engineLinks); }

    // The ChannelHandler callback: `context` is the view. Playback thread.
    static void OnChannelPacket(void* context, int32_t message, const uint8_t* packet, uint32_t length);
    ChannelHandler Handler() { return ChannelHandler{this, &ChannelView::OnChannelPacket}; }
    // The view a handler hands its packets to; null when the handler is not a channel view's.
    static ChannelView* Of(const ChannelHandler& handler);

    // Stop: no picture, caption or overlay, nothing shown.
    void Reset();

    // Playback is about to pause (playback thread, before it waits for the pool): the last picture
    // handed is shown if the cap left it unshown, and so is every picture still queued, until
    // packets are handed again. Safe while a worker decodes the view: the feed's lock orders them.
    void ShowLatest();

    // Reverse play, on the playback thread. The packet of `record`, a picture of the group whose key
    // frame is `keyRecord`, is decoded on the pool and its picture kept (with `keep`); shown once
    // decoded when `show`. With `wait` false it is queued only while a slot stays free for what must
    // not wait (the pictures due); false when it was not queued.
    bool QueueKeep(int32_t keyRecord, int32_t record, const uint8_t* packet, uint32_t length, bool keep, bool show,
                   bool wait);
    // Whether QueueKeep without waiting would queue a packet now.
    bool KeepQueueHasRoom();
    // Shows the kept picture of `record`, with the caption of its packet, once what is queued before
    // it is decoded; the pictures kept after it, shown already, are forgotten.
    void QueueShowKept(int32_t record, const uint8_t* packet, uint32_t length);
    // How many pictures of the size last decoded the view keeps at most; 0 before any.
    int32_t KeepCapacity();
    // The memory its kept pictures take now (bytes).
    size_t KeptBytes();

    // StepView, on the playback thread.
    void BeginStep() override;
    void EndStep() override;
    bool ShowHeld(int32_t record, const uint8_t* packet, uint32_t length) override;
    int32_t DecodeStep(int32_t keyRecord, int32_t record, int32_t targetRecord, const uint8_t* packet,
                       uint32_t length, bool keep) override;
    int32_t StepDecoderRecord(int32_t keyRecord) override { return feed.StepDecoderRecord(keyRecord); }
    void DropHeld() override { feed.DropHeldPictures(); }
    void ShowDimmed(bool dim) override;
    void ShowKeyFramesOnly(bool keyFramesOnly) override;
    // Key frames only, as the playback thread last said: what its title bar tells.
    bool KeyFramesOnly() const { return keyFramesOnly.load(std::memory_order_relaxed); }

    // The record whose picture the caption shows and its time (caption hundredths); -1 when none.
    int32_t ShownRecord() const { return shownRecord.load(std::memory_order_acquire); }
    int64_t ShownTime() const { return shownTime.load(std::memory_order_acquire); }

    // The frame, caption and overlay state (the feed's lock guards them).
    CameraFeed feed;
    // The picture lies well before the instant shown (after a seek or while playing): drawn dimmed
    // until the next one comes.
    std::atomic<bool> dimmed{false};

protected:
    // DecodeQueue: one video packet, on a worker of the pool.
    void DecodeQueued(const uint8_t* packet, uint32_t length, const DecodeTask& task) override;

private:
    // A packet is known by its sequence number and time together: key frames all carry sequence 0,
    // and at high speeds several may wait in the queue.
    struct HandedRecord {
        int32_t sequence = -1;
        int64_t time = -1;
        int32_t record = -1;
    };

    DecodePool* Pool() const { return links ? links->pool : nullptr; }
    // The record of a packet handed over, and its taking back at decode; -1 when unknown.
    void NoteHanded(const uint8_t* packet);
    int32_t HandedRecordOf(const uint8_t* packet);
    // The caption follows the packet of `record`: what the view shows moves there.
    void NoteShown(int32_t record, const uint8_t* packet);
    void DecodePlayed(const uint8_t* packet, uint32_t length);
    void DecodeKept(const uint8_t* packet, uint32_t length, const DecodeTask& task);
    void ShowKept(const uint8_t* packet, uint32_t length, const DecodeTask& task);
    // After a picture shown on a worker: the caption's report and the repaint.
    void AfterShown(bool captionChanged, bool repaint);
    void Queue(const uint8_t* packet, uint32_t length, const DecodeTask& task);
    // A packet handed to be shown outside OnChannelPacket (reverse play): the listener hears of it.
    void NoteHandedToShow(const uint8_t* packet, uint32_t length);
    FeedSettings PictureSettings() const;
    void ReportPosition();

    ChannelListener* listener = nullptr;
    std::shared_ptr<const ViewLinks> links;
    // A step's position report waits until the feed's lock is given back: painting needs it.
    bool stepReportPending = false;
    std::mutex handedLock;   // the playback thread writes, the decoding worker reads
    HandedRecord handed[kHandedRecords];
    int32_t handedNext = 0;
    std::atomic<int32_t> shownRecord{-1};
    std::atomic<int64_t> shownTime{-1};
    std::atomic<bool> keyFramesOnly{false};
};

/*
 * Takes one channel's packets from the playback thread on to decoding and showing. Each video
 * packet's record goes into a small ring, and the packet is queued on the pool, or decoded at once
 * when there is none. Audio goes to the listener. Queued work runs as one of three tasks (play,
 * keep for reverse play, show a kept picture). Each task that shows a picture ends in NoteShown
 * and AfterShown, so the shown record, the time, the position report and the repaint follow the
 * picture. Step methods run on the playback thread and hold the position report until EndStep.
 */
#include "playback/ChannelView.h"

#include <algorithm>
#include <climits>

#include "Tav/TavPacketUtil.h"
#include "playback/ChannelListener.h"
#include "playback/DecodePool.h"
#include "recording/CaptionText.h"
#include "video/FrameDecoder.h"

ChannelView::~ChannelView()
{
    Destroy();
}

int32_t ChannelView::Create()
{
    // Without queue buffers the view decodes on the playback thread, as it is handed packets.
    AllocateQueue();
    return feed.Create();
}

void ChannelView::Destroy()
{
    if (DecodePool* pool = Pool()) {
        pool->Forget(this);
    }
    FreeQueue();
    feed.Destroy();
}

ChannelView* ChannelView::Of(const ChannelHandler& handler)
{
    // A handler is matched by its callback pointer, so the context is cast only for handlers built
    // by Handler().
    return handler.callback == &ChannelView::OnChannelPacket ? static_cast<ChannelView*>(handler.context) : nullptr;
}

void ChannelView::OnChannelPacket(void* context, int32_t, const uint8_t* packet, uint32_t length)
{
    auto* view = static_cast<ChannelView*>(context);
    if (length == 0 || view == nullptr || packet == nullptr) {
        return;
    }
    if (view->listener != nullptr) {
        view->listener->PacketHanded(packet, length);
    }
    // The listener has already heard of every nonempty packet at this point, video or audio, even
    // a video packet dropped next for lack of a frame buffer.
    if (TavIsVideo(packet)) {
        // A view without its frame buffer has nothing to decode into.
        if (!view->feed.Ready()) {
            return;
        }
        // The record is noted before queueing because the decode looks it up again by sequence and
        // time. Without a pool, Queue decodes inline, so noting it afterwards would find nothing.
        view->NoteHanded(packet);
        view->feed.CapShownPictures();
        view->Queue(packet, length, DecodeTask{});
    } else if (TavIsAudio(packet) && view->listener != nullptr) {
        view->listener->PlayAudio(packet, length, view->links ? view->links->playbackStop : nullptr);
    }
}

void ChannelView::NoteHanded(const uint8_t* packet)
{
    const int32_t record = links && links->handingRecord != nullptr ? *links->handingRecord : -1;
    std::lock_guard<std::mutex> guard(handedLock);
    handed[handedNext] = HandedRecord{TavGetSequence(packet), PacketWallClock(packet), record};
    // The ring overwrites its oldest entry, so handedNext 7 wraps to 0.
    handedNext = (handedNext + 1) % kHandedRecords;
}

int32_t ChannelView::HandedRecordOf(const uint8_t* packet)
{
    const int32_t sequence = TavGetSequence(packet);
    const int64_t time = PacketWallClock(packet);
    std::lock_guard<std::mutex> guard(handedLock);
    // The newest first: a sequence met again (a turn, a seek) is the packet handed last.
    for (int32_t i = 1; i <= kHandedRecords; ++i) {
        const HandedRecord& each = handed[(handedNext - i + kHandedRecords) % kHandedRecords];
        if (each.sequence == sequence && each.time == time) {
            return each.record;
        }
    }
    return -1;
}

void ChannelView::NoteShown(int32_t record, const uint8_t* packet)
{
    shownRecord.store(record, std::memory_order_release);
    shownTime.store(PacketWallClock(packet), std::memory_order_release);
}

FeedSettings ChannelView::PictureSettings() const
{
    return listener != nullptr ? listener->PictureSettings() : FeedSettings{};
}

void ChannelView::Queue(const uint8_t* packet, uint32_t length, const DecodeTask& task)
{
    // With no links or no pool, the task runs on the calling thread.
    if (DecodePool* pool = Pool()) {
        pool->Submit(this, packet, length, task);
    } else {
        DecodeQueued(packet, length, task);
    }
}

void ChannelView::DecodeQueued(const uint8_t* packet, uint32_t length, const DecodeTask& task)
{
    switch (task.work) {
    case DecodeWork::kPlay:
        DecodePlayed(packet, length);
        break;
    case DecodeWork::kKeep:
        DecodeKept(packet, length, task);
        break;
    case DecodeWork::kShowKept:
        ShowKept(packet, length, task);
        break;
    }
}

void ChannelView::DecodePlayed(const uint8_t* packet, uint32_t length)
{
    const FeedSettings settings = PictureSettings();
    DecodePool* pool = Pool();
    // moreComing is true only while pictures are paced (shownPerSecond is nonzero) and the pool
    // still has a backlog for this view.
    const bool moreComing = settings.shownPerSecond != 0 && pool != nullptr && pool->Backlog(this) > 0;
    bool captionChanged = false;
    const int32_t result = feed.TakeVideo(packet, length, settings, &captionChanged, moreComing);
    if (listener != nullptr) {
        listener->PictureTaken(result);
    }
    // These results show nothing new, so the shown record and the repaint stay as they are.
    // kDecodeRejected still moves the position but skips the repaint.
    if (result == kFeedPacketDropped || result == kFeedNoFrameBuffer || result == kFeedNotShown) {
        return;
    }
    NoteShown(HandedRecordOf(packet), packet);
    AfterShown(captionChanged, result != kDecodeRejected);
}

void ChannelView::DecodeKept(const uint8_t* packet, uint32_t length, const DecodeTask& task)
{
    // Not shown: a target no record has, the farthest of all from the pictures kept, so that a
    // group too large for the budget gives up its first pictures, shown last.
    constexpr int32_t kNoTarget = INT32_MAX;
    const FeedSettings settings = PictureSettings();
    bool captionChanged = false;
    const int32_t target = task.show ? task.record : kNoTarget;
    const int32_t result =
        feed.StepDecode(task.keyRecord, task.record, target, packet, length, settings, &captionChanged, task.keep);
    if (!task.show) {
        return;   // kept for showing later, as no picture of play is
    }
    if (listener != nullptr) {
        listener->PictureTaken(result);
    }
    // Only a missing frame buffer leaves the position alone. A rejected decode still notes the
    // record and reports a caption change, but does not repaint.
    if (result != kFeedNoFrameBuffer) {
        NoteShown(task.record, packet);
        AfterShown(captionChanged, result != kDecodeRejected);
    }
}

void ChannelView::ShowKept(const uint8_t* packet, uint32_t length, const DecodeTask& task)
{
    const FeedSettings settings = PictureSettings();
    bool captionChanged = false;
    bool shown = false;
    {
        // The feed's lock is held across showing, forgetting and noting, so ShowLatest, which
        // takes the same lock, cannot note another record in between.
        std::lock_guard<std::recursive_mutex> guard(feed.lock);
        shown = feed.StepShowHeld(task.record, packet, length, settings, &captionChanged);
        // The later pictures are forgotten even when the picture was not held.
        feed.heldPictures.ForgetAfter(task.record);
        if (shown) {
            NoteShown(task.record, packet);
        }
    }
    if (!shown) {
        return;   // not kept (the budget was short): the picture before stays
    }
    if (listener != nullptr) {
        listener->PictureTaken(kDecodeOk);
    }
    AfterShown(captionChanged, true);
}

void ChannelView::AfterShown(bool captionChanged, bool repaint)
{
    // Any picture shown ends the dimming.
    dimmed = false;
    if (captionChanged) {
        ReportPosition();
    }
    if (repaint && listener != nullptr) {
        listener->Repaint();
    }
}

bool ChannelView::QueueKeep(int32_t keyRecord, int32_t record, const uint8_t* packet, uint32_t length, bool keep,
                            bool show, bool wait)
{
    DecodeTask task;
    task.work = DecodeWork::kKeep;
    task.keyRecord = keyRecord;
    task.record = record;
    task.keep = keep;
    task.show = show;
    if (show) {
        // The listener hears of the packet before the queue is tried, so it hears even when this
        // returns false.
        NoteHandedToShow(packet, length);
    }
    DecodePool* pool = Pool();
    if (wait || pool == nullptr) {
        Queue(packet, length, task);
        return true;
    }
    // One slot is left free, so this returns false once Queued reaches kDecodeQueueDepth - 1.
    return pool->TrySubmit(this, packet, length, task, kDecodeQueueDepth - 1);
}

bool ChannelView::KeepQueueHasRoom()
{
    DecodePool* pool = Pool();
    // This is the same bound QueueKeep passes to TrySubmit.
    return pool == nullptr || pool->Queued(this) < kDecodeQueueDepth - 1;
}

void ChannelView::NoteHandedToShow(const uint8_t* packet, uint32_t length)
{
    if (listener != nullptr) {
        listener->PacketHanded(packet, length);
    }
    feed.CapShownPictures();
}

void ChannelView::QueueShowKept(int32_t record, const uint8_t* packet, uint32_t length)
{
    NoteHandedToShow(packet, length);
    DecodeTask task;
    task.work = DecodeWork::kShowKept;
    task.record = record;
    // The show goes through the same queue as the keep tasks, which is why it follows the packets
    // queued before it.
    Queue(packet, length, task);
}

size_t ChannelView::KeptBytes()
{
    std::lock_guard<std::recursive_mutex> guard(feed.lock);
    return feed.heldPictures.BytesHeld();
}

int32_t ChannelView::KeepCapacity()
{
    size_t pictureBytes = 0;
    {
        std::lock_guard<std::recursive_mutex> guard(feed.lock);
        pictureBytes = feed.heldPictures.PictureBytes();
        if (pictureBytes == 0) {
            // None kept yet: 4:2:0 planes take one and a half bytes a pixel, but decoders pad their
            // lines and edges, by up to half again for small pictures; three is the safe side.
            pictureBytes = static_cast<size_t>(feed.FrameLayout().width) * feed.FrameLayout().height * 3;
        }
    }
    // pictureBytes is 0 only when the layout has no width or height. The capacity is capped at
    // INT32_MAX.
    return pictureBytes == 0
               ? 0
               : static_cast<int32_t>(std::min<size_t>(feed.heldPictures.Budget() / pictureBytes, INT32_MAX));
}

void ChannelView::ShowLatest()
{
    const FeedSettings settings = PictureSettings();
    bool captionChanged = false;
    {
        // Held until the view's shown record is noted: a worker's next picture is noted after it.
        std::lock_guard<std::recursive_mutex> guard(feed.lock);
        const uint8_t* head = feed.ShowLatest(settings, &captionChanged);
        if (head == nullptr) {
            return;
        }
        // The record comes from the handed ring through the head packet's sequence and time, so it
        // is -1 once that entry has been overwritten.
        NoteShown(HandedRecordOf(head), head);
        dimmed = false;
    }
    // Outside the lock: whoever hears of the position may read the feed.
    if (captionChanged) {
        ReportPosition();
    }
    if (listener != nullptr) {
        listener->Repaint();
    }
}

void ChannelView::ReportPosition()
{
    const std::atomic<int32_t>* current = links ? links->currentRecord : nullptr;
    if (listener != nullptr) {
        // The position reported is the engine's current record, or 0 without links, not this
        // view's shownRecord.
        listener->ReportPosition(current != nullptr ? current->load() : 0);
    }
}

void ChannelView::Reset()
{
    dimmed = false;
    keyFramesOnly = false;
    // Key-frames-only mode is cleared both on the view and on the feed, without any repaint.
    feed.SetKeyFramesOnly(false);
    feed.Reset();
    shownRecord.store(-1, std::memory_order_release);
    shownTime.store(-1, std::memory_order_release);
}

void ChannelView::BeginStep()
{
    feed.BeginStep();
    // Caption changes during a step gather in stepReportPending, and EndStep reports them once,
    // after feed.EndStep.
    stepReportPending = false;
}

void ChannelView::EndStep()
{
    feed.EndStep();
    if (stepReportPending) {
        stepReportPending = false;
        ReportPosition();
    }
}

bool ChannelView::ShowHeld(int32_t record, const uint8_t* packet, uint32_t length)
{
    const FeedSettings settings = PictureSettings();
    bool captionChanged = false;
    if (!feed.StepShowHeld(record, packet, length, settings, &captionChanged)) {
        return false;
    }
    NoteShown(record, packet);
    stepReportPending = stepReportPending || captionChanged;
    if (listener != nullptr) {
        listener->Repaint();
    }
    return true;
}

int32_t ChannelView::DecodeStep(int32_t keyRecord, int32_t record, int32_t targetRecord, const uint8_t* packet,
                                uint32_t length, bool keep)
{
    // This marks the first packet of a group being kept.
    if (keep && record == keyRecord) {
        // A step decodes another group: the pictures held are another group's. Forgotten, so that
        // steps on show what the decoder gives and it stands where play goes on.
        feed.heldPictures.ForgetAfter(-1);
    }
    const FeedSettings settings = PictureSettings();
    bool captionChanged = false;
    const int32_t result =
        feed.StepDecode(keyRecord, record, targetRecord, packet, length, settings, &captionChanged, keep);
    // Only the target packet moves the shown position. The packets before it in the group decode
    // without a notice.
    if (record == targetRecord && result != kFeedNoFrameBuffer) {
        NoteShown(record, packet);
        stepReportPending = stepReportPending || captionChanged;
        if (result != kDecodeRejected && listener != nullptr) {
            listener->Repaint();
        }
    }
    return result;
}

void ChannelView::ShowDimmed(bool dim)
{
    // exchange gives back the old value, so repeating the same dim value does not repaint again.
    if (dimmed.exchange(dim) != dim && listener != nullptr) {
        listener->Repaint();
    }
}

void ChannelView::ShowKeyFramesOnly(bool only)
{
    // The feed is always told, but the listener repaints only when the view's flag changes.
    feed.SetKeyFramesOnly(only);
    if (keyFramesOnly.exchange(only) != only && listener != nullptr) {
        listener->Repaint();
    }
}

#include "playback/QelSmartHandler.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <new>

#include "Tav/TavPacketUtil.h"
#include "platform/Clock.h"
#include "playback/ChannelView.h"
#include "playback/DecodePool.h"
#include "playback/QelSmartControlThread.h"
#include "playback/StepView.h"
#include "recording/CaptionText.h"
#include "recording/QelSmartLcid2Callback.h"

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;
// How many records after a view's picture the next one of its channel is looked for, to decode on.
constexpr int32_t kNextPictureReach = 1024;

}  // namespace

QelSmartHandler::QelSmartHandler() : packetBuffer(new (std::nothrow) uint8_t[kPacketBufferSize]) {}

QelSmartHandler::~QelSmartHandler()
{
    mediaFileMng.Close();
    delete[] packetBuffer;
}

int32_t QelSmartHandler::Run(QelSmartControlThread* control)
{
    PaceClock clock;
    runningControl = control;
    frameTimeCache = FrameTimeCache{};
    currentIndex.store(0, kRelaxed);
    shownTime.store(-1, kRelaxed);
    seekIndex.store(0, kRelaxed);
    playMode.store(kPlayForward, kRelaxed);
    stepMode.store(0, kRelaxed);
    readCount.store(0, kRelaxed);
    playingBehind.store(0, kRelaxed);
    std::fill(std::begin(shownRecords), std::end(shownRecords), -1);
    std::fill(std::begin(shownTimes), std::end(shownTimes), -1);
    std::fill(std::begin(shownSequences), std::end(shownSequences), -1);
    std::fill(std::begin(shownAhead), std::end(shownAhead), false);
    std::fill(std::begin(viewDimmed), std::end(viewDimmed), false);
    dimCheckedAt = -1;
    lastStepView = nullptr;
    keyFrameOnlyViews.store(0, kRelaxed);
    picturesGivenUp.store(0, kRelaxed);
    budget = PictureBudget{};
    budget.Reset(mediaFileMng.channelCount);
    seekGroups.resize(static_cast<size_t>(std::max(mediaFileMng.channelCount, 0)));
    // Without its memory, reverse play shows key frames only.
    reverse.Allocate(mediaFileMng.channelCount);
    {
        std::lock_guard<std::mutex> guard(navigationLock);
        navigationPending = false;
    }
    int32_t result = 0;
    int32_t deliveringMode = kPlayForward;   // the direction the queued pictures were read in
    bool everyPictureBackwards = false;      // how reverse play handed the pictures queued

    if (packetBuffer == nullptr) {
        NotifyEnd();
    } else {
        while (!control->StopRequested()) {
            const int32_t mode = playMode.load(kRelaxed);
            const bool everyBackwards = ShowsEveryPictureBackwards(mode, rate.load(kRelaxed));
            if (mode != deliveringMode || mode == kPlaySeek || everyBackwards != everyPictureBackwards) {
                // Turned, sought, or reverse play changed how it shows: what is queued is not to be shown.
                DropQueuedPictures();
                ResetBudget();
                deliveringMode = mode;
                everyPictureBackwards = everyBackwards;
                if (everyBackwards) {
                    BeginEveryPictureBackwards();
                }
            }
            bool read = true;
            if (mode == kPlayForward) {
                result = mediaFileMng.ReadNext(packetBuffer);
            } else if (mode == kPlayBackward) {
                result = everyBackwards ? ReadPreviousPicture() : mediaFileMng.ReadPrevious(packetBuffer);
            } else if (mode == kPlaySeek) {
                result = mediaFileMng.ReadAt(seekIndex.load(kRelaxed), packetBuffer);
            } else if (mode == kPlayNavigate) {
                // Reads, delivers and sets the current index itself.
                read = false;
                result = Navigate(result);
            } else {
                read = false;   // no direction: nothing read, the last result stands
            }
            if (mode != kPlayNavigate) {
                currentIndex.store(mediaFileMng.recordNo, kRelaxed);
            }
            if (rangesChanged.load(kRelaxed)) {
                TakePlayRanges();
            }
            if (result > 0 && read && playRanges.Active() && (mode == kPlayForward || mode == kPlayBackward) &&
                stepMode.load(kRelaxed) == 0) {
                const int64_t time = PacketWallClock(packetBuffer);
                const int32_t where = time >= 0 ? playRanges.Next(time, mode == kPlayForward ? 1 : -1) : kPlayRangeInside;
                if (where != kPlayRangeInside) {
                    // Not shown: the views go to the stretch's near end to play on, or its far end
                    // (where they mostly stand already) to pause.
                    read = false;
                    result = JumpToPlayRange((where == kPlayRangeJump) == (mode == kPlayForward));
                    // Queued pictures were shown; reverse play plans its groups anew from here.
                    deliveringMode = kPlayNavigate;
                    clock.anchored = false;
                    if (result == kMediaNoMoreData) {
                        result = 0;   // overtaken by a command, which goes on from here
                    } else if (result > 0 && where == kPlayRangeEnd) {
                        control->SuspendThread();
                    }
                }
            }

            if (result > 0 && read) {
                // Only this thread writes the count: a plain store, not a locked add.
                readCount.store(readCount.load(kRelaxed) + 1, kRelaxed);
                // A seek's own read comes back to the record of the instant it has shown: the
                // instant stands.
                const int64_t time = PacketWallClock(packetBuffer);
                if (time >= 0 && mode != kPlaySeek) {
                    shownTime.store(time, kRelaxed);
                }
                Deliver(mode, rate.load(kRelaxed), time);
                if (mode == kPlayForward || mode == kPlayBackward) {
                    KeepViewsOnInstant(mode);
                }
                if (everyBackwards) {
                    reverse.HandAhead(mediaFileMng);
                }
            }
            if (result == kMediaNoMoreData) {
                control->SuspendThread();
            } else if (result < 0) {
                NotifyEnd();
                break;
            }
            if (mode == kPlayNavigate && playMode.load(kRelaxed) == kPlayNavigate) {
                std::lock_guard<std::mutex> guard(navigationLock);
                if (navigationPending) {
                    continue;   // a newer request came meanwhile: no pause in between
                }
            }

            const uint32_t pausesBefore = control->workerPauses.load(kRelaxed);
            if (control->PauseAhead()) {
                ResetBudget();   // paused, no view gives up a picture
                ShowLatestPictures();
                if ((mode == kPlayForward || mode == kPlayBackward) && stepMode.load(kRelaxed) == 0) {
                    SettleOnInstant();
                }
            }
            control->WaitForRun(decodePool);
            if (control->workerPauses.load(kRelaxed) != pausesBefore || mode == kPlaySeek || mode == kPlayNavigate) {
                clock.anchored = false;   // paused, sought or stepped: the wall clock starts anew
            }
            if (stepMode.load(kRelaxed) != 0) {
                clock.anchored = false;
                control->SuspendThread();
            } else if (result > 0 && read && IndexKindIsVideo(mediaFileMng.record.kind) && !control->StopRequested()) {
                PaceFrame(clock, rate.load(kRelaxed), playMode.load(kRelaxed) != kPlayForward);
            }
        }
    }
    DropQueuedPictures();
    mediaFileMng.Close();
    std::vector<GroupRecords>().swap(seekGroups);
    reverse.Free();
    return 0;
}

void QelSmartHandler::DropQueuedPictures()
{
    if (decodePool != nullptr && decodePool->DropQueued() > 0) {
        // Some view was handed a picture it will not show: none is taken to show what it was handed.
        std::fill(std::begin(shownRecords), std::end(shownRecords), -1);
        std::fill(std::begin(shownSequences), std::end(shownSequences), -1);
    }
    reverse.Clear();   // the groups planned are no longer being decoded
}

int32_t QelSmartHandler::ReadPreviousPicture()
{
    // Audio, and packets that cannot be read, are passed over as reading backwards passes them.
    for (int32_t at = mediaFileMng.lastRecord - 1; at >= 0; --at) {
        const int32_t result = mediaFileMng.ReadAt(at, packetBuffer);
        if (result != kMediaNotStopped) {
            return result;
        }
    }
    return kMediaNoMoreData;
}

bool QelSmartHandler::ShowsEveryPictureBackwards(int32_t mode, int32_t speed) const
{
    return mode == kPlayBackward && speed != kFastestRate && speed <= kNormalRate && stepMode.load(kRelaxed) == 0 &&
           reverse.Ready() && lcid2Callback != nullptr;
}

bool QelSmartHandler::ShowDueBackwards(int32_t position, int32_t record, int64_t time, uint32_t length)
{
    ChannelView* view = ChannelViewAt(position);
    if (view == nullptr || TavIsJpeg(packetBuffer)) {
        return false;   // a JPEG picture is one of its own: handed as a key frame is
    }
    shownRecords[position] = record;
    shownTimes[position] = time;
    shownSequences[position] = TavGetSequence(packetBuffer);
    shownAhead[position] = false;
    viewDimmed[position] = false;
    handingRecord = record;
    const int32_t shown = reverse.ShowDue(mediaFileMng, view, position, mediaFileMng.channels[position], record,
                                          packetBuffer, length);
    handingRecord = -1;
    if (shown < 0) {
        shownTimes[position] = -1;   // its group could not be read: dimmed, as a view without a picture
    }
    return true;
}

void QelSmartHandler::BeginEveryPictureBackwards()
{
    ChannelView* views[kMaxChannels] = {};
    for (int32_t i = 0; i < mediaFileMng.channelCount; ++i) {
        views[i] = ChannelViewAt(i);
    }
    // A group that cannot be read is planned again when its picture is due.
    reverse.Begin(mediaFileMng, views, mediaFileMng.channels, shownRecords, mediaFileMng.channelCount);
}

void QelSmartHandler::SettleOnInstant()
{
    const int32_t record = mediaFileMng.lastRecord;
    const int64_t instant = shownTime.load(kRelaxed);
    if (record >= 0 && instant >= 0) {
        FollowInstant(record, instant);
    }
}

bool QelSmartHandler::BudgetAllows(int32_t position, const ChannelHandler& handler)
{
    ChannelView* view = ChannelView::Of(handler);
    if (view == nullptr || decodePool == nullptr) {
        return true;   // decoded as it is handed: nothing queues, nothing to give up
    }
    const PictureHanding handing =
        budget.Decide(position, TavIsKeyFrame(packetBuffer), decodePool->Queued(view), kDecodeQueueDepth,
                      rate.load(kRelaxed) != kFastestRate, priorityView.load(kRelaxed), budgetClock.NowMs());
    if (handing == PictureHanding::kReplaceQueued) {
        decodePool->DropWaiting(view);
    }
    if (budget.TakeChanged()) {
        PublishBudget();
    }
    if (handing == PictureHanding::kSkip) {
        picturesGivenUp.store(budget.GivenUp(), kRelaxed);
        return false;
    }
    return true;
}

void QelSmartHandler::ResetBudget()
{
    budget.Reset(mediaFileMng.channelCount);
    if (budget.TakeChanged()) {
        PublishBudget();
    }
}

void QelSmartHandler::ShowLatestPictures()
{
    if (lcid2Callback == nullptr) {
        return;
    }
    for (int32_t i = 0; i < mediaFileMng.channelCount; ++i) {
        if (ChannelView* view = ChannelViewAt(i)) {
            view->ShowLatest();
        }
    }
}

void QelSmartHandler::PublishBudget()
{
    keyFrameOnlyViews.store(budget.KeyFrameOnlyCount(), kRelaxed);
    if (lcid2Callback == nullptr) {
        return;
    }
    for (int32_t i = 0; i < mediaFileMng.channelCount; ++i) {
        if (ChannelView* view = ChannelViewAt(i)) {
            view->ShowKeyFramesOnly(budget.KeyFramesOnly(i));
        }
    }
}

void QelSmartHandler::Deliver(int32_t mode, int32_t speed, int64_t time)
{
    const uint8_t kind = mediaFileMng.record.kind;
    bool deliver = false;
    if (IndexKindIsVideo(kind)) {
        deliver = mode == kPlayForward || TavIsKeyFrame(packetBuffer) || ShowsEveryPictureBackwards(mode, speed);
    } else if (IndexKindIsAudio(kind)) {
        deliver = speed == kNormalRate && mode == kPlayForward && stepMode.load(kRelaxed) == 0;
    }
    if (!deliver || lcid2Callback == nullptr) {
        return;
    }
    const int32_t channelNumber = TavGetChannelNumber(packetBuffer);
    const uint32_t length = TavGetTotalLength(packetBuffer);
    const int32_t position = IndexKindIsVideo(kind) ? ChannelPosition(channelNumber) : -1;
    if (position >= 0) {
        // The record read (the record counter is no record number once a seek has set it). Reading
        // on, a view shown it ahead of the read is not handed it again: its decoder would decode the
        // picture twice.
        const int32_t record = mediaFileMng.lastRecord;
        if (mode != kPlaySeek && shownRecords[position] == record && shownAhead[position]) {
            return;
        }
        // Nor, stepping, is a picture that does not follow the one its decoder stands at: the view
        // would drop it; the step shows it exactly instead.
        if (stepMode.load(kRelaxed) != 0 && shownRecords[position] != record && !TavIsKeyFrame(packetBuffer) &&
            TavGetSequence(packetBuffer) != shownSequences[position] + 1) {
            return;
        }
        if (mode == kPlayForward && stepMode.load(kRelaxed) == 0 && !BudgetAllows(position, lcid2Callback->Lookup(channelNumber))) {
            return;
        }
        if (ShowsEveryPictureBackwards(mode, speed) &&
            (ShowDueBackwards(position, record, time, length) || !TavIsKeyFrame(packetBuffer))) {
            return;   // shown from its group, or a view that shows key frames only
        }
        HandOver(position, record, time, packetBuffer, length, false);
        return;
    }
    const ChannelHandler handler = lcid2Callback->Lookup(channelNumber);
    if (handler.callback != nullptr) {
        handler.callback(handler.context, kChannelPacketMessage, packetBuffer, length);
    }
}

void QelSmartHandler::HandOver(int32_t position, int32_t record, int64_t time, const uint8_t* packet,
                               uint32_t length, bool ahead)
{
    const ChannelHandler handler =
        lcid2Callback != nullptr ? lcid2Callback->Lookup(mediaFileMng.channels[position]) : ChannelHandler{};
    if (handler.callback == nullptr) {
        return;
    }
    shownRecords[position] = record;
    shownTimes[position] = time;
    shownSequences[position] = TavGetSequence(packet);
    shownAhead[position] = ahead;
    viewDimmed[position] = false;   // a view draws its next picture plainly
    reverse.ForgetView(position);   // its decoder leaves any group reverse play decodes
    // A picture handed ahead of the read (playing backwards, seeking) is not the record read.
    handingRecord = record;
    handler.callback(handler.context, kChannelPacketMessage, packet, length);
    handingRecord = -1;
}

void QelSmartHandler::KeepViewsOnInstant(int32_t mode)
{
    const int32_t record = mediaFileMng.lastRecord;
    const int64_t instant = shownTime.load(kRelaxed);
    if (stepMode.load(kRelaxed) != 0) {
        FollowInstant(record, instant);
        return;
    }
    if (mode == kPlayBackward) {
        // Showing every picture, only a view whose camera paused for a while needs a key frame ahead.
        LookBehind(record, instant, ShowsEveryPictureBackwards(mode, rate.load(kRelaxed)) ? kSeekDimHundredths : 0);
    }
    // Playing, the dimming is looked at again once the instant has moved a little, not per packet.
    if (instant >= 0 && std::llabs(instant - dimCheckedAt) >= kDimCheckHundredths) {
        ApplyDimming(instant, false);
    }
}

void QelSmartHandler::LookBehind(int32_t record, int64_t instant, int64_t margin)
{
    if (instant < 0) {
        return;
    }
    const int32_t count = mediaFileMng.channelCount;
    bool any = false;
    for (int32_t i = 0; i < count; ++i) {
        lagging[i] = shownTimes[i] > instant + margin;
        any = any || lagging[i];
    }
    if (!any) {
        return;
    }
    if (FindKeyFramesAtOrBefore(mediaFileMng, record, mediaFileMng.channels, lagging, count, keyFrames) == 0) {
        for (int32_t i = 0; i < count; ++i) {
            const KeyFrameAt& key = keyFrames[i];
            if (!lagging[i]) {
                continue;
            }
            if (key.record < 0 || key.record == shownRecords[i]) {
                // Nothing earlier to show (dimmed as having no picture), or a recording whose times
                // run backwards here: not looked for again at every read.
                shownTimes[i] = key.record < 0 ? -1 : instant;
                continue;
            }
            const int32_t length = mediaFileMng.ReadPacketIn(key.part, key.offset, packetBuffer);
            if (length <= 0) {
                shownTimes[i] = -1;
                continue;
            }
            // Not counted here: the read counts the record when it comes to it.
            HandOver(i, key.record, PacketWallClock(packetBuffer), packetBuffer, static_cast<uint32_t>(length), true);
        }
    }
    // The read stands at its record again (counted once), its packet in the buffer for the pacing.
    mediaFileMng.ReadAt(record, packetBuffer);
}

void QelSmartHandler::ApplyDimming(int64_t instant, bool all)
{
    dimCheckedAt = instant;
    if (stepViews == nullptr) {
        return;
    }
    for (int32_t i = 0; i < mediaFileMng.channelCount; ++i) {
        const bool dim = instant >= 0 && (shownTimes[i] < 0 || instant - shownTimes[i] > kSeekDimHundredths);
        if (!all && dim == viewDimmed[i]) {
            continue;
        }
        viewDimmed[i] = dim;
        // The view only notes it and asks its own thread to repaint.
        if (StepView* view = stepViews->StepViewAt(i)) {
            view->ShowDimmed(dim);
        }
    }
}

void QelSmartHandler::FollowInstant(int32_t record, int64_t instant)
{
    if (stepViews == nullptr) {
        return;   // no view to show a picture exactly on
    }
    // The pictures handed over before are shown first: the views that follow decode on this thread.
    ShowLatestPictures();
    if (decodePool != nullptr) {
        decodePool->WaitIdle();
    }
    ShowViewsAt(instant >= 0 ? LastRecordOfInstant(record, instant) : record, instant, true);
    // Where the step stands (its record counted once): steps and play go on from there.
    mediaFileMng.ReadAt(record, packetBuffer);
}

ChannelView* QelSmartHandler::ChannelViewAt(int32_t position) const
{
    return lcid2Callback != nullptr ? ChannelView::Of(lcid2Callback->Lookup(mediaFileMng.channels[position])) : nullptr;
}

int32_t QelSmartHandler::ChannelPosition(int32_t channelNumber) const
{
    const int32_t* end = mediaFileMng.channels + mediaFileMng.channelCount;
    const int32_t* at = std::lower_bound(mediaFileMng.channels, end, channelNumber);
    return at != end && *at == channelNumber ? static_cast<int32_t>(at - mediaFileMng.channels) : -1;
}

void QelSmartHandler::RequestExactStep(int32_t viewIndex, int32_t direction)
{
    std::lock_guard<std::mutex> guard(navigationLock);
    navigation.kind = viewIndex >= 0 ? Navigation::kViewStep : Navigation::kGridStep;
    navigation.viewIndex = viewIndex;
    navigation.direction = direction < 0 ? -1 : 1;
    navigationPending = true;
    stepMode.store(1, kRelaxed);
    playMode.store(kPlayNavigate, kRelaxed);
}

void QelSmartHandler::RequestSyncSeek(int32_t position, int64_t instant, bool exact)
{
    std::lock_guard<std::mutex> guard(navigationLock);
    navigation.kind = Navigation::kSeek;
    navigation.viewIndex = -1;
    navigation.direction = 0;
    navigation.position = position;
    navigation.instant = instant;
    navigation.exact = exact;
    navigationPending = true;
    stepMode.store(1, kRelaxed);
    playMode.store(kPlayNavigate, kRelaxed);
}

int32_t QelSmartHandler::Navigate(int32_t previousResult)
{
    NavigationRequest request;
    {
        std::lock_guard<std::mutex> guard(navigationLock);
        if (!navigationPending) {
            return previousResult;
        }
        request = navigation;
        navigationPending = false;
    }
    DropQueuedPictures();   // the views decode on this thread now
    ShowLatestPictures();
    playRanges.Forget();
    const bool step = request.kind != Navigation::kSeek;
    const int32_t result = request.kind == Navigation::kViewStep   ? ExactStep(request)
                           : request.kind == Navigation::kGridStep ? GridStep(request)
                                                                   : SyncSeek(request);
    std::lock_guard<std::mutex> guard(navigationLock);
    if (!navigationPending) {
        // Paused as the matching single step leaves it, unless a command has changed the mode since.
        if (!step) {
            seekIndex.store(currentIndex.load(kRelaxed), kRelaxed);
        }
        int32_t expected = kPlayNavigate;
        const int32_t after = !step ? kPlaySeek : request.direction < 0 ? kPlayBackward : kPlayForward;
        playMode.compare_exchange_strong(expected, after);
    }
    return result;
}

void QelSmartHandler::RequestPlayRanges(std::vector<PlayRange> ranges)
{
    JoinPlayRanges(&ranges);
    std::lock_guard<std::mutex> guard(navigationLock);
    requestedRanges = std::move(ranges);
    rangesChanged.store(true, kRelaxed);
}

void QelSmartHandler::TakePlayRanges()
{
    std::vector<PlayRange> taken;
    {
        std::lock_guard<std::mutex> guard(navigationLock);
        taken = requestedRanges;
        rangesChanged.store(false, kRelaxed);
    }
    playRanges.Set(std::move(taken));
}

int32_t QelSmartHandler::JumpToPlayRange(bool toFirst)
{
    const PlayRange& target = playRanges.Target();
    NavigationRequest seek;
    seek.position = toFirst ? target.firstRecord : target.lastRecord;
    seek.instant = toFirst ? target.first : target.last;
    seek.exact = true;
    DropQueuedPictures();
    ShowLatestPictures();
    const int32_t result = SyncSeek(seek);
    // Play goes on from every view's exact picture: what the pool decodes for the seek is shown
    // before the next read is handed over.
    if (decodePool != nullptr) {
        decodePool->WaitIdle();
    }
    ResetBudget();
    return result;
}

int32_t QelSmartHandler::ExactStep(const NavigationRequest& request)
{
    StepView* view = stepViews != nullptr && request.viewIndex < mediaFileMng.channelCount
                         ? stepViews->StepViewAt(request.viewIndex)
                         : nullptr;
    if (view == nullptr) {
        return kMediaNoMoreData;
    }
    const int32_t channel = mediaFileMng.channels[request.viewIndex];
    int32_t origin = shownRecords[request.viewIndex];
    if (origin < 0) {
        origin = currentIndex.load(kRelaxed) - (request.direction < 0 ? 0 : 1);
    }
    int32_t target = -1;
    const int32_t found = FindChannelVideoRecord(mediaFileMng, origin, request.direction, channel, &target);
    if (found != 0) {
        return found;   // nothing further that way: the view stays as it is
    }
    // Set before the picture is shown: the view reports it as the position.
    currentIndex.store(target, kRelaxed);
    // The picture's time, in place before its position is reported; given back if it cannot be shown.
    int64_t time = -1;
    if (RecordWallClock(mediaFileMng, target, &time) != 0) {
        time = -1;
    }
    const int64_t before = shownTime.exchange(time, kRelaxed);
    const int32_t result = ShowExactRecord(view, request.viewIndex, target, true);
    if (result <= 0) {
        shownTime.store(before, kRelaxed);
        viewDimmed[request.viewIndex] = false;
        view->ShowDimmed(false);
        return result;
    }
    // The other views follow to the picture's instant.
    FollowInstant(target, time);
    return result;
}

int32_t QelSmartHandler::GridStep(const NavigationRequest& request)
{
    const int32_t from = currentIndex.load(kRelaxed);
    int64_t instant = shownTime.load(kRelaxed);
    if (instant < 0 && RecordWallClock(mediaFileMng, from, &instant) != 0) {
        instant = -1;
    }
    int32_t target = -1;
    const int32_t found = FindVideoRecordAcross(mediaFileMng, from, request.direction, instant, &target);
    if (found != 0) {
        // Nothing further that way: the views stay, the reading stands where it stood.
        mediaFileMng.ReadAt(from, packetBuffer);
        return found;
    }
    NavigationRequest seek;
    seek.position = target;
    seek.exact = true;
    return SyncSeek(seek);
}

int32_t QelSmartHandler::ShowExactRecord(StepView* view, int32_t viewIndex, int32_t target, bool keep)
{
    // Only one view at a time keeps decoded pictures: the memory stays one budget in all.
    if (keep && lastStepView != nullptr && lastStepView != view) {
        lastStepView->DropHeld();
    }
    if (keep) {
        lastStepView = view;
    }
    const int32_t channel = mediaFileMng.channels[viewIndex];
    int32_t result = mediaFileMng.ReadAt(target, packetBuffer);
    if (result <= 0) {
        return result == kMediaNotStopped ? kMediaNoMoreData : result;
    }
    readCount.store(readCount.load(kRelaxed) + 1, kRelaxed);
    shownRecords[viewIndex] = target;
    shownTimes[viewIndex] = PacketWallClock(packetBuffer);
    shownSequences[viewIndex] = TavGetSequence(packetBuffer);
    shownAhead[viewIndex] = true;
    view->BeginStep();
    if (view->ShowHeld(target, packetBuffer, static_cast<uint32_t>(result))) {
        view->EndStep();
        return result;
    }
    int32_t walked = CollectGroupRecords(mediaFileMng, target, channel, &group);
    if (walked == 0) {
        const int32_t key = group.records[0];
        // Steps that go on from the picture the decoder stands at decode only what lies between.
        const int32_t decoderAt = view->StepDecoderRecord(key);
        int32_t first = 0;
        for (int32_t i = 0; i + 1 < group.count; ++i) {
            if (group.records[i] == decoderAt) {
                first = i + 1;
            }
        }
        for (int32_t i = first; i + 1 < group.count && walked == 0; ++i) {
            const int32_t length = mediaFileMng.ReadPacketIn(group.part, group.offsets[i], packetBuffer);
            if (length <= 0) {
                walked = kMediaReadFailed;
                break;
            }
            readCount.store(readCount.load(kRelaxed) + 1, kRelaxed);
            view->DecodeStep(key, group.records[i], target, packetBuffer, static_cast<uint32_t>(length), keep);
        }
        // The target read last, so the recording stands where a seek to it would leave it.
        result = mediaFileMng.ReadAt(target, packetBuffer);
        if (walked == 0 && result > 0) {
            view->DecodeStep(key, target, target, packetBuffer, static_cast<uint32_t>(result), keep);
        }
    } else {
        // No key frame within reach: the picture stays, the position follows the step.
        result = mediaFileMng.ReadAt(target, packetBuffer);
    }
    view->EndStep();
    if (walked < 0 && walked != kMediaNoMoreData) {
        return walked;
    }
    return result;
}

bool QelSmartHandler::NavigationOvertaken()
{
    if (runningControl != nullptr && runningControl->StopRequested()) {
        return true;
    }
    std::lock_guard<std::mutex> guard(navigationLock);
    return navigationPending;
}

int32_t QelSmartHandler::LastRecordOfInstant(int32_t position, int64_t instant)
{
    const int32_t count = mediaFileMng.RecordCount();
    int32_t last = position;
    for (int32_t next = position + 1; next < count && next - position <= kSameInstantRecords; ++next) {
        int64_t time = -1;
        if (RecordWallClock(mediaFileMng, next, &time) != 0 || time < 0 || time > instant) {
            break;
        }
        last = next;
    }
    return last;
}

int32_t QelSmartHandler::SyncSeek(const NavigationRequest& request)
{
    const int32_t count = mediaFileMng.RecordCount();
    if (count <= 0) {
        return kMediaNoMoreData;
    }
    int32_t position = std::clamp(request.position, 0, count - 1);
    int64_t instant = request.instant;
    if (instant < 0 && RecordWallClock(mediaFileMng, position, &instant) != 0) {
        instant = -1;
    }
    if (instant >= 0) {
        position = LastRecordOfInstant(position, instant);
    }
    // Set before any picture is shown: the views report it as the position.
    currentIndex.store(position, kRelaxed);
    const int32_t shown = ShowViewsAt(position, instant, request.exact);
    if (shown != 0) {
        return shown;
    }
    // The instant's last record read last: play goes on from there on every view.
    const int32_t result = mediaFileMng.ReadAt(position, packetBuffer);
    if (result > 0) {
        readCount.store(readCount.load(kRelaxed) + 1, kRelaxed);
    }
    shownTime.store(instant, kRelaxed);
    if (stepViews != nullptr) {
        stepViews->ShowPosition(position);
    }
    return result > 0 ? result : kMediaNoMoreData;
}

int32_t QelSmartHandler::ShowViewsAt(int32_t last, int64_t instant, bool exact)
{
    const int32_t channelCount = mediaFileMng.channelCount;
    const int32_t walked = FindChannelsAtOrBefore(mediaFileMng, last, mediaFileMng.channels, channelCount, seekRecords);
    if (walked != 0) {
        return walked;
    }
    const bool onPool = exact && decodePool != nullptr && decodePool->Threads() > 0 &&
                        seekGroups.size() >= static_cast<size_t>(channelCount);
    if (onPool) {
        const int32_t handed = HandGroupsInTurn(channelCount);
        if (handed != 0) {
            return handed;
        }
    }
    for (int32_t i = 0; i < channelCount; ++i) {
        if (onPool && !lagging[i]) {
            continue;
        }
        if (NavigationOvertaken()) {
            return kMediaNoMoreData;
        }
        StepView* view = stepViews != nullptr ? stepViews->StepViewAt(i) : nullptr;
        int32_t shown = seekRecords[i];
        if (shown >= 0 && !exact && CollectGroupRecords(mediaFileMng, shown, mediaFileMng.channels[i], &group) == 0) {
            shown = group.records[0];   // while dragging: the key frame of the group
        }
        int32_t result = shown >= 0 ? 1 : kMediaNoMoreData;
        if (shown >= 0 && shown == shownRecords[i]) {
            // The view shows that picture already (a drag within one group): nothing to decode.
        } else if (shown >= 0 && exact && view != nullptr && HandOverInOrder(i, shown)) {
            // The next picture of the view's group (a step forwards): decoded on from where it stands.
        } else if (shown >= 0 && exact && view != nullptr) {
            // Pictures on the way are not kept: a step that follows decodes its group afresh, while
            // keeping them would take and give back the memory of a group for every view.
            result = ShowExactRecord(view, i, shown, false);
        } else if (shown >= 0) {
            // Delivered as a plain seek delivers a key frame.
            result = mediaFileMng.ReadAt(shown, packetBuffer);
            if (result > 0) {
                readCount.store(readCount.load(kRelaxed) + 1, kRelaxed);
                Deliver(kPlaySeek, rate.load(kRelaxed), PacketWallClock(packetBuffer));
            }
        }
        if (result < 0 && result != kMediaNoMoreData) {
            return result;
        }
        if (result <= 0) {
            shownTimes[i] = -1;   // no picture at or before the instant: dimmed
        }
    }
    // Key frames decode on the pool, every view at once; each is dimmed or not once it shows.
    ShowLatestPictures();
    if (decodePool != nullptr) {
        decodePool->WaitIdle();
    }
    ApplyDimming(instant, true);
    return 0;
}

int32_t QelSmartHandler::HandGroupsInTurn(int32_t channelCount)
{
    int32_t longest = 0;
    for (int32_t i = 0; i < channelCount; ++i) {
        GroupRecords& each = seekGroups[static_cast<size_t>(i)];
        each.count = 0;
        lagging[i] = false;
        const int32_t shown = seekRecords[i];
        if (shown < 0) {
            shownTimes[i] = -1;   // no picture at or before the instant: dimmed
            continue;
        }
        if (shown == shownRecords[i] || HandOverInOrder(i, shown)) {
            continue;   // shown already, or the very next picture of the view's group
        }
        const int32_t walked = CollectGroupRecords(mediaFileMng, shown, mediaFileMng.channels[i], &each);
        if (walked == kMediaNoMoreData) {
            lagging[i] = true;   // no key frame within reach: shown as a step shows it
            continue;
        }
        if (walked != 0) {
            return walked;
        }
        longest = std::max(longest, each.count);
    }
    // One picture of every view in turn: the key frames first, and no view waits for another's group.
    for (int32_t at = 0; at < longest; ++at) {
        if (NavigationOvertaken()) {
            return kMediaNoMoreData;
        }
        for (int32_t i = 0; i < channelCount; ++i) {
            const GroupRecords& each = seekGroups[static_cast<size_t>(i)];
            if (at >= each.count) {
                continue;
            }
            const int32_t length = mediaFileMng.ReadPacketIn(each.part, each.offsets[at], packetBuffer);
            if (length <= 0) {
                return kMediaReadFailed;
            }
            readCount.store(readCount.load(kRelaxed) + 1, kRelaxed);
            HandOver(i, each.records[at], PacketWallClock(packetBuffer), packetBuffer, static_cast<uint32_t>(length),
                     true);
        }
    }
    return 0;
}

bool QelSmartHandler::HandOverInOrder(int32_t position, int32_t record)
{
    const int32_t from = shownRecords[position];
    if (from < 0 || record <= from || record - from > kNextPictureReach) {
        return false;
    }
    // A picture of a later group may carry the same sequence number: only the very next one will do.
    int32_t next = -1;
    if (FindChannelVideoRecord(mediaFileMng, from, 1, mediaFileMng.channels[position], &next) != 0 || next != record) {
        return false;
    }
    const int32_t length = mediaFileMng.ReadAt(record, packetBuffer);
    if (length <= 0 || (!TavIsKeyFrame(packetBuffer) && TavGetSequence(packetBuffer) != shownSequences[position] + 1)) {
        return false;
    }
    readCount.store(readCount.load(kRelaxed) + 1, kRelaxed);
    HandOver(position, record, PacketWallClock(packetBuffer), packetBuffer, static_cast<uint32_t>(length), true);
    return true;
}

void QelSmartHandler::PaceFrame(PaceClock& clock, int32_t pace, bool backwards)
{
    // Unpaced, neither the packet's time nor the clock is read: either would cost as much as
    // reading the packet.
    int32_t delay = 0;
    if (pace != kFastestRate) {
        const int32_t frameTime = PacketFrameTime(packetBuffer, &frameTimeCache);
        delay = PaceDelay(clock, pace, backwards, frameTime, static_cast<int32_t>(ClockNowMs()));
    } else {
        clock.anchored = false;
        clock.behind = false;
    }
    playingBehind.store(clock.behind ? 1 : 0, kRelaxed);
    if (delay > 0) {
        ClockSleepMs(static_cast<uint32_t>(delay));
    }
}

void QelSmartHandler::NotifyEnd()
{
    if (endCallback != nullptr) {
        endCallback(endContext, kChannelEndMessage, nullptr, 0);
    }
}

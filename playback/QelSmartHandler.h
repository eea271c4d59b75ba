// The playback handler: the player settings the commands change, the recording being played,
// and the loop the playback thread runs. It reads one packet at a time into its one buffer,
// hands it to the handler of its channel, then waits while paused and sleeps as long as the
// packets' own timestamps and the speed ask.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/Clock.h"
#include "playback/FrameTime.h"
#include "playback/PaceClock.h"
#include "playback/PictureBudget.h"
#include "playback/PlayRanges.h"
#include "playback/PlayModes.h"
#include "playback/ReversePlayback.h"
#include "recording/ChannelHandler.h"
#include "recording/MediaFileMng.h"
#include "recording/RecordWalk.h"

class ChannelView;
class DecodePool;
class QelSmartControlThread;
class QelSmartLcid2Callback;
class StepView;
class StepViews;

// A view whose picture lies further than this before the instant shown (hundredths of a second),
// after a seek or while playing, is drawn dimmed, and so is one with no picture at or before it.
constexpr int64_t kSeekDimHundredths = 200;
// While playing, the views' dimming is looked at again once the instant has moved this far.
constexpr int64_t kDimCheckHundredths = 10;
// How many records after the seek's record a synchronised seek still takes as the same instant.
constexpr int32_t kSameInstantRecords = 256;
constexpr uint32_t kPacketBufferSize = kMediaReadCapacity;

class QelSmartHandler {
public:
    QelSmartHandler();
    ~QelSmartHandler();
    QelSmartHandler(const QelSmartHandler&) = delete;
    QelSmartHandler& operator=(const QelSmartHandler&) = delete;

    // The playback thread's loop; returns 0 when it has been stopped or reading has failed.
    int32_t Run(QelSmartControlThread* control);

    // After a video packet has been delivered, sleeps until its time is due on the wall clock
    // at `rate` (see PaceClock).
    void PaceFrame(PaceClock& clock, int32_t rate, bool backwards);

    // The settings are written by the user-interface thread while the loop runs and read by
    // the loop where it uses them; each is a single 32-bit value, so no lock is needed.
    std::atomic<int32_t> stepMode{0};
    MediaFileMng mediaFileMng;
    QelSmartLcid2Callback* lcid2Callback = nullptr;
    std::atomic<int32_t> playMode{kPlayForward};
    // The speed (see PaceClock): thousandths of the recording's own pace, or kFastestRate.
    std::atomic<int32_t> rate{kNormalRate};
    // The view that gives up pictures last when decoding cannot keep up (the selected, enlarged or
    // zoomed one), by position in the recording's channels; -1: none above the others.
    std::atomic<int32_t> priorityView{-1};
    uint8_t* packetBuffer = nullptr;   // kPacketBufferSize bytes, for the handler's whole life
    std::atomic<int32_t> currentIndex{0};
    // The record of the picture being handed to a view, while its handler runs; -1 otherwise.
    // Playback thread only.
    int32_t handingRecord = -1;
    std::atomic<int32_t> seekIndex{0};
    ChannelCallback endCallback = nullptr;
    void* endContext = nullptr;

    // Packets read since the loop began, whether delivered or not; a key frame shown ahead of reverse
    // play's read is counted once, when the read comes to it.
    std::atomic<int64_t> readCount{0};
    // 1 while packets come later than the speed asks: decoding cannot keep up.
    std::atomic<int32_t> playingBehind{0};
    // Views showing key frames only because they cannot decode every picture in time, and the
    // pictures given up so since the loop began.
    std::atomic<int32_t> keyFrameOnlyViews{0};
    std::atomic<int64_t> picturesGivenUp{0};
    // The instant shown, in caption hundredths (UTC since 1970): the time of the last packet read
    // while playing or stepping, a synchronised seek's own instant, an exact step's picture; -1
    // before any. Written before the position is reported, so a report finds it in place.
    std::atomic<int64_t> shownTime{-1};

    // The workers the views decode on (the engine's); null: the views decode as they are handed
    // packets. The loop drops what is queued wherever the pictures to come are no longer those
    // queued (a seek, a step, a turn, the end), and waits for them before it pauses.
    DecodePool* decodePool = nullptr;

    // Where exact steps find the views; set by the owner of the engine.
    StepViews* stepViews = nullptr;

    // User-interface thread: the picture of view `viewIndex`'s channel just before (direction -1) or
    // after (1) the one it shows, decoded from the key frame before it; the other views follow to
    // its instant. `viewIndex` -1 steps the whole grid: the instant moves to the nearest picture of
    // any camera before or after it, and every view shows its last picture at or before it. Both
    // exact. Writes the request and the step settings; the caller resumes the control thread.
    void RequestExactStep(int32_t viewIndex, int32_t direction);
    // User-interface thread: every view to one instant, that of record `position` (`instant`: the
    // time in caption hundredths, or -1 to take the record's own). Each view shows its channel's
    // last picture at or before the instant: exactly, decoded from its key frame, or (`exact`
    // false, while the slider is dragged) that picture's key frame. Views whose picture lies more
    // than kSeekDimHundredths before the instant, or that have none, are drawn dimmed. Playback
    // then stands paused at the instant; play goes on from there on every view.
    void RequestSyncSeek(int32_t position, int64_t instant, bool exact);
    // User-interface thread: from the next packet read on, play (either way) shows only these
    // stretches, jumping over what lies between them (an exact seek to the next one's start, or
    // backwards its end) and pausing beyond the last; none: everything plays. Joined here.
    void RequestPlayRanges(std::vector<PlayRange> ranges);

private:
    enum class Navigation { kSeek, kViewStep, kGridStep };
    struct NavigationRequest {
        Navigation kind = Navigation::kSeek;
        int32_t viewIndex = -1;      // a view's exact step
        int32_t direction = 0;
        int32_t position = 0;        // the seek's record, instant and kind
        int64_t instant = -1;
        bool exact = false;
    };

    // Hands the packet read, of instant `time`, to its channel's view as `mode` and `speed` ask.
    void Deliver(int32_t mode, int32_t speed, int64_t time);
    // Hands `packet` (record `record`, instant `time`) to the view of the channel at `position`;
    // `ahead`: out of the reading's order, ahead of the read that will come to it.
    void HandOver(int32_t position, int32_t record, int64_t time, const uint8_t* packet, uint32_t length,
                  bool ahead);
    void DropQueuedPictures();
    // Reading backwards, the record of the picture before the last read, of any kind of picture
    // (a plain backward read stops at key frames only), as ReadPrevious answers.
    int32_t ReadPreviousPicture();
    // Playing backwards at `speed` shows every picture (ReversePlayback), not key frames only.
    bool ShowsEveryPictureBackwards(int32_t mode, int32_t speed) const;
    // Hands the view at `position` the picture of `record` read backwards, now due, to be shown from
    // its group decoded forwards; false when the view cannot (key frames are handed as before).
    bool ShowDueBackwards(int32_t position, int32_t record, int64_t time, uint32_t length);
    // Reverse play begins showing every picture: every view decodes the group of the picture it
    // shows, all at once on the pool, before the first read.
    void BeginEveryPictureBackwards();
    // Paused after playing: every view shows its channel's last picture at or before the instant,
    // exactly, whatever pictures it gave up on the way.
    void SettleOnInstant();
    // Whether the view at `position` is handed a video packet while playing on; may drop what waits
    // in its queue (the latest key frame replaces older ones). Keeps the views' marks and counts.
    bool BudgetAllows(int32_t position, const ChannelHandler& handler);
    // Every view takes every picture again (a pause, a seek, a step, a turn); their marks clear.
    void ResetBudget();
    // Every view shows the last picture it decoded, and those still queued, though the display
    // rate would leave them unshown: before a pause, and wherever a seek or step waits for them.
    void ShowLatestPictures();
    void PublishBudget();
    void NotifyEnd();
    // The pending request, then the settings a spec step leaves; the read result, as a read gives it.
    int32_t Navigate(int32_t previousResult);
    int32_t ExactStep(const NavigationRequest& request);
    int32_t GridStep(const NavigationRequest& request);
    // Shows record `target` of the channel at `viewIndex` on `view`, decoded from its key frame;
    // with `keep`, the view keeps the pictures decoded on the way for the steps that follow.
    int32_t ShowExactRecord(StepView* view, int32_t viewIndex, int32_t target, bool keep);
    int32_t SyncSeek(const NavigationRequest& request);
    // The stretches asked for last, when they have changed.
    void TakePlayRanges();
    // The packet just read lies outside the stretches: every view to the first (`toFirst`) or
    // last instant of the one the cursor chose, exactly, the pictures decoded before play goes on
    // or pauses. A read's result, as SyncSeek gives it.
    int32_t JumpToPlayRange(bool toFirst);
    // Every view to its channel's last picture at or before `instant` (-1: none known), whose last
    // record is `last`: exactly, or (`exact` false) that picture's key frame; views that show it
    // already are left alone; each is dimmed or not for the instant. Leaves the reading anywhere.
    // 0, kMediaNoMoreData when overtaken, or a read's error.
    int32_t ShowViewsAt(int32_t last, int64_t instant, bool exact);
    // ShowViewsAt's exact seek on the decode pool: every view is handed its group from the key frame
    // to its picture as play would hand it, one picture of every view in turn, so each view first
    // shows its key frame and the views decode at the same time. Views it cannot do so (no group
    // within reach) are left in `lagging` for the exact decode on this thread.
    int32_t HandGroupsInTurn(int32_t channelCount);
    // One clock for every view, after a read forwards or backwards: a step brings every view to the
    // instant exactly, reverse play shows key frames at or before it, play dims views left behind.
    void KeepViewsOnInstant(int32_t mode);
    // Hands record `record` to the view of the channel at `position` as forward play would, when it
    // is a key frame or the next picture of the group the view's decoder stands in; false otherwise.
    bool HandOverInOrder(int32_t position, int32_t record);
    // After a step to record `record` of `instant`: the views that show a picture later than the
    // instant, or not its channel's last at or before it, follow exactly; the reading then stands
    // at `record` again, so that steps and play go on from there.
    void FollowInstant(int32_t record, int64_t instant);
    // Reverse play at record `record` of `instant`: a view whose picture lies more than `margin`
    // (hundredths) after the instant shows its channel's key frame at or before it, ahead of the
    // read; the read, coming to that key frame, does not hand it over again.
    void LookBehind(int32_t record, int64_t instant, int64_t margin);
    // Dims the views whose picture lies more than kSeekDimHundredths before `instant` (or that have
    // none) and undims the others; only those that change, unless `all`.
    void ApplyDimming(int64_t instant, bool all);
    // A stop, or a newer request than the one being carried out: a seek over many views gives up
    // between two views rather than finish what nobody waits for.
    bool NavigationOvertaken();
    // The last record of the seek's instant: `position`, or a record just after it of the same time.
    int32_t LastRecordOfInstant(int32_t position, int64_t instant);
    int32_t ChannelPosition(int32_t channelNumber) const;
    // The channel view registered for the channel at `position`; null when its handler is another's.
    ChannelView* ChannelViewAt(int32_t position) const;

    // The request travels under this lock; the settings stay plain atomics.
    std::mutex navigationLock;
    NavigationRequest navigation;
    bool navigationPending = false;    // a request not yet taken by the loop
    std::vector<PlayRange> requestedRanges;   // under the lock too, until the loop takes them
    std::atomic<bool> rangesChanged{false};
    PlayRangeCursor playRanges;               // playback thread
    // Playback thread: the record whose picture each channel's view was last handed (-1: none), by
    // position in the manager's sorted channel list; the group being decoded; the view last stepped.
    int32_t shownRecords[kMaxChannels] = {};
    // The instant of the picture each view was last handed (-1: none), and whether it is dimmed.
    int64_t shownTimes[kMaxChannels] = {};
    // The sequence number of that picture (-1: unknown): a view's decoder takes a picture other than
    // a key frame only as the next of its group.
    int32_t shownSequences[kMaxChannels] = {};
    // Whether that picture was shown ahead of the read (a step's or the reverse look-behind's): the
    // read coming to it does not hand it over again.
    bool shownAhead[kMaxChannels] = {};
    bool viewDimmed[kMaxChannels] = {};
    int64_t dimCheckedAt = -1;   // the instant the dimming was last looked at while playing
    int32_t seekRecords[kMaxChannels] = {};
    bool lagging[kMaxChannels] = {};
    KeyFrameAt keyFrames[kMaxChannels] = {};
    GroupRecords group;
    // The seek's group of each view, made as the loop begins and freed as it ends.
    std::vector<GroupRecords> seekGroups;
    StepView* lastStepView = nullptr;

    PictureBudget budget;
    WideClock budgetClock;   // the budget's intervals, across the tick's wrap
    ReversePlayback reverse;
    FrameTimeCache frameTimeCache;
    QelSmartControlThread* runningControl = nullptr;   // the control thread running the loop
};

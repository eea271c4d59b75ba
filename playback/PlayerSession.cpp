/*
 * Drives one playback engine from a single caller thread. Opening a recording or a set stops the
 * old run, opens the handler's reader, registers the views, reads the record times and starts the
 * control thread. Each command then stores settings into the handler's atomics and wakes that
 * thread. The session keeps the path or set opened last, so Reopen and RecordCaption still work
 * after Stop, and it keeps its own RecordTimes for time lookups.
 */
#include "playback/PlayerSession.h"

#include <algorithm>

#include "playback/ChannelView.h"
#include "playback/QelSmartControlThread.h"
#include "playback/QelSmartHandler.h"
#include "playback/RegisterViews.h"
#include "playback/WorkerPause.h"
#include "recording/IndexPath.h"

namespace {

// Each setting is stored and read as a lone value, with no ordering between them requested; the
// commands store before they wake the thread.
constexpr auto kRelaxed = std::memory_order_relaxed;

}  // namespace

PlayerSession::PlayerSession() : engine(CreatePlaybackEngine())
{
    // The rest of the session dereferences controlThread and smartHandler whenever engine is
    // non-null, so an engine missing any core part is destroyed and the session runs without one.
    if (engine != nullptr && (engine->controlThread == nullptr || engine->smartHandler == nullptr ||
                              engine->lcid2Callback == nullptr || engine->smartHandler->packetBuffer == nullptr)) {
        DestroyPlaybackEngine(engine);
        engine = nullptr;
    }
}

PlayerSession::~PlayerSession()
{
    // The run ends before the engine goes, so the thread never touches freed objects.
    Stop();
    DestroyPlaybackEngine(engine);
}

void PlayerSession::Connect(ViewOwner* owner, ChannelCallback endCallback, void* endContext)
{
    ConnectPlaybackEngine(engine, owner, endCallback, endContext);
}

void PlayerSession::SetStepViews(StepViews* views)
{
    if (engine != nullptr) {
        engine->smartHandler->stepViews = views;
    }
}

const RecordingSet& PlayerSession::Recordings() const
{
    return engine != nullptr ? engine->smartHandler->mediaFileMng.Set() : set;
}

const MediaFileMng& PlayerSession::Reader() const
{
    // An empty reader that lasts for the process, so callers get a reference even without an
    // engine.
    static const MediaFileMng kNothingOpen;
    return engine != nullptr ? engine->smartHandler->mediaFileMng : kNothingOpen;
}

int32_t PlayerSession::Open(const std::string& path)
{
    Stop();
    // An empty set makes BeginRun and OpenTimes treat this as a lone recording.
    set = RecordingSet{};
    mediaPath = path;
    if (engine != nullptr) {
        engine->smartHandler->RequestPlayRanges({});   // the stretches were another recording's
    }
    return BeginRun();
}

int32_t PlayerSession::OpenSet(const RecordingSet& recordings)
{
    Stop();
    set = recordings;
    mediaPath.clear();
    if (engine != nullptr) {
        engine->smartHandler->RequestPlayRanges({});   // the stretches were another recording's
    }
    return BeginRun();
}

int32_t PlayerSession::Reopen()
{
    // Keeps the path or set and the play ranges, so the same recording opens anew.
    Stop();
    return BeginRun();
}

int32_t PlayerSession::BeginRun()
{
    if (engine == nullptr) {
        return kSessionNoEngine;
    }
    QelSmartHandler& handler = *engine->smartHandler;
    MediaFileMng& recording = handler.mediaFileMng;
    // A non-empty set wins; the index path is derived only for a lone recording.
    const bool isSet = !set.parts.empty();
    const std::string indexPath = isSet ? std::string() : IndexPathFor(mediaPath);
    const int32_t result = isSet ? recording.OpenSet(set) : recording.Open(mediaPath.c_str(), indexPath.c_str());
    // Stop has already cleared opened, so after a failed open FindTime and PlayOnly answer
    // kSessionNotOpen.
    if (result < 0) {
        times.Close();
        return kSessionOpenFailed;
    }
    // Views are made and registered before the playback thread starts reading.
    RegisterChannelViews(engine->owner, recording, engine->viewLinks, &engine->views);
    // Read once per open: every seek to a time finds its record through them.
    if (OpenTimes(&times) != 0) {
        // A recording whose times cannot be read still plays; seeks to a time then answer
        // kSessionNoTime.
        times.Close();
    }
    engine->controlThread->SetSmartHandler(&handler);
    engine->controlThread->BeginThread();
    opened = true;
    return 0;
}

void PlayerSession::Stop()
{
    opened = false;
    // A stop leaves no file of the recording open.
    times.Close();
    if (engine == nullptr) {
        return;
    }
    QelSmartControlThread& control = *engine->controlThread;
    if (control.Status() != kThreadStopped) {
        control.EndThread();
        control.WaitThreadEnd();
    }
}

int32_t PlayerSession::OpenTimes(RecordTimes* target) const
{
    if (!set.parts.empty()) {
        return target->OpenSet(set);
    }
    return mediaPath.empty() ? kSessionNotOpen
                             : target->Open(mediaPath.c_str(), IndexPathFor(mediaPath).c_str());
}

int32_t PlayerSession::RecordCaption(int32_t position, char* caption, uint32_t capacity)
{
    RecordTimes own;
    RecordTimes* source = &times;
    // With no records in the session's times (after Stop, or when they failed to open), a
    // temporary handle on what was opened last serves this call.
    if (times.RecordCount() <= 0) {
        if (OpenTimes(&own) != 0) {
            return kSessionNotOpen;
        }
        source = &own;
    }
    if (source->RecordCount() <= 0) {
        return kSessionNoTime;
    }
    // With 10 records, position 15 reads record 9 and -3 reads record 0.
    return source->RecordCaption(std::clamp(position, 0, source->RecordCount() - 1), caption, capacity);
}

bool PlayerSession::Hold()
{
    // True only when a run is under way and SuspendThread reports 1; a stopped thread is never
    // suspended.
    return engine != nullptr && engine->controlThread->Status() != kThreadStopped &&
           engine->controlThread->SuspendThread() == 1;
}

void PlayerSession::Release()
{
    if (engine != nullptr) {
        engine->controlThread->ResumeThread();
    }
}

int32_t PlayerSession::Resume()
{
    return engine->controlThread->ResumeThread() == 1 ? 0 : kSessionNotOpen;
}

int32_t PlayerSession::Play(int32_t direction)
{
    // Any direction but kPlayBackward plays forwards, whereas Step takes any negative value as
    // backwards.
    return Drive(0, direction == kPlayBackward ? kPlayBackward : kPlayForward);
}

int32_t PlayerSession::Pause()
{
    if (engine == nullptr) {
        return kSessionNoEngine;
    }
    return engine->controlThread->SuspendThread() == 1 ? 0 : kSessionNotOpen;
}

int32_t PlayerSession::Step(int32_t direction)
{
    return Drive(1, direction < 0 ? kPlayBackward : kPlayForward);
}

int32_t PlayerSession::Drive(int32_t stepMode, int32_t playMode)
{
    if (engine == nullptr) {
        return kSessionNoEngine;
    }
    QelSmartHandler& handler = *engine->smartHandler;
    // stepMode 1 takes one record and 0 plays on; both are stored before Resume wakes the thread.
    handler.stepMode.store(stepMode, kRelaxed);
    handler.playMode.store(playMode, kRelaxed);
    return Resume();
}

int32_t PlayerSession::StepExact(int32_t viewIndex, int32_t direction)
{
    if (engine == nullptr) {
        return kSessionNoEngine;
    }
    engine->smartHandler->RequestExactStep(viewIndex < 0 ? -1 : viewIndex, direction);
    return Resume();
}

int32_t PlayerSession::Seek(int32_t position, int64_t instant, bool exact)
{
    if (engine == nullptr) {
        return kSessionNoEngine;
    }
    engine->smartHandler->RequestSyncSeek(position, instant, exact);
    return Resume();
}

int32_t PlayerSession::SeekToTime(int64_t hundredths, bool exact)
{
    int32_t position = 0;
    int64_t instant = -1;
    const int32_t found = FindTime(hundredths, &position, &instant);
    return found != 0 ? found : Seek(position, instant, exact);
}

int32_t PlayerSession::FindTime(int64_t hundredths, int32_t* position, int64_t* instant)
{
    if (!opened) {
        return kSessionNotOpen;
    }
    int32_t found = kTimeNoRecord;
    if (times.RecordCount() <= 0 || times.FindRecordAtOrBefore(hundredths, &found) != 0) {
        return kSessionNoTime;
    }
    // A time before the recording goes to its start.
    *position = found == kTimeNoRecord ? 0 : found;
    *instant = found == kTimeNoRecord ? -1 : hundredths;
    return 0;
}

int32_t PlayerSession::PlayOnly(std::vector<PlayRange> ranges)
{
    if (!opened || engine == nullptr) {
        return kSessionNotOpen;
    }
    // Fills each range's records from the times and discards the instants. One range that cannot
    // be placed rejects them all before anything reaches the handler.
    for (PlayRange& range : ranges) {
        int64_t instant = -1;
        if (FindTime(range.first, &range.firstRecord, &instant) != 0 ||
            FindTime(range.last, &range.lastRecord, &instant) != 0) {
            return kSessionNoTime;
        }
    }
    engine->smartHandler->RequestPlayRanges(std::move(ranges));
    return 0;
}

void PlayerSession::SetRate(int32_t rate)
{
    if (engine != nullptr) {
        engine->smartHandler->rate.store(ClampRate(rate), kRelaxed);
    }
}

void PlayerSession::SetPriorityView(int32_t viewIndex)
{
    if (engine != nullptr) {
        engine->smartHandler->priorityView.store(viewIndex < 0 ? -1 : viewIndex, kRelaxed);
    }
}

PlayerState PlayerSession::State() const
{
    PlayerState state;
    if (engine == nullptr) {
        return state;
    }
    const QelSmartHandler& handler = *engine->smartHandler;
    state.opened = opened;
    state.status = engine->controlThread->Status();
    state.direction = handler.playMode.load(kRelaxed);
    state.stepping = handler.stepMode.load(kRelaxed) != 0;
    // A run that is paused, stepping or carrying out a navigation request does not count as
    // playing.
    state.playing = opened && state.status == kThreadRunning && !state.stepping && state.direction != kPlayNavigate;
    state.rate = handler.rate.load(kRelaxed);
    state.position = handler.currentIndex.load(kRelaxed);
    state.recordCount = handler.mediaFileMng.RecordCount();
    state.instant = handler.shownTime.load(kRelaxed);
    state.behind = handler.playingBehind.load(kRelaxed) != 0;
    state.packetsRead = handler.readCount.load(kRelaxed);
    state.keyFrameOnlyViews = handler.keyFrameOnlyViews.load(kRelaxed);
    state.picturesGivenUp = handler.picturesGivenUp.load(kRelaxed);
    state.views.reserve(engine->views.size());
    // Each view is asked directly, in the order RegisterChannelViews filled the list.
    for (const ChannelView* view : engine->views) {
        state.views.push_back(ViewState{view->ShownRecord(), view->ShownTime(), view->KeyFramesOnly()});
    }
    return state;
}

uint32_t PlayerSession::PausesSoFar() const
{
    return engine != nullptr ? engine->controlThread->workerPauses.load() : 0;
}

bool PlayerSession::WaitUntilPaused(uint32_t pausesBefore, int32_t timeoutMs) const
{
    // False without an engine, or when the wait ends with the worker still busy.
    return engine != nullptr && WaitForWorkerPause(*engine->controlThread, pausesBefore, timeoutMs) != kWorkerStillBusy;
}

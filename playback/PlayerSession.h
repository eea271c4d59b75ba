// One playback, without a window: the engine (control thread, registry, playback handler, decode
// pool), what it plays (a recording or a set, with its record times read once per open), and the
// commands every front end calls: open, play either way, pause, stop, step (a record, or a
// picture exactly), seek (to a record or a time, exact or by key frame) and speed. Commands write
// the handler's settings first and wake its thread last, so a woken playback thread finds them in
// place. Called on one thread (a window's, or a tool's main thread); the playback thread only
// reads what the commands wrote.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "playback/PaceClock.h"
#include "playback/PlayModes.h"
#include "playback/PlayRanges.h"
#include "playback/PlaybackEngine.h"
#include "recording/ChannelHandler.h"
#include "recording/RecordTimes.h"
#include "recording/RecordingSet.h"

class ViewOwner;
class StepViews;

// Result codes of the session's commands.
constexpr int32_t kSessionNotOpen = -120;      // nothing is open (or the last open failed)
constexpr int32_t kSessionNoEngine = -121;     // the engine could not be made
constexpr int32_t kSessionOpenFailed = -122;   // the recording cannot be opened
constexpr int32_t kSessionNoTime = -123;       // no record lies at or after the time asked for

// What one view shows: the record of its picture and the picture's caption time (hundredths, UTC
// since 1970); -1 for both while it shows none.
struct ViewState {
    int32_t record = -1;
    int64_t time = -1;
    bool keyFramesOnly = false;   // it cannot decode every picture in time: key frames only
    bool operator==(const ViewState&) const = default;
};

// What a front end shows, read from the engine and the views when it asks.
struct PlayerState {
    bool opened = false;           // a recording is open and its run has begun
    int32_t status = 0;            // the control thread's: kThreadRunning, kThreadSuspended, kThreadStopped
    int32_t direction = 0;         // kPlayForward or kPlayBackward (kPlaySeek, kPlayNavigate meanwhile)
    bool stepping = false;         // one step at a time rather than playing on
    bool playing = false;          // playing on: running, neither stepping nor seeking
    int32_t rate = 0;              // the speed: thousandths of the recording's pace, or kFastestRate
    int32_t position = 0;          // the record shown: what a position slider shows
    int32_t recordCount = 0;
    int64_t instant = -1;          // caption hundredths (UTC since 1970) of the instant shown; -1: none yet
    bool behind = false;           // pictures come later than the speed asks
    int32_t keyFrameOnlyViews = 0; // views showing key frames only, as they cannot keep up
    int64_t picturesGivenUp = 0;   // pictures those views left out, since the run began
    int64_t packetsRead = 0;       // since the run began
    std::vector<ViewState> views;  // the channel views, in the order of the recording's channels
};

class PlayerSession {
public:
    // Makes the engine; Engine() is null when it could not be made.
    PlayerSession();
    // Stops the run and destroys the engine.
    ~PlayerSession();
    PlayerSession(const PlayerSession&) = delete;
    PlayerSession& operator=(const PlayerSession&) = delete;

    // Who makes the views and registers their handlers as a recording opens, and who hears that
    // reading failed (on the playback thread, just before it ends). Once, before the first open.
    void Connect(ViewOwner* owner, ChannelCallback endCallback, void* endContext);
    // Who holds the views that exact steps and synchronised seeks drive (null: none).
    void SetStepViews(StepViews* views);

    // Stops what plays, opens the recording (or the set), reads its record times and begins a run
    // that plays forwards at the speed set. 0, kSessionNoEngine or kSessionOpenFailed.
    int32_t Open(const std::string& mediaPath);
    int32_t OpenSet(const RecordingSet& recordings);
    // Begins a new run of what was opened last (after Stop): its files opened anew. 0, or a code
    // of Open.
    int32_t Reopen();
    // Ends the run: the playback thread closes the files as it ends; what was opened is kept for
    // Reopen.
    void Stop();
    // Holds the playback thread where it is while the user answers a question, then lets it go on
    // (a step asked for is then taken). Hold is false, and holds nothing, while no run is under way.
    bool Hold();
    void Release();

    // The commands write the playback handler's settings and wake its thread; a run that has
    // ended refuses to wake (kSessionNotOpen), as the control thread tells on stderr.
    // Play forwards or backwards (kPlayForward, kPlayBackward) from where the run stands.
    int32_t Play(int32_t direction);
    int32_t Pause();
    // One record either way (-1, 1), as the step buttons do.
    int32_t Step(int32_t direction);
    // One picture either way, exactly: of the view at `viewIndex` (the others following to its
    // instant), or with -1 of any camera, every view following.
    int32_t StepExact(int32_t viewIndex, int32_t direction);
    // Every view to the instant of record `position` (`instant` its time in caption hundredths, or
    // -1 for the record's own), exactly or by key frame; paused there.
    int32_t Seek(int32_t position, int64_t instant, bool exact);
    // The same for a time: the last record at or before it; a time before the first goes to the
    // start. Uses the record times read when the recording opened.
    int32_t SeekToTime(int64_t hundredths, bool exact);
    // Where SeekToTime goes for `hundredths`: the record and the instant to give Seek. 0, or
    // kSessionNoTime when the record times cannot tell.
    int32_t FindTime(int64_t hundredths, int32_t* position, int64_t* instant);
    // Play, either way, shows only the stretches from `first` to `last` of each range (caption
    // hundredths; the records are found here), jumping over what lies between them and pausing
    // beyond the last; none: everything plays. Kept until another recording or set is opened.
    // 0, or kSessionNotOpen, or kSessionNoTime when the record times cannot place a stretch.
    int32_t PlayOnly(std::vector<PlayRange> ranges);
    // The speed as a rate (see PaceClock): kSlowestRate to kTopRate, or kFastestRate; others clamped.
    void SetRate(int32_t rate);
    // The view (by position in the recording's channels) that gives up pictures last when
    // decoding cannot keep up: the selected, enlarged or zoomed one; -1 for none.
    void SetPriorityView(int32_t viewIndex);

    PlayerState State() const;
    bool Opened() const { return opened; }
    const RecordingSet& Recordings() const;
    // The playback thread's reader, for what it found as it opened (channels) and passed over; to
    // be read while the run is paused or stopped.
    const MediaFileMng& Reader() const;
    // The record times of what is open (own read-only handles, closed by Stop), for front ends
    // that show times.
    RecordTimes& Times() { return times; }
    // The caption of record `position` (clamped to the records) of what was opened last, read
    // anew after Stop. 0, or < 0 when there is none.
    int32_t RecordCaption(int32_t position, char* caption, uint32_t capacity);

    // For front ends without a window: waits until the playback thread has finished what it was
    // last asked (a step, a seek, the end of the data) and sits paused, or has ended. False after
    // `timeoutMs` (negative: no limit). `pausesBefore` is PausesSoFar() taken before the command.
    bool WaitUntilPaused(uint32_t pausesBefore, int32_t timeoutMs) const;
    uint32_t PausesSoFar() const;

    PlaybackEngine* Engine() { return engine; }

private:
    int32_t BeginRun();
    // Opens `target` on what was opened last.
    int32_t OpenTimes(RecordTimes* target) const;
    int32_t Resume();
    // Writes the step and play settings, then wakes the playback thread.
    int32_t Drive(int32_t stepMode, int32_t playMode);

    PlaybackEngine* engine = nullptr;
    RecordingSet set;            // what was opened last; parts empty for a lone recording
    std::string mediaPath;       // the lone recording opened last
    RecordTimes times;
    bool opened = false;
};

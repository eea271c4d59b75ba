#include "tools/play/HeadlessPlayback.h"

#include <chrono>

#include "playback/PlayerSession.h"
#include "playback/QelSmartControlThread.h"
#include "tools/ToolRecording.h"

namespace {


int64_t MillisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

void HeadlessPlayEnd(void* context, int32_t, const uint8_t*, uint32_t)
{
    // Called on the playback thread just before it ends; read only after it has been joined.
    static_cast<HeadlessPlayResult*>(context)->readFailure = true;
}

int32_t PlayHeadless(PlayerSession& session, const ToolRecordings& recordings, int32_t rate, bool backward,
                     HeadlessViewsCheck viewsReady, void (*clearCounts)(void* context), void* countsContext,
                     HeadlessPlayResult* result)
{
    session.SetRate(backward ? kFastestRate : rate);
    uint32_t pauses = session.PausesSoFar();
    const int32_t opened = recordings.IsSet() ? session.OpenSet(recordings.set) : session.Open(recordings.mediaPath);
    if (opened != 0) {
        ReportRecordingsUnusable(recordings, session.Reader().Failure());
        return -1;
    }
    if (viewsReady != nullptr && !viewsReady(countsContext)) {
        session.Stop();
        return -1;
    }
    auto start = std::chrono::steady_clock::now();
    int64_t readBefore = 0;
    if (session.WaitUntilPaused(pauses, -1) && backward && session.State().status != kThreadStopped) {
        // Paused at the end: the worker waits on the run event and touches nothing until
        // resumed, so the counts can be cleared here.
        readBefore = session.State().packetsRead;
        if (clearCounts != nullptr) {
            clearCounts(countsContext);
        }
        session.SetRate(rate);
        start = std::chrono::steady_clock::now();
        pauses = session.PausesSoFar();
        session.Play(kPlayBackward);
        session.WaitUntilPaused(pauses, -1);
    }
    result->wallMs = MillisecondsSince(start);
    result->records = session.State().packetsRead - readBefore;
    session.Stop();
    return 0;
}

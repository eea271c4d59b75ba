// The window's one synchronised seek: the views' event texts cleared, then every view brought to
// the instant by the player core. The slider, go to time, the timeline and the events all seek
// through it.
#pragma once

#include <cstdint>

class CCameraWindow;
class PlayerSession;

class ViewSeeker {
public:
    // `opened`: the window's flag, 1 while a recording is open and its run has begun.
    ViewSeeker(PlayerSession* session, CCameraWindow* grid, const int32_t* opened)
        : session(session), grid(grid), opened(opened)
    {
    }

    bool Opened() const { return session != nullptr && *opened != 0; }
    // Every view to record `position` (`instant` its time in caption hundredths, or -1 for the
    // record's own), exactly or by key frame. Asked of a stopped run too, which refuses it. The
    // core's result code.
    int32_t ToRecord(int32_t position, int64_t instant, bool exact);
    // Every view to its last picture at or before `hundredths`, while a recording is open.
    int32_t ToTime(int64_t hundredths, bool exact);

private:
    PlayerSession* session;
    CCameraWindow* grid;
    const int32_t* opened;
};

// Which pictures each view is handed while playing at a paced speed. A view whose decoding keeps
// up is handed every picture; one that cannot (its queue on the decode pool is full: the reader
// would wait for it and the clock fall behind) shows key frames only, the latest due replacing
// any still waiting, until it has kept up for a while and its next key frame comes. Views give up
// pictures by turn, the priority view (selected, enlarged or zoomed) last. Unpaced ("Fastest"),
// every view is handed every picture and the reader waits for the decoders.
//
// Playback thread only; plain data, no clock of its own: the caller says what time it is.
#pragma once

#include <cstdint>

#include "recording/MediaFileMng.h"

enum class PictureHanding {
    kHand,           // hand the picture over as usual
    kSkip,           // leave it out: the view shows key frames only
    kReplaceQueued,  // a key frame for a view still busy: drop what waits in its queue, then hand it
};

// How long a view must keep up before it takes every picture again, and the least time between
// two views taking every picture again, so a grid that cannot keep up settles rather than swings.
constexpr int64_t kKeepUpBeforeResumeMs = 1000;
constexpr int64_t kResumeSpacingMs = 250;

class PictureBudget {
public:
    // Every view takes every picture; the views' key-frame marks are to be cleared by the caller.
    void Reset(int32_t viewCount);

    // A video packet of view `view` at a paced speed (`paced` false: unpaced), with `queued`
    // packets in its queue, the one being decoded included (`queueDepth` the most it holds),
    // `priority` the view that gives up pictures last (-1: none), at wall time `nowMs`.
    PictureHanding Decide(int32_t view, bool keyFrame, int32_t queued, int32_t queueDepth, bool paced,
                          int32_t priority, int64_t nowMs);

    bool KeyFramesOnly(int32_t view) const { return view >= 0 && view < viewCount && keyOnly[view]; }
    int32_t KeyFrameOnlyCount() const { return keyOnlyCount; }
    // Whether any view's mark changed since the last call (then the caller tells the views).
    bool TakeChanged();
    int64_t GivenUp() const { return givenUp; }

private:
    void SetKeyOnly(int32_t view, bool only, int64_t nowMs);
    // The view that gives up pictures now that `view`'s decoding cannot keep up: the next one by
    // turn that still takes every picture, the priority view only when no other is left.
    int32_t NextToGiveUp(int32_t view, int32_t priority) const;

    int32_t viewCount = 0;
    bool keyOnly[kMaxChannels] = {};
    int64_t keyOnlySince[kMaxChannels] = {};
    int32_t keyOnlyCount = 0;
    int32_t turn = 0;               // where the search for the next view to give up begins
    int64_t lastTroubleMs = -1;     // the last time a view's queue was found full
    int64_t lastResumeMs = -1;
    bool changed = false;
    int64_t givenUp = 0;
};

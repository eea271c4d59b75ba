// Plays recordings through the player core without a window, as the player's commands would
// drive it, until playback pauses itself at the end (or the start, backwards).
#pragma once

#include <cstdint>

class PlayerSession;
struct ToolRecordings;

struct HeadlessPlayResult {
    int64_t records = 0;       // packets read by the pass asked for
    int64_t wallMs = 0;        // how long that pass took
    bool readFailure = false;  // the loop reported that reading failed, and ended
};

// Called once the recordings are open and their views made, before anything is played: false
// stops there (the views could not be made).
using HeadlessViewsCheck = bool (*)(void* context);

// The session must be connected with HeadlessPlayEnd as its end notification and this result as
// its context. Opens `recordings` (saying why on standard error when they cannot be) and plays
// them at `rate` (see PaceClock); backwards, they are first played forwards to the end unpaced,
// then played back, the views' counts of the forward pass cleared by `clearCounts` (may be null)
// before the backward pass starts. Leaves the run stopped. 0, or -1 when nothing was played.
int32_t PlayHeadless(PlayerSession& session, const ToolRecordings& recordings, int32_t rate, bool backward,
                     HeadlessViewsCheck viewsReady, void (*clearCounts)(void* context), void* countsContext,
                     HeadlessPlayResult* result);

// The end notification for PlayHeadless; `context` is the HeadlessPlayResult.
void HeadlessPlayEnd(void* context, int32_t message, const uint8_t* packet, uint32_t length);

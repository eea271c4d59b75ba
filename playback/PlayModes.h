// Which way the playback thread reads: the handler's play mode, and the direction a front end
// asks the player core for.
#pragma once

#include <cstdint>

constexpr int32_t kPlayForward = 1;
constexpr int32_t kPlayBackward = 2;
constexpr int32_t kPlaySeek = 3;
// A request handed over by the user-interface thread (an exact step, or a synchronised seek of
// every view); performed once, then the loop pauses as after a single step.
constexpr int32_t kPlayNavigate = 4;

// What a channel view needs of the engine that feeds it: the decode pool, the playback thread's
// stop event and the records it reads. Made with the engine and shared with the views it binds;
// the engine empties it before it frees what it points at, so a view that outlives the engine
// finds nothing rather than freed objects.
#pragma once

#include <atomic>
#include <cstdint>

class DecodePool;
class Event;

struct ViewLinks {
    DecodePool* pool = nullptr;   // null: the views decode on the playback thread
    // Set by a stop: ends the views' waits for the user-interface thread.
    const Event* playbackStop = nullptr;
    // The position shown, as the views report it.
    const std::atomic<int32_t>* currentRecord = nullptr;
    // The record of the picture being handed to a view; -1 for other packets (playback thread only).
    const int32_t* handingRecord = nullptr;
};

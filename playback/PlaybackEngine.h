// The objects of playback, owned together: the control thread, the channel handler registry, the
// playback handler and the workers the views decode on; and who makes the views, the views made
// for the recording open, and what they are bound to.
#pragma once

#include <memory>
#include <vector>

#include "playback/ViewLinks.h"
#include "recording/ChannelHandler.h"

class ChannelView;
class DecodePool;
class ViewOwner;
class QelSmartControlThread;
class QelSmartHandler;
class QelSmartLcid2Callback;

struct PlaybackEngine {
    QelSmartControlThread* controlThread = nullptr;
    QelSmartLcid2Callback* lcid2Callback = nullptr;
    QelSmartHandler* smartHandler = nullptr;
    DecodePool* decodePool = nullptr;   // started with DecodeThreadCount() workers
    ViewOwner* owner = nullptr;         // who makes the views as a recording opens
    // The views registered for the recording open that are channel views (RegisterChannelViews).
    std::vector<ChannelView*> views;
    std::shared_ptr<ViewLinks> viewLinks;   // what the views are bound to; emptied on destruction
};

// The engine's decode pool; null without an engine.
inline DecodePool* DecodePoolOf(PlaybackEngine* engine)
{
    return engine != nullptr ? engine->decodePool : nullptr;
}

// The engine's playback handler; null without an engine.
inline QelSmartHandler* HandlerOf(PlaybackEngine* engine)
{
    return engine != nullptr ? engine->smartHandler : nullptr;
}

// Each object at its initial values; one that cannot be allocated leaves its pointer null (without
// a pool, the views decode on the playback thread). Null only when the record itself cannot be
// allocated.
PlaybackEngine* CreatePlaybackEngine();

// Stops a worker that is not stopped, clears the registry, empties the views' links, then
// destroys the control thread, the registry, the handler (which closes any open file), the pool
// and the record. Null is ignored.
void DestroyPlaybackEngine(PlaybackEngine* engine);

// What the owner of the engine fills in once: who makes the views as a recording opens (see
// RegisterChannelViews), the registry the handler looks channels up in, and the notification
// called when reading fails.
void ConnectPlaybackEngine(PlaybackEngine* engine, ViewOwner* owner, ChannelCallback endCallback,
                           void* endContext);

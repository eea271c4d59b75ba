/*
 * Builds, connects and tears down the playback engine record. Each member is allocated without
 * exceptions, so any of them may be null. The pool and the handler's record positions are wired
 * into the shared ViewLinks handed to the views. Destroy stops the control thread before freeing
 * what it uses, and it empties the links before the objects they point into are deleted.
 */
#include "playback/PlaybackEngine.h"

#include <new>

#include "playback/DecodePool.h"
#include "playback/QelSmartControlThread.h"
#include "playback/QelSmartHandler.h"
#include "recording/QelSmartLcid2Callback.h"

PlaybackEngine* CreatePlaybackEngine()
{
    auto* engine = new (std::nothrow) PlaybackEngine;
    if (engine == nullptr) {
        return nullptr;
    }
    engine->controlThread = new (std::nothrow) QelSmartControlThread;
    engine->lcid2Callback = new (std::nothrow) QelSmartLcid2Callback;
    engine->smartHandler = new (std::nothrow) QelSmartHandler;
    engine->decodePool = new (std::nothrow) DecodePool;
    // A pool that fails to start is discarded, and the handler below receives null with it.
    if (engine->decodePool != nullptr && engine->decodePool->Start() != 0) {
        delete engine->decodePool;
        engine->decodePool = nullptr;
    }
    if (engine->smartHandler != nullptr) {
        engine->smartHandler->decodePool = engine->decodePool;
    }
    // Without links the views are bound to nothing: they decode on the playback thread.
    engine->viewLinks.reset(new (std::nothrow) ViewLinks);
    if (engine->viewLinks != nullptr) {
        // The links hold addresses inside the control thread and handler, so they stay valid only
        // until DestroyPlaybackEngine empties them.
        ViewLinks& links = *engine->viewLinks;
        links.pool = engine->decodePool;
        if (engine->controlThread != nullptr) {
            links.playbackStop = &engine->controlThread->stopEvent;
        }
        if (engine->smartHandler != nullptr) {
            links.currentRecord = &engine->smartHandler->currentIndex;
            links.handingRecord = &engine->smartHandler->handingRecord;
        }
    }
    return engine;
}

void DestroyPlaybackEngine(PlaybackEngine* engine)
{
    if (engine == nullptr) {
        return;
    }
    QelSmartControlThread* control = engine->controlThread;
    // The thread is ended and joined first, as it uses the handler and pool freed below.
    if (control != nullptr && control->Status() != kThreadStopped) {
        control->EndThread();
        control->WaitThreadEnd();
    }
    if (engine->lcid2Callback != nullptr) {
        engine->lcid2Callback->Clear();
    }
    // Views may outlive the engine: they find nothing to reach rather than freed objects.
    if (engine->viewLinks != nullptr) {
        *engine->viewLinks = ViewLinks{};
    }
    // Only the pointers are dropped; clear does not delete the views.
    engine->views.clear();
    delete control;
    delete engine->lcid2Callback;
    delete engine->smartHandler;
    delete engine->decodePool;   // its destructor drops what is queued and ends the workers
    delete engine;
}

void ConnectPlaybackEngine(PlaybackEngine* engine, ViewOwner* owner, ChannelCallback endCallback,
                           void* endContext)
{
    // Without a handler nothing is connected, not even the owner.
    if (engine == nullptr || engine->smartHandler == nullptr) {
        return;
    }
    engine->owner = owner;
    QelSmartHandler* handler = engine->smartHandler;
    handler->lcid2Callback = engine->lcid2Callback;
    handler->endCallback = endCallback;
    handler->endContext = endContext;
}

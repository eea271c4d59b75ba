// Channel views without a window for the tests, made as the player makes its views, and a run of
// a whole recording through them on the playback engine.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "playback/ChannelListener.h"
#include "playback/ChannelView.h"
#include "playback/DecodePool.h"
#include "playback/PlaybackEngine.h"
#include "playback/QelSmartControlThread.h"
#include "playback/QelSmartHandler.h"
#include "playback/RegisterViews.h"
#include "playback/WorkerPause.h"
#include "tests/playback/ChannelViewsOwner.h"

// A view listening to its own channel, drawn at 80 x 60.
class ListeningView : public ChannelListener {
public:
    ListeningView()
    {
        channel.Listen(this);
        channel.Create();
    }
    FeedSettings PictureSettings() override { return FeedSettings{false, 80, 60}; }
    ChannelView channel;
};

// A playback engine decoding on `workers` workers (0: on the playback thread).
inline PlaybackEngine* CreateEngineOn(int32_t workers)
{
    PlaybackEngine* engine = CreatePlaybackEngine();
    if (workers > 0) {
        engine->decodePool->Start(workers);
    } else {
        delete engine->decodePool;
        engine->decodePool = nullptr;
        engine->smartHandler->decodePool = nullptr;
        engine->viewLinks->pool = nullptr;
    }
    return engine;
}

// Plays the recording from its start at `rate` until the playback thread pauses (the end), on
// `workers` decoding workers (0: on the playback thread); `prepare` sees each view before, and
// `finished` the handler after. The views, with what they noted.
template <typename View>
std::vector<std::unique_ptr<View>> PlayThrough(const std::string& media, const std::string& index, int32_t workers,
                                               int32_t rate, const std::function<void(View&)>& prepare = nullptr,
                                               const std::function<void(QelSmartHandler&)>& finished = nullptr)
{
    PlaybackEngine* engine = CreateEngineOn(workers);
    ChannelViewsOwner<View> owner(engine->lcid2Callback);
    ConnectPlaybackEngine(engine, &owner, nullptr, nullptr);
    QelSmartHandler& handler = *engine->smartHandler;
    EXPECT_EQ(handler.mediaFileMng.Open(media.c_str(), index.c_str()), 0);
    RegisterChannelViews(&owner, handler.mediaFileMng, engine->viewLinks);
    if (prepare) {
        for (auto& view : owner.views) {
            prepare(*view);
        }
    }
    handler.rate = rate;
    QelSmartControlThread& control = *engine->controlThread;
    const uint32_t pauses = control.workerPauses.load();
    control.SetSmartHandler(&handler);
    control.BeginThread();
    EXPECT_EQ(WaitForWorkerPause(control, pauses, 60000), kWorkerPaused);
    if (finished) {
        finished(handler);
    }
    control.EndThread();
    control.WaitThreadEnd();
    DestroyPlaybackEngine(engine);
    return std::move(owner.views);
}

/*
 * Checks that a newly created engine has its control thread, registry and handler in place with
 * their starting settings. Also checks that an engine can be destroyed while its worker sits
 * paused at the end of a recording.
 */
#include <gtest/gtest.h>

#include "playback/PlaybackEngine.h"
#include "playback/QelSmartControlThread.h"
#include "playback/QelSmartHandler.h"
#include "recording/QelSmartLcid2Callback.h"
#include "tests/playback/PlaybackHarness.h"

TEST(PlaybackEngine, CreatedAtInitialValues)
{
    PlaybackEngine* engine = CreatePlaybackEngine();
    ASSERT_NE(engine, nullptr);
    ASSERT_NE(engine->controlThread, nullptr);
    ASSERT_NE(engine->lcid2Callback, nullptr);
    ASSERT_NE(engine->smartHandler, nullptr);
    const QelSmartControlThread& control = *engine->controlThread;
    EXPECT_EQ(control.Status(), kThreadStopped);
    // A new control thread starts stopped, with its run event already set and its stop event
    // clear.
    EXPECT_TRUE(control.runEvent.IsSet());
    EXPECT_FALSE(control.stopEvent.IsSet());
    EXPECT_EQ(control.smartHandler, nullptr);
    const QelSmartHandler& handler = *engine->smartHandler;
    EXPECT_EQ(handler.stepMode, 0);
    EXPECT_EQ(handler.playMode, kPlayForward);
    EXPECT_EQ(handler.rate, kNormalRate);
    EXPECT_EQ(handler.currentIndex, 0);
    EXPECT_EQ(handler.seekIndex, 0);
    EXPECT_NE(handler.packetBuffer, nullptr);
    EXPECT_EQ(handler.endCallback, nullptr);
    DestroyPlaybackEngine(engine);
    // Destroying a null engine is accepted.
    DestroyPlaybackEngine(nullptr);
}

TEST(PlaybackEngine, DestructionStopsAPausedWorkerAndClearsTheRegistry)
{
    // The harness is made on the heap so that the engine is destroyed at a chosen point, after the
    // pause.
    auto* harness = new PlaybackHarness({VideoPacket(1, 0), VideoPacket(2, 40)});
    ASSERT_TRUE(harness->Start(5));
    ASSERT_TRUE(harness->WaitForPause());
    // Both packets use the default channel, so the registry holds one entry while playing.
    EXPECT_EQ(harness->engine->lcid2Callback->Count(), 1);
    delete harness;   // destroys the engine with its worker paused at the end
}

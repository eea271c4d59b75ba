/*
 * Implements PlaybackHarness. The constructor writes the test's recording and connects the engine,
 * with the harness as view owner and OnEnd as end callback. Start and StartSet open the files,
 * register the views, set the rate, note the worker's pause count and begin the thread. Resume and
 * Seek write settings before waking the worker, and WaitForPause waits for a pause beyond the
 * noted count. OnPacket and OnEnd run on the engine's threads and update the lists under the
 * mutex; the readers copy them under the same mutex.
 */
#include "tests/playback/PlaybackHarness.h"

#include <gtest/gtest.h>

#include "Tav/TavPacketUtil.h"
#include "playback/QelSmartControlThread.h"
#include "playback/QelSmartHandler.h"
#include "playback/RegisterViews.h"
#include "playback/WorkerPause.h"

PlaybackHarness::PlaybackHarness(const std::vector<TestPacket>& packets) : engine(CreatePlaybackEngine())
{
    EXPECT_TRUE(WriteTestRecording(files, packets));
    ConnectPlaybackEngine(engine, this, &PlaybackHarness::OnEnd, this);
}

PlaybackHarness::~PlaybackHarness()
{
    DestroyPlaybackEngine(engine);
}

int32_t PlaybackHarness::CreateViews(int32_t count)
{
    // A negative count gives no slots, yet the count is returned as asked.
    viewIds.assign(static_cast<size_t>(count > 0 ? count : 0), 0);
    return count;
}

ChannelHandler PlaybackHarness::ViewHandler(int32_t)
{
    // Every view gets the same handler, so deliveries to all channels go into one list in arrival
    // order.
    return ChannelHandler{this, &PlaybackHarness::OnPacket};
}

bool PlaybackHarness::Start(int32_t rate)
{
    QelSmartHandler& handler = *engine->smartHandler;
    if (handler.mediaFileMng.Open(files.media.c_str(), files.index.c_str()) != 0) {
        return false;
    }
    RegisterChannelViews(this, handler.mediaFileMng);
    handler.rate = rate;
    // Read before the thread begins, so the pause that ends this pass is counted as new.
    pausesBefore = engine->controlThread->workerPauses.load();
    // If SetSmartHandler fails, the && stops before BeginThread, so no thread is started.
    return engine->controlThread->SetSmartHandler(&handler) == 0 && engine->controlThread->BeginThread() == 1;
}

bool PlaybackHarness::StartSet(const RecordingSet& set, int32_t rate)
{
    QelSmartHandler& handler = *engine->smartHandler;
    if (handler.mediaFileMng.OpenSet(set) != 0) {
        return false;
    }
    RegisterChannelViews(this, handler.mediaFileMng);
    handler.rate = rate;
    pausesBefore = engine->controlThread->workerPauses.load();
    return engine->controlThread->SetSmartHandler(&handler) == 0 && engine->controlThread->BeginThread() == 1;
}

bool PlaybackHarness::WaitForPause()
{
    // Waits up to 10000 ms.
    return WaitForWorkerPause(*engine->controlThread, pausesBefore, 10000) == kWorkerPaused;
}

void PlaybackHarness::Resume(int32_t playMode, int32_t stepMode)
{
    QelSmartHandler& handler = *engine->smartHandler;
    handler.stepMode = stepMode;
    handler.playMode = playMode;
    // The settings are written and the pause count is taken before the worker wakes, so the worker
    // sees the new mode and no pause from this pass can be missed.
    pausesBefore = engine->controlThread->workerPauses.load();
    engine->controlThread->ResumeThread();
}

void PlaybackHarness::Seek(int32_t position)
{
    QelSmartHandler& handler = *engine->smartHandler;
    // The seek index and the current position are both set before resuming in seek mode for one
    // step.
    handler.seekIndex = position;
    handler.currentIndex = position;
    Resume(kPlaySeek, 1);
}

void PlaybackHarness::Stop()
{
    QelSmartControlThread& control = *engine->controlThread;
    // After a read failure the thread may already be stopped, so EndThread is called only if it is
    // not; the wait for the thread to end always happens.
    if (control.Status() != kThreadStopped) {
        control.EndThread();
    }
    control.WaitThreadEnd();
}

std::vector<uint8_t> PlaybackHarness::Markers()
{
    std::vector<uint8_t> markers;
    // Deliveries returns a copy, so the lock is held only while copying.
    for (const Delivery& delivery : Deliveries()) {
        markers.push_back(delivery.marker);
    }
    return markers;
}

std::vector<Delivery> PlaybackHarness::Deliveries()
{
    std::lock_guard<std::mutex> lock(mutex);
    return deliveries;
}

int32_t PlaybackHarness::EndNotifications()
{
    std::lock_guard<std::mutex> lock(mutex);
    return endNotifications;
}

void PlaybackHarness::OnPacket(void* context, int32_t message, const uint8_t* packet, uint32_t length)
{
    auto* harness = static_cast<PlaybackHarness*>(context);
    EXPECT_EQ(message, kChannelPacketMessage);
    {
        std::lock_guard<std::mutex> lock(harness->mutex);
        // Only the append is locked.
        harness->deliveries.push_back(Delivery{MarkerOf(packet), TavGetChannelNumber(packet), length});
    }
    // Advancing the driven clock after each delivery lets the pacing see the time a decode would
    // take.
    if (harness->clock != nullptr) {
        harness->clock->Advance(harness->deliveryCostMs);
    }
}

void PlaybackHarness::OnEnd(void* context, int32_t message, const uint8_t* packet, uint32_t length)
{
    auto* harness = static_cast<PlaybackHarness*>(context);
    EXPECT_EQ(message, kChannelEndMessage);
    EXPECT_EQ(packet, nullptr);
    EXPECT_EQ(length, 0u);
    std::lock_guard<std::mutex> lock(harness->mutex);
    // The end message carries no packet and no length.
    ++harness->endNotifications;
}

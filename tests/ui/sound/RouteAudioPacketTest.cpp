// The audio route on a playback thread and the grid's outputs on the event loop.
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "tests/support/TempDir.h"
#include "tests/ui/AudioTestSupport.h"
#include "ui/sound/GridAudio.h"
#include "ui/sound/RouteAudioPacket.h"

namespace {

// The grid owns the outputs over a TestWaveOut device writing into a temporary directory. Route
// runs the route on a second thread while this one pumps the event loop, so work the route hands
// to the grid's thread gets done while the route waits.
class RouteFixture : public testing::Test {
protected:
    // Runs `work` on a thread of its own, as the playback thread would, while the event loop runs.
    void OnPlaybackThread(const std::function<void()>& work)
    {
        // The flag is atomic because the playback thread writes it while the pump's predicate
        // reads it here.
        std::atomic<bool> done{false};
        std::thread playback([&] {
            work();
            done = true;
        });
        // EXPECT rather than ASSERT, so the join below still runs even after a timeout; the thread
        // captures locals by reference and must end before they go.
        EXPECT_TRUE(PumpUntil([&] { return done.load(); }, 20000));
        playback.join();
    }
    void Route(const std::vector<uint8_t>& packet)
    {
        // The packet is captured by reference, which holds because OnPlaybackThread joins the
        // thread before returning.
        OnPlaybackThread([&] { RouteAudioPacket(packet.data(), static_cast<uint32_t>(packet.size()), grid); });
    }

    // Members are destroyed in reverse order, so grid goes before device and dir.
    TempDir dir;
    TestWaveOut device{dir.Path()};
    QObject gridWindow;
    GridAudio grid{&gridWindow};
};

}  // namespace

TEST_F(RouteFixture, TheFirstPacketOpensBothOutputsAndACodecChangeReplacesThem)
{
    // Codec 2 on track 0 makes outputs of 4096 and 1400 bytes, and the 1000-byte payload lands on
    // the primary only: pending 1 and 0.
    Route(AudioPacket(2, 0, PayloadBytes(1000, 1)));
    ASSERT_NE(grid.primaryAudio, nullptr);
    ASSERT_NE(grid.secondaryAudio, nullptr);
    EXPECT_EQ(grid.primaryAudio->bufferSize, 4096);
    EXPECT_EQ(grid.secondaryAudio->bufferSize, 1400);
    EXPECT_EQ(grid.primaryAudio->pendingCount, 1) << "written after the outputs were made";
    EXPECT_EQ(grid.secondaryAudio->pendingCount, 0);
    EXPECT_EQ(grid.lastAudioCodec, 2);

    // A change to codec 9 replaces both outputs with 8192-byte ones, and track 2 is written to the
    // new secondary, leaving the new primary at 0.
    Route(AudioPacket(9, 2, PayloadBytes(2112, 2)));
    EXPECT_EQ(grid.lastAudioCodec, 9);
    EXPECT_EQ(grid.primaryAudio->codecId, 9);
    EXPECT_EQ(grid.primaryAudio->bufferSize, 8192);
    EXPECT_EQ(grid.primaryAudio->pendingCount, 0) << "a new output";
    EXPECT_EQ(grid.secondaryAudio->bufferSize, 8192);
    EXPECT_EQ(grid.secondaryAudio->pendingCount, 1) << "track 2 plays on the other output";

    AudioOut* const secondary = grid.secondaryAudio;
    // The same codec again keeps the secondary's pointer, so its pending count climbs to 2, and
    // the device has seen 1 + 1 + 1 = 3 writes.
    Route(AudioPacket(9, 3, PayloadBytes(2112, 3)));
    EXPECT_EQ(grid.secondaryAudio, secondary) << "the same codec keeps its outputs";
    EXPECT_EQ(grid.secondaryAudio->pendingCount, 2);
    EXPECT_TRUE(grid.IsBacklogged());
    EXPECT_EQ(device.writes, 3);
}

TEST_F(RouteFixture, TracksGoToTheirOutputsAndMutedOnesAreNotPlayed)
{
    // With the primary muted, the track 0 packet is routed but not written, while track 1 reaches
    // the secondary.
    grid.primaryMuted = 1;
    Route(AudioPacket(2, 0, PayloadBytes(500, 1)));
    Route(AudioPacket(2, 1, PayloadBytes(500, 2)));
    EXPECT_EQ(grid.primaryAudio->pendingCount, 0);
    EXPECT_EQ(grid.secondaryAudio->pendingCount, 1);

    // A muted packet that changes the codec to 1 still replaces both outputs, here with a
    // 16384-byte primary, so both counts restart at 0.
    Route(AudioPacket(1, 0, PayloadBytes(3072, 3)));
    EXPECT_EQ(grid.lastAudioCodec, 1) << "a muted packet still follows the codec";
    EXPECT_EQ(grid.primaryAudio->bufferSize, 16384);
    EXPECT_EQ(grid.secondaryAudio->pendingCount, 0) << "both outputs were replaced";
    EXPECT_EQ(grid.primaryAudio->pendingCount, 0);

    grid.primaryMuted = 0;
    grid.secondaryMuted = 1;
    // Now track 0 is written and track 3, on the muted secondary, is not; with the earlier track 1
    // packet that makes 2 writes in all.
    Route(AudioPacket(1, 0, PayloadBytes(3072, 4)));
    Route(AudioPacket(1, 3, PayloadBytes(3072, 5)));
    EXPECT_EQ(grid.primaryAudio->pendingCount, 1);
    EXPECT_EQ(grid.secondaryAudio->pendingCount, 0);
    EXPECT_EQ(device.writes, 2);
}

TEST_F(RouteFixture, EmptyHugeAndTruncatedPayloadsAreIgnoredSilently)
{
    Route(AudioPacket(2, 0, PayloadBytes(100, 1)));
    ASSERT_EQ(device.writes, 1);
    DebugCapture debug;
    // An empty payload, a 102401-byte one and a header claiming 1000 bytes in a shorter packet are
    // all dropped without a word.
    Route(AudioPacket(2, 0, {}));
    Route(AudioPacket(2, 0, PayloadBytes(102401, 2)));
    Route(AudioPacketClaiming(2, 0, 1000, 10));   // the header claims more than the packet holds
    EXPECT_EQ(debug.Text(), "");
    // At 8193 bytes the packet draws the over-maxsize message, yet like the others it writes
    // nothing: the device stays at 1 write and the primary at 1 pending.
    Route(AudioPacket(2, 0, PayloadBytes(8193, 3)));
    EXPECT_EQ(debug.Text(), "Quillomatic : AudioData size is over maxsize\n");
    EXPECT_EQ(device.writes, 1);
    EXPECT_EQ(grid.primaryAudio->pendingCount, 1);
}

TEST_F(RouteFixture, WithoutAnySoundDeviceTheRouteWritesNothing)
{
    ScopedEnv noDriver("SDL_AUDIODRIVER", "kvr-no-such-driver");
    // Without a device the route still makes both outputs, but neither gets a window, nothing
    // reaches the device and nothing is backlogged.
    Route(AudioPacket(2, 0, PayloadBytes(1000, 1)));
    Route(AudioPacket(2, 1, PayloadBytes(1000, 2)));
    ASSERT_NE(grid.primaryAudio, nullptr);
    EXPECT_FALSE(grid.primaryAudio->HasWindow());
    EXPECT_FALSE(grid.secondaryAudio->HasWindow());
    EXPECT_EQ(device.writes, 0);
    EXPECT_FALSE(grid.IsBacklogged());
}

// The user-interface thread is busy: the route gives up after a second and writes nowhere;
// the late message still replaces the outputs.
TEST_F(RouteFixture, TheCodecChangeGivesUpAfterASecondWhenTheGridIsBusy)
{
    const std::vector<uint8_t> packet = AudioPacket(2, 0, PayloadBytes(1000, 1));
    QElapsedTimer timer;
    timer.start();
    // No event loop runs during this join, so the grid cannot answer the route, and the route
    // returns only after waiting about a second.
    std::thread([&] { RouteAudioPacket(packet.data(), static_cast<uint32_t>(packet.size()), grid); }).join();
    EXPECT_GE(timer.elapsed(), 990);
    // The codec is recorded even though no outputs exist yet.
    EXPECT_EQ(grid.lastAudioCodec, 2);
    EXPECT_EQ(grid.primaryAudio, nullptr);
    EXPECT_EQ(device.writes, 0);
    // Pumping afterwards delivers the late message, which builds and opens the outputs.
    ASSERT_TRUE(PumpUntil([&] { return grid.primaryAudio != nullptr; }));
    EXPECT_EQ(grid.primaryAudio->isOpen, 1);
}

// Outputs replaced and closed on the user-interface thread while the playback thread goes on
// writing, as after a timed-out codec change. ASan and TSan watch the overlap.
TEST_F(RouteFixture, WritesNeverOverlapTheReplacementOfTheOutputs)
{
    std::atomic<bool> stop{false};
    std::atomic<int32_t> routed{0};
    const std::vector<uint8_t> packet = AudioPacket(2, 0, PayloadBytes(1000, 1));
    // With the codec already 2 the route asks for no change, so OnAudioOpen in the loop below is
    // the only thing that replaces outputs.
    grid.lastAudioCodec = 2;   // the route sends nothing; the loop below does the replacing
    std::thread playback([&] {
        while (!stop) {
            RouteAudioPacket(packet.data(), static_cast<uint32_t>(packet.size()), grid);
            // IsBacklogged is called from the playback thread as well, so it too overlaps the
            // replacing and closing.
            grid.IsBacklogged();
            ++routed;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    // Over 8 rounds, each odd round closes after opening, so one open lands on closed outputs and
    // the next replaces live ones.
    for (int32_t round = 0; round < 8; ++round) {
        grid.OnAudioOpen(2);
        PumpFor(20);
        if (round % 2 == 1) {
            grid.OnAudioClose();
        }
    }
    stop = true;
    playback.join();
    // Both counts above zero show the playback loop ran during the rounds and some packets reached
    // the device.
    EXPECT_GT(routed, 0);
    EXPECT_GT(device.writes, 0);
}

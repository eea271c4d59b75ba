/*
 * Tests a pool that runs each view's decode queue on worker threads: decodes stay in order within
 * a view while different views decode at once, a full queue blocks the reader, dropping and
 * forgetting work, decoding on the caller as a fallback, and reading the worker count from the
 * environment. RecordingQueue is a DecodeQueue whose DecodeQueued hook records each packet's first
 * byte and can block under Hold, so a test can keep a worker busy at a known point. Each test
 * starts the pool, calls AllocateQueue on each queue, submits marked packets and waits with
 * WaitIdle before checking the decoded markers.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "playback/DecodePool.h"

namespace {

using namespace std::chrono_literals;

// Records the first byte of every packet it decodes, and can hold a decode until it is let go.
class RecordingQueue : public DecodeQueue {
public:
    // It counts the start and wakes waiters before it blocks, so WaitStarted sees a held decode as
    // under way. The marker is recorded only after release, so Decoded lists finished decodes
    // only.
    void DecodeQueued(const uint8_t* packet, uint32_t, const DecodeTask&) override
    {
        std::unique_lock<std::mutex> guard(mutex);
        ++started;
        changed.notify_all();
        // One condition variable serves both WaitStarted and held decodes, which is why every
        // change uses notify_all.
        changed.wait(guard, [this] { return !held; });
        decoded.push_back(packet[0]);
        threads.push_back(std::this_thread::get_id());
    }
    void Hold()
    {
        std::lock_guard<std::mutex> guard(mutex);
        held = true;
    }
    void Release()
    {
        std::lock_guard<std::mutex> guard(mutex);
        held = false;
        changed.notify_all();
    }
    bool WaitStarted(int32_t count)
    {
        std::unique_lock<std::mutex> guard(mutex);
        // This returns false if fewer than count decodes have started within five seconds, so the
        // ASSERT fails instead of hanging.
        return changed.wait_for(guard, 5s, [&] { return started >= count; });
    }
    std::vector<uint8_t> Decoded()
    {
        std::lock_guard<std::mutex> guard(mutex);
        return decoded;
    }

    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;
    int32_t started = 0;
    std::vector<uint8_t> decoded;
    std::vector<std::thread::id> threads;
};

void SubmitMarker(DecodePool& pool, DecodeQueue& queue, uint8_t marker)
{
    // Byte 0 carries the marker that RecordingQueue records. The other bytes only pad the packet.
    const uint8_t packet[4] = {marker, 1, 2, 3};
    pool.Submit(&queue, packet, sizeof packet);
}

}  // namespace

TEST(DecodePoolTest, EachViewDecodesInOrderWhileViewsDecodeAtOnce)
{
    DecodePool pool;
    ASSERT_EQ(pool.Start(2), 0);
    RecordingQueue first;
    RecordingQueue second;
    ASSERT_EQ(first.AllocateQueue(), 0);
    ASSERT_EQ(second.AllocateQueue(), 0);
    // The first view's decode is held: the second view still decodes on the other worker.
    first.Hold();
    SubmitMarker(pool, first, 0);
    // Once the held decode occupies one of the two workers, the second view's twenty packets can
    // only run on the other worker.
    ASSERT_TRUE(first.WaitStarted(1));
    for (uint8_t marker = 0; marker < 20; ++marker) {
        SubmitMarker(pool, second, marker);
    }
    // All twenty starting while the first view is still held shows that the two views decode at
    // once.
    ASSERT_TRUE(second.WaitStarted(20));
    first.Release();
    // Markers 1 to 19 are submitted after marker 0, so the first view's list must read 0 to 19 in
    // order.
    for (uint8_t marker = 1; marker < 20; ++marker) {
        SubmitMarker(pool, first, marker);
    }
    pool.WaitIdle();
    std::vector<uint8_t> expected;
    for (uint8_t marker = 0; marker < 20; ++marker) {
        expected.push_back(marker);
    }
    EXPECT_EQ(first.Decoded(), expected);
    EXPECT_EQ(second.Decoded(), expected);
}

TEST(DecodePoolTest, AFullQueueHoldsTheReaderBackAndADropWaitsOnlyForTheDecodeUnderWay)
{
    DecodePool pool;
    ASSERT_EQ(pool.Start(1), 0);
    RecordingQueue queue;
    ASSERT_EQ(queue.AllocateQueue(), 0);
    queue.Hold();
    // With one worker and the first decode held, kDecodeQueueDepth packets fill this view's queue,
    // so the next Submit must wait.
    for (uint8_t marker = 0; marker < kDecodeQueueDepth; ++marker) {
        SubmitMarker(pool, queue, marker);
    }
    ASSERT_TRUE(queue.WaitStarted(1));
    std::atomic<bool> submitted{false};
    std::thread reader([&] {
        SubmitMarker(pool, queue, 100);
        submitted = true;
    });
    // If submitted is still false after 100 ms, the reader is taken to be blocked on the full
    // queue.
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(submitted.load()) << "the reader ran ahead of a full queue";

    // The drop makes room for the reader at once, and waits for nothing but the decode under way.
    std::thread release([&] {
        std::this_thread::sleep_for(50ms);
        queue.Release();
    });
    // The drop discards the packets waiting behind marker 0, which lets the reader's packet 100
    // in. It returns only after the held decode of marker 0 ends, which the release thread allows
    // after 50 ms. That gives the expected list {0, 100}.
    pool.DropQueued();
    reader.join();
    release.join();
    pool.WaitIdle();
    EXPECT_EQ(queue.Decoded(), (std::vector<uint8_t>{0, 100})) << "packets queued before the drop were decoded";
    // The queue takes packets again afterwards.
    SubmitMarker(pool, queue, 7);
    pool.WaitIdle();
    EXPECT_EQ(queue.Decoded().back(), 7);
}

TEST(DecodePoolTest, ForgetLeavesNothingOfTheViewInThePool)
{
    DecodePool pool;
    ASSERT_EQ(pool.Start(1), 0);
    RecordingQueue other;
    ASSERT_EQ(other.AllocateQueue(), 0);
    auto queue = std::make_unique<RecordingQueue>();
    ASSERT_EQ(queue->AllocateQueue(), 0);
    other.Hold();
    SubmitMarker(pool, other, 0);
    ASSERT_TRUE(other.WaitStarted(1));
    SubmitMarker(pool, *queue, 1);
    SubmitMarker(pool, *queue, 2);
    // The view is forgotten while two of its packets still wait behind another view's held decode.
    // Afterwards only the other view's markers 0 and 3 are decoded.
    pool.Forget(queue.get());
    queue.reset();   // freed while the pool still has work for another view
    other.Release();
    SubmitMarker(pool, other, 3);
    pool.WaitIdle();
    EXPECT_EQ(other.Decoded(), (std::vector<uint8_t>{0, 3}));
}

TEST(DecodePoolTest, WithoutWorkersOrQueueBuffersTheCallerDecodes)
{
    // This queue never calls AllocateQueue, and the stopped pool is never started.
    RecordingQueue unbuffered;
    DecodePool stopped;
    RecordingQueue buffered;
    ASSERT_EQ(buffered.AllocateQueue(), 0);
    SubmitMarker(stopped, buffered, 1);
    DecodePool running;
    ASSERT_EQ(running.Start(2), 0);
    SubmitMarker(running, unbuffered, 2);
    // These are checked with no WaitIdle: each decode ran inside Submit, on the test's own thread.
    ASSERT_EQ(buffered.threads.size(), 1u);
    ASSERT_EQ(unbuffered.threads.size(), 1u);
    EXPECT_EQ(buffered.threads[0], std::this_thread::get_id());
    EXPECT_EQ(unbuffered.threads[0], std::this_thread::get_id());
}

TEST(DecodePoolTest, TheWorkerCountFollowsTheEnvironmentWithinItsRange)
{
    // hardware_concurrency may report 0, so it is raised to 1.
    const int32_t cores = static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
    const struct {
        const char* value;
        int32_t expected;
    } cases[] = {{"1", 1}, {"4", 4}, {"64", 64}, {"0", cores}, {"65", cores}, {"two", cores}, {"3x", cores}, {"", cores}};
    for (const auto& c : cases) {
        setenv("KVR_DECODE_THREADS", c.value, 1);
        EXPECT_EQ(DecodeThreadCount(), c.expected) << "KVR_DECODE_THREADS=" << c.value;
    }
    unsetenv("KVR_DECODE_THREADS");
    // With the variable unset, the count is the core count capped at kMaxDecodeThreads.
    EXPECT_EQ(DecodeThreadCount(), std::min(cores, kMaxDecodeThreads));
}

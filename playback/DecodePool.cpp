/*
 * Decodes video packets on worker threads while keeping each queue's packets in order. Submit and
 * TrySubmit copy a packet into the queue's ring of slots under one lock and append the queue to a
 * linked list of queues with waiting work. A worker takes the oldest listed queue, marks it
 * decoding, decodes its head slot with the lock released, then frees the slot and relists the
 * queue at the tail if packets remain, so views take turns. workListed wakes workers; workDone
 * wakes submitters waiting for room and the drop and wait calls.
 */
#include "playback/DecodePool.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "recording/MediaFileMng.h"

int32_t DecodeThreadCount()
{
    // The variable counts only when the whole text is a decimal number from 1 to
    // kMaxDecodeThreads: "8" gives 8, while "8x" or "100" fall through to the core count.
    if (const char* text = getenv("KVR_DECODE_THREADS")) {
        char* end = nullptr;
        const long count = strtol(text, &end, 10);
        if (end != text && *end == '\0' && count >= 1 && count <= kMaxDecodeThreads) {
            return static_cast<int32_t>(count);
        }
    }
    // hardware_concurrency may return 0 when unknown; the clamp turns that into one worker.
    const unsigned cores = std::thread::hardware_concurrency();
    return static_cast<int32_t>(std::clamp<unsigned>(cores, 1, kMaxDecodeThreads));
}

DecodePool::~DecodePool()
{
    Stop();
}

int32_t DecodePool::Start(int32_t threads)
{
    Stop();
    const int32_t count = std::clamp(threads > 0 ? threads : DecodeThreadCount(), 1, kMaxDecodeThreads);
    {
        std::lock_guard<std::mutex> guard(lock);
        stopping = false;
        // One entry per worker, sized before any worker starts because each indexes it by its
        // number; entries of workers that failed to start stay null.
        running.assign(static_cast<size_t>(count), nullptr);
    }
    workers.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        try {
            workers.emplace_back(&DecodePool::WorkerLoop, this, static_cast<size_t>(i));
        } catch (...) {
            break;   // fewer workers than asked: those there are do the work
        }
    }
    return workers.empty() ? -1 : 0;
}

void DecodePool::Stop()
{
    DropQueued();
    {
        std::lock_guard<std::mutex> guard(lock);
        stopping = true;
    }
    workListed.notify_all();
    for (std::thread& worker : workers) {
        worker.join();
    }
    workers.clear();
}

void DecodePool::List(DecodeQueue* queue)
{
    queue->listed = true;
    queue->next = nullptr;
    if (lastListed != nullptr) {
        lastListed->next = queue;
    } else {
        firstListed = queue;
    }
    lastListed = queue;
}

void DecodePool::Unlist(DecodeQueue* queue)
{
    DecodeQueue* previous = nullptr;
    for (DecodeQueue* at = firstListed; at != nullptr; previous = at, at = at->next) {
        if (at != queue) {
            continue;
        }
        (previous != nullptr ? previous->next : firstListed) = at->next;
        if (lastListed == at) {
            lastListed = previous;
        }
        break;
    }
    queue->listed = false;
    queue->next = nullptr;
}

bool DecodePool::DecodesHere(DecodeQueue* queue, uint32_t length) const
{
    return workers.empty() || !queue->QueueReady() || length > kMediaReadCapacity;
}

void DecodePool::Submit(DecodeQueue* queue, const uint8_t* packet, uint32_t length, const DecodeTask& task)
{
    if (DecodesHere(queue, length)) {
        Forget(queue);   // no worker may decode the view meanwhile
        queue->DecodeQueued(packet, length, task);
        return;
    }
    std::unique_lock<std::mutex> guard(lock);
    // count includes the packet under way, so with a depth of 3 the reader waits while three are
    // held; each finished decode notifies workDone.
    workDone.wait(guard, [queue] { return queue->count < kDecodeQueueDepth; });
    Fill(queue, packet, length, task, guard);
}

bool DecodePool::TrySubmit(DecodeQueue* queue, const uint8_t* packet, uint32_t length, const DecodeTask& task,
                           int32_t most)
{
    if (DecodesHere(queue, length)) {
        Submit(queue, packet, length, task);
        return true;
    }
    std::unique_lock<std::mutex> guard(lock);
    // With most 2, a queue already holding two packets refuses; any most above the depth acts as
    // the depth.
    if (queue->count >= std::min(most, kDecodeQueueDepth)) {
        return false;
    }
    Fill(queue, packet, length, task, guard);
    return true;
}

void DecodePool::Fill(DecodeQueue* queue, const uint8_t* packet, uint32_t length, const DecodeTask& task,
                      std::unique_lock<std::mutex>& guard)
{
    // The next free slot follows the held ones in ring order: head 2 with count 2 holds slots 2
    // and 0, so this fills slot 1.
    const int32_t slot = (queue->head + queue->count) % kDecodeQueueDepth;
    memcpy(queue->buffers[slot], packet, length);
    queue->lengths[slot] = length;
    queue->tasks[slot] = task;
    ++queue->count;
    ++packetsQueued;
    // A queue being decoded is not listed here: its worker relists it after the decode, which
    // keeps one worker per queue.
    if (!queue->decoding && !queue->listed) {
        List(queue);
        guard.unlock();
        workListed.notify_one();
    }
}

void DecodePool::WorkerLoop(size_t worker)
{
    std::unique_lock<std::mutex> guard(lock);
    for (;;) {
        workListed.wait(guard, [this] { return stopping || firstListed != nullptr; });
        if (stopping) {
            return;
        }
        DecodeQueue* queue = firstListed;
        // Marking the queue decoding before the lock is dropped stops Fill from listing it again.
        Unlist(queue);
        queue->decoding = true;
        running[worker] = queue;
        ++decodesUnderWay;
        // Fill never writes this slot meanwhile: it writes at head plus count, with count from 1
        // to depth minus 1.
        const int32_t slot = queue->head;
        guard.unlock();
        queue->DecodeQueued(queue->buffers[slot], queue->lengths[slot], queue->tasks[slot]);
        guard.lock();
        queue->decoding = false;
        running[worker] = nullptr;
        --decodesUnderWay;
        // The slot is freed only after the decode, so count and packetsQueued include it while it
        // runs.
        queue->head = (queue->head + 1) % kDecodeQueueDepth;
        --queue->count;
        --packetsQueued;
        if (queue->count > 0) {
            List(queue);
            workListed.notify_one();
        }
        workDone.notify_all();
    }
}

int32_t DecodePool::DropQueued()
{
    std::unique_lock<std::mutex> guard(lock);
    const int32_t queuedBefore = packetsQueued;
    while (firstListed != nullptr) {
        DecodeQueue* queue = firstListed;
        packetsQueued -= queue->count;
        queue->count = 0;
        Unlist(queue);
    }
    for (DecodeQueue* queue : running) {
        if (queue != nullptr) {
            packetsQueued -= queue->count - 1;   // the one under way stays
            queue->count = 1;
        }
    }
    // Example: view A listed with 2 packets and view B decoding with 3 drop 2 and 2, so 4 is
    // returned; packetsQueued goes from 5 to 1, then 0 when B's decode ends.
    const int32_t dropped = queuedBefore - packetsQueued;
    workDone.notify_all();
    workDone.wait(guard, [this] { return decodesUnderWay == 0; });
    return dropped;
}

int32_t DecodePool::Backlog(const DecodeQueue* queue)
{
    std::lock_guard<std::mutex> guard(lock);
    return queue->count > 0 ? queue->count - 1 : 0;
}

int32_t DecodePool::Queued(const DecodeQueue* queue)
{
    std::lock_guard<std::mutex> guard(lock);
    return queue->count;
}

int32_t DecodePool::DropWaiting(DecodeQueue* queue)
{
    std::lock_guard<std::mutex> guard(lock);
    if (queue->listed) {
        Unlist(queue);
    }
    // The packet under way stays; its worker removes it when the decode ends and, count then being
    // 0, does not relist the queue.
    const int32_t kept = queue->decoding ? 1 : 0;
    const int32_t dropped = queue->count - kept;
    packetsQueued -= dropped;
    queue->count = kept;
    workDone.notify_all();
    return dropped;
}

void DecodePool::WaitIdle()
{
    std::unique_lock<std::mutex> guard(lock);
    workDone.wait(guard, [this] { return packetsQueued == 0; });
}

void DecodePool::Forget(DecodeQueue* queue)
{
    std::unique_lock<std::mutex> guard(lock);
    if (queue->listed) {
        Unlist(queue);
    }
    packetsQueued -= queue->count - (queue->decoding ? 1 : 0);
    queue->count = queue->decoding ? 1 : 0;
    workDone.notify_all();
    // When the decode ends, count falls from 1 to 0 and the queue is not relisted.
    workDone.wait(guard, [queue] { return !queue->decoding; });
}

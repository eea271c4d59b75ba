/*
 * Sends every time reading and every sleep to the installed ClockSource when there is one, and
 * otherwise to the steady clock. WideClock builds a 64-bit millisecond count on top of the 32-bit
 * tick.
 */
#include "platform/Clock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

std::atomic<ClockSource*> installedSource{nullptr};

}  // namespace

uint32_t ClockNowMs()
{
    if (ClockSource* source = installedSource.load(std::memory_order_acquire)) {
        return source->NowMs();
    }
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // Truncated to 32 bits, so the system tick wraps like an installed source's tick.
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void ClockSleepMs(uint32_t milliseconds)
{
    if (ClockSource* source = installedSource.load(std::memory_order_acquire)) {
        source->SleepMs(milliseconds);
        return;
    }
    if (milliseconds > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
}

int64_t WideClock::NowMs()
{
    const uint32_t tick = ClockNowMs();
    // The unsigned subtraction stays right across a wrap: lastTick 0xFFFFFFF0 and tick 0x10 give
    // 0x20, which is 32 ms. The first reading starts the count at the tick itself.
    ms = started ? ms + static_cast<uint32_t>(tick - lastTick) : tick;
    started = true;
    lastTick = tick;
    return ms;
}

void ClockSetSource(ClockSource* source)
{
    installedSource.store(source, std::memory_order_release);
}

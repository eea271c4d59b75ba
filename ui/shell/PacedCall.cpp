/*
 * Runs an action at most once per interval. Request runs it at once when enough time has passed
 * since the last run, and otherwise arms a single-shot timer for the remainder. Requests that
 * arrive while that timer waits are folded into its one run.
 */
#include "ui/shell/PacedCall.h"

#include <algorithm>

PacedCall::PacedCall(int32_t intervalMs, std::function<void()> action)
    : action(std::move(action)), intervalMs(std::max<int32_t>(1, intervalMs))
{
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &timer, [this] { Run(); });
}

void PacedCall::SetInterval(int32_t milliseconds)
{
    intervalMs = std::max<int32_t>(1, milliseconds);
}

void PacedCall::Request()
{
    if (timer.isActive()) {
        return;   // the run already waiting takes this request too
    }
    // Before the first run lastRun is invalid, so a full interval counts as passed and the first
    // request runs at once.
    const int64_t since = lastRun.isValid() ? lastRun.elapsed() : intervalMs;
    if (since >= intervalMs) {
        Run();
        return;
    }
    // A request 4 ms after a run with a 16 ms interval arms the timer for 12 ms.
    timer.start(static_cast<int>(intervalMs - since));
}

void PacedCall::RunNow()
{
    timer.stop();
    Run();
}

void PacedCall::Run()
{
    lastRun.start();
    if (action) {
        action();
    }
}

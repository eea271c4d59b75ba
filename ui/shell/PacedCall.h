// An action on the user-interface thread that runs at most once an interval, as a screen shows at
// most one picture a refresh: asked again sooner, it runs once when the interval is over, however
// often it was asked meanwhile. Made and used on the user-interface thread.
#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <cstdint>
#include <functional>

class PacedCall {
public:
    PacedCall(int32_t intervalMs, std::function<void()> action);
    PacedCall(const PacedCall&) = delete;
    PacedCall& operator=(const PacedCall&) = delete;

    // From the next run on; at least 1 ms.
    void SetInterval(int32_t milliseconds);
    // Runs the action now when the interval since it last ran is over; else once it is.
    void Request();
    // Runs the action now, whatever the interval, in place of any run waiting.
    void RunNow();
    // Whether a run waits for its interval.
    bool Waiting() const { return timer.isActive(); }

private:
    void Run();

    std::function<void()> action;
    int32_t intervalMs;
    QElapsedTimer lastRun;
    QTimer timer;
};

// Builds a recording's footage summary on a thread of its own, so that opening a recording never
// waits for it, and tells a window on the user-interface thread when it is done.
#pragma once

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "recording/FootageSummary.h"

class FootageLoader {
public:
    FootageLoader() = default;
    ~FootageLoader();
    FootageLoader(const FootageLoader&) = delete;
    FootageLoader& operator=(const FootageLoader&) = delete;

    // Stops any build under way, then starts one for the pair; `done` runs on `receiver`'s thread
    // once the build has ended (not when it was cancelled), and not at all once `receiver` is gone.
    void Start(const std::string& mediaPath, const std::string& indexPath, QObject* receiver,
               std::function<void()> done);
    // Cancels a build under way and waits for its thread.
    void Stop();
    // The finished summary, handed over once (null while building, after a failure, or once taken).
    std::unique_ptr<FootageSummary> Take();
    // Records read so far out of all, for the progress drawn meanwhile.
    double Fraction() const;
    bool Building() const { return running.load(); }

private:
    std::thread worker;
    FootageProgress progress;
    std::unique_ptr<FootageSummary> built;   // written by the worker before it posts
    int32_t result = 0;
    std::atomic<bool> running{false};
};

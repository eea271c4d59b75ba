// Runs a scan of a whole recording (the timeline's footage summary, the event index) as a job of
// the core's job runner, so that opening a recording never waits for it, and tells a window on
// the user-interface thread when it has ended.
#pragma once

#include <QObject>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "playback/JobRunner.h"
#include "recording/ScanProgress.h"
#include "ui/shell/WindowHandle.h"

class MessageWindow;
class QTimer;

class ScanLoader {
public:
    // The scan: fills what its owner holds and returns 0 or a failure code; it gives up when
    // `progress->cancel` is raised.
    using Scan = std::function<int32_t(ScanProgress* progress)>;

    ScanLoader() = default;
    ~ScanLoader();
    ScanLoader(const ScanLoader&) = delete;
    ScanLoader& operator=(const ScanLoader&) = delete;

    // Stops any scan under way, then starts `scan`; `done` runs on `receiver`'s thread once the
    // scan has ended (not when it was stopped), and not at all once `receiver` is gone; `tick`
    // runs there every tenth of a second meanwhile, to draw the progress. The receiver must
    // outlive the loader or stop it first.
    void Start(Scan scan, QObject* receiver, std::function<void()> done, std::function<void()> tick);
    // Raises the scan's cancel flag and waits for its thread.
    void Stop();
    // The result of the scan that ended, once: true with its code; false while a scan runs, when
    // none ended, or when it was taken already. What the scan filled may be used from then on.
    bool TakeResult(int32_t* result);
    // On the notice of the end: moves what the scan filled (`building`) to `into` when it ended
    // well and says so; forgets it when the scan failed; leaves both alone for a stale notice.
    template <typename Product>
    bool TakeProduct(std::unique_ptr<Product>& building, std::unique_ptr<Product>& into)
    {
        int32_t result = 0;
        if (!TakeResult(&result)) {
            return false;
        }
        if (result != 0) {
            building.reset();
            return false;
        }
        into = std::move(building);
        return true;
    }
    // Records read so far out of all, for the progress drawn meanwhile.
    double Fraction() const;
    bool Building() const { return running.load(); }

private:
    JobRunner runner{1};
    int32_t job = 0;             // the scan's job; 0: none
    ScanProgress progress;
    QTimer* ticker = nullptr;    // the receiver's child
    // The scan's notice of its end reaches the receiver's thread through the window messages
    // every thread of the program uses: a child of the receiver, gone with it.
    MessageWindow* notices = nullptr;
    std::function<void()> onDone;   // user-interface thread only
    std::atomic<bool> running{false};
};

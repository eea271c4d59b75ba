/*
 * Runs a scan as the only job of a one-thread runner. Progress is drawn by a timer on the
 * receiver's thread, and a message window owned by the receiver carries the end notice. The job's
 * end callback shares the job id, the progress counters and the running flag with Start and Stop.
 * TakeResult reads the runner's status only after running has dropped, then forgets the job so
 * each result is delivered once.
 */
#include "ui/shell/ScanLoader.h"

#include <QTimer>

#include "ui/shell/WindowMessage.h"

namespace {

constexpr int kTickMs = 100;
constexpr uint32_t WM_SCAN_ENDED = WM_USER + 40;

}  // namespace

ScanLoader::~ScanLoader()
{
    Stop();
}

void ScanLoader::Start(Scan scan, QObject* receiver, std::function<void()> done, std::function<void()> tick)
{
    // Stopping first waits out any previous job, so the counters and onDone reset below are never
    // shared with a scan still running.
    Stop();
    // The ticker and the message window are made on the first start with a receiver and reused
    // afterwards; as the receiver's children they die with it.
    if (ticker == nullptr && receiver != nullptr) {
        ticker = new QTimer(receiver);
        ticker->setInterval(kTickMs);
    }
    if (ticker != nullptr) {
        // Drops the tick lambda of the previous start, so only the current one runs.
        QObject::disconnect(ticker, nullptr, nullptr, nullptr);
        QObject::connect(ticker, &QTimer::timeout, ticker, [this, tick = std::move(tick)] {
            // The ticker stops after the tick that first sees the scan over, so the final progress
            // is still drawn once.
            if (!running.load()) {
                ticker->stop();
            }
            tick();
        });
        ticker->start();
    }
    progress.cancel.store(false);
    progress.done.store(0);
    progress.total.store(0);
    onDone = std::move(done);
    if (notices == nullptr && receiver != nullptr) {
        notices = new MessageWindow(
            [this](uint32_t, uintptr_t, intptr_t) -> intptr_t {
                if (onDone) {
                    onDone();
                }
                return 0;
            },
            receiver);
    }
    // Posting fails harmlessly once the receiver, and with it its message window, is gone.
    WindowHandle endNotice = notices != nullptr ? notices->Handle() : WindowHandle();
    running.store(true);
    job = runner.Add(
        [this, scan = std::move(scan)](JobProgress&) {
            // The scan watches its own progress's cancel flag, which Stop raises.
            const int32_t code = scan(&progress);
            // A raised cancel flag turns any code into kJobCancelled, so a stopped scan never
            // posts its end notice.
            return progress.cancel.load() ? kJobCancelled : code;
        },
        [this, endNotice](int32_t, int32_t code) {
            running.store(false);
            if (code != kJobCancelled && endNotice != nullptr) {
                PostWindowMessage(endNotice, WM_SCAN_ENDED, 0, 0);
            }
        });
}

void ScanLoader::Stop()
{
    if (job == 0) {
        return;
    }
    // The flag is raised before the cancel and the wait because the scan polls it itself; after
    // WaitIdle the job is forgotten and the id cleared.
    progress.cancel.store(true);
    runner.Cancel(job);
    runner.WaitIdle();
    runner.Forget(job);   // a stopped scan's result is not to be used
    job = 0;
    running.store(false);
    if (ticker != nullptr) {
        ticker->stop();
    }
}

bool ScanLoader::TakeResult(int32_t* result)
{
    if (running.load() || job == 0) {
        return false;   // a newer scan is under way (its own notice will come), or none ended
    }
    JobStatus status;
    // Only a done or failed job counts as ended; any other state, or a status the runner does not
    // report, gives false.
    const bool ended = runner.Status(job, &status) &&
                       (status.state == JobState::kDone || status.state == JobState::kFailed);
    if (!ended) {
        return false;
    }
    runner.Forget(job);   // taken once
    *result = status.code;
    return true;
}

double ScanLoader::Fraction() const
{
    const int32_t total = progress.total.load();
    // With no total known yet the fraction is 0 rather than a division by zero; 250 of 1000 gives
    // 0.25.
    return total > 0 ? static_cast<double>(progress.done.load()) / total : 0.0;
}

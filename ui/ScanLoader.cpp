/*
 * Runs one scan function on a worker thread and reports its progress and its end to the
 * user-interface thread. While the scan runs, a timer parented to the receiver calls `tick` every
 * 100 ms. When a scan ends without being cancelled, the worker posts a message to a message
 * window, which calls `done`. `TakeResult` then hands over the scan's code once. `Start` first
 * stops any scan under way, and a stopped scan's code is never handed over.
 */
#include "ui/ScanLoader.h"

#include <QTimer>

#include "ui/WindowMessage.h"

namespace {

constexpr int kTickMs = 100;
// This is the message the worker posts when a scan ends.
constexpr uint32_t WM_SCAN_ENDED = WM_USER + 40;

}  // namespace

ScanLoader::~ScanLoader()
{
    Stop();
}

void ScanLoader::Start(Scan scan, QObject* receiver, std::function<void()> done, std::function<void()> tick)
{
    Stop();
    // The timer and the message window are made once, parented to the first non-null receiver, and
    // reused by later starts.
    if (ticker == nullptr && receiver != nullptr) {
        ticker = new QTimer(receiver);
        ticker->setInterval(kTickMs);
    }
    if (ticker != nullptr) {
        // Dropping the previous connection means only this start's `tick` runs.
        QObject::disconnect(ticker, nullptr, nullptr, nullptr);
        QObject::connect(ticker, &QTimer::timeout, ticker, [this, tick = std::move(tick)] {
            // After the scan ends, one more tick still runs, so the last progress gets drawn
            // before the timer stops.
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
    code = 0;
    ended = false;
    onDone = std::move(done);
    if (notices == nullptr && receiver != nullptr) {
        notices = new MessageWindow(
            [this](uint32_t, uintptr_t, intptr_t) -> intptr_t {
                // `onDone` is read when the message arrives, so it calls the most recent start's
                // `done`.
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
    worker = std::thread([this, scan = std::move(scan), endNotice] {
        code = scan(&progress);
        // The cancel flag is read before `running` drops, so `TakeResult` can't see the end of a
        // scan that was cancelled.
        const bool cancelled = progress.cancel.load();
        running.store(false);
        if (!cancelled && endNotice != nullptr) {
            PostWindowMessage(endNotice, WM_SCAN_ENDED, 0, 0);
        }
    });
}

void ScanLoader::Stop()
{
    if (!worker.joinable()) {
        return;
    }
    progress.cancel.store(true);
    worker.join();
    ended = false;   // a stopped scan's result is not to be used
    if (ticker != nullptr) {
        ticker->stop();
    }
}

bool ScanLoader::TakeResult(int32_t* result)
{
    if (running.load()) {
        return false;   // a newer scan is under way; its own notice will come
    }
    if (worker.joinable()) {
        worker.join();   // the scan is over: the thread is only posting its notice
        // A cancelled scan leaves `ended` false, so its code is never returned.
        ended = !progress.cancel.load();
    }
    if (!ended) {
        return false;
    }
    // The result is handed over once; a second call returns false.
    ended = false;
    *result = code;
    return true;
}

double ScanLoader::Fraction() const
{
    const int32_t total = progress.total.load();
    return total > 0 ? static_cast<double>(progress.done.load()) / total : 0.0;
}

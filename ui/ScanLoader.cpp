#include "ui/ScanLoader.h"

#include <QMetaObject>
#include <QTimer>

namespace {

constexpr int kTickMs = 100;

}  // namespace

ScanLoader::~ScanLoader()
{
    Stop();
}

void ScanLoader::Start(Scan scan, QObject* receiver, std::function<void()> done, std::function<void()> tick)
{
    Stop();
    if (ticker == nullptr && receiver != nullptr) {
        ticker = new QTimer(receiver);
        ticker->setInterval(kTickMs);
    }
    if (ticker != nullptr) {
        QObject::disconnect(ticker, nullptr, nullptr, nullptr);
        QObject::connect(ticker, &QTimer::timeout, ticker, [this, tick = std::move(tick)] {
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
    running.store(true);
    worker = std::thread([this, scan = std::move(scan), receiver, done = std::move(done)] {
        code = scan(&progress);
        const bool cancelled = progress.cancel.load();
        running.store(false);
        if (!cancelled && receiver != nullptr) {
            // Runs on the receiver's thread; dropped if the receiver goes before it runs.
            QMetaObject::invokeMethod(receiver, done, Qt::QueuedConnection);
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
        ended = !progress.cancel.load();
    }
    if (!ended) {
        return false;
    }
    ended = false;
    *result = code;
    return true;
}

double ScanLoader::Fraction() const
{
    const int32_t total = progress.total.load();
    return total > 0 ? static_cast<double>(progress.done.load()) / total : 0.0;
}

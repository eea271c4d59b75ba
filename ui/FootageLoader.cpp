#include "ui/FootageLoader.h"

#include <QMetaObject>

FootageLoader::~FootageLoader()
{
    Stop();
}

void FootageLoader::Start(const std::string& mediaPath, const std::string& indexPath, QObject* receiver,
                          std::function<void()> done)
{
    Stop();
    progress.cancel.store(false);
    progress.done.store(0);
    progress.total.store(0);
    built = std::make_unique<FootageSummary>();
    result = 0;
    running.store(true);
    // The receiver outlives the thread: its owner stops the loader before it goes.
    worker = std::thread([this, mediaPath, indexPath, receiver, done = std::move(done)] {
        result = BuildFootageSummary(mediaPath.c_str(), indexPath.c_str(), built.get(), &progress);
        running.store(false);
        if (result != kFootageCancelled && receiver != nullptr) {
            // Runs on the receiver's thread; dropped if the receiver goes before it runs.
            QMetaObject::invokeMethod(receiver, done, Qt::QueuedConnection);
        }
    });
}

void FootageLoader::Stop()
{
    if (!worker.joinable()) {
        return;
    }
    progress.cancel.store(true);
    worker.join();
}

std::unique_ptr<FootageSummary> FootageLoader::Take()
{
    if (running.load()) {
        return nullptr;   // a newer build is under way; its own notice will come
    }
    if (worker.joinable()) {
        worker.join();   // the build is over: the thread is only posting its notice
    }
    if (result != 0) {
        built.reset();
    }
    return std::move(built);
}

double FootageLoader::Fraction() const
{
    const int32_t total = progress.total.load();
    return total > 0 ? static_cast<double>(progress.done.load()) / total : 0.0;
}

/*
 * Runs export requests one at a time, in the order they were added, each on a worker thread while
 * the user interface keeps going. A timer on the user-interface thread polls atomics that the
 * worker writes and copies the progress into the running job. Once the worker raises `finished`,
 * the timer joins the thread, records the code and result in the job, and starts the next queued
 * job. A job goes from queued to running to done, cancelled or failed. `changed` and `jobEnded`
 * report each step.
 */
#include "ui/ExportQueue.h"

#include <QTimer>
#include <utility>

namespace {

// Progress is polled every 50 ms, so a job's figures trail the worker by at most about that.
constexpr int kTickMs = 50;

}  // namespace

const char* ExportStageText(ExportStage stage)
{
    switch (stage) {
    case ExportStage::HashingRecording:
        return "Fingerprinting the recording";
    case ExportStage::Copying:
        return "Copying the channel";
    case ExportStage::HashingOutput:
        return "Fingerprinting the export";
    }
    return "";
}

// The timer is parented to the queue, so it goes with it; it runs only while a job is running.
ExportQueue::ExportQueue(QObject* parent) : QObject(parent)
{
    ticker = new QTimer(this);
    ticker->setInterval(kTickMs);
    connect(ticker, &QTimer::timeout, this, &ExportQueue::OnTick);
}

// The destructor joins the worker because the worker writes into this object's fields until it
// ends.
ExportQueue::~ExportQueue()
{
    // Nothing is left half-written when the queue goes.
    cancel = true;
    if (worker.joinable()) {
        worker.join();
    }
}

// Ids come from `nextId` and grow with each call. A job starts at once only when none is running;
// otherwise the next tick that ends the running job picks it up.
int32_t ExportQueue::Add(const ExportRequest& request, const std::string& title)
{
    ExportJob job;
    job.id = nextId++;
    job.title = title;
    job.request = request;
    jobs.push_back(std::move(job));
    // The id is read back from the stored job because `job` was moved from.
    const int32_t id = jobs.back().id;
    if (runningId == 0) {
        StartNext();
    }
    emit changed();
    return id;
}

ExportJob* ExportQueue::FindJob(int32_t id)
{
    for (ExportJob& job : jobs) {
        if (job.id == id) {
            return &job;
        }
    }
    return nullptr;
}

// Casting away const is harmless here because `FindJob` only searches.
const ExportJob* ExportQueue::Job(int32_t id) const
{
    return const_cast<ExportQueue*>(this)->FindJob(id);
}

// Finished, cancelled and failed jobs stay in the list but do not count as work.
bool ExportQueue::Busy() const
{
    for (const ExportJob& job : jobs) {
        if (job.state == ExportJobState::kQueued || job.state == ExportJobState::kRunning) {
            return true;
        }
    }
    return false;
}

// An unknown id is ignored, and so is a job that has already ended. A running job ends in whatever
// state its worker's returned code gives.
void ExportQueue::Cancel(int32_t id)
{
    ExportJob* job = FindJob(id);
    if (job == nullptr) {
        return;
    }
    if (job->state == ExportJobState::kRunning) {
        cancel = true;   // it ends as cancelled on a tick soon
    } else if (job->state == ExportJobState::kQueued) {
        job->state = ExportJobState::kCancelled;
        job->code = kExportCanceled;
        emit changed();
        emit jobEnded(id, kExportCanceled);
    }
}

// Queued jobs are marked first, so nothing is left for the running job's end to start.
void ExportQueue::CancelAll()
{
    std::vector<int32_t> dropped;
    for (ExportJob& job : jobs) {
        if (job.state == ExportJobState::kQueued) {
            job.state = ExportJobState::kCancelled;
            job.code = kExportCanceled;
            dropped.push_back(job.id);
        }
    }
    // The join blocks the user-interface thread until the export sees the flag and returns.
    if (runningId != 0) {
        cancel = true;
        worker.join();
        EndRunning();
    }
    ticker->stop();
    for (int32_t id : dropped) {
        emit jobEnded(id, kExportCanceled);
    }
    emit changed();
}

// Jobs are taken in list order, and `Add` appends. The atomics are reset before the thread starts,
// so a tick never sees the previous job's `finished` or its figures.
void ExportQueue::StartNext()
{
    ExportJob* next = nullptr;
    for (ExportJob& job : jobs) {
        if (job.state == ExportJobState::kQueued) {
            next = &job;
            break;
        }
    }
    if (next == nullptr) {
        ticker->stop();
        return;
    }
    next->state = ExportJobState::kRunning;
    runningId = next->id;
    cancel = false;
    finished = false;
    progressDone = 0;
    progressTotal = 0;
    progressStage = 0;
    // The request is copied into the thread, so the worker never points into `jobs`.
    worker = std::thread([this, request = next->request] {
        ExportResult result;
        const int32_t code = ExportChannel(
            request,
            [this](const ExportProgress& report) {
                // This callback runs on the worker thread and touches only atomics.
                progressStage = static_cast<int32_t>(report.stage);
                progressTotal = report.total;
                progressDone = report.done;
            },
            &cancel, &result);
        // These plain fields are written before the atomic store to `finished`, and the tick reads
        // them only after loading `finished` as true.
        workerCode = code;
        workerResult = std::move(result);
        finished = true;
    });
    ticker->start();
}

void ExportQueue::OnTick()
{
    ExportJob* running = FindJob(runningId);
    if (running == nullptr) {
        ticker->stop();
        return;
    }
    // The figures are copied even on the last tick, so the job keeps the final counts.
    running->stage = static_cast<ExportStage>(progressStage.load());
    running->total = progressTotal.load();
    running->done = progressDone.load();
    if (finished.load()) {
        // The join returns at once because setting `finished` is the worker's last step.
        worker.join();
        EndRunning();
        StartNext();
    }
    emit changed();
}

void ExportQueue::EndRunning()
{
    ExportJob* running = FindJob(runningId);
    // `runningId` is cleared first, so the queue is idle even when the job can't be found.
    runningId = 0;
    if (running == nullptr) {
        return;
    }
    running->code = workerCode;
    running->result = std::move(workerResult);
    // The member is reset so that the moved-from result is not carried into the next job.
    workerResult = ExportResult{};
    // Any code other than OK or cancelled counts as a failure.
    running->state = running->code == kExportOk          ? ExportJobState::kDone
                     : running->code == kExportCanceled ? ExportJobState::kCancelled
                                                         : ExportJobState::kFailed;
    emit jobEnded(running->id, running->code);
}

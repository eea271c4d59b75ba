/*
 * Runs queued exports one after another on a job runner and reports them to the window's thread by
 * polling. Add appends a job and starts it when none runs. StartNext marks the first queued job
 * running and gives the runner a closure that calls ExportChannel, which leaves its code and
 * result in workerCode and workerResult. While a job runs, the ticker copies the runner's stage
 * and counts into it; once the runner reports the end, EndRunning moves the worker's outcome into
 * the job and the next one starts. Changes are announced through changed and each ended export
 * through jobEnded.
 */
#include "ui/export/ExportQueue.h"

#include <QTimer>
#include <utility>

namespace {

// Polling interval of the progress ticker: 50 ms is about twenty updates a second.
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
    // Reached only for a value outside the three enumerators.
    return "";
}

ExportQueue::ExportQueue(QObject* parent) : QObject(parent)
{
    // Owned by the queue as its Qt parent; it is started only by StartNext.
    ticker = new QTimer(this);
    ticker->setInterval(kTickMs);
    connect(ticker, &QTimer::timeout, this, &ExportQueue::OnTick);
}

ExportQueue::~ExportQueue()
{
    // Nothing is left half-written when the queue goes.
    runner.Shutdown();
}

int32_t ExportQueue::Add(const ExportRequest& request, const std::string& title)
{
    ExportJob job;
    // Ids start at 1 and only grow, so 0 can mean "nothing" in runningId and runnerJob.
    job.id = nextId++;
    job.title = title;
    job.request = request;
    jobs.push_back(std::move(job));
    // Read back from the vector because `job` was moved from.
    const int32_t id = jobs.back().id;
    // When an export already runs, this one waits for the tick that ends it, which calls
    // StartNext.
    if (runningId == 0) {
        StartNext();
    }
    // Emitted after StartNext, so listeners already see the new job as running when it started at
    // once.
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

const ExportJob* ExportQueue::Job(int32_t id) const
{
    // Shares FindJob's search; the pointer points into `jobs` and is invalidated when a later Add
    // makes the vector reallocate.
    return const_cast<ExportQueue*>(this)->FindJob(id);
}

bool ExportQueue::Busy() const
{
    for (const ExportJob& job : jobs) {
        if (job.state == ExportJobState::kQueued || job.state == ExportJobState::kRunning) {
            return true;
        }
    }
    return false;
}

void ExportQueue::Cancel(int32_t id)
{
    ExportJob* job = FindJob(id);
    if (job == nullptr) {
        return;
    }
    // A running job keeps kRunning here; its state, code and jobEnded come later from EndRunning.
    // Ended jobs are left untouched.
    if (job->state == ExportJobState::kRunning) {
        runner.Cancel(runnerJob);   // it ends as cancelled on a tick soon
    } else if (job->state == ExportJobState::kQueued) {
        job->state = ExportJobState::kCancelled;
        job->code = kExportCanceled;
        emit changed();
        emit jobEnded(id, kExportCanceled);
    }
}

void ExportQueue::CancelAll()
{
    // The ids are kept so jobEnded for them is emitted only after the running export has stopped
    // and every state is final.
    std::vector<int32_t> dropped;
    for (ExportJob& job : jobs) {
        if (job.state == ExportJobState::kQueued) {
            job.state = ExportJobState::kCancelled;
            job.code = kExportCanceled;
            dropped.push_back(job.id);
        }
    }
    if (runningId != 0) {
        runner.CancelAll();
        // Blocks the window's thread until the worker returns, so workerCode and workerResult hold
        // the running export's outcome when EndRunning reads them.
        runner.WaitIdle();
        EndRunning();
    }
    ticker->stop();
    for (int32_t id : dropped) {
        emit jobEnded(id, kExportCanceled);
    }
    emit changed();
}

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
    // What a job cancelled before it began leaves.
    workerCode = kExportCanceled;
    workerResult = ExportResult{};
    // The request is captured by copy, so the worker never reads the `jobs` vector, which Add may
    // reallocate meanwhile.
    runnerJob = runner.Add([this, request = next->request](JobProgress& progress) {
        ExportResult result;
        const int32_t code = ExportChannel(
            request,
            [&progress](const ExportProgress& report) {
                progress.stage = static_cast<int32_t>(report.stage);
                progress.total = report.total;
                progress.done = report.done;
            },
            &progress.cancel, &result);
        // Written on the worker's thread; EndRunning reads them only after the runner reports the
        // end and WaitIdle returns.
        workerCode = code;
        workerResult = std::move(result);
        // The export's cancel code is turned into the runner's own so the runner records the job
        // as cancelled; other codes pass through.
        return code == kExportCanceled ? kJobCancelled : code;
    });
    ticker->start();
}

void ExportQueue::OnTick()
{
    ExportJob* running = FindJob(runningId);
    JobStatus status;
    // Status fails when the runner no longer knows the job; polling stops rather than spin.
    if (running == nullptr || !runner.Status(runnerJob, &status)) {
        ticker->stop();
        return;
    }
    running->stage = static_cast<ExportStage>(status.stage);
    running->total = status.total;
    running->done = status.done;
    if (status.state != JobState::kQueued && status.state != JobState::kRunning) {
        runner.WaitIdle();   // the job's thread is only telling of its end
        EndRunning();
        StartNext();
    }
    emit changed();
}

void ExportQueue::EndRunning()
{
    ExportJob* running = FindJob(runningId);
    // Cleared before anything else so the queue counts as idle for the StartNext that follows.
    runningId = 0;
    runner.Forget(runnerJob);
    runnerJob = 0;
    if (running == nullptr) {
        return;
    }
    running->code = workerCode;
    running->result = std::move(workerResult);
    workerResult = ExportResult{};
    // kExportOk gives kDone, kExportCanceled gives kCancelled, and any other code, for example a
    // refused output, gives kFailed.
    running->state = running->code == kExportOk          ? ExportJobState::kDone
                     : running->code == kExportCanceled ? ExportJobState::kCancelled
                                                         : ExportJobState::kFailed;
    emit jobEnded(running->id, running->code);
}

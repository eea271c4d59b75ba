/*
 * Runs jobs from a first-in-first-out queue on threads started on demand, up to parallel, under
 * one mutex. Queue records each job in jobs, keyed by id for Status, Cancel and Forget, and in
 * queue for the serving threads. Serve runs a job's work with the lock released, records its code
 * and state, calls ended outside the lock, then lowers running and signals settled for WaitIdle.
 * Jobs are held by shared pointer, so a record erased from jobs lives on while a thread or a
 * pending notice still holds it.
 */
#include "playback/JobRunner.h"

#include <algorithm>
#include <utility>

JobRunner::JobRunner(int32_t parallel) : parallel(std::max(parallel, 1)) {}

JobRunner::~JobRunner()
{
    Shutdown();
}

int32_t JobRunner::Add(Work work, Ended ended)
{
    return Queue(std::move(work), std::move(ended), false);
}

int32_t JobRunner::AddForgotten(Work work)
{
    return Queue(std::move(work), Ended(), true);
}

int32_t JobRunner::Queue(Work work, Ended ended, bool forgottenAtEnd)
{
    std::lock_guard<std::mutex> guard(lock);
    // Empty work is refused as well, since Serve would call it.
    if (stopping || !work) {
        return kJobRefused;
    }
    auto job = std::make_shared<Job>();
    job->id = nextId++;
    job->work = std::move(work);
    job->ended = std::move(ended);
    job->forgottenAtEnd = forgottenAtEnd;
    jobs[job->id] = job;
    queue.push_back(job);
    // Threads start as work first needs them, never more than asked for.
    if (static_cast<int32_t>(threads.size()) < parallel &&
        static_cast<int32_t>(threads.size()) < running + static_cast<int32_t>(queue.size())) {
        // Example: with parallel 2 and no thread, the first Add sees running 0 and one queued, so
        // a thread starts; a second Add before that thread takes its job sees one thread for two
        // jobs and starts another.
        threads.emplace_back([this] { Serve(); });
    }
    wake.notify_one();
    return job->id;
}

void JobRunner::EndUnstarted(const std::shared_ptr<Job>& job, std::vector<std::shared_ptr<Job>>* toTell)
{
    job->state = JobState::kCancelled;
    job->code = kJobCancelled;
    // Clearing work releases what it captured now rather than when the record goes.
    job->work = Work();
    toTell->push_back(job);
    if (job->forgottenAtEnd) {
        const int32_t id = job->id;
        jobs.erase(id);
    }
}

bool JobRunner::Cancel(int32_t id)
{
    std::vector<std::shared_ptr<Job>> toTell;
    {
        std::lock_guard<std::mutex> guard(lock);
        const auto found = jobs.find(id);
        if (found == jobs.end()) {
            return false;
        }
        const std::shared_ptr<Job>& job = found->second;
        if (job->state == JobState::kRunning) {
            // A running job is only asked; it ends through Serve when its work returns, with
            // whatever code the work gives.
            job->progress->cancel.store(true);
            return true;
        }
        if (job->state != JobState::kQueued) {
            return false;
        }
        queue.erase(std::find(queue.begin(), queue.end(), job));
        EndUnstarted(job, &toTell);
    }
    // Notices are given after the lock is released, so ended may call Add or Status without
    // blocking on the mutex.
    settled.notify_all();
    for (const std::shared_ptr<Job>& job : toTell) {
        if (job->ended) {
            job->ended(job->id, job->code);
        }
    }
    return true;
}

void JobRunner::CancelAll()
{
    std::vector<std::shared_ptr<Job>> toTell;
    {
        std::lock_guard<std::mutex> guard(lock);
        for (const std::shared_ptr<Job>& job : queue) {
            EndUnstarted(job, &toTell);
        }
        queue.clear();
        for (const auto& [id, job] : jobs) {
            if (job->state == JobState::kRunning) {
                // Running jobs go on until their work sees the flag; only queued ones end here.
                job->progress->cancel.store(true);
            }
        }
    }
    settled.notify_all();
    for (const std::shared_ptr<Job>& job : toTell) {
        if (job->ended) {
            job->ended(job->id, job->code);
        }
    }
}

void JobRunner::WaitIdle()
{
    std::unique_lock<std::mutex> guard(lock);
    settled.wait(guard, [this] { return queue.empty() && running == 0; });
}

void JobRunner::Shutdown()
{
    {
        std::lock_guard<std::mutex> guard(lock);
        stopping = true;
    }
    // stopping is raised first, so no Add slips a job in while CancelAll empties the queue.
    CancelAll();
    wake.notify_all();
    std::vector<std::thread> ending;
    {
        std::lock_guard<std::mutex> guard(lock);
        // Threads are joined outside the lock, since each Serve needs it to finish its job and
        // return.
        ending.swap(threads);
    }
    for (std::thread& thread : ending) {
        if (thread.joinable()) {
            thread.join();
        }
    }
}

bool JobRunner::Status(int32_t id, JobStatus* status) const
{
    std::lock_guard<std::mutex> guard(lock);
    const auto found = jobs.find(id);
    if (found == jobs.end() || status == nullptr) {
        return false;
    }
    const Job& job = *found->second;
    status->state = job.state;
    status->code = job.code;
    // The counters are read one at a time, so done and total may come from slightly different
    // moments.
    status->done = job.progress->done.load();
    status->total = job.progress->total.load();
    status->stage = job.progress->stage.load();
    return true;
}

void JobRunner::Forget(int32_t id)
{
    std::lock_guard<std::mutex> guard(lock);
    const auto found = jobs.find(id);
    if (found != jobs.end() && found->second->state != JobState::kQueued &&
        found->second->state != JobState::kRunning) {
        jobs.erase(found);
    }
}

int32_t JobRunner::Busy() const
{
    std::lock_guard<std::mutex> guard(lock);
    return running + static_cast<int32_t>(queue.size());
}

void JobRunner::Serve()
{
    std::unique_lock<std::mutex> guard(lock);
    for (;;) {
        wake.wait(guard, [this] { return stopping || !queue.empty(); });
        // A thread wakes with nothing queued only on stopping, because Shutdown's CancelAll clears
        // the queue before the wake.
        if (queue.empty()) {
            return;   // stopping, and nothing left that was not cancelled
        }
        std::shared_ptr<Job> job = queue.front();
        queue.pop_front();
        job->state = JobState::kRunning;
        ++running;
        // The lock is released while work runs so Cancel, Status and Add can proceed; the work
        // reaches its progress through the shared record.
        Work work = std::move(job->work);
        guard.unlock();

        const int32_t code = work(*job->progress);

        guard.lock();
        job->code = code;
        // kJobCancelled counts as cancelled whatever led to it: 0 is done, -104 cancelled, any
        // other code failed.
        job->state = code == 0                ? JobState::kDone
                     : code == kJobCancelled ? JobState::kCancelled
                                             : JobState::kFailed;
        // Moving ended out of the record means it is called once and its captures go with this
        // local.
        Ended ended = std::move(job->ended);
        guard.unlock();
        // Told before the job counts as ended: whoever waits for the runner to be idle finds
        // every notice given.
        if (ended) {
            ended(job->id, code);
        }
        guard.lock();
        if (job->forgottenAtEnd) {
            jobs.erase(job->id);
        }
        --running;
        settled.notify_all();
    }
}

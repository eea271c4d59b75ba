// Long work beside playback (a recording's footage summary, its event index, exports) as jobs on
// threads of the runner's own: a queue served in the order it was filled, at most `parallel` jobs
// at once, each with progress, a cancel request and a result code. Windows only show it: they
// read a job's status when told it changed, and nothing in here knows of them.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// What a job returns when it gave up on its cancel request (the scans' own code).
constexpr int32_t kJobCancelled = -104;
// Add's result when the runner is shutting down.
constexpr int32_t kJobRefused = -1;

// Shared between a running job and whoever watches it.
struct JobProgress {
    std::atomic<int64_t> done{0};
    std::atomic<int64_t> total{0};
    std::atomic<int32_t> stage{0};      // the job's own numbering of what it is doing
    std::atomic<bool> cancel{false};    // raised by Cancel; the job looks at it between steps
};

enum class JobState { kQueued, kRunning, kDone, kFailed, kCancelled };

struct JobStatus {
    JobState state = JobState::kQueued;
    int64_t done = 0;
    int64_t total = 0;
    int32_t stage = 0;
    int32_t code = 0;   // once ended: 0, the job's failure code, or kJobCancelled
};

class JobRunner {
public:
    // The job itself: 0, a failure code, or kJobCancelled once it saw `progress.cancel`.
    using Work = std::function<int32_t(JobProgress& progress)>;
    // Told on the job's thread when a job has ended (done, failed, or cancelled whether it ran
    // or not); it must not call back into the runner's waits.
    using Ended = std::function<void(int32_t id, int32_t code)>;

    explicit JobRunner(int32_t parallel = 1);
    // Shutdown.
    ~JobRunner();
    JobRunner(const JobRunner&) = delete;
    JobRunner& operator=(const JobRunner&) = delete;

    // Queues `work`; its id (from 1), or kJobRefused once shutting down.
    int32_t Add(Work work, Ended ended = Ended());
    // Queues work whose status nobody reads: its record goes as it ends, so a runner fed for a
    // whole session keeps nothing of the jobs it has done. Cancel still reaches it while it waits
    // or runs.
    int32_t AddForgotten(Work work);
    // A queued job never starts (it ends as cancelled at once); a running one is asked to stop.
    // False for an id that is not queued or running.
    bool Cancel(int32_t id);
    void CancelAll();
    // Waits until nothing is queued or running.
    void WaitIdle();
    // Every job cancelled, the running ones waited for, the threads ended; Add refuses from then.
    void Shutdown();

    // The status of a job added and not yet forgotten; false for any other id.
    bool Status(int32_t id, JobStatus* status) const;
    // Drops an ended job's status.
    void Forget(int32_t id);
    // Jobs queued or running.
    int32_t Busy() const;

private:
    struct Job {
        int32_t id = 0;
        Work work;
        Ended ended;
        JobState state = JobState::kQueued;
        int32_t code = 0;
        bool forgottenAtEnd = false;
        std::shared_ptr<JobProgress> progress = std::make_shared<JobProgress>();
    };

    int32_t Queue(Work work, Ended ended, bool forgottenAtEnd);
    void Serve();
    // Under the lock: ends a job that never ran. A forgotten job's record goes, so the caller's
    // reference to it from `jobs` must not be used after.
    void EndUnstarted(const std::shared_ptr<Job>& job, std::vector<std::shared_ptr<Job>>* toTell);

    const int32_t parallel;
    mutable std::mutex lock;
    std::condition_variable wake;      // a job queued, or shutting down
    std::condition_variable settled;   // a job ended
    std::deque<std::shared_ptr<Job>> queue;
    std::map<int32_t, std::shared_ptr<Job>> jobs;
    std::vector<std::thread> threads;
    int32_t nextId = 1;
    int32_t running = 0;
    bool stopping = false;
};

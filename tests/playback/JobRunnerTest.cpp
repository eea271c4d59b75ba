// The job runner: jobs in the order they were queued, their progress, cancelling one that waits
// and one that runs, a failing job, and shutting down while jobs run. Runs under ThreadSanitizer
// in the test command.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "playback/JobRunner.h"

namespace {

// A job that holds until it is let go (or cancelled), so a test can see it running.
struct Gate {
    // open lets the job finish, and entered shows that a worker has called it.
    std::atomic<bool> open{false};
    std::atomic<bool> entered{false};

    JobRunner::Work Job(int32_t result = 0)
    {
        // The job reports 3 of 10 while it waits, so a test can see it running and read its
        // progress. It returns kJobCancelled as soon as the runner sets the cancel flag; otherwise
        // it reports 10 of 10 and returns result.
        return [this, result](JobProgress& progress) {
            entered.store(true);
            progress.total.store(10);
            while (!open.load()) {
                if (progress.cancel.load()) {
                    return kJobCancelled;
                }
                progress.done.store(3);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            progress.done.store(10);
            return result;
        };
    }
};

bool WaitFor(const std::function<bool()>& predicate)
{
    // This polls up to 5000 times at 1 ms, about five seconds, then checks once more so that a
    // late success still counts.
    for (int i = 0; i < 5000 && !predicate(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return predicate();
}

// Collects the (id, code) pair from each end callback, under a lock because the callbacks come
// from worker threads.
struct Ends {
    std::mutex lock;
    std::vector<std::pair<int32_t, int32_t>> seen;   // id, code

    JobRunner::Ended Record()
    {
        return [this](int32_t id, int32_t code) {
            std::lock_guard<std::mutex> guard(lock);
            seen.emplace_back(id, code);
        };
    }
    std::vector<std::pair<int32_t, int32_t>> Seen()
    {
        std::lock_guard<std::mutex> guard(lock);
        return seen;
    }
};

JobState StateOf(const JobRunner& runner, int32_t id)
{
    JobStatus status;
    // EXPECT rather than ASSERT, because a function that returns a value cannot use ASSERT. An
    // unknown id fails the test and yields the default state.
    EXPECT_TRUE(runner.Status(id, &status));
    return status.state;
}

}  // namespace

TEST(JobRunner, RunsJobsInTheOrderQueuedAndReportsProgressAndResults)
{
    // With one worker, b and c wait behind the held job a.
    JobRunner runner(1);
    Ends ends;
    Gate first;
    std::mutex orderLock;
    std::vector<int> order;
    const int32_t a = runner.Add(first.Job(), ends.Record());
    const int32_t b = runner.Add([&](JobProgress&) { std::lock_guard<std::mutex> g(orderLock); order.push_back(2); return 0; },
                                 ends.Record());
    const int32_t c = runner.Add([&](JobProgress&) { std::lock_guard<std::mutex> g(orderLock); order.push_back(3); return -7; },
                                 ends.Record());
    ASSERT_TRUE(WaitFor([&] { return first.entered.load(); }));
    ASSERT_TRUE(WaitFor([&] {
        JobStatus status;
        return runner.Status(a, &status) && status.done == 3 && status.total == 10;
    }));
    EXPECT_EQ(StateOf(runner, a), JobState::kRunning);
    EXPECT_EQ(StateOf(runner, b), JobState::kQueued);
    // Three jobs are counted here: a is running and b and c are waiting.
    EXPECT_EQ(runner.Busy(), 3);
    first.open.store(true);
    runner.WaitIdle();
    EXPECT_EQ(order, (std::vector<int>{2, 3}));
    EXPECT_EQ(StateOf(runner, a), JobState::kDone);
    EXPECT_EQ(StateOf(runner, b), JobState::kDone);
    JobStatus failed;
    ASSERT_TRUE(runner.Status(c, &failed));
    // A non-zero return marks the job failed and keeps its code.
    EXPECT_EQ(failed.state, JobState::kFailed);
    EXPECT_EQ(failed.code, -7);
    // The end callbacks come in queue order, each with its job's code.
    EXPECT_EQ(ends.Seen(), (std::vector<std::pair<int32_t, int32_t>>{{a, 0}, {b, 0}, {c, -7}}));
    // After Forget, Status no longer finds the job. Busy reads 0 once every job has ended.
    runner.Forget(a);
    JobStatus gone;
    EXPECT_FALSE(runner.Status(a, &gone));
    EXPECT_EQ(runner.Busy(), 0);
}

TEST(JobRunner, CancelsAWaitingJobBeforeItStartsAndARunningOneThroughItsFlag)
{
    JobRunner runner(1);
    Ends ends;
    Gate running;
    std::atomic<bool> waitingRan{false};
    const int32_t a = runner.Add(running.Job(), ends.Record());
    const int32_t b = runner.Add([&](JobProgress&) { waitingRan.store(true); return 0; }, ends.Record());
    ASSERT_TRUE(WaitFor([&] { return running.entered.load(); }));
    // A waiting job is cancelled at once and never runs.
    EXPECT_TRUE(runner.Cancel(b));
    EXPECT_EQ(StateOf(runner, b), JobState::kCancelled);
    // A running job is cancelled through its progress.cancel flag. The Gate job sees the flag and
    // returns kJobCancelled.
    EXPECT_TRUE(runner.Cancel(a));
    runner.WaitIdle();
    EXPECT_FALSE(waitingRan.load());
    EXPECT_EQ(StateOf(runner, a), JobState::kCancelled);
    EXPECT_FALSE(runner.Cancel(a));   // ended: nothing to cancel
    EXPECT_FALSE(runner.Cancel(99));
    // b ends first because it was cancelled before a's loop saw its flag.
    EXPECT_EQ(ends.Seen(), (std::vector<std::pair<int32_t, int32_t>>{{b, kJobCancelled}, {a, kJobCancelled}}));
}

TEST(JobRunner, RunsAtMostAsManyAtOnceAsAsked)
{
    JobRunner runner(2);
    std::atomic<int> now{0};
    std::atomic<int> most{0};
    for (int i = 0; i < 6; ++i) {
        // now counts the jobs running at this moment. Each job sleeps 5 ms so that jobs overlap.
        runner.Add([&](JobProgress&) {
            const int at = ++now;
            int seen = most.load();
            // On failure compare_exchange_weak reloads seen, so the loop stops once most is at
            // least at.
            while (at > seen && !most.compare_exchange_weak(seen, at)) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            --now;
            return 0;
        });
    }
    runner.WaitIdle();
    // Exactly 2: two jobs did run together, and never three.
    EXPECT_EQ(most.load(), 2);
}

TEST(JobRunner, ShutdownWithJobsRunningCancelsThemAndRefusesMore)
{
    Ends ends;
    Gate first;
    Gate second;
    std::atomic<bool> queuedRan{false};
    {
        JobRunner runner(2);
        runner.Add(first.Job(), ends.Record());
        runner.Add(second.Job(), ends.Record());
        runner.Add([&](JobProgress&) { queuedRan.store(true); return 0; }, ends.Record());
        // Both workers are held by the gates, so the third job is still waiting.
        ASSERT_TRUE(WaitFor([&] { return first.entered.load() && second.entered.load(); }));
        // Shutdown cancels the running jobs through their flags and the waiting job before it
        // runs. Any later Add is refused.
        runner.Shutdown();
        EXPECT_EQ(runner.Add([](JobProgress&) { return 0; }), kJobRefused);
        EXPECT_EQ(runner.Busy(), 0);
    }
    // After the runner is destroyed, all three jobs have reported kJobCancelled, including the
    // waiting one that never ran.
    EXPECT_FALSE(queuedRan.load());
    const auto seen = ends.Seen();
    ASSERT_EQ(seen.size(), 3u);
    for (const auto& [id, code] : seen) {
        EXPECT_EQ(code, kJobCancelled) << id;
    }
}

// A runner fed all session long (the picture supply asks one job per batch of pictures) keeps no
// record of the jobs it was told nobody watches, whether they ran, failed or were cancelled
// waiting; the jobs others watch are kept until forgotten.
TEST(JobRunner, ForgetsTheRecordsOfUnwatchedJobsAsTheyEnd)
{
    JobRunner runner(1);
    Gate running;
    std::atomic<int> ran{0};
    // A forgotten job's record stays while the job runs and is dropped when it ends.
    const int32_t held = runner.AddForgotten(running.Job());
    const int32_t waiting = runner.AddForgotten([&](JobProgress&) { ++ran; return 0; });
    ASSERT_TRUE(WaitFor([&] { return running.entered.load(); }));
    EXPECT_EQ(StateOf(runner, held), JobState::kRunning);   // watched while it runs
    EXPECT_TRUE(runner.Cancel(waiting));
    JobStatus status;
    // Cancelled while waiting, its record is gone at once.
    EXPECT_FALSE(runner.Status(waiting, &status));
    running.open.store(true);
    std::vector<int32_t> done;
    for (int i = 0; i < 50; ++i) {
        // Half of these return 0 and half fail with -7. No record is kept either way.
        done.push_back(runner.AddForgotten([&, i](JobProgress&) { ++ran; return i % 2 == 0 ? 0 : -7; }));
    }
    // A job added with Add keeps its record until Forget.
    const int32_t watched = runner.Add([](JobProgress&) { return 0; });
    runner.WaitIdle();
    // 50, because the cancelled waiting job never ran.
    EXPECT_EQ(ran.load(), 50);
    EXPECT_FALSE(runner.Status(held, &status));
    for (const int32_t id : done) {
        EXPECT_FALSE(runner.Status(id, &status)) << id;
    }
    EXPECT_EQ(StateOf(runner, watched), JobState::kDone);
}

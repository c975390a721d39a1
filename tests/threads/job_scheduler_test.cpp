// JobScheduler: jobs run side by side but never past the budget, start in their order of priority
// with smaller ones filling in, are reported in list order on the calling thread, and a failure stops
// the starting of further jobs.
#include "export/job_scheduler.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

using namespace kelvaron;

namespace {

using Cost = JobScheduler::Cost;

// A latch that a test opens from one job and waits for in another. The wait gives up after a minute,
// so that a scheduler that never starts the job to open it fails the test instead of hanging it.
class Gate {
public:
    void open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }
    bool wait() {
        std::unique_lock lock(mutex_);
        return opened_.wait_for(lock, std::chrono::minutes(1), [&] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

// What the running jobs hold together, and the most they ever held.
struct Load {
    std::mutex mutex;
    int processors = 0, maxProcessors = 0;
    std::uint64_t memory = 0, maxMemory = 0;
    int jobs = 0, maxJobs = 0;
    void enter(const Cost& c) {
        std::lock_guard lock(mutex);
        processors += c.processors;
        memory += c.memory;
        ++jobs;
        maxProcessors = std::max(maxProcessors, processors);
        maxMemory = std::max(maxMemory, memory);
        maxJobs = std::max(maxJobs, jobs);
    }
    void leave(const Cost& c) {
        std::lock_guard lock(mutex);
        processors -= c.processors;
        memory -= c.memory;
        --jobs;
    }
};

} // namespace

// Later jobs end first, yet every job is reported once, in list order, on the calling thread.
TEST(JobScheduler, ReportsInListOrderOnTheCallingThread) {
    constexpr int n = 6;
    std::vector<Gate> gates(n);
    std::vector<int> runs(n, 0);
    auto ended = std::make_unique<std::atomic<bool>[]>(n);
    std::vector<JobScheduler::Job> jobs;
    for (int i = 0; i < n; ++i) {
        jobs.push_back({{1, 0}, [&, i] {
                            ++runs[i];
                            // Each job waits for the one after it: the last ends first.
                            if (i + 1 < n) {
                                EXPECT_TRUE(gates[i + 1].wait());
                            }
                            gates[i].open();
                            ended[i] = true;
                        }});
    }
    std::vector<int> reported;
    const auto caller = std::this_thread::get_id();
    JobScheduler::run(std::move(jobs), {}, {n, 0}, [&](size_t i) {
        EXPECT_EQ(std::this_thread::get_id(), caller);
        EXPECT_TRUE(ended[i]) << i;
        reported.push_back(static_cast<int>(i));
    });
    EXPECT_EQ(reported, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(runs, std::vector<int>(n, 1));
}

// Many jobs of mixed costs: the running ones never hold more processors or memory than the budget,
// and a job larger than the whole budget runs alone.
TEST(JobScheduler, StaysWithinTheBudget) {
    const Cost budget{5, 1000};
    const Cost costs[] = {{2, 300}, {1, 600}, {3, 100}, {1, 100}, {8, 200}, {1, 1500}, {2, 400}, {1, 50}};
    Load load;
    std::atomic<bool> aloneWhenTooLarge{true};
    std::vector<JobScheduler::Job> jobs;
    for (int round = 0; round < 4; ++round) {
        for (const Cost& c : costs) {
            jobs.push_back({c, [&, c] {
                                load.enter(c);
                                const bool tooLarge =
                                    c.processors > budget.processors || c.memory > budget.memory;
                                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                                {
                                    std::lock_guard lock(load.mutex);
                                    if (tooLarge && load.jobs != 1) aloneWhenTooLarge = false;
                                }
                                load.leave(c);
                            }});
        }
    }
    size_t reported = 0;
    JobScheduler::run(std::move(jobs), {}, budget, [&](size_t) { ++reported; });
    EXPECT_EQ(reported, 4 * std::size(costs));
    EXPECT_TRUE(aloneWhenTooLarge);
    // Within the budget, except for the jobs that run alone.
    EXPECT_LE(load.maxProcessors, 8);
    EXPECT_LE(load.maxMemory, 1500u);
    EXPECT_GT(load.maxJobs, 1);
}

// With room for one job at a time the jobs run strictly in the start order; with room beside a large
// job that another large one waits for, a small later job fills in instead of waiting behind it.
TEST(JobScheduler, StartsInPriorityOrderAndFillsIn) {
    {
        std::vector<int> ran;
        std::vector<JobScheduler::Job> jobs;
        for (int i = 0; i < 4; ++i) jobs.push_back({{1, 10}, [&, i] { ran.push_back(i); }});
        JobScheduler::run(std::move(jobs), {2, 0, 3, 1}, {1, 100}, [](size_t) {});
        EXPECT_EQ(ran, (std::vector<int>{2, 0, 3, 1}));
    }
    {
        // Job 2 (large) starts first and waits until job 0 (small) has run beside it; job 1 (large as
        // well) must not hold job 0 up, and must not run beside job 2.
        Gate smallRan;
        std::atomic<int> largeRunning{0};
        std::atomic<bool> largeTogether{false};
        auto large = [&](bool waitForSmall) {
            if (++largeRunning > 1) largeTogether = true;
            if (waitForSmall) {
                EXPECT_TRUE(smallRan.wait());
            }
            --largeRunning;
        };
        std::vector<JobScheduler::Job> jobs;
        jobs.push_back({{1, 100}, [&] { smallRan.open(); }});
        jobs.push_back({{3, 700}, [&] { large(false); }});
        jobs.push_back({{3, 700}, [&] { large(true); }});
        JobScheduler::run(std::move(jobs), {2, 1, 0}, {4, 1000}, [](size_t) {});
        EXPECT_FALSE(largeTogether);
    }
}

// A job that throws: no job starts after it ended, its exception reaches the caller once the job
// running beside it has ended, and only the jobs before it are reported.
TEST(JobScheduler, AFailureEndsTheRunAfterTheRunningJobs) {
    Gate failed;
    std::atomic<bool> besideEnded{false}, laterStarted{false};
    std::vector<JobScheduler::Job> jobs;
    jobs.push_back({{1, 0}, [&] {
                        EXPECT_TRUE(failed.wait());
                        std::this_thread::sleep_for(std::chrono::milliseconds(20));
                        besideEnded = true;
                    }});
    jobs.push_back({{1, 0}, [&] {
                        failed.open();
                        throw std::runtime_error("kaputt");
                    }});
    // Fits only when both others have ended, which is after the failure.
    jobs.push_back({{2, 0}, [&] { laterStarted = true; }});
    std::vector<size_t> reported;
    try {
        JobScheduler::run(std::move(jobs), {}, {2, 0}, [&](size_t i) { reported.push_back(i); });
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "kaputt");
    }
    EXPECT_TRUE(besideEnded);
    EXPECT_EQ(reported, std::vector<size_t>{0});
    EXPECT_FALSE(laterStarted);
}

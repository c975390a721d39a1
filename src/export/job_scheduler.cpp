// The scheduling loop of JobScheduler: the calling thread starts jobs, joins them as they end and
// reports them in list order.
#include "export/job_scheduler.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <numeric>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace kelvaron::JobScheduler {

// Keeps the scheduling state on the calling thread: each pass starts what fits the budget, sleeps
// until some job ends, then joins it, gives its cost back and reports the finished prefix of the
// list. A job's thread hands back its exception in a slot of its own and its index through a list
// guarded by the mutex. A failure halts further starts, while the loop keeps draining the jobs
// still running.
void run(std::vector<Job> jobs, const std::vector<std::size_t>& startOrder, Cost budget,
         const std::function<void(std::size_t)>& finished) {
    const std::size_t n = jobs.size();
    std::vector<std::size_t> order = startOrder;
    if (order.empty()) {
        order.resize(n);
        std::iota(order.begin(), order.end(), std::size_t{0});
    }
    {
        // Exactly n entries, all in range and none repeated, make a permutation; for three jobs,
        // {0, 2, 2} is refused before any thread starts.
        std::vector<char> seen(n, 0);
        if (order.size() != n) throw std::invalid_argument("JobScheduler: Startreihenfolge unvollständig");
        for (std::size_t i : order) {
            if (i >= n || seen[i]) throw std::invalid_argument("JobScheduler: Startreihenfolge ungültig");
            seen[i] = 1;
        }
    }

    std::vector<std::exception_ptr> errors(n);
    std::vector<char> started(n, 0), ended(n, 0);
    std::mutex mutex;
    std::condition_variable endSignal;
    std::vector<std::size_t> justEnded; // guarded by mutex

    std::vector<std::thread> threads(n);
    // Whatever ends this call, no job thread outlives what it refers to.
    struct JoinAll {
        std::vector<std::thread>& threads;
        ~JoinAll() {
            for (std::thread& t : threads)
                if (t.joinable()) t.join();
        }
    } joinAll{threads};

    auto execute = [&](std::size_t i) {
        try {
            jobs[i].run();
        } catch (...) {
            // An exception leaving a thread's function would terminate the program, so it is kept
            // for the caller.
            errors[i] = std::current_exception();
        }
        {
            std::lock_guard lock(mutex);
            justEnded.push_back(i);
        }
        endSignal.notify_one();
    };

    int busyProcessors = 0;
    std::uint64_t busyMemory = 0;
    std::size_t running = 0, reported = 0;
    bool stopping = false;
    std::exception_ptr failure;
    auto fits = [&](const Cost& cost) {
        // With nothing running any cost is accepted, or a job larger than the budget would never
        // start. Otherwise both sums must hold: with 6 of 8 processors busy, a job of 4 waits.
        return running == 0 || (busyProcessors + cost.processors <= budget.processors &&
                                busyMemory + cost.memory <= budget.memory);
    };

    for (;;) {
        if (!stopping) {
            for (std::size_t i : order) {
                if (started[i] || !fits(jobs[i].cost)) continue;
                started[i] = 1;
                busyProcessors += jobs[i].cost.processors;
                busyMemory += jobs[i].cost.memory;
                ++running;
                try {
                    threads[i] = std::thread(execute, i);
                } catch (const std::system_error&) {
                    // This puts i into justEnded, so the wait below returns at once; threads[i]
                    // stays unjoinable, which the join there checks for.
                    execute(i);
                }
            }
        }
        if (running == 0) break;

        std::vector<std::size_t> now;
        {
            std::unique_lock lock(mutex);
            endSignal.wait(lock, [&] { return !justEnded.empty(); });
            now.swap(justEnded);
        }
        for (std::size_t i : now) {
            if (threads[i].joinable()) threads[i].join();
            ended[i] = 1;
            busyProcessors -= jobs[i].cost.processors;
            busyMemory -= jobs[i].cost.memory;
            --running;
            if (errors[i]) stopping = true;
        }
        // If job 2 ends first, it is held back until 0 and 1 have been reported.
        while (!failure && reported < n && ended[reported] && !errors[reported]) {
            try {
                finished(reported++);
            } catch (...) {
                failure = std::current_exception();
                stopping = true;
            }
        }
    }
    // Reporting stops at the first failed job, so an exception of `finished` comes before it.
    if (failure) std::rethrow_exception(failure);
    // The scan goes by index, not by time: if job 4 failed before job 1, the exception of job 1 is
    // thrown.
    for (const std::exception_ptr& error : errors)
        if (error) std::rethrow_exception(error);
}

} // namespace kelvaron::JobScheduler

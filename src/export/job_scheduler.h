// JobScheduler: runs a fixed list of jobs side by side within a budget of processors and memory,
// starting them in an order of priority and handing their ends back in the order of the list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace kelvaron::JobScheduler {

// What a job keeps busy while it runs (processors) and the most memory it holds above what the
// process held before it (bytes). Both are estimates the caller measured; the scheduler only adds
// them up.
struct Cost {
    int processors = 1;
    std::uint64_t memory = 0;
};

struct Job {
    Cost cost;
    std::function<void()> run;
};

// Runs every job once, each on a thread of its own, and returns when all have ended.
//
// Jobs are started in `startOrder` (indices into `jobs`; empty means list order): whenever a job ends,
// every job not yet started whose cost fits beside the running ones is started, the earliest in
// `startOrder` first, and a job that does not fit lets later ones that do fit start before it. A job
// whose cost exceeds the whole budget runs only when nothing else does. When no thread can be had,
// the job runs on the calling thread.
//
// `finished(i)` is called on the calling thread for every job i in list order, as soon as job i and
// all jobs before it have ended; it may throw, and so may a job. Once a job or `finished` has thrown,
// no further job is started and nothing after it is reported; the first exception in list order is
// rethrown when every job that was started has ended.
void run(std::vector<Job> jobs, const std::vector<std::size_t>& startOrder, Cost budget,
         const std::function<void(std::size_t)>& finished);

} // namespace kelvaron::JobScheduler

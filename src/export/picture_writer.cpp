// The PNG writing threads of PictureWriter.
#include "export/picture_writer.h"

#include <algorithm>
#include <system_error>

namespace kelvaron {

// Passes pictures from the owner to worker threads through a bounded queue. write appends a job,
// and a worker in work takes it, encodes it outside the lock and records a failure in missing_.
// mutex_ guards the queue, busy_, closing_ and missing_; jobReady_ wakes workers, while spaceFree_
// wakes the owner in write or wait.
PictureWriter::PictureWriter(int threads, std::size_t queueLimit)
    : queueLimit_(std::max<std::size_t>(queueLimit, 1)) {
    const int count = std::max(threads, 1);
    workers_.reserve(static_cast<size_t>(count));
    try {
        for (int i = 0; i < count; ++i) workers_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
        // Fewer threads than asked for; with none at all, write() encodes on the caller's thread.
    }
}

PictureWriter::~PictureWriter() {
    {
        // Setting the flag under the lock keeps a worker from missing the wake-up between testing
        // its condition and going to sleep.
        std::lock_guard<std::mutex> lock(mutex_);
        closing_ = true;
    }
    jobReady_.notify_all();
    for (std::thread& worker : workers_) worker.join();
}

void PictureWriter::write(Bitmap picture, std::filesystem::path path) {
    if (workers_.empty()) {
        writeNow(picture, path);
        return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    spaceFree_.wait(lock, [&] { return jobs_.size() < queueLimit_; });
    jobs_.push_back({std::move(picture), std::move(path)});
    lock.unlock();
    jobReady_.notify_one();
}

void PictureWriter::wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    // An empty queue is not enough, since a picture being encoded has already left it.
    spaceFree_.wait(lock, [&] { return jobs_.empty() && busy_ == 0; });
}

MissingFiles PictureWriter::missingFiles() {
    std::lock_guard<std::mutex> lock(mutex_);
    return missing_;
}

void PictureWriter::writeNow(const Bitmap& picture, const std::filesystem::path& path) {
    if (std::optional<MissingFile> missing = writePicture(picture, path)) {
        std::lock_guard<std::mutex> lock(mutex_);
        missing_.push_back(std::move(*missing));
    }
}

void PictureWriter::work() {
    for (;;) {
        std::unique_lock<std::mutex> lock(mutex_);
        // Closing still drains the queue: every picture handed over gets written.
        jobReady_.wait(lock, [&] { return !jobs_.empty() || closing_; });
        if (jobs_.empty()) return;
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        // Counted under the same lock as the pop, so wait cannot see the job in neither place.
        ++busy_;
        // writeNow locks mutex_ itself to record a failure, so it must be free by then.
        lock.unlock();
        spaceFree_.notify_all();
        writeNow(job.picture, job.path);
        lock.lock();
        --busy_;
        lock.unlock();
        spaceFree_.notify_all();
    }
}

} // namespace kelvaron

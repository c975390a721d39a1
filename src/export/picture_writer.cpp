// The PNG writing threads of PictureWriter.
#include "export/picture_writer.h"

#include "render/png_writer.h"

#include <algorithm>
#include <exception>

namespace kelvaron {

PictureWriter::PictureWriter(int threads, std::size_t queueLimit)
    : queueLimit_(std::max<std::size_t>(queueLimit, 1)) {
    const int count = std::max(threads, 1);
    workers_.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) workers_.emplace_back([this] { work(); });
}

PictureWriter::~PictureWriter() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closing_ = true;
    }
    jobReady_.notify_all();
    for (std::thread& worker : workers_) worker.join();
}

void PictureWriter::write(Bitmap picture, std::filesystem::path path) {
    std::unique_lock<std::mutex> lock(mutex_);
    spaceFree_.wait(lock, [&] { return jobs_.size() < queueLimit_; });
    jobs_.push_back({std::move(picture), std::move(path)});
    lock.unlock();
    jobReady_.notify_one();
}

void PictureWriter::wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    spaceFree_.wait(lock, [&] { return jobs_.empty() && busy_ == 0; });
}

void PictureWriter::work() {
    for (;;) {
        std::unique_lock<std::mutex> lock(mutex_);
        // Closing still drains the queue: every picture handed over gets written.
        jobReady_.wait(lock, [&] { return !jobs_.empty() || closing_; });
        if (jobs_.empty()) return;
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        ++busy_;
        lock.unlock();
        spaceFree_.notify_all();
        try {
            PngWriter::write(job.picture, job.path);
        } catch (const std::exception&) {
            // Left out, as every file-system failure of the batch modes.
        }
        lock.lock();
        --busy_;
        lock.unlock();
        spaceFree_.notify_all();
    }
}

} // namespace kelvaron

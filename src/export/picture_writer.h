// PictureWriter: writes finished pictures as PNG files on a few threads of its own, so that the
// thread drawing the next picture does not wait for the encoder.
#pragma once

#include "export/batch_files.h"
#include "render/bitmap.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

namespace kelvaron {

// Threads: `write`, `wait`, `missingFiles` and the destructor are called by one thread, the owner.
// The pictures are encoded on the writer's threads, in any order. A picture whose file cannot be
// written is left out (no partial file remains) and named by `missingFiles`.
class PictureWriter {
public:
    // `threads` workers (at least 1; fewer when the system has no more threads to give, and with none
    // `write` encodes on the caller's thread); `write` blocks while `queueLimit` pictures (at least 1)
    // wait.
    PictureWriter(int threads, std::size_t queueLimit);
    // Waits until every picture handed over has been written.
    ~PictureWriter();
    PictureWriter(const PictureWriter&) = delete;
    PictureWriter& operator=(const PictureWriter&) = delete;

    // Takes the picture over and writes it to `path` without a resolution.
    void write(Bitmap picture, std::filesystem::path path);
    // Waits until every picture handed over so far has been written.
    void wait();
    // The pictures handed over so far that could not be written, with their reasons, in the order
    // they failed. Call after wait().
    MissingFiles missingFiles();

private:
    struct Job {
        Bitmap picture;
        std::filesystem::path path;
    };
    void work();
    void writeNow(const Bitmap& picture, const std::filesystem::path& path);

    const std::size_t queueLimit_;
    std::mutex mutex_;
    std::condition_variable jobReady_;  // a job waits, or the writer closes
    std::condition_variable spaceFree_; // the queue shrank or a job finished
    std::deque<Job> jobs_;
    std::size_t busy_ = 0; // jobs taken by a worker and not finished
    bool closing_ = false;
    MissingFiles missing_;
    std::vector<std::thread> workers_;
};

} // namespace kelvaron

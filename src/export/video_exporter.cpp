// The export loop: worker threads with one renderer and one converter each draw and convert a batch
// of frames while the calling thread encodes the batch before it, in frame order.
#include "export/video_exporter.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <sched.h>
#include <string>
#include <thread>

extern "C" {
#include <libavutil/mem.h>
}

#include "export/export_error.h"
#include "model/visible_text.h"

namespace kelvaron::VideoExporter {

namespace {

// The BGRA memory one worker draws into and converts from. It is free again as soon as the frame is
// converted, so each worker needs one, whichever set of slots it serves. 64-byte aligned rows start
// on cache lines, where the conversion reads them fastest.
struct PixelBuffer {
    struct Free {
        void operator()(std::uint8_t* p) const { av_free(p); }
    };
    std::unique_ptr<std::uint8_t, Free> bgra;
    int stride = 0;
};

// One frame of a batch: the converted frame the encoder takes.
struct Slot {
    VideoFrame frame;
    // Written by the worker that drew the frame, read by the calling thread after the batch.
    bool converted = false; // false: no frame memory could be had
    std::string renderError;
};

// The persistent workers. Worker i serves index i of every batch with its own renderer and
// converter, so no two threads ever share either. One mutex guards the job and the count of
// workers still busy; the slots of a batch are touched by their worker only until wait() returns.
class Workers {
public:
    Workers(std::vector<std::unique_ptr<FrameRenderer>> renderers, std::vector<PixelBuffer> buffers,
            std::vector<Slot>* sets, FrameSize size, RateRatio rate, bool unpremultiplyFrames,
            VideoFramePool& pool)
        : sets_(sets), buffers_(std::move(buffers)), size_(size), rate_(rate),
          unpremultiply_(unpremultiplyFrames) {
        const int n = static_cast<int>(renderers.size());
        for (int i = 0; i < n; ++i) converters_.push_back(std::make_unique<FrameConverter>(pool));
        renderers_ = std::move(renderers);
        threads_.reserve(n);
        try {
            for (int i = 0; i < n; ++i) threads_.emplace_back([this, i] { loop(i); });
        } catch (...) {
            stopAndJoin();
            throw;
        }
    }

    ~Workers() { stopAndJoin(); }

    // Starts drawing frames start … start + count − 1 into the slots of `set`.
    void run(int set, std::int64_t start, int count) {
        std::lock_guard lock(mutex_);
        job_ = {set, start, count};
        ++generation_;
        busy_ = static_cast<int>(threads_.size());
        wake_.notify_all();
    }

    // Waits until the batch started last is drawn and converted.
    void wait() {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return busy_ == 0; });
    }

private:
    struct Job {
        int set = 0;
        std::int64_t start = 0;
        int count = 0;
    };

    void stopAndJoin() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
            wake_.notify_all();
        }
        // A worker finishes the frame it is drawing before it sees the stop.
        for (auto& t : threads_)
            if (t.joinable()) t.join();
        threads_.clear();
    }

    void loop(int index) {
        std::uint64_t seen = 0;
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
                if (stop_) return;
                seen = generation_;
                job = job_;
            }
            if (index < job.count) draw(index, job);
            std::lock_guard lock(mutex_);
            if (--busy_ == 0) done_.notify_all();
        }
    }

    void draw(int index, const Job& job) {
        Slot& slot = sets_[job.set][static_cast<std::size_t>(index)];
        slot.converted = false;
        slot.renderError.clear();
        const std::int64_t f = job.start + index;
        try {
            PixelBuffer& buffer = buffers_[static_cast<std::size_t>(index)];
            Bitmap bitmap(buffer.bgra.get(), size_.width, size_.height, buffer.stride);
            // The exact instant of frame f: f × denominator ticks of 1/numerator s.
            const double time = static_cast<double>(f * rate_.denominator) / rate_.numerator;
            // An incomplete frame must not reach the file as if it were the picture.
            if (std::optional<RenderFailure> failure = renderers_[static_cast<std::size_t>(index)]->render(
                    bitmap, size_.width, size_.height, time, false)) {
                slot.renderError = failure->reason.empty() ? "unbekannter Fehler" : failure->reason;
                return;
            }
            if (unpremultiply_) unpremultiply(bitmap);
            slot.converted = converters_[static_cast<std::size_t>(index)]->convert(bitmap, slot.frame);
        } catch (const std::exception& e) {
            slot.renderError = e.what();
            if (slot.renderError.empty()) slot.renderError = "unbekannter Fehler";
        } catch (...) {
            slot.renderError = "unbekannter Fehler";
        }
    }

    std::vector<Slot>* sets_;
    std::vector<PixelBuffer> buffers_;
    FrameSize size_;
    RateRatio rate_;
    bool unpremultiply_;
    std::vector<std::unique_ptr<FrameRenderer>> renderers_;
    std::vector<std::unique_ptr<FrameConverter>> converters_;
    std::vector<std::thread> threads_;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    Job job_;
    std::uint64_t generation_ = 0;
    int busy_ = 0;
    bool stop_ = false;
};

std::vector<PixelBuffer> makeBuffers(int count, FrameSize size) {
    std::vector<PixelBuffer> buffers(static_cast<std::size_t>(count));
    const int stride = (size.width * 4 + 63) / 64 * 64;
    for (PixelBuffer& b : buffers) {
        b.stride = stride;
        b.bgra.reset(static_cast<std::uint8_t*>(av_malloc(static_cast<std::size_t>(stride) * size.height)));
        if (!b.bgra) throw std::bad_alloc();
    }
    return buffers;
}

} // namespace

int workerCount(int activeProcessors) {
    if (activeProcessors <= 1) return 1;
    return std::clamp(activeProcessors / 2, 1, 4);
}

int activeProcessorCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
    return static_cast<int>(std::thread::hardware_concurrency());
}

void exportVideo(const RendererMaker& makeRenderer, const Animation& animation,
                 const ExportSettings& settings, CanvasFormat format, const std::filesystem::path& to,
                 const Progress& progress, const IsCancelled& isCancelled, const Options& options) {
    if (animation.transparent && settings.codec != ExportCodec::prores4444)
        throw ExportError::setup("Transparenter Hintergrund geht nur mit ProRes 4444.");
    const FrameSize size = frameSize(settings.resolution, format);
    const bool alphaOutput = animation.transparent; // only ProRes 4444 gets this far
    const RateRatio rate = ratio(settings.frameRate);

    // Everything that can be refused without touching the file system comes first.
    std::int64_t total = 1;
    try {
        total = settings.frameCount(animation.buildDuration + animation.holdDuration);
    } catch (const std::out_of_range&) {
        throw ExportError::setup("Die Animationsdauer ist ungültig.");
    }
    const int processors = activeProcessorCount();
    const int workers = std::max(1, options.workers.value_or(workerCount(processors)));
    std::vector<std::unique_ptr<FrameRenderer>> renderers;
    for (int i = 0; i < workers; ++i) {
        std::unique_ptr<FrameRenderer> r;
        try {
            r = makeRenderer();
        } catch (const std::exception& e) {
            throw ExportError::setup(std::string("Diagramm kann nicht gezeichnet werden (") + e.what() + ")");
        }
        if (!r) throw ExportError::setup("Diagramm kann nicht gezeichnet werden.");
        renderers.push_back(std::move(r));
    }

    // A folder at the destination is never replaced: that would lose whatever it holds. A file or a
    // link there stays until the writer moves the complete clip over it.
    std::error_code ec;
    if (std::filesystem::is_directory(std::filesystem::symlink_status(to, ec)))
        throw ExportError::setup("Am Ziel liegt ein Ordner: " + visiblePath(to));

    VideoWriterSettings ws;
    ws.codec = settings.codec;
    ws.width = size.width;
    ws.height = size.height;
    ws.rate = rate;
    ws.alpha = alphaOutput;
    ws.alphaMode = settings.alphaMode;
    ws.bitRate = averageBitRate(settings.codec, size.width, size.height, rate);
    ws.keyFrameInterval = keyFrameInterval(rate);
    ws.encoderThreads = options.encoderThreads.value_or(
        encoderThreadCount(settings.codec, alphaOutput, size.width, size.height, processors, workers));
    VideoWriter writer(to, ws);

    // Two sets of slots: the workers draw the next batch into one while this thread encodes the other.
    std::vector<Slot> sets[2] = {std::vector<Slot>(static_cast<std::size_t>(workers)),
                                 std::vector<Slot>(static_cast<std::size_t>(workers))};
    std::vector<PixelBuffer> buffers;
    try {
        buffers = makeBuffers(workers, size);
    } catch (const std::bad_alloc&) {
        throw ExportError::failed("Kein Pixelpuffer verfügbar");
    }
    // Frame memory shared by the converters, then the workers (destroyed first, joining their threads).
    std::unique_ptr<VideoFramePool> frames;
    std::unique_ptr<Workers> pool;
    try {
        frames = std::make_unique<VideoFramePool>(writer.frameFormat());
        pool = std::make_unique<Workers>(std::move(renderers), std::move(buffers), sets, size, rate,
                                         alphaOutput && settings.alphaMode == AlphaMode::straight, *frames);
    } catch (const std::exception& e) {
        throw ExportError::failed(std::string("Zeichenfläche konnte nicht erzeugt werden (") + e.what() +
                                  ")");
    }

    auto batchSize = [&](std::int64_t start) {
        return static_cast<int>(std::min<std::int64_t>(total - start, workers));
    };
    auto cancel = [&] {
        writer.cancel();
        throw ExportError::cancelled();
    };

    std::int64_t start = 0;
    int set = 0;
    if (isCancelled()) cancel();
    pool->run(set, start, batchSize(start));
    for (;;) {
        const int count = batchSize(start);
        pool->wait();
        for (int i = 0; i < count; ++i) {
            const Slot& slot = sets[set][static_cast<std::size_t>(i)];
            if (!slot.renderError.empty())
                throw ExportError::failed("Bild " + std::to_string(start + i) +
                                          " konnte nicht gezeichnet werden (" + slot.renderError + ")");
            if (!slot.converted) throw ExportError::failed("Pixelpuffer konnte nicht erzeugt werden");
        }
        const std::int64_t next = start + count;
        if (next < total) {
            if (isCancelled()) cancel();
            pool->run(set ^ 1, next, batchSize(next));
        }
        for (int i = 0; i < count; ++i) {
            const std::int64_t f = start + i;
            writer.append(sets[set][static_cast<std::size_t>(i)].frame, f);
            progress(static_cast<double>(f + 1) / static_cast<double>(total));
        }
        if (next >= total) break;
        start = next;
        set ^= 1;
    }
    writer.finish();
}

} // namespace kelvaron::VideoExporter

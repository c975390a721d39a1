// The export loop: worker threads with one renderer and one converter each draw and convert the
// frames of up to two batches ahead while the calling thread encodes the frames before, in order.
#include "export/video_exporter.h"

#include "model/german_reason.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <string>
#include <thread>

extern "C" {
#include <libavutil/mem.h>
}

#include "export/encoder_policy.h"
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

// One frame in flight: the converted frame the encoder takes.
struct Slot {
    VideoFrame frame;
    // Written by the worker that drew the frame until it marks the slot ready, then read by the
    // calling thread until it hands the slot back.
    bool converted = false; // false: no frame memory could be had
    std::string renderError;
    bool ready = false; // guarded by the workers' mutex
};

// The persistent workers and the ring of 2 × workers slots they draw into. The calling thread
// releases frames in batches of `workers` frames; each worker takes the next released frame that no
// one has taken yet, so a worker never waits for a slower one, and frame f goes to slot f mod 2 ×
// workers. Each worker has its own renderer, converter and BGRA buffer, so no two threads ever share
// any of them. A batch is released only when the slots it needs are handed back, so at most two
// batches are in flight. One mutex guards the counters and the slots' ready flags.
class Workers {
public:
    Workers(std::vector<std::unique_ptr<FrameRenderer>> renderers, std::vector<PixelBuffer> buffers,
            std::int64_t total, FrameSize size, RateRatio rate, bool unpremultiplyFrames,
            VideoFramePool& pool)
        : slots_(2 * renderers.size()), buffers_(std::move(buffers)), total_(total), size_(size), rate_(rate),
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

    int batch() const { return static_cast<int>(renderers_.size()); }
    std::int64_t released() const { return released_; }

    // Lets the workers draw the next batch of frames (fewer at the end). Only the calling thread
    // releases; it must have handed back the slots of the batch two before.
    void release() {
        {
            std::lock_guard lock(mutex_);
            released_ = std::min(total_, released_ + batch());
        }
        wake_.notify_all();
    }

    // Waits until frame f (released) is drawn and converted, and returns its slot.
    Slot& take(std::int64_t f) {
        Slot& slot = slotOf(f);
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return slot.ready; });
        return slot;
    }

    // Hands back the slot of frame f, taken and done with.
    void handBack(std::int64_t f) {
        std::lock_guard lock(mutex_);
        slotOf(f).ready = false;
    }

private:
    Slot& slotOf(std::int64_t f) {
        return slots_[static_cast<std::size_t>(f % static_cast<std::int64_t>(slots_.size()))];
    }

    void stopAndJoin() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        // A worker finishes the frame it is drawing before it sees the stop.
        for (auto& t : threads_)
            if (t.joinable()) t.join();
        threads_.clear();
    }

    void loop(int index) {
        for (;;) {
            std::int64_t f = 0;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return stop_ || next_ < released_; });
                if (stop_) return;
                f = next_++;
            }
            Slot& slot = slotOf(f);
            draw(index, f, slot);
            {
                std::lock_guard lock(mutex_);
                slot.ready = true;
            }
            ready_.notify_all();
        }
    }

    void draw(int index, std::int64_t f, Slot& slot) {
        slot.converted = false;
        slot.renderError.clear();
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
            slot.renderError = germanReason(e);
            if (slot.renderError.empty()) slot.renderError = "unbekannter Fehler";
        } catch (...) {
            slot.renderError = "unbekannter Fehler";
        }
    }

    std::vector<Slot> slots_;
    std::vector<PixelBuffer> buffers_;
    std::int64_t total_;
    FrameSize size_;
    RateRatio rate_;
    bool unpremultiply_;
    std::vector<std::unique_ptr<FrameRenderer>> renderers_;
    std::vector<std::unique_ptr<FrameConverter>> converters_;
    std::vector<std::thread> threads_;

    std::mutex mutex_;
    std::condition_variable wake_;  // frames were released, or stop
    std::condition_variable ready_; // a slot became ready
    std::int64_t released_ = 0;     // frames 0 … released − 1 may be drawn
    std::int64_t next_ = 0;         // the next frame no worker has taken yet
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

int workerCount(int activeProcessors, ExportCodec codec, FrameSize size) {
    if (activeProcessors <= 1) return 1;
    // Encoding a ProRes frame takes about three times the processor time of drawing and converting
    // it: the workers get a quarter of the processors, the strip encoder the rest.
    if (isProRes(codec)) return std::clamp((activeProcessors + 2) / 4, 1, 4);
    // x264 and x265 at 2160p use at most eight threads, which two workers keep busy; each further
    // worker holds about 125 MiB (its renderer's layers, its BGRA frame, two converted frames).
    // Figures behind both rules in the README's export benchmark.
    return std::clamp(activeProcessors / 2, 1, largeFrame(size.width, size.height) ? 2 : 4);
}

void exportVideo(const RendererMaker& makeRenderer, const Animation& animation,
                 const ExportSettings& settings, CanvasFormat format, const std::filesystem::path& to,
                 const Progress& progress, const IsCancelled& isCancelled, const Options& options) {
    if (animation.transparent && !choice(settings.codec).alpha)
        throw ExportError::setup("Transparenter Hintergrund geht nur mit ProRes 4444.");
    const FrameSize size = frameSize(settings.resolution, format);
    const bool alphaOutput = animation.transparent; // only a codec with alpha gets this far
    const RateRatio rate = ratio(settings.frameRate);

    // Everything that can be refused without touching the file system comes first.
    std::int64_t total = 1;
    try {
        total = settings.frameCount(animation.duration);
    } catch (const std::out_of_range&) {
        throw ExportError::setup("Die Animationsdauer ist ungültig.");
    }
    const int processors = activeProcessorCount();
    const int workers = std::max(1, options.workers.value_or(workerCount(processors, settings.codec, size)));
    std::vector<std::unique_ptr<FrameRenderer>> renderers;
    for (int i = 0; i < workers; ++i) {
        std::unique_ptr<FrameRenderer> r;
        try {
            r = makeRenderer();
        } catch (const std::exception& e) {
            throw ExportError::setup("Diagramm kann nicht gezeichnet werden (" + germanReason(e) + ")");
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
    ws.encoderThreads = options.encoderThreads.value_or(0);
    VideoWriter writer(to, ws);

    std::vector<PixelBuffer> buffers;
    try {
        buffers = makeBuffers(workers, size);
    } catch (const std::bad_alloc&) {
        throw ExportError::failed("Kein Pixelpuffer verfügbar (" + germanReasonForErrno(ENOMEM) + ")");
    }
    // Frame memory shared by the converters, then the workers (destroyed first, joining their threads).
    std::unique_ptr<VideoFramePool> frames;
    std::unique_ptr<Workers> pool;
    try {
        frames = std::make_unique<VideoFramePool>(writer.frameFormat());
        pool = std::make_unique<Workers>(std::move(renderers), std::move(buffers), total, size, rate,
                                         alphaOutput && settings.alphaMode == AlphaMode::straight, *frames);
    } catch (const std::exception& e) {
        throw ExportError::failed("Zeichenfläche konnte nicht erzeugt werden (" + germanReason(e) + ")");
    }

    auto release = [&] {
        if (isCancelled()) {
            writer.cancel();
            throw ExportError::cancelled();
        }
        pool->release();
    };
    // Two batches ahead: the workers draw the next while this thread encodes the frames before.
    release();
    if (pool->released() < total) release();
    for (std::int64_t f = 0; f < total; ++f) {
        Slot& slot = pool->take(f);
        if (!slot.renderError.empty())
            throw ExportError::failed("Bild " + std::to_string(f) + " konnte nicht gezeichnet werden (" +
                                      slot.renderError + ")");
        if (!slot.converted)
            throw ExportError::failed("Pixelpuffer konnte nicht erzeugt werden (" +
                                      germanReasonForErrno(ENOMEM) + ")");
        writer.append(slot.frame, f);
        pool->handBack(f);
        progress(static_cast<double>(f + 1) / static_cast<double>(total));
        // A whole batch of slots is free again: the batch after the next may be drawn into it.
        if ((f + 1) % pool->batch() == 0 && pool->released() < total) release();
    }
    writer.finish();
}

} // namespace kelvaron::VideoExporter

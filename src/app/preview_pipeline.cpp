// PreviewPipeline: the preview's renderer and ring of bitmaps, and the helper thread that draws the
// preview's next frame.
#include "app/preview_pipeline.h"

#include "render/frame_renderer.h"

#include <QMetaObject>
#include <new>

namespace kelvaron {

PreviewPipeline::PreviewPipeline(QObject* parent) : QObject(parent) {}

PreviewPipeline::~PreviewPipeline() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

std::uint64_t PreviewPipeline::setRenderer(const MakeRenderer& make) {
    std::shared_ptr<FrameRenderer> previous;
    {
        std::lock_guard guard(lock_);
        previous = std::exchange(renderer_, nullptr);
        ++source_;
        // A waiting request of the old source would draw the old document.
        pending_.reset();
    }
    // Released outside the lock: a renderer's caches can take a while to free, and the helper may
    // still hold it for the frame it is drawing. Nothing draws meanwhile: requests come from this
    // thread, and none is waiting.
    previous.reset();
    std::shared_ptr<FrameRenderer> next = make ? make() : nullptr;
    std::lock_guard guard(lock_);
    renderer_ = std::move(next);
    return source_;
}

void PreviewPipeline::setFinish(Finish finish) {
    std::lock_guard guard(lock_);
    finish_ = std::move(finish);
}

void PreviewPipeline::request(int width, int height, double time, Size shown) {
    if (width < 1 || height < 1) return;
    {
        std::lock_guard guard(lock_);
        if (!renderer_) return;
        pending_ = Request{width, height, time, shown, source_};
        // The thread starts with the first request: a model without a window needs none.
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    }
    wake_.notify_one();
}

int PreviewPipeline::nextSlot(bool mayTakeReady) const {
    const int n = int(slots_.size());
    for (bool takeReady : {false, mayTakeReady}) {
        for (int step = 1; step <= n; ++step) {
            const int slot = (index_ + step) % n;
            if (slot == held_ || slot == helperSlot_ || (slot == ready_ && !takeReady)) continue;
            return slot;
        }
    }
    return -1;
}

bool PreviewPipeline::fits(int slot, int width, int height, Size shown) const {
    if (slot < 0) return false;
    const Slot& s = slots_[size_t(slot)];
    return s.frame && s.frame->source == source_ && s.bitmap.width() == width &&
           s.bitmap.height() == height && s.shown == shown;
}

bool PreviewPipeline::sized(Slot& slot, int width, int height) {
    if (slot.bitmap.width() == width && slot.bitmap.height() == height) return true;
    try {
        // The old pixels go first, so that a resize never needs both.
        slot.bitmap = Bitmap();
        slot.bitmap = Bitmap(width, height);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

std::optional<PreviewPipeline::Frame> PreviewPipeline::present(int width, int height, Size shown) {
    std::lock_guard guard(lock_);
    if (fits(ready_, width, height, shown)) {
        held_ = ready_;
        ready_ = -1;
    }
    if (fits(held_, width, height, shown)) return slots_[size_t(held_)].frame;
    return std::nullopt;
}

const Bitmap* PreviewPipeline::draw(int width, int height, double time) {
    std::unique_lock guard(lock_);
    if (!renderer_ || width < 1 || height < 1) return nullptr;
    // Nothing draws while the helper does, not even a later renderer of the same document: the
    // renderers of one document share their caches, which one thread at a time may use.
    idle_.wait(guard, [this] { return helperRenderer_ == nullptr; });
    // A new size remakes the ring at once (all but a bitmap the helper is still drawing into), as
    // three bitmaps made together rather than one at a time between the allocations of the frames:
    // the renderer's large scratch memory then stays reusable from frame to frame.
    std::array<bool, 3> remake{};
    for (int s = 0; s < int(slots_.size()); ++s) {
        const Bitmap& b = slots_[size_t(s)].bitmap;
        if (s == helperSlot_ || (b.width() == width && b.height() == height)) continue;
        remake[size_t(s)] = true;
        slots_[size_t(s)].frame.reset();
        if (s == ready_) ready_ = -1;
        if (s == held_) held_ = -1;
    }
    const int slot = nextSlot(true);
    if (slot < 0) return nullptr;
    if (slot == ready_) ready_ = -1;
    index_ = slot;
    Slot& target = slots_[size_t(slot)];
    target.frame.reset();
    drawingNow_ = true;
    const std::shared_ptr<FrameRenderer> renderer = renderer_;
    guard.unlock();

    // The helper starts no frame meanwhile, so the slots are this thread's to remake.
    for (int s = 0; s < int(slots_.size()); ++s)
        if (remake[size_t(s)]) sized(slots_[size_t(s)], width, height);
    // An incomplete frame is not shown; the view keeps the previous one.
    const bool drawn = sized(target, width, height) &&
                       !renderer->render(target.bitmap, width, height, time, true).has_value();

    guard.lock();
    drawingNow_ = false;
    if (drawn) held_ = slot;
    guard.unlock();
    wake_.notify_one();
    return drawn ? &target.bitmap : nullptr;
}

void PreviewPipeline::run() {
    std::unique_lock guard(lock_);
    for (;;) {
        wake_.wait(guard, [this] { return stopping_ || (pending_ && !drawingNow_); });
        if (stopping_) return;
        const Request job = *pending_;
        pending_.reset();
        if (job.source != source_ || !renderer_) continue;
        // With three slots one is always free here: at most one is held and one ready.
        const int slot = nextSlot(false);
        if (slot < 0) continue;
        std::shared_ptr<FrameRenderer> renderer = renderer_;
        const Finish finish = finish_;
        index_ = slot;
        helperSlot_ = slot;
        helperRenderer_ = renderer.get();
        Slot& target = slots_[size_t(slot)];
        target.frame.reset();
        guard.unlock();

        std::optional<Frame> drawn;
        // A frame the canvas could not finish is not shown half-drawn: the main thread then asks the
        // model, which answers with no picture for it. Without memory for the bitmap the same.
        if (sized(target, job.width, job.height) &&
            !renderer->render(target.bitmap, job.width, job.height, job.time, true).has_value()) {
            Frame frame;
            frame.bitmap = &target.bitmap;
            try {
                if (finish) frame.extra = finish(target.bitmap, job.shown);
            } catch (const std::bad_alloc&) {
                // The frame goes out as drawn; the window then scales it itself.
            }
            frame.time = job.time;
            frame.source = job.source;
            drawn = std::move(frame);
        }

        guard.lock();
        helperSlot_ = -1;
        helperRenderer_ = nullptr;
        if (drawn) {
            target.frame = std::move(drawn);
            target.shown = job.shown;
            ready_ = slot;
            // Queued by name: a queued functor is freed inside Qt on whichever thread lets go of it
            // last, a hand-over the thread checkers cannot follow.
            QMetaObject::invokeMethod(this, "frameReady", Qt::QueuedConnection);
        }
        guard.unlock();
        idle_.notify_all();
        // A replaced renderer whose last frame this was goes here, outside the lock.
        renderer.reset();
        guard.lock();
    }
}

} // namespace kelvaron

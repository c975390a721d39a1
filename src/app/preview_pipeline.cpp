// PreviewPipeline: the helper thread that draws the preview's next frame.
#include "app/preview_pipeline.h"

#include <QMetaObject>
#include <new>

namespace kelvaron {

PreviewPipeline::PreviewPipeline(QObject* parent) : QObject(parent) {
    thread_ = std::thread([this] { run(); });
}

PreviewPipeline::~PreviewPipeline() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

std::uint64_t PreviewPipeline::setSource(std::unique_ptr<FrameRenderer> renderer) {
    ++source_;
    std::lock_guard guard(lock_);
    renderer_ = std::move(renderer);
    rendererSource_ = source_;
    // A waiting request of the old source would draw the old document.
    pending_.reset();
    return source_;
}

void PreviewPipeline::request(int width, int height, double time, QSize shown) {
    if (width < 1 || height < 1) return;
    {
        std::lock_guard guard(lock_);
        if (!renderer_) return;
        pending_ = Request{width, height, time, shown, source_};
    }
    wake_.notify_one();
}

bool PreviewPipeline::fits(const Slot& slot, int width, int height, QSize shown) const {
    return slot.frame && slot.frame->source == source_ && slot.frame->bitmap.width() == width &&
           slot.frame->bitmap.height() == height && slot.shown == shown;
}

std::optional<PreviewPipeline::Frame> PreviewPipeline::present(int width, int height, QSize shown) {
    std::lock_guard guard(lock_);
    if (ready_ >= 0 && fits(slots_[size_t(ready_)], width, height, shown)) {
        shown_ = ready_;
        ready_ = -1;
    }
    if (shown_ >= 0 && fits(slots_[size_t(shown_)], width, height, shown))
        return slots_[size_t(shown_)].frame;
    return std::nullopt;
}

void PreviewPipeline::run() {
    std::unique_lock guard(lock_);
    for (;;) {
        wake_.wait(guard, [this] { return stopping_ || pending_; });
        if (stopping_) return;
        const Request job = *pending_;
        pending_.reset();
        if (job.source != rendererSource_ || !renderer_) continue;
        std::shared_ptr<FrameRenderer> renderer = renderer_;
        // Any slot that is neither on screen nor the newest finished one; with three there is one.
        int slot = 0;
        while (slot == shown_ || slot == ready_) ++slot;
        drawing_ = slot;
        Slot& target = slots_[size_t(slot)];
        target.frame.reset();
        guard.unlock();

        std::optional<Frame> drawn;
        try {
            if (target.bitmap.width() != job.width || target.bitmap.height() != job.height)
                target.bitmap = Bitmap(job.width, job.height);
            // A frame the canvas could not finish is not shown half-drawn: the main thread then
            // asks the model, which answers with no picture for it.
            const bool failed =
                renderer->render(target.bitmap, job.width, job.height, job.time, true).has_value();
            if (!failed) {
                Frame frame;
                frame.bitmap = QImage(target.bitmap.data(), job.width, job.height, target.bitmap.stride(),
                                      QImage::Format_ARGB32_Premultiplied);
                // A difference of a pixel comes from rounding the two sides apart; it is not worth a
                // scaling pass and stays under the picture's outline.
                const bool scale = !job.shown.isEmpty() && (std::abs(job.shown.width() - job.width) > 1 ||
                                                            std::abs(job.shown.height() - job.height) > 1);
                frame.shown =
                    scale ? frame.bitmap.scaled(job.shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                          : frame.bitmap;
                frame.time = job.time;
                frame.source = job.source;
                drawn = std::move(frame);
            }
        } catch (const std::bad_alloc&) {
            // Without memory for the bitmap the main thread draws the frame itself.
        }
        renderer.reset();

        guard.lock();
        drawing_ = -1;
        if (!drawn || drawn->shown.isNull()) continue;
        target.frame = std::move(drawn);
        target.shown = job.shown;
        ready_ = slot;
        QMetaObject::invokeMethod(this, &PreviewPipeline::frameReady, Qt::QueuedConnection);
    }
}

} // namespace kelvaron

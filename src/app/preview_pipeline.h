// PreviewPipeline: draws the live preview's frames on a helper thread, so that the main thread only
// presents the last finished frame while the next one is drawn. It keeps its own renderer of the open
// document (made by the same factory as the model's, drawing the same frames) and a ring of three
// bitmaps: the one on screen, the newest finished one and the one being drawn.
#pragma once

#include "render/bitmap.h"
#include "render/frame_renderer.h"

#include <QImage>
#include <QObject>
#include <QSize>
#include <array>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace kelvaron {

class PreviewPipeline : public QObject {
    Q_OBJECT
public:
    // A finished frame: its pixels stay untouched until the next call of present().
    struct Frame {
        // The bitmap as drawn, width × height pixels, wrapped without a copy.
        QImage bitmap;
        // What goes on screen: the bitmap itself, or the bitmap smoothly scaled to the size it is
        // shown at when that differs by more than a pixel (a bitmap is at most 1920 pixels long, a
        // picture on a large high-resolution screen longer), so the main thread only copies pixels.
        QImage shown;
        double time = 0;
        // The source the frame was drawn from (see setSource).
        std::uint64_t source = 0;
    };

    explicit PreviewPipeline(QObject* parent = nullptr);
    // Stops the helper thread; a frame being drawn is finished first.
    ~PreviewPipeline() override;

    // Main thread only, like everything below. A new renderer of the open document (none when
    // nothing can be drawn); frames of earlier sources are no longer handed out. Returns the new
    // source number.
    std::uint64_t setSource(std::unique_ptr<FrameRenderer> renderer);
    std::uint64_t source() const { return source_; }

    // Asks for the frame of `time` at width × height pixels, shown at `shown` device pixels; a
    // request that is still waiting is replaced (only the newest request counts).
    void request(int width, int height, double time, QSize shown);

    // Puts the newest finished frame of the current source and sizes on screen and returns it, or
    // the one already on screen when nothing newer is finished; none when neither fits. The returned
    // pixels stay valid until the next call.
    std::optional<Frame> present(int width, int height, QSize shown);

signals:
    // A requested frame is finished (delivered on the main thread).
    void frameReady();

private:
    struct Request {
        int width = 0;
        int height = 0;
        double time = 0;
        QSize shown;
        std::uint64_t source = 0;
    };
    struct Slot {
        Bitmap bitmap;
        std::optional<Frame> frame; // what the slot holds when finished
        QSize shown;                // the size it was asked to be shown at
    };

    void run();
    bool fits(const Slot& slot, int width, int height, QSize shown) const;

    std::uint64_t source_ = 0; // main thread

    std::mutex lock_; // guards everything below
    std::condition_variable wake_;
    bool stopping_ = false;
    std::shared_ptr<FrameRenderer> renderer_;
    std::uint64_t rendererSource_ = 0;
    std::optional<Request> pending_;
    std::array<Slot, 3> slots_;
    int shown_ = -1;   // slot on screen (main thread reads it)
    int ready_ = -1;   // newest finished slot not yet shown
    int drawing_ = -1; // slot the helper draws into
    std::thread thread_;
};

} // namespace kelvaron

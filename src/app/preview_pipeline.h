// PreviewPipeline: the live preview's one renderer and its one ring of three bitmaps, with a helper
// thread that draws the next frame while the main thread shows the last finished one. The
// application model owns it and hands it the renderer of every new document; the window asks it for
// frames (request, present), and the model draws with it at once when a frame cannot wait (draw).
#pragma once

#include "render/bitmap.h"

#include <QObject>
#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace kelvaron {

class FrameRenderer;

// What the window derives from a frame on the helper thread and keeps with it, for example the
// picture scaled to the size it is shown at, so that the main thread only copies pixels.
class PreviewExtra {
public:
    virtual ~PreviewExtra() = default;
};

// Lives on the main thread; every member is called there. The helper thread draws with the renderer
// only while the main thread does not, so the one renderer serves both, one thread at a time.
class PreviewPipeline : public QObject {
    Q_OBJECT
public:
    // A size in pixels.
    struct Size {
        int width = 0;
        int height = 0;
        bool operator==(const Size&) const = default;
    };

    // A frame finished by the helper. Its bitmap and extra stay untouched until the next call of
    // present() or draw().
    struct Frame {
        const Bitmap* bitmap = nullptr;            // width × height pixels as asked
        std::shared_ptr<const PreviewExtra> extra; // what the finishing step made of it; may be null
        double time = 0;
        std::uint64_t source = 0; // the renderer it was drawn with (see setRenderer)
    };

    // The window's step after every frame the helper draws, run on the helper thread: it gets the
    // frame and the size it will be shown at and returns what is kept with the frame, or null.
    using Finish = std::function<std::shared_ptr<const PreviewExtra>(const Bitmap& frame, Size shown)>;

    explicit PreviewPipeline(QObject* parent = nullptr);
    // Stops the helper thread; a frame being drawn is finished first.
    ~PreviewPipeline() override;

    PreviewPipeline(const PreviewPipeline&) = delete;
    PreviewPipeline& operator=(const PreviewPipeline&) = delete;

    // The one place where the preview's renderer is replaced: the renderer that `make` builds
    // becomes the current one (none when `make` is empty or builds none: nothing can be drawn).
    // The previous renderer is let go of first, so that the next one can reuse its memory; the
    // helper may still be finishing a frame with it and lets go of it when that frame is done.
    // Frames of earlier renderers are no longer handed out and a request still waiting is dropped.
    // Returns the new source number.
    using MakeRenderer = std::function<std::unique_ptr<FrameRenderer>()>;
    std::uint64_t setRenderer(const MakeRenderer& make);
    // The current renderer; null when nothing can be drawn.
    const FrameRenderer* renderer() const { return renderer_.get(); }
    std::uint64_t source() const { return source_; }

    void setFinish(Finish finish);

    // Asks the helper for the frame of `time` at width × height pixels, to be shown at `shown`
    // pixels; a request that is still waiting is replaced (only the newest request counts).
    void request(int width, int height, double time, Size shown);

    // Takes the newest finished frame of the current renderer, size and shown size and returns it,
    // or the frame taken before when nothing newer is finished; none when neither fits.
    std::optional<Frame> present(int width, int height, Size shown);

    // Draws the frame at `time` on the calling thread into the next bitmap of the ring and returns
    // it, after waiting for a frame that the helper draws with the same renderer. None without a
    // renderer, for a size below 1 × 1, without memory for the bitmap, or when the frame could not
    // be drawn completely. The bitmap stays untouched until the next call of present() or draw(),
    // and while only draw() draws, until two more frames are drawn: the ring turns one bitmap on
    // with every frame.
    const Bitmap* draw(int width, int height, double time);

signals:
    // A requested frame is finished (delivered on the main thread).
    void frameReady();

private:
    struct Request {
        int width = 0;
        int height = 0;
        double time = 0;
        Size shown;
        std::uint64_t source = 0;
    };
    struct Slot {
        Bitmap bitmap;
        std::optional<Frame> frame; // set when the helper finished it; none while drawn or when drawn now
        Size shown;                 // the size it was asked to be shown at
    };

    void run();
    // The next slot of the ring that is neither held by the caller nor drawn into by the helper;
    // the newest finished frame is taken only with `mayTakeReady` and when no other slot is free.
    int nextSlot(bool mayTakeReady) const;
    bool fits(int slot, int width, int height, Size shown) const;
    // Makes the slot's bitmap width × height; false without memory for it.
    static bool sized(Slot& slot, int width, int height);

    std::mutex lock_;              // guards everything below but the thread itself
    std::condition_variable wake_; // the helper waits for a request
    std::condition_variable idle_; // draw() waits for the helper to let go of the renderer
    bool stopping_ = false;
    std::shared_ptr<FrameRenderer> renderer_; // written on the main thread only
    std::uint64_t source_ = 0;
    Finish finish_;
    std::optional<Request> pending_;
    std::array<Slot, 3> slots_;
    int index_ = 0;                                 // the slot drawn last; the ring turns from there
    int held_ = -1;                                 // the slot last handed out by present() or draw()
    int ready_ = -1;                                // the newest finished slot not yet presented
    int helperSlot_ = -1;                           // the slot the helper draws into
    const FrameRenderer* helperRenderer_ = nullptr; // the renderer the helper draws with
    bool drawingNow_ = false;                       // draw() is drawing on the main thread
    std::thread thread_;
};

} // namespace kelvaron

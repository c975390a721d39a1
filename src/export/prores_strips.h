// ProRes encoding on many threads at once: every picture cut into horizontal strips of whole
// macroblock rows, each strip encoded as a picture of its own and the strips joined into one frame.
#pragma once

#include "export/av_handles.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

struct AVCodec;

namespace kelvaron {

// FFmpeg's ProRes encoders work on one frame per thread, and each thread keeps a zeroed output
// buffer of 16 bytes per pixel of the whole picture (133 MB at 3840 × 2160) besides the frame it
// encodes. Strips cut both: a frame is done by all threads together, so few frames are in flight, and
// the strips' output buffers add up to one picture's. ProRes codes every slice (one macroblock row
// high) on its own, so the joined frame is a valid picture of the whole; the encoder only carries its
// choice of quantiser from one slice to the next, and a strip starts again from the finest one.
//
// Frames are taken in order and come back in the same order, each joined and made to conform
// (ProResBitstream::conform on every strip, then ProResBitstream::join). Not thread-safe: one thread
// submits and takes; the encoding threads are the encoder's own.
class ProResStripEncoder {
public:
    // `like` is an opened encoder context of the whole picture whose settings (profile, pixel format,
    // time base, colour tags) every strip's encoder copies; it is not used to encode. `threads` ≥ 1.
    // Throws std::runtime_error (German) when a strip's encoder cannot be opened.
    ProResStripEncoder(const AVCodec* codec, const AVCodecContext& like, int threads);
    ~ProResStripEncoder();
    ProResStripEncoder(const ProResStripEncoder&) = delete;
    ProResStripEncoder& operator=(const ProResStripEncoder&) = delete;

    // Queues `frame` (its pixels referenced, not copied) as frame `index`. Throws std::bad_alloc.
    void submit(const AVFrame* frame, std::int64_t index);
    // Frames submitted and not yet taken.
    int pending() const { return static_cast<int>(frames_.size()); }

    struct Encoded {
        std::int64_t index = 0;
        std::vector<std::uint8_t> bytes; // the whole frame, when it could be encoded
        // Else why not: FFmpeg's error code, or 0 for bytes that could not be made to conform.
        std::optional<int> failure;
    };
    // Waits for the oldest frame submitted and not yet taken. pending() must be above 0.
    Encoded takeOldest();

    int strips() const { return static_cast<int>(strips_.size()); }

private:
    // A strip's encoder with the picture and the packet it reuses for every frame; one thread at a
    // time uses them (busy, guarded by the mutex).
    struct Strip {
        CodecContextPtr codec;
        FramePtr part;    // the strip's rows of the frame being encoded
        PacketPtr packet; // what the encoder hands over
        int top = 0;      // first row
        int height = 0;   // rows
        bool busy = false;
    };
    struct Frame {
        std::int64_t index = 0;
        FramePtr picture; // a reference to the submitted frame's pixels
        std::vector<std::vector<std::uint8_t>> strips;
        int left = 0; // strips not yet encoded
        std::optional<int> failure;
    };
    struct Job {
        Frame* frame = nullptr;
        int strip = 0;
    };

    void loop();
    // Encodes one strip of `frame` on the strip's own encoder into conforming bytes; returns the
    // failure as Encoded::failure says.
    static std::optional<int> encodeStrip(Strip& strip, const Frame& frame, std::vector<std::uint8_t>& out);
    void stopAndJoin();

    std::vector<Strip> strips_;
    std::deque<std::unique_ptr<Frame>> frames_;
    std::vector<std::thread> threads_;

    std::mutex mutex_;
    std::condition_variable wake_; // a job was queued or a strip's encoder became free
    std::condition_variable done_; // a frame's last strip was encoded
    std::deque<Job> jobs_;         // in frame order, then strip order
    bool stop_ = false;
};

} // namespace kelvaron

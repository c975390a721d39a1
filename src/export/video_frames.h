// Frames in the encoder's pixel format: their recycled memory, and the per-worker conversion of drawn
// BGRA frames into them, with the unpremultiplying that straight alpha needs first.
#pragma once

#include "export/av_handles.h"
#include "export/yuv_convert.h"
#include "render/bitmap.h"

struct AVBufferPool;

namespace kelvaron {

// One frame in the encoder's pixel format. Move-only; owns its AVFrame. After it was appended the
// encoder may still read its pixels, so the next conversion into it takes fresh memory in that case.
class VideoFrame {
public:
    // Throws std::bad_alloc.
    VideoFrame();

    AVFrame* get() const { return frame_.get(); }

private:
    FramePtr frame_;
};

// The format a writer's encoder takes, handed to every worker's converter.
struct VideoFrameFormat {
    int width = 0;
    int height = 0;
    int pixelFormat = -1; // an AVPixelFormat
    bool operator==(const VideoFrameFormat&) const = default;
};

// Recycled frame memory of one format, shared by every worker's converter (taking and returning
// memory is thread-safe). Memory still read by the encoder returns to the pool when the encoder lets
// go of it, so the pool holds only as many frames as are in flight. Frames taken from it may
// outlive the pool.
class VideoFramePool {
public:
    explicit VideoFramePool(const VideoFrameFormat& format);
    ~VideoFramePool();
    VideoFramePool(const VideoFramePool&) = delete;
    VideoFramePool& operator=(const VideoFramePool&) = delete;

    const VideoFrameFormat& format() const { return format_; }
    // Gives `frame` memory of the pool's format, releasing what it held. False when none could be had.
    bool take(VideoFrame& frame);

private:
    VideoFrameFormat format_;
    int size_ = 0;
    AVBufferPool* pool_ = nullptr;
};

// Converts drawn BGRA frames into a VideoFrame of the writer's format with BT.709 coefficients in
// limited range (alpha, where kept, in full range), and tags the frame with BT.709 primaries,
// transfer and matrix (see yuv_convert.h for the arithmetic). One converter per thread.
class FrameConverter {
public:
    // Takes frame memory from `pool`, which must outlive the converter. Throws std::runtime_error
    // when there is no conversion into the pool's format.
    explicit FrameConverter(VideoFramePool& pool);
    ~FrameConverter();
    FrameConverter(const FrameConverter&) = delete;
    FrameConverter& operator=(const FrameConverter&) = delete;

    // False only when memory for the frame could not be had. `bgra` must be at least the format's size.
    bool convert(const Bitmap& bgra, VideoFrame& out);

private:
    VideoFramePool& pool_;
    VideoFrameFormat format_;
    YuvLayout layout_ = YuvLayout::yuv420p;
};

// Divides the colour bytes of every pixel by its alpha byte (rounded, capped at 255), turning the
// premultiplied pixels the renderers draw into the straight colours that straight alpha stores.
void unpremultiply(Bitmap& bitmap);

} // namespace kelvaron

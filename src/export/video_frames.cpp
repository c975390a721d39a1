// Frame memory of the encoder's format, the BGRA → YUV conversion into it, and unpremultiplying.
#include "export/video_frames.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

namespace kelvaron {

namespace {

void tagBT709(AVFrame* f) {
    f->color_primaries = AVCOL_PRI_BT709;
    f->color_trc = AVCOL_TRC_BT709;
    f->colorspace = AVCOL_SPC_BT709;
    f->color_range = AVCOL_RANGE_MPEG;
    if (f->format == AV_PIX_FMT_YUV420P) f->chroma_location = AVCHROMA_LOC_LEFT;
}

} // namespace

// --- VideoFrame ---------------------------------------------------------------------------------

VideoFrame::VideoFrame() : frame_(av_frame_alloc()) {
    if (!frame_) throw std::bad_alloc();
}

// --- VideoFramePool -----------------------------------------------------------------------------

namespace {
constexpr int kPlaneAlign = 64;
}

VideoFramePool::VideoFramePool(const VideoFrameFormat& format) : format_(format) {
    size_ = av_image_get_buffer_size(static_cast<AVPixelFormat>(format.pixelFormat), format.width,
                                     format.height, kPlaneAlign);
    if (size_ < 0) throw std::runtime_error("Unbekanntes Bildformat");
    pool_ = av_buffer_pool_init(static_cast<size_t>(size_), nullptr);
    if (!pool_) throw std::bad_alloc();
}

// Buffers still referenced by frames keep the pool's memory alive until they are released.
VideoFramePool::~VideoFramePool() {
    av_buffer_pool_uninit(&pool_);
}

bool VideoFramePool::take(VideoFrame& frame) {
    AVFrame* f = frame.get();
    av_frame_unref(f);
    AVBufferRef* buffer = av_buffer_pool_get(pool_);
    if (!buffer) return false;
    f->buf[0] = buffer;
    f->format = format_.pixelFormat;
    f->width = format_.width;
    f->height = format_.height;
    if (av_image_fill_arrays(f->data, f->linesize, buffer->data,
                             static_cast<AVPixelFormat>(format_.pixelFormat), format_.width, format_.height,
                             kPlaneAlign) < 0) {
        av_frame_unref(f);
        return false;
    }
    return true;
}

// --- FrameConverter -----------------------------------------------------------------------------

namespace {

std::optional<YuvLayout> layoutOf(int pixelFormat) {
    switch (pixelFormat) {
    case AV_PIX_FMT_YUV420P:
        return YuvLayout::yuv420p;
    case AV_PIX_FMT_YUV422P10LE:
        return YuvLayout::yuv422p10;
    case AV_PIX_FMT_YUV444P10LE:
        return YuvLayout::yuv444p10;
    case AV_PIX_FMT_YUVA444P10LE:
        return YuvLayout::yuva444p10;
    default:
        return std::nullopt;
    }
}

} // namespace

FrameConverter::FrameConverter(VideoFramePool& pool) : pool_(pool), format_(pool.format()) {
    const auto layout = layoutOf(format_.pixelFormat);
    if (!layout) {
        const char* name = av_get_pix_fmt_name(static_cast<AVPixelFormat>(format_.pixelFormat));
        throw std::runtime_error(std::string("Keine Farbumrechnung nach ") + (name ? name : "?"));
    }
    layout_ = *layout;
}

FrameConverter::~FrameConverter() = default;

bool FrameConverter::convert(const Bitmap& bgra, VideoFrame& out) {
    AVFrame* f = out.get();
    // The encoder may still hold the buffer of the previous frame converted into `out`: never
    // write into it then, take other memory instead.
    if (!f->buf[0] || !av_frame_is_writable(f) || f->width != format_.width || f->height != format_.height ||
        f->format != format_.pixelFormat) {
        if (!pool_.take(out)) return false;
        f = out.get();
    }
    YuvPlanes planes;
    for (int i = 0; i < 4; ++i) {
        planes.data[i] = f->data[i];
        planes.linesize[i] = f->linesize[i];
    }
    convertBgraToYuv(layout_, bgra.data(), bgra.stride(), format_.width, format_.height, planes);
    tagBT709(f);
    return true;
}

namespace {

// straight[a][c] = c × 255 ÷ a, rounded, capped at 255, for 0 < a < 255: one look-up per colour byte
// instead of a division.
using StraightTable = std::array<std::array<std::uint8_t, 256>, 256>;

const StraightTable& straightTable() {
    static const StraightTable table = [] {
        StraightTable t{};
        for (unsigned a = 1; a < 255; ++a)
            for (unsigned c = 0; c < 256; ++c)
                t[a][c] = static_cast<std::uint8_t>(std::min(255u, (c * 255u + a / 2) / a));
        return t;
    }();
    return table;
}

inline void unpremultiplyPixel(std::uint8_t* p, const StraightTable& table) {
    const unsigned a = p[3];
    if (a == 0 || a == 255) return;
    const auto& row = table[a];
    p[0] = row[p[0]];
    p[1] = row[p[1]];
    p[2] = row[p[2]];
}

} // namespace

void unpremultiply(Bitmap& bitmap) {
    const StraightTable& table = straightTable();
    // The alpha bytes of two BGRA pixels read as one little-endian 64-bit word.
    constexpr std::uint64_t kAlphaBytes = 0xFF000000FF000000ull;
    for (int y = 0; y < bitmap.height(); ++y) {
        std::uint8_t* p = bitmap.data() + static_cast<size_t>(y) * bitmap.stride();
        int x = 0;
        // Eight pixels at a time: most of a frame is fully transparent or fully opaque, which stays.
        for (; x + 8 <= bitmap.width(); x += 8, p += 32) {
            std::uint64_t w[4];
            std::memcpy(w, p, sizeof w);
            const std::uint64_t any = (w[0] | w[1] | w[2] | w[3]) & kAlphaBytes;
            const std::uint64_t all = (w[0] & w[1] & w[2] & w[3]) & kAlphaBytes;
            if (any == 0 || all == kAlphaBytes) continue;
            for (int i = 0; i < 8; ++i) unpremultiplyPixel(p + 4 * i, table);
        }
        for (; x < bitmap.width(); ++x, p += 4) unpremultiplyPixel(p, table);
    }
}

} // namespace kelvaron

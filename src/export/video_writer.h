// The video writer on FFmpeg: a QuickTime or MPEG-4 file with one video stream in ProRes 422 HQ,
// ProRes 4444 (with or without alpha), H.264 or HEVC, BT.709-tagged, at an exact rational rate;
// and the per-worker conversion of drawn BGRA frames into the encoder's pixel format.
#pragma once

#include "export/export_settings.h"
#include "export/yuv_convert.h"
#include "model/safe_file.h"
#include "render/bitmap.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct AVBufferPool;
struct AVIOContext;
struct AVFrame;
struct AVCodecContext;
struct AVFormatContext;
struct AVPacket;

namespace kelvaron {

class ProResStripEncoder;

// Replaces the bytes of one encoded packet right after the encoder handed it over, before it is
// muxed. It receives a copy of the packet's bytes and may change them (and their length) in place;
// false refuses the packet, and the frame it belongs to is then reported as not written. The writer
// needs none of its own: ProRes frames already conform when the strip encoder hands them over.
using PacketRewrite = std::function<bool(std::vector<std::uint8_t>& bytes)>;

struct VideoWriterSettings {
    ExportCodec codec = ExportCodec::prores422HQ;
    int width = 1920;
    int height = 1080;
    RateRatio rate{25, 1};
    // Writes an alpha channel; only ProRes 4444 can carry one.
    bool alpha = false;
    // How the alpha channel's colours are stored, recorded in the file's metadata as "alpha_mode".
    AlphaMode alphaMode = AlphaMode::straight;
    // Average bit rate (bits per second) and maximal key-frame interval of H.264 and HEVC;
    // ProRes takes neither.
    std::int64_t bitRate = 0;
    int keyFrameInterval = 0;
    // Threads of the encoder (for HEVC its worker pool); 0 leaves the choice to the encoder (one or
    // more per processor), to the processors this process may use for ProRes, whose threads are the
    // writer's own, and to encoderThreadCount on the active processors for HEVC.
    int encoderThreads = 0;
};

// The encoder names and presets, chosen by measurement (see the export benchmark).
const char* encoderName(ExportCodec codec);
// The x264 and x265 presets; none for ProRes.
const char* encoderPreset(ExportCodec codec);

// The average bit rate of H.264 (0.2 bit per pixel and frame) and HEVC (0.12), truncated, and the
// key-frame interval K = the rate rounded half away from zero. ProRes gives 0 for both.
std::int64_t averageBitRate(ExportCodec codec, int width, int height, RateRatio rate);
int keyFrameInterval(RateRatio rate);

// Frames above 2560 × 1440 (2160p landscape or portrait), where the frames the encoders and the
// workers hold decide the memory of an export more than anything else.
bool largeFrame(int width, int height);

// The encoder threads of an export with `processors` active processors, beside its drawing workers
// (see the definition for the measurements behind it); for HEVC the size of x265's worker pool.
int encoderThreadCount(ExportCodec codec, int width, int height, int processors);

// The x264 parameters of an H.264 track: a constant rate (force-cfr) and, above 1440p, a shorter
// lookahead, which bounds the frames x264 holds.
std::string x264Parameters(int width, int height);

// The x265 parameters of an HEVC track: quiet, closed groups of pictures (every key frame an IDR
// frame, so that a seek to any frame shows that frame), a shorter lookahead above 1440p, and Main
// tier at the lowest level that holds the frame size and rate: where the average bit rate lies above
// that level's Main-tier limit, the rate and buffer of the VBV are capped at the limit, since the
// encoder would otherwise signal High tier, which decoders limited to Main tier refuse.
std::string x265Parameters(int width, int height, RateRatio rate, std::int64_t bitRate);

// How x264 or x265 runs with `threads` encoder threads at this frame size, added to the parameters
// above: for x264 at 2160p its lookahead threads and how far ahead they run, for x265 its pool and
// frame threads. Empty where the encoder's own choice stands.
std::string encoderThreading(ExportCodec codec, int width, int height, int threads);

// One frame in the encoder's pixel format. Move-only; owns its AVFrame. After it was appended the
// encoder may still read its pixels, so the next conversion into it takes fresh memory in that case.
class VideoFrame {
public:
    VideoFrame();
    ~VideoFrame();
    VideoFrame(VideoFrame&& other) noexcept;
    VideoFrame& operator=(VideoFrame&& other) noexcept;
    VideoFrame(const VideoFrame&) = delete;
    VideoFrame& operator=(const VideoFrame&) = delete;

    AVFrame* get() const { return frame_; }

private:
    AVFrame* frame_ = nullptr;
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

// One video file being written. Not thread-safe: one thread appends and finishes. The clip is written
// to a temporary file beside the destination (SafeFile) and takes the destination's name only when
// finish() completed it: until then an older file there stays, and a writer destroyed without
// finishing (failed, cancelled or abandoned) removes the temporary file and leaves no partial clip.
class VideoWriter {
public:
    // Creates the container (QuickTime for ProRes, MPEG-4 otherwise), opens the encoder, creates
    // the temporary file and writes the header into it. Throws ExportError::setup with the reason in
    // German; nothing is left behind then, and the destination is untouched.
    VideoWriter(const std::filesystem::path& path, const VideoWriterSettings& settings);
    ~VideoWriter();
    VideoWriter(const VideoWriter&) = delete;
    VideoWriter& operator=(const VideoWriter&) = delete;

    VideoFrameFormat frameFormat() const { return format_; }

    // Encodes `frame` as frame `index`, presented at index × denominator ticks of 1/numerator s,
    // and muxes every packet the encoder hands over. Encoders may hand a frame's packet over only
    // with a later frame or when finishing, so a refused packet names the frame it belongs to:
    // throws ExportError::failed("Bild f konnte nicht geschrieben werden"), followed by FFmpeg's
    // reason in parentheses when there is one (the packet rewrite may refuse without a reason); an
    // encoder that fails without a packet names `index`. After a failure every further append
    // throws ExportError::failed("Schreibfehler").
    void append(VideoFrame& frame, std::int64_t index);
    // Drains the encoder, writes the trailer, flushes the file to disk and moves it to the
    // destination. Throws ExportError::failed: for a packet as append does, else "Datei konnte nicht
    // abgeschlossen werden" with the reason; the destination is untouched then.
    void finish();
    // Removes the temporary file without finishing it; errors of the removal are ignored.
    void cancel();
    // append and finish on a writer that was finished or cancelled are errors of the caller, not of
    // the file: they throw std::logic_error.

private:
    // Tests swap the packet rewrite through this to see how a refused packet is reported.
    friend struct VideoWriterTestAccess;

    enum class State {
        writing,
        failed, // a frame or the file could not be written
        closed, // finished or cancelled
    };

    // Muxes every packet the encoder has ready; `appending` is the frame being appended, none
    // while finishing.
    void drain(std::optional<std::int64_t> appending);
    // Muxes the oldest ProRes frame of the strip encoder, waiting for it.
    void muxOldestProRes();
    // Muxes packet_, which holds frame `frame`'s bytes with its times in the encoder's time base.
    void mux(std::int64_t frame);
    void refuseWhenClosed(const char* operation) const;
    [[noreturn]] void fail(std::string message);

    struct FormatClose {
        void operator()(AVFormatContext* c) const;
    };
    struct CodecFree {
        void operator()(AVCodecContext* c) const;
    };
    struct PacketFree {
        void operator()(AVPacket* p) const;
    };
    struct IoFree {
        void operator()(AVIOContext* io) const;
    };

    VideoWriterSettings settings_;
    VideoFrameFormat format_;
    PacketRewrite rewrite_;
    // Destroyed in reverse order: the packet, the encoder, the container, its output on the file,
    // then the file (removing the temporary file unless it was committed).
    std::unique_ptr<SafeFile> file_;
    std::unique_ptr<AVIOContext, IoFree> io_;
    std::unique_ptr<AVFormatContext, FormatClose> formatContext_;
    std::unique_ptr<AVCodecContext, CodecFree> codec_;
    std::unique_ptr<AVPacket, PacketFree> packet_;
    // ProRes: the encoders of the strips and their threads (codec_ then only describes the track).
    std::unique_ptr<ProResStripEncoder> strips_;
    std::optional<std::int64_t> lastDts_;
    State state_ = State::writing;
};

} // namespace kelvaron

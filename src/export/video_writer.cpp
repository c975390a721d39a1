// The FFmpeg side of an export: container and encoder setup, frames for the BGRA → YUV conversion, the
// send/receive loop with packet rewrite, and finishing or abandoning the file.
#include "export/video_writer.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/buffer.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include "export/export_error.h"
#include "export/prores_bitstream.h"
#include "export/prores_strips.h"
#include "export/video_exporter.h"
#include "export/yuv_convert.h"
#include "model/german_reason.h"

namespace kelvaron {

namespace {

// The reason of an FFmpeg error, in German from the program's one table of reasons.
std::string avError(int code) {
    return germanReasonForFFmpeg(code);
}

// A German message with the reason in parentheses after it.
std::string withReason(const std::string& german, int code) {
    return german + " (" + avError(code) + ")";
}

// FFmpeg and the encoders it drives (x264 logs through it) stay silent: every failure reaches the
// user as the writer's German message. KELVARON_FFMPEG_LOG=1 brings FFmpeg's own error lines back
// for a diagnosis.
void quietLogging() {
    static std::once_flag once;
    std::call_once(
        once, [] { av_log_set_level(std::getenv("KELVARON_FFMPEG_LOG") ? AV_LOG_ERROR : AV_LOG_QUIET); });
}

AVPixelFormat pixelFormatFor(const VideoWriterSettings& s) {
    switch (s.codec) {
    case ExportCodec::prores422HQ:
        return AV_PIX_FMT_YUV422P10LE;
    case ExportCodec::prores4444:
        return s.alpha ? AV_PIX_FMT_YUVA444P10LE : AV_PIX_FMT_YUV444P10LE;
    case ExportCodec::h264:
    case ExportCodec::hevc:
        return AV_PIX_FMT_YUV420P;
    }
    return AV_PIX_FMT_YUV420P;
}

void tagBT709(AVFrame* f) {
    f->color_primaries = AVCOL_PRI_BT709;
    f->color_trc = AVCOL_TRC_BT709;
    f->colorspace = AVCOL_SPC_BT709;
    f->color_range = AVCOL_RANGE_MPEG;
    if (f->format == AV_PIX_FMT_YUV420P) f->chroma_location = AVCHROMA_LOC_LEFT;
}

// Two x264 or x265 parameter lists as one; either may be empty.
std::string joinedParameters(const std::string& first, const std::string& second) {
    if (first.empty() || second.empty()) return first + second;
    return first + ":" + second;
}

std::string encoderCannotStart(ExportCodec codec, const std::string& reason) {
    return std::string("Der Encoder ") + encoderName(codec) + " kann nicht starten (" + reason + ")";
}

int activeProcessors() {
    return std::max(1, VideoExporter::activeProcessorCount());
}

// x265's worker pool is the encoder thread count of an HEVC export (see encoderThreadCount); frame
// threads as x265 itself would choose for that pool, at most two for large frames: each frame thread
// holds its own analysis of a whole picture, about 100 MiB at 2160p. Measured there on 15
// processors with a pool of 16 (fastest of four): 2 frame threads 1267 MiB in 3.60 s, 3 frame
// threads 1361 MiB in 3.61 s, 1 frame thread 1168 MiB in 4.11 s.
int hevcFrameThreads(int poolThreads, int width, int height) {
    const int frames = poolThreads >= 8 ? 3 : poolThreads >= 4 ? 2 : 1;
    return largeFrame(width, height) ? std::min(frames, 2) : frames;
}

// The address space this process may still take: its limit less what it holds; none without a limit.
std::optional<std::uint64_t> addressSpaceLeft() {
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
    std::uint64_t pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        unsigned long long size = 0;
        if (std::fscanf(statm, "%llu", &size) == 1) pages = size;
        std::fclose(statm);
    }
    const std::uint64_t held = pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    return held >= limit.rlim_cur ? 0 : limit.rlim_cur - held;
}

// What x265 takes with these settings, measured at 1080p and 4K: about 200 bytes a pixel (its
// frames, lookahead and analysis), a stack of 8 MiB per thread, and the exporter's own frames in
// flight (two batches of up to four BGRA frames, 32 bytes a pixel) with room for the drawing.
std::uint64_t hevcAddressSpace(int width, int height, int poolThreads) {
    const std::uint64_t pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    const int threads = poolThreads + hevcFrameThreads(poolThreads, width, height) + 2;
    return pixels * (200 + 32) + static_cast<std::uint64_t>(threads) * (8u << 20) + (64u << 20);
}

// Under an address-space limit, glibc's per-thread memory arenas (64 MiB of address space each, one
// per thread up to eight per processor) would take most of it before the frames do; two arenas
// serve the export's threads well enough there. Without a limit nothing changes.
void tameArenasUnderAddressLimit() {
    if (!addressSpaceLeft()) return;
    static std::once_flag once;
    std::call_once(once, [] { mallopt(M_ARENA_MAX, 2); });
}

// The limits of the HEVC levels for Main tier: luma samples per picture and per second, the bit
// rate in 1000 bit/s and the coded picture buffer in 1000 bits (Main profile: factor 1000).
struct HevcLevel {
    std::int64_t pictureSamples;
    std::int64_t samplesPerSecond;
    std::int64_t mainBitRate;
    std::int64_t mainBuffer;
};
// Levels 1 to 6.2, lowest first.
constexpr HevcLevel kHevcLevels[] = {
    {36864, 552960, 128, 350},
    {122880, 3686400, 1500, 1500},
    {245760, 7372800, 3000, 3000},
    {552960, 16588800, 6000, 6000},
    {983040, 33177600, 10000, 10000},
    {2228224, 66846720, 12000, 12000},
    {2228224, 133693440, 20000, 20000},
    {8912896, 267386880, 25000, 25000},
    {8912896, 534773760, 40000, 40000},
    {8912896, 1069547520, 60000, 60000},
    {35651584, 1069547520, 60000, 60000},
    {35651584, 2139095040, 120000, 120000},
    {35651584, 4278190080, 240000, 240000},
};

// The lowest level whose picture size, sample rate and side length (at most √(8 × picture size))
// hold the frames; the highest when none does.
const HevcLevel& hevcLevel(int width, int height, RateRatio rate) {
    const std::int64_t samples = static_cast<std::int64_t>(width) * height;
    const std::int64_t side = std::max(width, height);
    for (const HevcLevel& level : kHevcLevels) {
        // samples × N ÷ D ≤ limit, compared without rounding.
        if (samples <= level.pictureSamples && side * side <= 8 * level.pictureSamples &&
            samples * rate.numerator <= level.samplesPerSecond * rate.denominator)
            return level;
    }
    return kHevcLevels[std::size(kHevcLevels) - 1];
}

} // namespace

const char* encoderName(ExportCodec codec) {
    switch (codec) {
    case ExportCodec::prores422HQ:
    case ExportCodec::prores4444:
        return "prores_aw";
    case ExportCodec::h264:
        return "libx264";
    case ExportCodec::hevc:
        return "libx265";
    }
    return "prores_aw";
}

const char* encoderPreset(ExportCodec codec) {
    switch (codec) {
    case ExportCodec::h264:
        // Measured at 1080p against "medium" at the same bit rate: 0.91 of the export's time
        // (0.87 of its processor time) and 0.92 of its memory, SSIM against the drawn frames
        // 0.99994 for both.
        return "faster";
    case ExportCodec::hevc:
        return "superfast";
    default:
        return nullptr;
    }
}

std::int64_t averageBitRate(ExportCodec codec, int width, int height, RateRatio rate) {
    const double pixels = static_cast<double>(static_cast<std::int64_t>(width) * height);
    switch (codec) {
    case ExportCodec::h264:
        return static_cast<std::int64_t>(rate.value() * pixels * 0.2);
    case ExportCodec::hevc:
        return static_cast<std::int64_t>(rate.value() * pixels * 0.12);
    default:
        return 0;
    }
}

int keyFrameInterval(RateRatio rate) {
    return static_cast<int>(std::round(rate.value()));
}

bool largeFrame(int width, int height) {
    return static_cast<std::int64_t>(width) * height > 2560 * 1440;
}

int encoderThreadCount(ExportCodec codec, int width, int height, int processors) {
    // Chosen by measurement per codec and size: the encoders' own choice (a thread per processor or
    // more, each with frames of its own) costs memory for nothing where the frames are large.
    switch (codec) {
    case ExportCodec::prores422HQ:
    case ExportCodec::prores4444:
        // The strip encoder's threads share one set of output buffers, so they cost no memory: one
        // per processor, beside the workers, which wait for free slots now and then. Measured
        // against one per processor the workers leave (medians of three): 0.93 of the time at
        // 2160p in ProRes 4444 with alpha and 0.97 at 1080p in ProRes 422 HQ on 15 processors,
        // 0.98 at 2160p and 0.89 at 1080p on eight.
        return std::max(1, processors);
    case ExportCodec::h264:
        // A thread per processor: x264 fills the time the workers leave. Measured at 1080p on eight
        // processors (fastest of four or five against the ffmpeg program): 4 threads 0.93 of its
        // time, 8 threads 0.81–0.85, 12 threads 0.80–0.86; on 15 processors 11 and 15 threads
        // 0.60–0.67. At 2160p each thread holds about 75 MiB (a picture and its half-pixel planes),
        // so at most eight there. Measured there on 15 processors with two drawing workers: 8
        // threads 1268 MiB, 11 threads 1486 MiB, 15 threads 1763 MiB, and with the lookahead threads
        // of encoderThreading 8 threads took 1.01 of the time of 15 (fastest of six); on eight
        // processors 8 threads took 0.82–0.88 of the ffmpeg program's time, 4 threads 1.09.
        return std::clamp(processors, 1, largeFrame(width, height) ? 8 : 16);
    case ExportCodec::hevc:
        // x265's worker pool: half as many threads again as processors, at most 16, as x265 itself
        // takes more threads than the processors it may use; a thread costs less than 1 MiB. Measured
        // against the ffmpeg program (x265's own 15 threads on this machine; fastest of four to six):
        // at 2160p on 15 processors a pool of 8 took 1.04 of its time, 12 and 16 0.87–0.89; on eight
        // processors 8 took 0.93, 12 0.82; at 1080p on eight processors 8 took 0.95–1.05, 12 and 15
        // 0.86–0.93.
        return std::clamp(processors * 3 / 2, 1, 16);
    }
    return 0;
}

std::string x264Parameters(int width, int height) {
    std::string params = "force-cfr=1";
    // x264 holds every frame of its lookahead (about 25 MiB each at 2160p): five instead of the
    // preset's 20 frames there. Measured with 8 threads on 15 processors, one frame ahead of the
    // lookahead: 1243 instead of 1683 MiB at the same speed (2.61 and 2.53 s, the fastest of
    // four), SSIM against the drawn frames 0.999839 instead of 0.999844.
    if (largeFrame(width, height)) params += ":rc-lookahead=5";
    return params;
}

std::string x265Parameters(int width, int height, RateRatio rate, std::int64_t bitRate) {
    std::string params = "log-level=error:open-gop=0";
    // x265 holds every frame of its lookahead (about 20 MiB each at 2160p): five instead of the
    // preset's ten there. Measured with 2 frame threads on 15 processors: 1267 instead of 1373 MiB
    // at the same speed (3.60 and 3.81 s, the fastest of four), SSIM against the drawn frames
    // 0.999770 instead of 0.999788.
    if (largeFrame(width, height)) params += ":rc-lookahead=5";
    const HevcLevel& level = hevcLevel(width, height, rate);
    if (bitRate > level.mainBitRate * 1000) {
        params += ":vbv-maxrate=" + std::to_string(level.mainBitRate) +
                  ":vbv-bufsize=" + std::to_string(level.mainBuffer);
    }
    return params;
}

std::string encoderThreading(ExportCodec codec, int width, int height, int threads) {
    switch (codec) {
    case ExportCodec::h264:
        // At 2160p x264's lookahead, which analyses every frame at half size, holds the other
        // threads up: half as many lookahead threads as encoder threads (x264 takes a sixth), which
        // cost no memory. And it keeps bframes + 1 frames ahead of the lookahead; two keep it busy,
        // and the stream stays the same byte for byte. Measured there with 8 threads on 15
        // processors (fastest of six): two frames ahead 1268 instead of 1316 MiB in the same time
        // (2.61 s), one frame 1243 MiB but 1.15 of the time; 4 lookahead threads 1.01 of the time
        // of 15 encoder threads (1763 MiB), x264's own one 1.10, SSIM against the drawn frames
        // 0.999839 for all three.
        if (!largeFrame(width, height)) return "";
        return "sync-lookahead=2:lookahead-threads=" + std::to_string(std::max(1, threads / 2));
    case ExportCodec::hevc: {
        const int pool = std::max(1, threads);
        return "pools=" + std::to_string(pool) +
               ":frame-threads=" + std::to_string(hevcFrameThreads(pool, width, height));
    }
    default:
        return "";
    }
}

// --- VideoFrame ---------------------------------------------------------------------------------

VideoFrame::VideoFrame() : frame_(av_frame_alloc()) {
    if (!frame_) throw std::bad_alloc();
}
VideoFrame::~VideoFrame() {
    av_frame_free(&frame_);
}
VideoFrame::VideoFrame(VideoFrame&& o) noexcept : frame_(o.frame_) {
    o.frame_ = nullptr;
}
VideoFrame& VideoFrame::operator=(VideoFrame&& o) noexcept {
    if (this != &o) {
        av_frame_free(&frame_);
        frame_ = o.frame_;
        o.frame_ = nullptr;
    }
    return *this;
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

// --- VideoWriter --------------------------------------------------------------------------------

namespace {

// The container writes through these onto the temporary file of the SafeFile (`opaque` is its
// descriptor): created exclusively by the SafeFile, so FFmpeg never opens a path itself.
int writeToFile(void* opaque, std::uint8_t* data, int size) {
    const int file = static_cast<int>(reinterpret_cast<std::intptr_t>(opaque));
    int written = 0;
    while (written < size) {
        const ssize_t n = ::write(file, data + written, static_cast<size_t>(size - written));
        if (n < 0) {
            if (errno == EINTR) continue;
            return AVERROR(errno);
        }
        written += static_cast<int>(n);
    }
    return size;
}

std::int64_t seekInFile(void* opaque, std::int64_t offset, int whence) {
    const int file = static_cast<int>(reinterpret_cast<std::intptr_t>(opaque));
    if (whence == AVSEEK_SIZE) {
        struct stat st {};
        if (::fstat(file, &st) != 0) return AVERROR(errno);
        return st.st_size;
    }
    const off_t at = ::lseek(file, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : static_cast<std::int64_t>(at);
}

constexpr int kIoBufferSize = 1 << 20;
// ProRes frames handed to the strip encoder and not yet muxed before append waits for the oldest.
constexpr int kProResFramesAhead = 4;

} // namespace

VideoWriter::VideoWriter(const std::filesystem::path& path, const VideoWriterSettings& settings)
    : settings_(settings) {
    quietLogging();
    const bool prores = isProRes(settings.codec);
    const auto pixelFormat = pixelFormatFor(settings);
    format_ = {settings.width, settings.height, pixelFormat};
    const std::string file = path.string();

    AVFormatContext* container = nullptr;
    int ret = avformat_alloc_output_context2(&container, nullptr, prores ? "mov" : "mp4", file.c_str());
    formatContext_.reset(container);
    if (ret < 0 || !formatContext_)
        throw ExportError::setup(withReason("Videodatei kann nicht angelegt werden", ret));
    packet_.reset(av_packet_alloc());
    if (!packet_) throw ExportError::setup("Videodatei kann nicht angelegt werden (kein Speicher)");

    // The encoder first: a track that cannot be encoded must leave no file behind.
    const AVCodec* encoder = avcodec_find_encoder_by_name(encoderName(settings.codec));
    if (!encoder)
        throw ExportError::setup(std::string("Videospur wird nicht unterstützt. (") +
                                 encoderName(settings.codec) + " fehlt)");
    codec_.reset(avcodec_alloc_context3(encoder));
    AVStream* stream = avformat_new_stream(formatContext_.get(), nullptr);
    if (!codec_ || !stream) throw ExportError::setup("Videospur wird nicht unterstützt. (kein Speicher)");

    const RateRatio rate = settings.rate;
    codec_->width = settings.width;
    codec_->height = settings.height;
    codec_->pix_fmt = pixelFormat;
    codec_->sample_aspect_ratio = {1, 1};
    // The encoder counts in frames: its time base is the frame length, so that the stream's own
    // timing (the VUI of H.264) says the rate, and packets are rescaled to the container's ticks.
    codec_->time_base = {static_cast<int>(rate.denominator), rate.numerator};
    codec_->framerate = {rate.numerator, static_cast<int>(rate.denominator)};
    codec_->color_primaries = AVCOL_PRI_BT709;
    codec_->color_trc = AVCOL_TRC_BT709;
    codec_->colorspace = AVCOL_SPC_BT709;
    codec_->color_range = AVCOL_RANGE_MPEG;
    // Every frame is a whole picture; QuickTime then records it ('fiel'), which editors read.
    codec_->field_order = AV_FIELD_PROGRESSIVE;
    // ProRes frames are encoded in strips on the writer's own threads, never on this context.
    codec_->thread_count = prores ? 1 : settings.encoderThreads;
    if (formatContext_->oformat->flags & AVFMT_GLOBALHEADER) codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

    // Without a count x264 chooses its own; ProRes (the writer's own threads) and x265 (which takes
    // its pool from its parameters, as FFmpeg passes it no thread count) get the count for the active
    // processors.
    const int encoderThreads =
        settings.encoderThreads > 0 || settings.codec == ExportCodec::h264
            ? settings.encoderThreads
            : encoderThreadCount(settings.codec, settings.width, settings.height, activeProcessors());
    const std::string threading =
        encoderThreading(settings.codec, settings.width, settings.height, encoderThreads);
    AVDictionary* encoderOptions = nullptr;
    switch (settings.codec) {
    case ExportCodec::prores422HQ:
        codec_->profile = FF_PROFILE_PRORES_HQ;
        break;
    case ExportCodec::prores4444:
        codec_->profile = FF_PROFILE_PRORES_4444;
        break;
    case ExportCodec::h264:
        codec_->bit_rate = settings.bitRate;
        codec_->gop_size = settings.keyFrameInterval;
        av_dict_set(&encoderOptions, "preset", encoderPreset(settings.codec), 0);
        av_dict_set(&encoderOptions, "profile", "high", 0);
        av_dict_set(&encoderOptions, "coder", "1", 0); // CABAC
        // A constant rate, so that the stream's timing says so (fixed_frame_rate_flag): a stream
        // copied out of the container then still plays at its rate and reads as constant.
        av_dict_set(&encoderOptions, "x264-params",
                    joinedParameters(x264Parameters(settings.width, settings.height), threading).c_str(), 0);
        break;
    case ExportCodec::hevc:
        codec_->bit_rate = settings.bitRate;
        codec_->gop_size = settings.keyFrameInterval;
        av_dict_set(&encoderOptions, "preset", encoderPreset(settings.codec), 0);
        av_dict_set(&encoderOptions, "profile", "main", 0);
        // x265 writes to standard error itself, past FFmpeg's log level. Its pool and frame threads
        // are the export's (see encoderThreadCount): x265 would size them for every processor of the
        // machine, whichever it may run on.
        av_dict_set(&encoderOptions, "x265-params",
                    joinedParameters(x265Parameters(settings.width, settings.height, rate, settings.bitRate),
                                     threading)
                        .c_str(),
                    0);
        break;
    }
    // x265 does not survive running out of memory while it starts or encodes: it waits for ever on
    // threads that could not be made, or ends the process. Under an address-space limit it starts
    // only when what it will take is there.
    if (settings.codec == ExportCodec::hevc) {
        tameArenasUnderAddressLimit();
        const std::optional<std::uint64_t> left = addressSpaceLeft();
        if (left && *left < hevcAddressSpace(settings.width, settings.height, encoderThreads)) {
            av_dict_free(&encoderOptions);
            throw ExportError::setup(encoderCannotStart(settings.codec, germanReasonForErrno(ENOMEM)));
        }
    }
    ret = avcodec_open2(codec_.get(), encoder, &encoderOptions);
    av_dict_free(&encoderOptions);
    if (ret < 0) {
        // Encoders report a start that ran out of memory as invalid data; what is left says which.
        const std::optional<std::uint64_t> left = addressSpaceLeft();
        const bool outOfMemory = ret == AVERROR(ENOMEM) || (left && *left < (64u << 20));
        throw ExportError::setup(
            encoderCannotStart(settings.codec, outOfMemory ? germanReasonForErrno(ENOMEM) : avError(ret)));
    }

    ret = avcodec_parameters_from_context(stream->codecpar, codec_.get());
    if (ret < 0) throw ExportError::setup(withReason("Videospur wird nicht unterstützt.", ret));
    // Ticks of 1/numerator s in the container, so that every frame lasts exactly `denominator` ticks.
    stream->time_base = {1, rate.numerator};
    stream->avg_frame_rate = codec_->framerate;
    if (prores) {
        try {
            strips_ = std::make_unique<ProResStripEncoder>(encoder, *codec_, encoderThreads);
        } catch (const std::bad_alloc&) {
            throw ExportError::setup(encoderCannotStart(settings.codec, germanReasonForErrno(ENOMEM)));
        } catch (const std::system_error& e) {
            throw ExportError::setup(
                encoderCannotStart(settings.codec, germanReasonForErrno(e.code().value())));
        } catch (const std::runtime_error& e) {
            throw ExportError::setup(encoderCannotStart(settings.codec, germanReason(e)));
        }
        // The sample description's depth: 32 when the frames carry alpha, 24 otherwise.
        stream->codecpar->bits_per_coded_sample = settings.alpha ? 32 : 24;
    } else if (settings.codec == ExportCodec::hevc) {
        // 'hvc1': parameter sets only in the sample description, which Apple's players require;
        // FFmpeg's default 'hev1' is refused by them and by some editors.
        stream->codecpar->codec_tag = MKTAG('h', 'v', 'c', '1');
    }

    AVDictionary* muxerOptions = nullptr;
    av_dict_set_int(&muxerOptions, "video_track_timescale", rate.numerator, 0);
    if (settings.alpha) {
        av_dict_set(&muxerOptions, "movflags", "use_metadata_tags", 0);
        av_dict_set(&formatContext_->metadata, "alpha_mode",
                    std::string(rawValue(settings.alphaMode)).c_str(), 0);
    }

    try {
        file_ = std::make_unique<SafeFile>(path);
    } catch (const FileWriteError& error) {
        av_dict_free(&muxerOptions);
        throw ExportError::setup(std::string("Datei kann nicht angelegt werden (") + error.what() + ")");
    }
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(kIoBufferSize));
    if (buffer) {
        io_.reset(avio_alloc_context(buffer, kIoBufferSize, 1,
                                     reinterpret_cast<void*>(static_cast<std::intptr_t>(file_->descriptor())),
                                     nullptr, writeToFile, seekInFile));
        if (!io_) av_free(buffer);
    }
    if (!io_) {
        av_dict_free(&muxerOptions);
        throw ExportError::setup(withReason("Datei kann nicht angelegt werden", AVERROR(ENOMEM)));
    }
    io_->seekable = AVIO_SEEKABLE_NORMAL;
    formatContext_->pb = io_.get();
    formatContext_->flags |= AVFMT_FLAG_CUSTOM_IO;
    ret = avformat_write_header(formatContext_.get(), &muxerOptions);
    av_dict_free(&muxerOptions);
    if (ret < 0) throw ExportError::setup(ret == AVERROR_UNKNOWN ? "unbekannter Fehler" : avError(ret));
}

VideoWriter::~VideoWriter() = default;

void VideoWriter::FormatClose::operator()(AVFormatContext* c) const {
    // The output belongs to the writer (custom I/O); the container only lets go of it.
    c->pb = nullptr;
    avformat_free_context(c);
}
void VideoWriter::IoFree::operator()(AVIOContext* io) const {
    av_freep(&io->buffer);
    avio_context_free(&io);
}
void VideoWriter::CodecFree::operator()(AVCodecContext* c) const {
    avcodec_free_context(&c);
}
void VideoWriter::PacketFree::operator()(AVPacket* p) const {
    av_packet_free(&p);
}

namespace {

std::string frameNotWritten(std::int64_t frame, const std::string& reason) {
    std::string message = "Bild " + std::to_string(frame) + " konnte nicht geschrieben werden";
    if (!reason.empty()) message += " (" + reason + ")";
    return message;
}

} // namespace

void VideoWriter::fail(std::string message) {
    state_ = State::failed;
    throw ExportError::failed(std::move(message));
}

void VideoWriter::drain(std::optional<std::int64_t> appending) {
    // In the encoder's time base a frame lasts one tick.
    constexpr std::int64_t frameLength = 1;
    for (;;) {
        int ret = avcodec_receive_packet(codec_.get(), packet_.get());
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) return;
        if (ret < 0)
            fail(appending ? frameNotWritten(*appending, avError(ret))
                           : withReason("Datei konnte nicht abgeschlossen werden", ret));
        // The packet's own frame, counted from 0, for the message should it be refused.
        const std::int64_t frame = packet_->pts;
        // x265 leaves the decoding times of clips shorter than its B-frame delay (one or two frames)
        // undefined. A decoding time after the presentation time, further before it than any
        // encoder reorders, or not after the previous one is replaced by the next sane one.
        const std::int64_t pts = packet_->pts, dts = packet_->dts;
        if (pts != AV_NOPTS_VALUE && (dts == AV_NOPTS_VALUE || dts > pts || dts < pts - 16 * frameLength ||
                                      (lastDts_ && dts <= *lastDts_))) {
            if (!lastDts_)
                packet_->dts = pts;
            else if (*lastDts_ < pts)
                packet_->dts = std::min(pts, *lastDts_ + frameLength);
        }
        lastDts_ = packet_->dts;
        mux(frame);
    }
}

void VideoWriter::muxOldestProRes() {
    ProResStripEncoder::Encoded encoded = strips_->takeOldest();
    if (encoded.failure)
        fail(frameNotWritten(encoded.index,
                             *encoded.failure == 0 ? std::string() : avError(*encoded.failure)));
    if (av_new_packet(packet_.get(), static_cast<int>(encoded.bytes.size())) < 0)
        fail(frameNotWritten(encoded.index, avError(AVERROR(ENOMEM))));
    std::copy(encoded.bytes.begin(), encoded.bytes.end(), packet_->data);
    packet_->pts = packet_->dts = encoded.index;
    packet_->flags |= AV_PKT_FLAG_KEY;
    mux(encoded.index);
}

void VideoWriter::mux(std::int64_t frame) {
    AVStream* stream = formatContext_->streams[0];
    // Every frame lasts one frame length; the clip then ends at total × denominator ticks.
    packet_->duration = 1;
    av_packet_rescale_ts(packet_.get(), codec_->time_base, stream->time_base);
    packet_->stream_index = stream->index;
    if (rewrite_) {
        std::vector<std::uint8_t> bytes(packet_->data, packet_->data + packet_->size);
        if (!rewrite_(bytes)) {
            av_packet_unref(packet_.get());
            fail(frameNotWritten(frame, {}));
        }
        AVPacket* replaced = av_packet_alloc();
        const bool made = replaced && av_new_packet(replaced, static_cast<int>(bytes.size())) >= 0 &&
                          av_packet_copy_props(replaced, packet_.get()) >= 0;
        if (made) std::copy(bytes.begin(), bytes.end(), replaced->data);
        av_packet_unref(packet_.get());
        if (!made) {
            av_packet_free(&replaced);
            fail(frameNotWritten(frame, avError(AVERROR(ENOMEM))));
        }
        av_packet_move_ref(packet_.get(), replaced);
        av_packet_free(&replaced);
    }
    const int ret = av_interleaved_write_frame(formatContext_.get(), packet_.get()); // takes the reference
    if (ret < 0) fail(frameNotWritten(frame, avError(ret)));
}

void VideoWriter::refuseWhenClosed(const char* operation) const {
    if (state_ == State::closed)
        throw std::logic_error(std::string("VideoWriter::") + operation + " nach finish oder cancel");
}

void VideoWriter::append(VideoFrame& frame, std::int64_t index) {
    refuseWhenClosed("append");
    if (state_ == State::failed) throw ExportError::failed("Schreibfehler");
    AVFrame* f = frame.get();
    f->pts = index;
    f->pkt_duration = 1;
    if (strips_) {
        try {
            strips_->submit(f, index);
        } catch (const std::bad_alloc&) {
            fail(frameNotWritten(index, avError(AVERROR(ENOMEM))));
        }
        // A few frames ahead, so that the threads have the next frame's strips when this one's
        // run out.
        while (strips_->pending() > kProResFramesAhead) muxOldestProRes();
        return;
    }
    const int ret = avcodec_send_frame(codec_.get(), f);
    if (ret < 0) fail(frameNotWritten(index, avError(ret)));
    drain(index);
}

void VideoWriter::finish() {
    refuseWhenClosed("finish");
    if (state_ == State::failed) throw ExportError::failed("Datei konnte nicht abgeschlossen werden");
    int ret = 0;
    if (strips_) {
        while (strips_->pending() > 0) muxOldestProRes();
    } else {
        ret = avcodec_send_frame(codec_.get(), nullptr);
        if (ret < 0) fail(withReason("Datei konnte nicht abgeschlossen werden", ret));
        drain(std::nullopt);
    }
    state_ = State::closed; // nothing may be appended after the trailer
    ret = av_write_trailer(formatContext_.get());
    if (ret < 0) throw ExportError::failed(withReason("Datei konnte nicht abgeschlossen werden", ret));
    avio_flush(io_.get());
    if (io_->error < 0)
        throw ExportError::failed(withReason("Datei konnte nicht abgeschlossen werden", io_->error));
    try {
        file_->commit();
    } catch (const FileWriteError& error) {
        throw ExportError::failed(std::string("Datei konnte nicht abgeschlossen werden (") + error.what() +
                                  ")");
    }
}

void VideoWriter::cancel() {
    state_ = State::closed;
    strips_.reset(); // its threads finish the strip at hand and stop
    if (file_) file_->discard();
}

} // namespace kelvaron

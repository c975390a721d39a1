// The FFmpeg side of an export: container and encoder setup, the send/receive loop with packet
// rewrite, and finishing or abandoning the file.
#include "export/video_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include "export/encoder_policy.h"
#include "export/export_error.h"
#include "export/ffmpeg_reason.h"
#include "export/prores_strips.h"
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

std::string encoderCannotStart(ExportCodec codec, const std::string& reason) {
    return std::string("Der Encoder ") + encoderName(codec) + " kann nicht starten (" + reason + ")";
}

// An options dictionary that is freed on every way out.
struct Dictionary {
    AVDictionary* entries = nullptr;
    Dictionary() = default;
    Dictionary(const Dictionary&) = delete;
    Dictionary& operator=(const Dictionary&) = delete;
    ~Dictionary() { av_dict_free(&entries); }
};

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
    : settings_(settings), format_{settings.width, settings.height, pixelFormatFor(settings)} {
    quietLogging();
    createContainer(path);
    openEncoder();
    openOutput(path);
}

VideoWriter::~VideoWriter() = default;

void VideoWriter::createContainer(const std::filesystem::path& path) {
    AVFormatContext* container = nullptr;
    const int ret = avformat_alloc_output_context2(&container, nullptr, choice(settings_.codec).muxer,
                                                   path.string().c_str());
    formatContext_.reset(container);
    if (ret < 0 || !formatContext_)
        throw ExportError::setup(withReason("Videodatei kann nicht angelegt werden", ret));
    packet_.reset(av_packet_alloc());
    if (!packet_) throw ExportError::setup("Videodatei kann nicht angelegt werden (kein Speicher)");
}

void VideoWriter::openEncoder() {
    const ExportCodec codec = settings_.codec;
    const AVCodec* encoder = avcodec_find_encoder_by_name(encoderName(codec));
    if (!encoder)
        throw ExportError::setup(std::string("Videospur wird nicht unterstützt. (") + encoderName(codec) +
                                 " fehlt)");
    codec_.reset(avcodec_alloc_context3(encoder));
    if (!codec_) throw ExportError::setup("Videospur wird nicht unterstützt. (kein Speicher)");

    // The one place the thread count is decided: x264 takes it from the context, x265 from its
    // parameters (FFmpeg passes it none), and ProRes runs it as the strip encoder's own threads.
    const int threads =
        settings_.encoderThreads > 0
            ? settings_.encoderThreads
            : encoderThreadCount(codec, settings_.width, settings_.height, activeProcessorCount());
    describeTrack(threads);
    if (codec == ExportCodec::hevc && !hevcFitsAddressSpace(settings_.width, settings_.height, threads))
        throw ExportError::setup(encoderCannotStart(codec, germanReasonForErrno(ENOMEM)));

    Dictionary options;
    for (const auto& [name, value] :
         encoderOptions(codec, settings_.width, settings_.height, settings_.rate, settings_.bitRate, threads))
        av_dict_set(&options.entries, name.c_str(), value.c_str(), 0);
    const int ret = avcodec_open2(codec_.get(), encoder, &options.entries);
    if (ret < 0) {
        // Encoders report a start that ran out of memory as invalid data; what is left says which.
        const bool outOfMemory = ret == AVERROR(ENOMEM) || addressSpaceExhausted();
        throw ExportError::setup(
            encoderCannotStart(codec, outOfMemory ? germanReasonForErrno(ENOMEM) : avError(ret)));
    }
    addStream(encoder, threads);
}

void VideoWriter::describeTrack(int threads) {
    AVCodecContext* c = codec_.get();
    const RateRatio rate = settings_.rate;
    const bool prores = isProRes(settings_.codec);
    c->width = settings_.width;
    c->height = settings_.height;
    c->pix_fmt = static_cast<AVPixelFormat>(format_.pixelFormat);
    c->sample_aspect_ratio = {1, 1};
    // The encoder counts in frames: its time base is the frame length, so that the stream's own
    // timing (the VUI of H.264) says the rate, and packets are rescaled to the container's ticks.
    c->time_base = {static_cast<int>(rate.denominator), rate.numerator};
    c->framerate = {rate.numerator, static_cast<int>(rate.denominator)};
    c->color_primaries = AVCOL_PRI_BT709;
    c->color_trc = AVCOL_TRC_BT709;
    c->colorspace = AVCOL_SPC_BT709;
    c->color_range = AVCOL_RANGE_MPEG;
    // Every frame is a whole picture; QuickTime then records it ('fiel'), which editors read.
    c->field_order = AV_FIELD_PROGRESSIVE;
    // ProRes frames are encoded in strips on the writer's own threads, never on this context.
    c->thread_count = prores ? 1 : threads;
    if (formatContext_->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (prores) {
        c->profile =
            settings_.codec == ExportCodec::prores4444 ? FF_PROFILE_PRORES_4444 : FF_PROFILE_PRORES_HQ;
    } else {
        c->bit_rate = settings_.bitRate;
        c->gop_size = settings_.keyFrameInterval;
    }
}

void VideoWriter::addStream(const AVCodec* encoder, int threads) {
    AVStream* stream = avformat_new_stream(formatContext_.get(), nullptr);
    if (!stream) throw ExportError::setup("Videospur wird nicht unterstützt. (kein Speicher)");
    const int ret = avcodec_parameters_from_context(stream->codecpar, codec_.get());
    if (ret < 0) throw ExportError::setup(withReason("Videospur wird nicht unterstützt.", ret));
    // Ticks of 1/numerator s in the container, so that every frame lasts exactly `denominator` ticks.
    stream->time_base = {1, settings_.rate.numerator};
    stream->avg_frame_rate = codec_->framerate;
    if (isProRes(settings_.codec)) {
        try {
            strips_ = std::make_unique<ProResStripEncoder>(encoder, *codec_, threads);
        } catch (const std::bad_alloc&) {
            throw ExportError::setup(encoderCannotStart(settings_.codec, germanReasonForErrno(ENOMEM)));
        } catch (const std::system_error& e) {
            throw ExportError::setup(
                encoderCannotStart(settings_.codec, germanReasonForErrno(e.code().value())));
        } catch (const std::runtime_error& e) {
            throw ExportError::setup(encoderCannotStart(settings_.codec, germanReason(e)));
        }
        // The sample description's depth: 32 when the frames carry alpha, 24 otherwise.
        stream->codecpar->bits_per_coded_sample = settings_.alpha ? 32 : 24;
    } else if (settings_.codec == ExportCodec::hevc) {
        // 'hvc1': parameter sets only in the sample description, which Apple's players require;
        // FFmpeg's default 'hev1' is refused by them and by some editors.
        stream->codecpar->codec_tag = MKTAG('h', 'v', 'c', '1');
    }
}

void VideoWriter::openOutput(const std::filesystem::path& path) {
    Dictionary muxerOptions;
    av_dict_set_int(&muxerOptions.entries, "video_track_timescale", settings_.rate.numerator, 0);
    if (settings_.alpha) {
        av_dict_set(&muxerOptions.entries, "movflags", "use_metadata_tags", 0);
        av_dict_set(&formatContext_->metadata, "alpha_mode",
                    std::string(rawValue(settings_.alphaMode)).c_str(), 0);
    }

    try {
        file_ = std::make_unique<SafeFile>(path);
    } catch (const FileWriteError& error) {
        throw ExportError::setup(std::string("Datei kann nicht angelegt werden (") + error.what() + ")");
    }
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(kIoBufferSize));
    if (buffer) {
        io_.reset(avio_alloc_context(buffer, kIoBufferSize, 1,
                                     reinterpret_cast<void*>(static_cast<std::intptr_t>(file_->descriptor())),
                                     nullptr, writeToFile, seekInFile));
        if (!io_) av_free(buffer);
    }
    if (!io_) throw ExportError::setup(withReason("Datei kann nicht angelegt werden", AVERROR(ENOMEM)));
    io_->seekable = AVIO_SEEKABLE_NORMAL;
    formatContext_->pb = io_.get();
    formatContext_->flags |= AVFMT_FLAG_CUSTOM_IO;
    const int ret = avformat_write_header(formatContext_.get(), &muxerOptions.entries);
    if (ret < 0) throw ExportError::setup(ret == AVERROR_UNKNOWN ? "unbekannter Fehler" : avError(ret));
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
// The video writer on FFmpeg: a QuickTime or MPEG-4 file with one video stream in ProRes 422 HQ,
// ProRes 4444 (with or without alpha), H.264 or HEVC, BT.709-tagged, at an exact rational rate.
#pragma once

#include "export/av_handles.h"
#include "export/export_settings.h"
#include "export/video_frames.h"
#include "model/safe_file.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct AVCodec;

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
    // Threads of the encoder (for HEVC its worker pool, for ProRes the strip encoder's); 0 means
    // encoderThreadCount for the processors this process may use.
    int encoderThreads = 0;
};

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

    // The steps of the constructor: the container, then the encoder (a track that cannot be encoded
    // must leave no file behind), then the file and the header.
    void createContainer(const std::filesystem::path& path);
    void openEncoder();
    void openOutput(const std::filesystem::path& path);
    // Sets the encoder context's frame size, timing, colour tags and rate control.
    void describeTrack(int threads);
    // The track's stream in the container, described by the opened encoder.
    void addStream(const AVCodec* encoder, int threads);

    // Muxes every packet the encoder has ready; `appending` is the frame being appended, none
    // while finishing.
    void drain(std::optional<std::int64_t> appending);
    // Muxes the oldest ProRes frame of the strip encoder, waiting for it.
    void muxOldestProRes();
    // Muxes packet_, which holds frame `frame`'s bytes with its times in the encoder's time base.
    void mux(std::int64_t frame);
    void refuseWhenClosed(const char* operation) const;
    [[noreturn]] void fail(std::string message);

    VideoWriterSettings settings_;
    VideoFrameFormat format_;
    PacketRewrite rewrite_;
    // Destroyed in reverse order: the packet, the encoder, the container, its output on the file,
    // then the file (removing the temporary file unless it was committed).
    std::unique_ptr<SafeFile> file_;
    IoContextPtr io_;
    FormatContextPtr formatContext_;
    CodecContextPtr codec_;
    PacketPtr packet_;
    // ProRes: the encoders of the strips and their threads (codec_ then only describes the track).
    std::unique_ptr<ProResStripEncoder> strips_;
    std::optional<std::int64_t> lastDts_;
    State state_ = State::writing;
};

} // namespace kelvaron

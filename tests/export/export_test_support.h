// Helpers of the export tests: small renderers that draw straight into the bitmap, a scratch folder,
// and ffprobe / ffmpeg runs that read back what the exporter wrote.
#pragma once

#include "render/frame_renderer.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace kelvaron::testing {

// An opaque pattern: a dark blue field with a light square that moves with the time, so that every
// frame differs and a frame drawn at the wrong time would show.
class PatternRenderer : public FrameRenderer {
public:
    std::optional<RenderFailure> render(Bitmap& bitmap, int width, int height, double time, bool) override {
        std::vector<std::uint32_t> field(static_cast<size_t>(width), 0xFF203060u);
        std::vector<std::uint32_t> square = field;
        const int size = height / 4;
        const int left = static_cast<int>(time * 200) % std::max(1, width - size);
        for (int x = left; x < left + size; ++x) square[static_cast<size_t>(x)] = 0xFFF0E0C0u;
        for (int y = 0; y < height; ++y) {
            const auto& row = (y >= height / 2 - size / 2 && y < height / 2 + size / 2) ? square : field;
            std::memcpy(bitmap.data() + static_cast<size_t>(y) * bitmap.stride(), row.data(), row.size() * 4);
        }
        return std::nullopt;
    }
};

// A transparent background with an opaque disc in the centre (straight colour 40, 160, 220) and a
// half-transparent band across the top quarter (straight colour 200, 100, 50 at alpha 128), drawn
// premultiplied as every renderer draws.
class AlphaRenderer : public FrameRenderer {
public:
    static constexpr std::uint32_t kDisc = 0xFF28A0DCu;
    static constexpr int kBandAlpha = 128;
    static constexpr std::array<int, 3> kBandRGB{200, 100, 50};

    std::optional<RenderFailure> render(Bitmap& bitmap, int width, int height, double, bool) override {
        auto premul = [](int c) { return static_cast<std::uint32_t>((c * kBandAlpha + 127) / 255); };
        const std::uint32_t band = (static_cast<std::uint32_t>(kBandAlpha) << 24) |
                                   (premul(kBandRGB[0]) << 16) | (premul(kBandRGB[1]) << 8) |
                                   premul(kBandRGB[2]);
        const int cx = width / 2, cy = height / 2, r = height / 4;
        std::vector<std::uint32_t> row(static_cast<size_t>(width));
        for (int y = 0; y < height; ++y) {
            if (y >= height / 8 && y < height / 4) {
                std::fill(row.begin(), row.end(), band);
            } else {
                std::fill(row.begin(), row.end(), 0u);
                const int dy = y - cy;
                if (dy * dy < r * r) {
                    int half = 0;
                    while ((half + 1) * (half + 1) + dy * dy < r * r) ++half;
                    for (int x = cx - half; x <= cx + half; ++x) row[static_cast<size_t>(x)] = kDisc;
                }
            }
            std::memcpy(bitmap.data() + static_cast<size_t>(y) * bitmap.stride(), row.data(), row.size() * 4);
        }
        return std::nullopt;
    }
};

// A scratch folder of its own for each test, removed afterwards.
class ScratchDir {
public:
    ScratchDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "kelvaron-export-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp");
        path_ = tmpl;
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline std::string quoted(const std::filesystem::path& p) {
    std::string out = "'";
    for (char c : p.string()) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs a shell command and returns its standard output; `status` gets its exit status.
inline std::string run(const std::string& command, int* status = nullptr) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    const int rc = pclose(pipe);
    if (status) *status = rc;
    return out;
}

// ffprobe's view of the file: format, the first stream with counted frames, and packet flags.
inline nlohmann::json probe(const std::filesystem::path& file) {
    const std::string out =
        run("ffprobe -v error -count_frames -show_format -show_streams -of json " + quoted(file));
    return nlohmann::json::parse(out, nullptr, false);
}

// The key-frame flag of every packet, in decoding order.
inline std::vector<bool> keyFrames(const std::filesystem::path& file) {
    const std::string out =
        run("ffprobe -v error -select_streams v:0 -show_entries packet=flags -of csv=p=0 " + quoted(file));
    std::vector<bool> keys;
    size_t pos = 0;
    while (pos < out.size()) {
        size_t end = out.find('\n', pos);
        if (end == std::string::npos) end = out.size();
        if (end > pos) keys.push_back(out[pos] == 'K');
        pos = end + 1;
    }
    return keys;
}

// Decodes the whole file; true when ffmpeg read every frame without a word of complaint.
inline bool decodesCleanly(const std::filesystem::path& file) {
    int status = 0;
    const std::string out = run("ffmpeg -nostdin -v error -i " + quoted(file) + " -f null - 2>&1", &status);
    return status == 0 && out.empty();
}

// Frame `index` decoded to straight RGBA bytes, read with BT.709 limited-range coefficients.
inline std::vector<std::uint8_t> decodeRGBA(const std::filesystem::path& file, int index) {
    const std::string out =
        run("ffmpeg -nostdin -v error -i " + quoted(file) + " -vf 'select=eq(n\\," + std::to_string(index) +
            "),scale=in_color_matrix=bt709:in_range=tv' -frames:v 1 -f rawvideo -pix_fmt rgba -");
    return {out.begin(), out.end()};
}

// The checksum of every decoded frame, in presentation order; `seekTo` (seconds) starts the decoding
// with an exact seek, as an editor jumps to a frame. Decoding stops at the first error.
inline std::vector<std::string> frameChecksums(const std::filesystem::path& file,
                                               const std::string& seekTo = {}, int frames = 0) {
    std::string command = "ffmpeg -nostdin -v error -xerror ";
    if (!seekTo.empty()) command += "-ss " + seekTo + " ";
    command += "-i " + quoted(file);
    if (frames > 0) command += " -frames:v " + std::to_string(frames);
    const std::string out = run(command + " -map 0:v -f framemd5 - 2>/dev/null");
    std::vector<std::string> sums;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line[0] != '#') sums.push_back(line.substr(line.rfind(',') + 1));
    return sums;
}

// The syntax elements of the video stream's headers as FFmpeg's trace_headers filter reads them:
// every value of each element name, in stream order.
inline std::map<std::string, std::vector<long long>> headerFields(const std::filesystem::path& file) {
    const std::string out = run("ffmpeg -nostdin -hide_banner -xerror -i " + quoted(file) +
                                " -map 0:v -c copy -bsf:v trace_headers -f null - 2>&1");
    std::map<std::string, std::vector<long long>> fields;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        // "[trace_headers @ 0x…] 168          num_units_in_tick  0000…1001 = 1001"
        const size_t equals = line.rfind(" = ");
        const size_t bracket = line.find("] ");
        if (line.find("[trace_headers") != 0 || equals == std::string::npos || bracket == std::string::npos)
            continue;
        std::istringstream words(line.substr(bracket + 2, equals - bracket - 2));
        std::string position, name;
        if (!(words >> position >> name)) continue;
        fields[name].push_back(std::stoll(line.substr(equals + 3)));
    }
    return fields;
}

inline std::vector<std::uint8_t> readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline unsigned be16(const std::vector<std::uint8_t>& b, size_t at) {
    return (b[at] << 8) | b[at + 1];
}
inline std::uint32_t be32(const std::vector<std::uint8_t>& b, size_t at) {
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (b[at + 2] << 8) | b[at + 3];
}

// The bytes of the file's top-level 'moov' box (the movie header with every sample description).
inline std::vector<std::uint8_t> movieBox(const std::vector<std::uint8_t>& file) {
    size_t at = 0;
    while (at + 8 <= file.size()) {
        std::uint64_t size = be32(file, at);
        if (size == 1 && at + 16 <= file.size())
            size = (std::uint64_t{be32(file, at + 8)} << 32) | be32(file, at + 12);
        if (size < 8 || at + size > file.size()) break;
        if (std::memcmp(file.data() + at + 4, "moov", 4) == 0)
            return {file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(at + size)};
        at += size;
    }
    return {};
}

// The offset of the first box of type `type` inside `box` (a byte search suffices within the movie
// header of our files), or npos.
inline size_t findBox(const std::vector<std::uint8_t>& box, const char* type) {
    for (size_t i = 4; i + 4 <= box.size(); ++i)
        if (std::memcmp(box.data() + i, type, 4) == 0) return i - 4;
    return std::string::npos;
}

// The video packets of a file's first video stream, as stored.
inline std::vector<std::vector<std::uint8_t>> videoPackets(const std::filesystem::path& file) {
    std::vector<std::vector<std::uint8_t>> out;
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, file.c_str(), nullptr, nullptr) < 0) return out;
    if (avformat_find_stream_info(fmt, nullptr) >= 0) {
        int stream = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        AVPacket* pkt = av_packet_alloc();
        while (stream >= 0 && av_read_frame(fmt, pkt) >= 0) {
            if (pkt->stream_index == stream) out.emplace_back(pkt->data, pkt->data + pkt->size);
            av_packet_unref(pkt);
        }
        av_packet_free(&pkt);
    }
    avformat_close_input(&fmt);
    return out;
}

} // namespace kelvaron::testing

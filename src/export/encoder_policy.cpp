// The encoders' names, presets and parameters, thread counts, HEVC levels and the address-space
// guard of x265.
#include "export/encoder_policy.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <malloc.h>
#include <mutex>
#include <optional>
#include <sched.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace kelvaron {

namespace {

// Two x264 or x265 parameter lists as one; either may be empty.
std::string joinedParameters(const std::string& first, const std::string& second) {
    if (first.empty() || second.empty()) return first + second;
    return first + ":" + second;
}

// x265's worker pool is the encoder thread count of an HEVC export (see encoderThreadCount); frame
// threads as x265 itself would choose for that pool, at most two for large frames: each frame thread
// holds its own analysis of a whole picture, about 100 MiB at 2160p, and a third one there is no
// faster (figures in the README's export benchmark).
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

// What x265 takes with these settings, as found at 1080p and 4K: about 200 bytes a pixel (its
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

int activeProcessorCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

const char* encoderName(ExportCodec codec) {
    return choice(codec).encoder;
}

const char* encoderPreset(ExportCodec codec) {
    return choice(codec).preset;
}

std::int64_t averageBitRate(ExportCodec codec, int width, int height, RateRatio rate) {
    const double pixels = static_cast<double>(static_cast<std::int64_t>(width) * height);
    return static_cast<std::int64_t>(rate.value() * pixels * choice(codec).bitsPerPixel);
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
        // per processor, beside the workers, which wait for free slots now and then; this is
        // faster than one per processor the workers leave (figures in the README).
        return std::max(1, processors);
    case ExportCodec::h264:
        // A thread per processor: x264 fills the time the workers leave. At 2160p each thread
        // holds about 75 MiB (a picture and its half-pixel planes), so at most eight there, which
        // with the lookahead threads of encoderThreading are as fast as more (figures in the README).
        return std::clamp(processors, 1, largeFrame(width, height) ? 8 : 16);
    case ExportCodec::hevc:
        // x265's worker pool: half as many threads again as processors, at most 16, as x265 itself
        // takes more threads than the processors it may use; a thread costs less than 1 MiB, and
        // such a pool beats x265's own choice (figures in the README).
        return std::clamp(processors * 3 / 2, 1, 16);
    }
    return 0;
}

std::string x264Parameters(int width, int height) {
    std::string params = "force-cfr=1";
    // x264 holds every frame of its lookahead (about 25 MiB each at 2160p): five instead of the
    // preset's 20 frames there save a quarter of the export's memory at the same speed and all but
    // the same picture (figures in the README).
    if (largeFrame(width, height)) params += ":rc-lookahead=5";
    return params;
}

std::string x265Parameters(int width, int height, RateRatio rate, std::int64_t bitRate) {
    std::string params = "log-level=error:open-gop=0";
    // x265 holds every frame of its lookahead (about 20 MiB each at 2160p): five instead of the
    // preset's ten there save memory at the same speed and all but the same picture (figures in
    // the README).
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
        // and the stream stays the same byte for byte (figures in the README).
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

std::vector<std::pair<std::string, std::string>>
encoderOptions(ExportCodec codec, int width, int height, RateRatio rate, std::int64_t bitRate, int threads) {
    const std::string threading = encoderThreading(codec, width, height, threads);
    switch (codec) {
    case ExportCodec::h264:
        // force-cfr: a constant rate, so that the stream's timing says so (fixed_frame_rate_flag): a
        // stream copied out of the container then still plays at its rate and reads as constant.
        return {{"preset", encoderPreset(codec)},
                {"profile", "high"},
                {"coder", "1"}, // CABAC
                {"x264-params", joinedParameters(x264Parameters(width, height), threading)}};
    case ExportCodec::hevc:
        // x265 writes to standard error itself, past FFmpeg's log level. Its pool and frame threads
        // are the export's (see encoderThreadCount): x265 would size them for every processor of the
        // machine, whichever it may run on.
        return {{"preset", encoderPreset(codec)},
                {"profile", "main"},
                {"x265-params", joinedParameters(x265Parameters(width, height, rate, bitRate), threading)}};
    default:
        return {};
    }
}

bool hevcFitsAddressSpace(int width, int height, int poolThreads) {
    tameArenasUnderAddressLimit();
    const std::optional<std::uint64_t> left = addressSpaceLeft();
    return !left || *left >= hevcAddressSpace(width, height, poolThreads);
}

bool addressSpaceExhausted() {
    const std::optional<std::uint64_t> left = addressSpaceLeft();
    return left && *left < (64u << 20);
}

} // namespace kelvaron

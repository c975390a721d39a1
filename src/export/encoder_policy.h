// How the export drives its encoders: their names and presets, bit rates and key-frame intervals,
// the x264 and x265 parameters, the HEVC levels, the thread counts for the processors this process
// may use, and the guard that lets x265 start only where its memory is there.
#pragma once

#include "export/export_settings.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kelvaron {

// The processors this process may run on (at least 1), which every thread count of an export is
// sized for.
int activeProcessorCount();

// The encoder names and presets of the codec table (export_settings.h); the x264 and x265 presets,
// none for ProRes.
const char* encoderName(ExportCodec codec);
const char* encoderPreset(ExportCodec codec);

// The average bit rate of the codec table's bits per pixel and frame (H.264 0.2, HEVC 0.12, ProRes
// 0), truncated, and the key-frame interval K = the rate rounded half away from zero.
std::int64_t averageBitRate(ExportCodec codec, int width, int height, RateRatio rate);
int keyFrameInterval(RateRatio rate);

// Frames above 2560 × 1440 (2160p landscape or portrait), where the frames the encoders and the
// workers hold decide the memory of an export more than anything else.
bool largeFrame(int width, int height);

// The encoder threads of an export with `processors` active processors, beside its drawing workers;
// for HEVC the size of x265's worker pool.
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

// The private options of the H.264 or HEVC encoder (name, value), in the order they are set:
// preset, profile, CABAC for H.264, and the parameter list with the threading above. None for ProRes.
std::vector<std::pair<std::string, std::string>>
encoderOptions(ExportCodec codec, int width, int height, RateRatio rate, std::int64_t bitRate, int threads);

// x265 does not survive running out of memory while it starts or encodes: it waits for ever on
// threads that could not be made, or ends the process. False when this process runs under an
// address-space limit and less is left of it than an HEVC encoder of this size with this pool will
// take. Under a limit it first caps glibc's memory arenas for the whole process (mallopt), once: they
// would otherwise take most of the limit before the frames do.
bool hevcFitsAddressSpace(int width, int height, int poolThreads);

// Whether this process runs under an address-space limit and has all but used it up (less than
// 64 MiB left): encoders report a start that ran out of memory as invalid data, and this tells which.
bool addressSpaceExhausted();

} // namespace kelvaron

// ProRes frame syntax: a checker for one encoded frame, the rewrite that makes the frames of FFmpeg
// 5.1's ProRes encoders conform where editors depend on it (version, reserved header bits, alpha
// runs, alpha depth), and a reader of the alpha values as stored.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace kelvaron::ProResBitstream {

// What `check` found in one frame. When `error` is not empty the frame could not be read to the
// end; the fields before the fault are filled in, the slice counts cover the slices read so far.
struct FrameReport {
    std::string error; // German description of the first structural fault, empty when readable
    int width = 0;
    int height = 0;
    int version = 0;              // bitstream version of the frame header
    int chromaFormat = 0;         // 2 = 4:2:2, 3 = 4:4:4
    int interlaceMode = 0;        // 0 = progressive; 1, 2 = fields (not read further)
    std::uint8_t frameFlags = 0;  // byte 12 of the frame header as stored
    std::uint8_t alphaByte = 0;   // byte 17 of the frame header as stored
    int alphaBits = 0;            // 0 (no alpha), 8 or 16
    int slices = 0;               // slices of the picture
    int unterminatedSlices = 0;   // alpha data ends on a difference that no run code follows
    int slicesWithoutPadding = 0; // of those, the ones whose alpha data ends on a byte boundary
    bool sizesConsistent = false; // frame size, picture size and slice index agree with the bytes
    // 16-bit alpha that is 10-bit alpha moved up without filling the low six bits: every value a
    // multiple of 64, some at least 1024. Full opacity then reads 65472, not 65535.
    bool alphaUnscaled = false;

    // Version 1 exactly when the picture is 4:4:4 or carries alpha, else 0.
    bool versionConforms() const;
    // No reserved bit set in the frame flags and the alpha byte (0x00, 0x01 or 0x02).
    bool reservedBitsClear() const;
    // Readable, consistent, conforming header, every slice's alpha data terminated, alpha over the
    // full range of its depth.
    bool conforms() const;

    bool operator==(const FrameReport&) const = default;
};

// Thrown by `conform` and `alphaPlane` for a frame it cannot rewrite; what() is the German description.
class FrameError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads one frame (frame size, 'icpf', frame header, picture header, slice index, slice headers and
// the alpha data of every slice). Safe on any bytes: never reads outside `frame`, never throws
// (except std::bad_alloc).
FrameReport check(std::span<const std::uint8_t> frame);

// Returns the frame rewritten to conform: bitstream version 1 for 4:4:4 or alpha, reserved bits of
// the frame flags and the alpha byte cleared, and every slice whose alpha data ends on a difference
// given the run code after it (in the first padding bit, or in one more byte; then the slice's index
// entry, the picture size and the frame size grow by that byte). Unscaled 16-bit alpha is widened,
// a16 = a10 << 6 | a10 >> 4, and every slice's alpha coded anew (terminated, the sizes following),
// so that 0 stays 0 and full opacity becomes 65535. Everything else is copied unchanged, so the
// frame decodes to the same colours. A frame that already conforms comes back byte for byte. Throws
// FrameError for a frame that `check` cannot read, whose sizes disagree, that is interlaced, or
// whose slice cannot grow as needed. Pure function; safe from any thread. The video writer runs
// it on every ProRes packet as the encoder hands it over, before the muxer.
std::vector<std::uint8_t> conform(std::span<const std::uint8_t> frame);

// Joins the frames of horizontal strips of one picture, given from top to bottom, into the frame of
// the whole picture, as if it had been encoded at once: the frame header of the first strip with the
// summed height, one picture header, the strips' slice indexes and slices one after the other. Every
// strip but the last must be a whole number of macroblock rows high, and all must agree in width,
// slice size and every other header field (the quantiser a strip's encoder chose for each slice is
// its own, in the slice). Throws FrameError for a strip that `check` cannot read or whose sizes
// disagree, for strips that do not fit together, and when the picture has more slices than its
// index can count. Pure function; safe from any thread.
std::vector<std::uint8_t> join(std::span<const std::span<const std::uint8_t>> strips);

// The alpha values of the frame as stored (16 or 8 bits), row by row over width × height; empty
// for a frame without alpha. Throws FrameError for a frame that `check` cannot read.
std::vector<std::uint16_t> alphaPlane(std::span<const std::uint8_t> frame);

} // namespace kelvaron::ProResBitstream

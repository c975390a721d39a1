// Reading, checking and conforming one ProRes frame: frame header, picture header, slice index and
// the run-length coded alpha data of every slice, byte and bit exact.
#include "export/prores_bitstream.h"

#include <algorithm>
#include <bit>
#include <cstddef>

namespace kelvaron::ProResBitstream {

namespace {

// Byte offsets inside a frame. The frame begins with its size and the four bytes 'icpf'; the frame
// header follows at 8 and holds its own length in its first two bytes.
constexpr std::size_t kFrameHeaderAt = 8;
constexpr std::size_t kMinFrameHeader = 20;
constexpr std::size_t kVersionAt = kFrameHeaderAt + 2;
constexpr std::size_t kWidthAt = kFrameHeaderAt + 8;
constexpr std::size_t kHeightAt = kFrameHeaderAt + 10;
constexpr std::size_t kFrameFlagsAt = kFrameHeaderAt + 12;
constexpr std::size_t kAlphaByteAt = kFrameHeaderAt + 17;
constexpr std::size_t kMatrixFlagsAt = kFrameHeaderAt + 19;
// Frame flags: chroma format in bits 7–6 and interlace mode in bits 3–2; the rest is reserved.
constexpr std::uint8_t kFrameFlagsUsed = 0xCC;
// Alpha byte: the alpha channel type in the low four bits; the high four are reserved.
constexpr std::uint8_t kAlphaTypeBits = 0x0F;
constexpr std::size_t kMinPictureHeader = 8;
constexpr std::size_t kMinAlphaSliceHeader = 8;
// The run code that ends a slice's alpha data when its last value came as a difference: a single
// one bit ("no run"), as conforming encoders write it.
constexpr std::uint8_t kRunCodeByte = 0x80;

std::uint32_t readBE16(std::span<const std::uint8_t> b, std::size_t at) {
    return std::uint32_t(b[at]) << 8 | b[at + 1];
}

std::uint32_t readBE32(std::span<const std::uint8_t> b, std::size_t at) {
    return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 | std::uint32_t(b[at + 2]) << 8 |
           b[at + 3];
}

void writeBE16(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    b[at] = std::uint8_t(v >> 8);
    b[at + 1] = std::uint8_t(v);
}

void writeBE32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    b[at] = std::uint8_t(v >> 24);
    b[at + 1] = std::uint8_t(v >> 16);
    b[at + 2] = std::uint8_t(v >> 8);
    b[at + 3] = std::uint8_t(v);
}

// Most significant bit first, as ProRes packs its codes. Every read is checked against the end of
// the data by the caller through `left()`.
class BitReader {
public:
    explicit BitReader(std::span<const std::uint8_t> data) : data_(data), limit_(data.size() * 8) {}

    std::size_t position() const { return pos_; }
    std::size_t left() const { return limit_ - pos_; }

    // The next `n` bits (1 ≤ n ≤ 16, n ≤ left()) as an unsigned number.
    std::uint32_t read(int n) {
        if (have_ < n) refill();
        have_ -= n;
        pos_ += std::size_t(n);
        return std::uint32_t(window_ >> have_) & ((1u << n) - 1);
    }

    // True when every bit from the current position to the end is zero.
    bool restIsZero() const {
        if (pos_ >= limit_) return true;
        const std::size_t byte = pos_ >> 3;
        const std::uint8_t tail = std::uint8_t(data_[byte] << (pos_ & 7));
        if (tail != 0) return false;
        return std::all_of(data_.begin() + std::ptrdiff_t(byte) + 1, data_.end(),
                           [](std::uint8_t b) { return b == 0; });
    }

private:
    // Moves whole bytes into the window below the bits not yet read, as many as fit.
    void refill() {
        while (have_ <= 56 && next_ < data_.size()) {
            window_ = window_ << 8 | data_[next_++];
            have_ += 8;
        }
    }

    std::span<const std::uint8_t> data_;
    std::size_t limit_;
    std::size_t pos_ = 0;
    std::size_t next_ = 0;     // the first byte not yet in the window
    std::uint64_t window_ = 0; // the bits not yet read are its lowest `have_`
    int have_ = 0;
};

enum class AlphaEnd {
    run,        // the last values came as a run: complete
    terminated, // the last value came as a difference and the run code follows it
    padding,    // the last value came as a difference, only zero padding bits follow
    noPadding,  // the last value came as a difference on the very last bit of the data
    fault,      // the data cannot be read; see the message
};

// A value and how many times it stands in a row, in the order the slice stores its alpha.
struct AlphaRun {
    std::uint16_t value = 0;
    std::uint16_t count = 0;
};

struct AlphaWalk {
    AlphaEnd end = AlphaEnd::fault;
    std::size_t endBit = 0; // bit position right after the last difference (padding, noPadding)
    const char* fault = nullptr;
    std::uint32_t lowBits = 0; // the low six bits of every value, or-ed together
    std::uint32_t maximum = 0; // the largest value
};

// Walks the alpha data of one slice: `count` values, starting from the all-ones value. Each value
// is a difference to the one before, modulo 2^bits (a flag bit, then the difference in `bits`
// bits, or a short code of 4 or 7 bits: magnitude − 1, then the sign), and after each difference
// one bit says whether another difference follows (1) or a run of the same value (0, then 4 bits,
// or 4 zero bits and 11 bits). The data does not say where it ends: the count does. A difference
// that gives the last value is still followed by its code, the single bit 1 ("no run"); decoders
// read that code, and FFmpeg 5.1 leaves it out. `runs`, when given, receives the values.
AlphaWalk walkAlpha(std::span<const std::uint8_t> data, int count, int bits, std::vector<AlphaRun>* runs) {
    constexpr const char* kCut = "Alphadaten brechen vor dem letzten Wert ab";
    const int shortBits = bits == 16 ? 7 : 4;
    const std::uint32_t mask = (1u << bits) - 1;
    BitReader r(data);
    AlphaWalk walk;
    std::uint32_t value = mask;
    auto fault = [&](const char* why) {
        walk.end = AlphaEnd::fault;
        walk.fault = why;
        return walk;
    };
    int values = 0;
    for (;;) {
        if (r.left() < 1) return fault(kCut);
        const bool full = r.read(1);
        const int codeBits = full ? bits : shortBits;
        if (r.left() < std::size_t(codeBits)) return fault(kCut);
        const std::uint32_t code = r.read(codeBits);
        const std::uint32_t magnitude = (code + 2) >> 1;
        value = (full ? value + code : (code & 1) ? value - magnitude : value + magnitude) & mask;
        walk.lowBits |= value & 0x3F;
        walk.maximum = std::max(walk.maximum, value);
        if (runs) runs->push_back({std::uint16_t(value), 1});
        if (++values == count) break;
        if (r.left() < 1) return fault(kCut);
        if (r.read(1)) continue;
        if (r.left() < 4) return fault(kCut);
        std::uint32_t run = r.read(4);
        if (run == 0) {
            if (r.left() < 11) return fault(kCut);
            run = r.read(11);
        }
        if (run > std::uint32_t(count - values)) return fault("Alphalauf reicht über das Slice-Ende hinaus");
        if (runs) runs->back().count = std::uint16_t(runs->back().count + run);
        values += int(run);
        if (values == count) {
            walk.end = AlphaEnd::run;
            return walk;
        }
    }
    // The last value came as a difference. What follows decides whether the data is terminated.
    walk.endBit = r.position();
    if (r.left() == 0) {
        walk.end = AlphaEnd::noPadding;
        return walk;
    }
    if (r.restIsZero()) {
        walk.end = AlphaEnd::padding;
        return walk;
    }
    if (r.read(1)) {
        walk.end = AlphaEnd::terminated;
        return walk;
    }
    return fault("unerwartete Daten nach dem letzten Alphawert");
}

// Most significant bit first, appended to `out` in whole bytes; the last one padded with zero bits.
class BitWriter {
public:
    explicit BitWriter(std::vector<std::uint8_t>& out) : out_(out) {}

    // The low `n` bits of `value`, 1 ≤ n ≤ 24.
    void put(std::uint32_t value, int n) {
        pending_ = (pending_ << n) | (value & ((1u << n) - 1));
        count_ += n;
        if (count_ >= 32) {
            count_ -= 32;
            const std::uint32_t word = std::uint32_t(pending_ >> count_);
            const std::uint8_t bytes[4] = {std::uint8_t(word >> 24), std::uint8_t(word >> 16),
                                           std::uint8_t(word >> 8), std::uint8_t(word)};
            out_.insert(out_.end(), bytes, bytes + 4);
            pending_ &= (std::uint64_t(1) << count_) - 1;
        }
    }
    void flush() {
        while (count_ >= 8) {
            count_ -= 8;
            out_.push_back(std::uint8_t(pending_ >> count_));
        }
        if (count_ > 0) out_.push_back(std::uint8_t(pending_ << (8 - count_)));
        pending_ = 0;
        count_ = 0;
    }

private:
    std::vector<std::uint8_t>& out_;
    std::uint64_t pending_ = 0; // fewer than 32 bits between calls
    int count_ = 0;
};

// Codes the alpha of one slice as a conforming encoder does: every change of value as a difference
// (the short code where it reaches), every repetition as a run, and the run code "no run" after a
// last difference. Equal neighbouring runs must have been merged.
void encodeAlpha(const std::vector<AlphaRun>& runs, int bits, std::vector<std::uint8_t>& out) {
    const int shortBits = bits == 16 ? 7 : 4;
    const int reach = 1 << (shortBits - 1);
    const std::uint32_t mask = (1u << bits) - 1;
    BitWriter w(out);
    std::uint32_t previous = mask;
    for (const AlphaRun& run : runs) {
        int difference = int((run.value - previous) & mask);
        if (difference > int(mask) - reach) difference -= int(mask) + 1;
        if (difference == 0 || difference > reach || difference < -reach) {
            w.put(1, 1), w.put(std::uint32_t(difference) & mask, bits);
        } else {
            w.put(0, 1), w.put(std::uint32_t((std::abs(difference) - 1) << 1 | (difference < 0)), shortBits);
        }
        previous = run.value;
        const std::uint32_t repeats = run.count - 1u;
        if (repeats == 0)
            w.put(1, 1);
        else
            w.put(0, 1), w.put(repeats, repeats < 16 ? 4 : 15);
    }
    w.flush();
}

// 10-bit alpha moved up to 16 bits without filling the low six: the top bits repeated below, so
// that 0 stays 0, 1023 becomes 65535 and everything between spreads evenly.
std::uint16_t widenedAlpha(std::uint16_t shifted) {
    return std::uint16_t(shifted | shifted >> 10);
}

// One slice whose alpha data needs its run code.
struct Fix {
    int slice = 0;
    std::size_t sliceEnd = 0;  // frame offset right after the slice
    std::size_t bitOffset = 0; // frame bit offset of the padding bit (padding)
    bool extraByte = false;    // no padding bit left: one more byte
};

// Where one slice's alpha data lies and which pixels it covers.
struct AlphaSlice {
    std::size_t at = 0;         // frame offset of the slice
    std::size_t alphaAt = 0;    // frame offset of its alpha data
    std::size_t end = 0;        // frame offset right after the slice
    int mbX = 0;                // first macroblock column
    int mbY = 0;                // macroblock row
    int mbs = 0;                // macroblocks across
    std::vector<AlphaRun> runs; // its values as stored
};

struct Reading {
    FrameReport report;
    std::size_t pictureAt = 0;
    std::size_t indexAt = 0;
    std::size_t firstSliceAt = 0;
    std::vector<Fix> fixes;
    std::vector<AlphaSlice> alphaSlices;
};

std::string sliceFault(int slice, const char* what) {
    return "ProRes-Slice " + std::to_string(slice) + ": " + what;
}

Reading read(std::span<const std::uint8_t> frame, bool collectFixes) {
    Reading reading;
    FrameReport& rep = reading.report;
    const std::size_t size = frame.size();
    if (size < kFrameHeaderAt + kMinFrameHeader) {
        rep.error = "ProRes-Frame zu kurz (" + std::to_string(size) + " Bytes)";
        return reading;
    }
    if (frame[4] != 'i' || frame[5] != 'c' || frame[6] != 'p' || frame[7] != 'f') {
        rep.error = "ProRes-Frame ohne Kennung „icpf“";
        return reading;
    }
    const std::size_t frameHeader = readBE16(frame, kFrameHeaderAt);
    rep.version = int(readBE16(frame, kVersionAt));
    rep.width = int(readBE16(frame, kWidthAt));
    rep.height = int(readBE16(frame, kHeightAt));
    rep.frameFlags = frame[kFrameFlagsAt];
    rep.chromaFormat = rep.frameFlags >> 6;
    rep.interlaceMode = (rep.frameFlags >> 2) & 3;
    rep.alphaByte = frame[kAlphaByteAt];
    const int alphaType = rep.alphaByte & kAlphaTypeBits;
    rep.alphaBits = alphaType == 1 ? 8 : alphaType == 2 ? 16 : 0;

    if (frameHeader < kMinFrameHeader || frameHeader > size - kFrameHeaderAt) {
        rep.error = "ProRes-Frame-Kopf hat eine ungültige Länge (" + std::to_string(frameHeader) + " Bytes)";
        return reading;
    }
    if (rep.version > 1) {
        rep.error = "ProRes-Bitstromversion " + std::to_string(rep.version) + " wird nicht unterstützt";
        return reading;
    }
    if (rep.chromaFormat != 2 && rep.chromaFormat != 3) {
        rep.error = "ProRes-Frame mit unbekanntem Chroma-Format " + std::to_string(rep.chromaFormat);
        return reading;
    }
    if (rep.interlaceMode != 0) {
        rep.error = "ProRes-Frame ist halbbildkodiert; nur Vollbilder werden unterstützt";
        return reading;
    }
    if (alphaType > 2) {
        rep.error = "ProRes-Frame mit unbekanntem Alphakanal-Typ " + std::to_string(alphaType);
        return reading;
    }
    const int matrices = std::popcount(unsigned(frame[kMatrixFlagsAt] & 3));
    if (frameHeader < kMinFrameHeader + 64 * std::size_t(matrices)) {
        rep.error = "ProRes-Frame-Kopf zu kurz für seine Quantisierungsmatrizen";
        return reading;
    }
    if (rep.width == 0 || rep.height == 0) {
        rep.error = "ProRes-Frame ohne Bildgröße";
        return reading;
    }

    // Picture header: its length in the top five bits of its first byte, the picture size, the
    // slice count and the slice size as powers of two in macroblocks.
    const std::size_t pictureAt = kFrameHeaderAt + frameHeader;
    reading.pictureAt = pictureAt;
    if (size - pictureAt < kMinPictureHeader) {
        rep.error = "ProRes-Picture-Kopf ist unvollständig";
        return reading;
    }
    const std::size_t pictureHeader = frame[pictureAt] >> 3;
    if (pictureHeader < kMinPictureHeader || pictureHeader > size - pictureAt) {
        rep.error =
            "ProRes-Picture-Kopf hat eine ungültige Länge (" + std::to_string(pictureHeader) + " Bytes)";
        return reading;
    }
    const std::uint32_t pictureSize = readBE32(frame, pictureAt + 1);
    const int sliceCount = int(readBE16(frame, pictureAt + 5));
    const int log2SliceWidth = frame[pictureAt + 7] >> 4;
    const int log2SliceHeight = frame[pictureAt + 7] & 0x0F;
    if (log2SliceWidth > 3 || log2SliceHeight != 0) {
        rep.error = "ProRes-Slice-Größe " + std::to_string(1 << std::min(log2SliceWidth, 15)) + "×" +
                    std::to_string(1 << log2SliceHeight) + " Makroblöcke wird nicht unterstützt";
        return reading;
    }
    // Each macroblock row is cut into slices of the nominal width, and what is left at its right
    // end into slices of the next smaller powers of two.
    const int mbWidth = (rep.width + 15) / 16;
    const int mbHeight = (rep.height + 15) / 16;
    const int nominal = 1 << log2SliceWidth;
    const int perRow = (mbWidth >> log2SliceWidth) + std::popcount(unsigned(mbWidth & (nominal - 1)));
    const int expected = perRow * mbHeight;
    if (sliceCount != expected) {
        rep.error = "ProRes-Slice-Anzahl " + std::to_string(sliceCount) +
                    " passt nicht zur Bildgröße (erwartet " + std::to_string(expected) + ")";
        return reading;
    }
    rep.slices = sliceCount;
    const std::size_t indexAt = pictureAt + pictureHeader;
    reading.indexAt = indexAt;
    if (size - indexAt < 2 * std::size_t(sliceCount)) {
        rep.error = "ProRes-Slice-Tabelle ist unvollständig";
        return reading;
    }
    std::size_t slicesTotal = 0;
    for (int i = 0; i < sliceCount; ++i) slicesTotal += readBE16(frame, indexAt + 2 * std::size_t(i));
    const std::size_t firstSliceAt = indexAt + 2 * std::size_t(sliceCount);
    reading.firstSliceAt = firstSliceAt;
    if (slicesTotal > size - firstSliceAt) {
        rep.error = "ProRes-Slices reichen über das Frame-Ende hinaus";
        return reading;
    }
    const std::size_t pictureBytes = firstSliceAt + slicesTotal - pictureAt;
    rep.sizesConsistent =
        readBE32(frame, 0) == size && pictureSize == pictureBytes && firstSliceAt + slicesTotal == size;

    if (rep.alphaBits == 0) return reading;

    std::size_t sliceAt = firstSliceAt;
    int mbX = 0;
    int mbY = 0;
    int sliceMbs = nominal;
    std::uint32_t lowBits = 0, maximum = 0;
    for (int i = 0; i < sliceCount; ++i) {
        while (mbWidth - mbX < sliceMbs) sliceMbs >>= 1;
        const std::size_t sliceSize = readBE16(frame, indexAt + 2 * std::size_t(i));
        const auto slice = frame.subspan(sliceAt, sliceSize);
        const std::size_t header = slice.empty() ? 0 : slice[0] >> 3;
        if (header < kMinAlphaSliceHeader || header > sliceSize) {
            rep.error = sliceFault(i, "Kopf ist unvollständig");
            return reading;
        }
        const std::size_t planes = readBE16(slice, 2) + readBE16(slice, 4) + readBE16(slice, 6);
        if (planes > sliceSize - header) {
            rep.error = sliceFault(i, "Ebenengrößen übersteigen die Slice-Größe");
            return reading;
        }
        const std::size_t alphaAt = header + planes;
        if (alphaAt == sliceSize) {
            rep.error = sliceFault(i, "keine Alphadaten");
            return reading;
        }
        // The values are kept for a rewrite or a reading of the alpha, which need them all.
        std::vector<AlphaRun> runs;
        const AlphaWalk walk =
            walkAlpha(slice.subspan(alphaAt), 256 * sliceMbs, rep.alphaBits, collectFixes ? &runs : nullptr);
        if (walk.end == AlphaEnd::fault) {
            rep.error = sliceFault(i, walk.fault);
            return reading;
        }
        lowBits |= walk.lowBits;
        maximum = std::max(maximum, walk.maximum);
        if (collectFixes)
            reading.alphaSlices.push_back(
                {sliceAt, sliceAt + alphaAt, sliceAt + sliceSize, mbX, mbY, sliceMbs, std::move(runs)});
        if (walk.end == AlphaEnd::padding || walk.end == AlphaEnd::noPadding) {
            ++rep.unterminatedSlices;
            const bool extraByte = walk.end == AlphaEnd::noPadding;
            if (extraByte) ++rep.slicesWithoutPadding;
            if (collectFixes)
                reading.fixes.push_back(
                    {i, sliceAt + sliceSize, (sliceAt + alphaAt) * 8 + walk.endBit, extraByte});
        }
        sliceAt += sliceSize;
        mbX += sliceMbs;
        if (mbX == mbWidth) {
            mbX = 0;
            ++mbY;
            sliceMbs = nominal;
        }
    }
    // Values that only ever fill the top ten bits, up to at least the lowest one that a widening
    // would change (1024), are 10-bit alpha that was never widened.
    rep.alphaUnscaled = rep.alphaBits == 16 && lowBits == 0 && maximum >= 1024;
    return reading;
}

int conformingVersion(const FrameReport& r) {
    return r.chromaFormat == 3 || r.alphaBits != 0 ? 1 : 0;
}

} // namespace

bool FrameReport::versionConforms() const {
    return version == conformingVersion(*this);
}

bool FrameReport::reservedBitsClear() const {
    return (frameFlags & ~kFrameFlagsUsed) == 0 && (alphaByte & ~kAlphaTypeBits) == 0;
}

bool FrameReport::conforms() const {
    return error.empty() && sizesConsistent && versionConforms() && reservedBitsClear() &&
           unterminatedSlices == 0 && !alphaUnscaled;
}

FrameReport check(std::span<const std::uint8_t> frame) {
    return read(frame, false).report;
}

namespace {

void conformHeader(std::vector<std::uint8_t>& out, const FrameReport& rep) {
    writeBE16(out, kVersionAt, std::uint32_t(conformingVersion(rep)));
    out[kFrameFlagsAt] &= kFrameFlagsUsed;
    out[kAlphaByteAt] &= kAlphaTypeBits;
}

// Codes the alpha of every slice anew with widened values; the colour data stays as it was.
std::vector<std::uint8_t> widenAlpha(std::span<const std::uint8_t> frame, const Reading& reading) {
    const FrameReport& rep = reading.report;
    std::vector<std::uint8_t> out(frame.begin(), frame.begin() + std::ptrdiff_t(reading.firstSliceAt));
    out.reserve(frame.size() + frame.size() / 8);
    std::vector<AlphaRun> runs;
    for (std::size_t i = 0; i < reading.alphaSlices.size(); ++i) {
        const AlphaSlice& slice = reading.alphaSlices[i];
        runs = slice.runs;
        // Widening keeps different values different, but a stored difference of zero may have
        // split one value in two runs.
        std::size_t merged = 0;
        for (const AlphaRun& run : runs) {
            const AlphaRun widened{widenedAlpha(run.value), run.count};
            if (merged > 0 && runs[merged - 1].value == widened.value)
                runs[merged - 1].count = std::uint16_t(runs[merged - 1].count + widened.count);
            else
                runs[merged++] = widened;
        }
        runs.resize(merged);
        const std::size_t sliceStart = out.size();
        out.insert(out.end(), frame.begin() + std::ptrdiff_t(slice.at),
                   frame.begin() + std::ptrdiff_t(slice.alphaAt));
        encodeAlpha(runs, rep.alphaBits, out);
        const std::size_t size = out.size() - sliceStart;
        if (size > 0xFFFF) throw FrameError("ProRes-Slice " + std::to_string(i) + " wird zu groß");
        writeBE16(out, reading.indexAt + 2 * i, std::uint32_t(size));
    }
    if (out.size() > 0xFFFFFFFFu) throw FrameError("ProRes-Frame wird zu groß");
    writeBE32(out, reading.pictureAt + 1, std::uint32_t(out.size() - reading.pictureAt));
    writeBE32(out, 0, std::uint32_t(out.size()));
    conformHeader(out, rep);
    return out;
}

} // namespace

std::vector<std::uint8_t> conform(std::span<const std::uint8_t> frame) {
    const Reading reading = read(frame, true);
    const FrameReport& rep = reading.report;
    if (!rep.error.empty()) throw FrameError(rep.error);
    if (!rep.sizesConsistent) throw FrameError("ProRes-Größenangaben widersprechen sich");
    if (rep.alphaUnscaled) return widenAlpha(frame, reading);

    const std::size_t added = std::size_t(rep.slicesWithoutPadding);
    if (std::uint64_t(frame.size()) + added > 0xFFFFFFFFu) throw FrameError("ProRes-Frame wird zu groß");
    for (const Fix& fix : reading.fixes) {
        if (fix.extraByte && readBE16(frame, reading.indexAt + 2 * std::size_t(fix.slice)) == 0xFFFF)
            throw FrameError("ProRes-Slice " + std::to_string(fix.slice) +
                             " ist zu groß für den Abschlusscode");
    }

    std::vector<std::uint8_t> out;
    out.reserve(frame.size() + added);
    std::size_t copied = 0;
    for (const Fix& fix : reading.fixes) {
        if (!fix.extraByte) continue;
        out.insert(out.end(), frame.begin() + std::ptrdiff_t(copied),
                   frame.begin() + std::ptrdiff_t(fix.sliceEnd));
        out.push_back(kRunCodeByte);
        copied = fix.sliceEnd;
    }
    out.insert(out.end(), frame.begin() + std::ptrdiff_t(copied), frame.end());

    // Bytes inserted so far shift every later padding bit; the index and headers lie before all
    // slices and keep their offsets.
    std::size_t shift = 0;
    for (const Fix& fix : reading.fixes) {
        const std::size_t indexEntry = reading.indexAt + 2 * std::size_t(fix.slice);
        if (fix.extraByte) {
            writeBE16(out, indexEntry, readBE16(frame, indexEntry) + 1);
            ++shift;
        } else {
            out[fix.bitOffset / 8 + shift] |= std::uint8_t(0x80 >> (fix.bitOffset % 8));
        }
    }
    if (added != 0) {
        writeBE32(out, reading.pictureAt + 1, readBE32(frame, reading.pictureAt + 1) + std::uint32_t(added));
        writeBE32(out, 0, std::uint32_t(out.size()));
    }
    conformHeader(out, rep);
    return out;
}

std::vector<std::uint8_t> join(std::span<const std::span<const std::uint8_t>> strips) {
    if (strips.empty()) throw FrameError("Keine ProRes-Streifen zum Zusammensetzen");
    std::vector<Reading> readings;
    readings.reserve(strips.size());
    std::size_t slicesTotal = 0;
    std::uint32_t height = 0;
    for (std::size_t i = 0; i < strips.size(); ++i) {
        Reading reading = read(strips[i], false);
        const FrameReport& rep = reading.report;
        const std::string which = "ProRes-Streifen " + std::to_string(i) + ": ";
        if (!rep.error.empty()) throw FrameError(which + rep.error);
        if (!rep.sizesConsistent) throw FrameError(which + "Größenangaben widersprechen sich");
        if (i + 1 < strips.size() && rep.height % 16 != 0)
            throw FrameError(which + "nicht aus ganzen Makroblockzeilen");
        if (i > 0) {
            // Everything before the slice index but the height and the sizes must be the same.
            const Reading& first = readings.front();
            const auto a = strips[0], b = strips[i];
            const bool same =
                reading.pictureAt == first.pictureAt && reading.indexAt == first.indexAt &&
                std::equal(a.begin() + 4, a.begin() + std::ptrdiff_t(kHeightAt), b.begin() + 4) &&
                std::equal(a.begin() + std::ptrdiff_t(kHeightAt) + 2,
                           a.begin() + std::ptrdiff_t(first.pictureAt),
                           b.begin() + std::ptrdiff_t(kHeightAt) + 2) &&
                a[first.pictureAt] == b[reading.pictureAt] &&
                std::equal(a.begin() + std::ptrdiff_t(first.pictureAt) + 7,
                           a.begin() + std::ptrdiff_t(first.indexAt),
                           b.begin() + std::ptrdiff_t(reading.pictureAt) + 7);
            if (!same) throw FrameError(which + "passt nicht zu den anderen Streifen");
        }
        slicesTotal += std::size_t(rep.slices);
        height += std::uint32_t(rep.height);
        readings.push_back(std::move(reading));
    }
    if (slicesTotal > 0xFFFF) throw FrameError("ProRes-Bild hat zu viele Slices");
    if (height > 0xFFFF) throw FrameError("ProRes-Bild ist zu hoch");

    const Reading& first = readings.front();
    std::size_t size = first.firstSliceAt + 2 * (slicesTotal - std::size_t(first.report.slices));
    for (std::size_t i = 0; i < strips.size(); ++i) size += strips[i].size() - readings[i].firstSliceAt;
    if (size > 0xFFFFFFFFu) throw FrameError("ProRes-Frame wird zu groß");

    std::vector<std::uint8_t> out;
    out.reserve(size);
    out.insert(out.end(), strips[0].begin(), strips[0].begin() + std::ptrdiff_t(first.indexAt));
    for (std::size_t i = 0; i < strips.size(); ++i)
        out.insert(out.end(), strips[i].begin() + std::ptrdiff_t(readings[i].indexAt),
                   strips[i].begin() + std::ptrdiff_t(readings[i].firstSliceAt));
    for (std::size_t i = 0; i < strips.size(); ++i)
        out.insert(out.end(), strips[i].begin() + std::ptrdiff_t(readings[i].firstSliceAt), strips[i].end());
    writeBE32(out, 0, std::uint32_t(out.size()));
    writeBE16(out, kHeightAt, height);
    writeBE32(out, first.pictureAt + 1, std::uint32_t(out.size() - first.pictureAt));
    writeBE16(out, first.pictureAt + 5, std::uint32_t(slicesTotal));
    return out;
}

std::vector<std::uint16_t> alphaPlane(std::span<const std::uint8_t> frame) {
    const Reading reading = read(frame, true);
    const FrameReport& rep = reading.report;
    if (!rep.error.empty()) throw FrameError(rep.error);
    std::vector<std::uint16_t> plane;
    if (rep.alphaBits == 0) return plane;
    plane.resize(std::size_t(rep.width) * std::size_t(rep.height));
    for (const AlphaSlice& slice : reading.alphaSlices) {
        const std::vector<AlphaRun>& runs = slice.runs;
        // The slice's values run row by row over its 16 lines; what lies outside the picture is fill.
        const int across = 16 * slice.mbs;
        int index = 0;
        for (const AlphaRun& run : runs) {
            for (int n = 0; n < run.count; ++n, ++index) {
                const int x = slice.mbX * 16 + index % across;
                const int y = slice.mbY * 16 + index / across;
                if (x < rep.width && y < rep.height)
                    plane[std::size_t(y) * std::size_t(rep.width) + std::size_t(x)] = run.value;
            }
        }
    }
    return plane;
}

} // namespace kelvaron::ProResBitstream

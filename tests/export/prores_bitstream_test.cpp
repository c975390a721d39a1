// The ProRes frame checker and rewrite on real frames of both FFmpeg ProRes encoders (alpha patterns
// chosen to end slices on a difference, on a byte boundary, on runs) and on hand-made broken frames.
#include "export/prores_bitstream.h"
#include "export/prores_strips.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

namespace kelvaron {
namespace {

namespace PB = ProResBitstream;
using Bytes = std::vector<std::uint8_t>;
// Alpha of the source picture, 10 bits, at pixel (x, y).
using AlphaFn = std::function<int(int x, int y)>;

struct CodecContextFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
using CodecContext = std::unique_ptr<AVCodecContext, CodecContextFree>;
using Frame = std::unique_ptr<AVFrame, FrameFree>;
using Packet = std::unique_ptr<AVPacket, PacketFree>;

// One encoder set-up as the video writer may choose it.
struct Encoder {
    const char* name;       // FFmpeg encoder
    int alphaBits;          // 16, or 8 (prores_ks only); 0 for a picture without alpha
    std::uint8_t alphaByte; // what a conforming frame header says
};

const Encoder kKs16{"prores_ks", 16, 0x02};
const Encoder kKs8{"prores_ks", 8, 0x01};
const Encoder kAw16{"prores_aw", 16, 0x02};

// Luma and chroma get a smooth pattern of their own so that the colour planes are not trivial.
Frame makePicture(int width, int height, const AlphaFn& alpha, bool withAlpha) {
    Frame f(av_frame_alloc());
    f->format = withAlpha ? AV_PIX_FMT_YUVA444P10LE : AV_PIX_FMT_YUV422P10LE;
    f->width = width;
    f->height = height;
    f->color_primaries = AVCOL_PRI_BT709;
    f->color_trc = AVCOL_TRC_BT709;
    f->colorspace = AVCOL_SPC_BT709;
    EXPECT_EQ(av_frame_get_buffer(f.get(), 0), 0);
    const int chromaWidth = withAlpha ? width : (width + 1) / 2;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint16_t*>(f->data[0] + y * f->linesize[0]);
        for (int x = 0; x < width; ++x) row[x] = std::uint16_t(64 + (x * 5 + y * 3) % 876);
        for (int p = 1; p <= 2; ++p) {
            auto* c = reinterpret_cast<std::uint16_t*>(f->data[p] + y * f->linesize[p]);
            for (int x = 0; x < chromaWidth; ++x) c[x] = std::uint16_t(512 + ((x + p * y) % 200) - 100);
        }
        if (withAlpha) {
            auto* a = reinterpret_cast<std::uint16_t*>(f->data[3] + y * f->linesize[3]);
            for (int x = 0; x < width; ++x) a[x] = std::uint16_t(alpha(x, y));
        }
    }
    return f;
}

CodecContext openEncoder(const Encoder& e, int width, int height) {
    const AVCodec* codec = avcodec_find_encoder_by_name(e.name);
    EXPECT_NE(codec, nullptr) << e.name;
    CodecContext ctx(avcodec_alloc_context3(codec));
    ctx->width = width;
    ctx->height = height;
    ctx->time_base = AVRational{1, 25};
    ctx->framerate = AVRational{25, 1};
    ctx->pix_fmt = e.alphaBits ? AV_PIX_FMT_YUVA444P10LE : AV_PIX_FMT_YUV422P10LE;
    ctx->color_primaries = AVCOL_PRI_BT709;
    ctx->color_trc = AVCOL_TRC_BT709;
    ctx->colorspace = AVCOL_SPC_BT709;
    // One thread: the test runs under ThreadSanitizer, which cannot see into FFmpeg's own threads.
    ctx->thread_count = 1;
    if (std::string(e.name) == "prores_ks") {
        av_opt_set(ctx->priv_data, "profile", e.alphaBits ? "4444" : "hq", 0);
        if (e.alphaBits) av_opt_set_int(ctx->priv_data, "alpha_bits", e.alphaBits, 0);
    } else {
        ctx->profile = e.alphaBits ? FF_PROFILE_PRORES_4444 : FF_PROFILE_PRORES_HQ;
    }
    EXPECT_EQ(avcodec_open2(ctx.get(), codec, nullptr), 0) << e.name;
    return ctx;
}

// Encodes the pictures in order and returns one frame's bytes per picture.
std::vector<Bytes> encode(const Encoder& e, int width, int height, const std::vector<AlphaFn>& alphas) {
    CodecContext ctx = openEncoder(e, width, height);
    std::vector<Bytes> frames;
    Packet pkt(av_packet_alloc());
    auto drain = [&] {
        while (avcodec_receive_packet(ctx.get(), pkt.get()) == 0) {
            frames.emplace_back(pkt->data, pkt->data + pkt->size);
            av_packet_unref(pkt.get());
        }
    };
    for (std::size_t i = 0; i < alphas.size(); ++i) {
        Frame f = makePicture(width, height, alphas[i], e.alphaBits != 0);
        f->pts = std::int64_t(i);
        EXPECT_EQ(avcodec_send_frame(ctx.get(), f.get()), 0);
        drain();
    }
    avcodec_send_frame(ctx.get(), nullptr);
    drain();
    EXPECT_EQ(frames.size(), alphas.size());
    return frames;
}

Bytes encodeOne(const Encoder& e, int width, int height, const AlphaFn& alpha) {
    auto frames = encode(e, width, height, {alpha});
    return frames.empty() ? Bytes{} : frames.front();
}

// A decoded picture: its pixel format and every plane, row by row, without line padding.
struct Decoded {
    int format = -1;
    int bitDepth = 0;
    std::vector<std::vector<std::uint16_t>> planes;
    bool operator==(const Decoded&) const = default;
};

Decoded decode(const Bytes& frame, int width, int height, bool withAlpha) {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_PRORES);
    CodecContext ctx(avcodec_alloc_context3(codec));
    ctx->codec_tag = withAlpha ? MKTAG('a', 'p', '4', 'h') : MKTAG('a', 'p', 'c', 'h');
    ctx->width = width;
    ctx->height = height;
    ctx->thread_count = 1;
    EXPECT_EQ(avcodec_open2(ctx.get(), codec, nullptr), 0);
    Packet pkt(av_packet_alloc());
    EXPECT_EQ(av_new_packet(pkt.get(), int(frame.size())), 0);
    std::copy(frame.begin(), frame.end(), pkt->data);
    Decoded out;
    EXPECT_EQ(avcodec_send_packet(ctx.get(), pkt.get()), 0);
    Frame f(av_frame_alloc());
    if (avcodec_receive_frame(ctx.get(), f.get()) != 0) {
        ADD_FAILURE() << "decoder gave no picture";
        return out;
    }
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(AVPixelFormat(f->format));
    out.format = f->format;
    out.bitDepth = desc->comp[0].depth;
    for (int p = 0; p < av_pix_fmt_count_planes(AVPixelFormat(f->format)); ++p) {
        const int w = p == 1 || p == 2 ? AV_CEIL_RSHIFT(f->width, desc->log2_chroma_w) : f->width;
        std::vector<std::uint16_t> plane;
        for (int y = 0; y < f->height; ++y) {
            auto* row = reinterpret_cast<const std::uint16_t*>(f->data[p] + y * f->linesize[p]);
            plane.insert(plane.end(), row, row + w);
        }
        out.planes.push_back(std::move(plane));
    }
    return out;
}

// The slice layout of the frame syntax: 16 × 16 macroblocks, rows cut into slices of 8 macroblocks
// and what is left into 4, 2, 1. Calls `visit(x0, y0, widthInPixels)` for every slice in order.
void forEachSlice(int width, int height, const std::function<void(int, int, int)>& visit) {
    const int mbWidth = (width + 15) / 16;
    for (int mbY = 0; mbY < (height + 15) / 16; ++mbY) {
        int mbX = 0;
        int size = 8;
        while (mbX < mbWidth) {
            while (mbWidth - mbX < size) size >>= 1;
            visit(mbX * 16, mbY * 16, size * 16);
            mbX += size;
        }
    }
}

// Independent count of the slices whose alpha data the encoders end on a difference: those whose
// last two values differ. The encoders fill the slice area outside the picture by repeating its last
// column and row, and code 8-bit alpha from the top 8 of the 10 bits.
int slicesEndingOnADifference(int width, int height, const AlphaFn& alpha, int alphaBits) {
    int count = 0;
    auto coded = [&](int x, int y) {
        const int a = alpha(std::min(x, width - 1), std::min(y, height - 1));
        return alphaBits == 8 ? a >> 2 : a;
    };
    forEachSlice(width, height, [&](int x0, int y0, int w) {
        if (coded(x0 + w - 1, y0 + 15) != coded(x0 + w - 2, y0 + 15)) ++count;
    });
    return count;
}

// The last values of every 128-pixel slice set apart from the rest: `last` at its bottom-right
// corner, `secondLast` just before it, `base` everywhere else. `lastRow` gets the same tail: the
// bottom row of a picture whose height is no multiple of 16, which the encoders repeat downwards.
AlphaFn sliceTail(int base, int secondLast, int last, int lastRow = -1) {
    return [=](int x, int y) {
        if (y % 16 != 15 && y != lastRow) return base;
        if (x % 128 == 127) return last;
        if (x % 128 == 126) return secondLast;
        return base;
    };
}

// A soft-edged disc like a chart slice with its antialiased border, on a transparent background.
AlphaFn disc(int cx, int cy, double r) {
    return [=](int x, int y) {
        const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
        const double cover = std::clamp(r - d + 0.5, 0.0, 1.0);
        return int(std::lround(cover * 1023));
    };
}

struct Case {
    std::string name;
    Encoder encoder;
    int width;
    int height;
    AlphaFn alpha;
    int unpaddedSlices; // expected unterminated slices with no padding bit left; -1: any
};

std::string caseName(const testing::TestParamInfo<Case>& info) {
    return info.param.name;
}
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class EncodedFrame : public testing::TestWithParam<Case> {};

TEST_P(EncodedFrame, RewriteConformsAndDecodesToTheSamePicture) {
    const Case& c = GetParam();
    const Bytes original = encodeOne(c.encoder, c.width, c.height, c.alpha);
    ASSERT_FALSE(original.empty());

    // What FFmpeg 5.1 writes: version 0, reserved bits in the alpha byte, and no run code after a
    // slice's last difference. A newer FFmpeg would write conforming frames and fail this part.
    const PB::FrameReport before = PB::check(original);
    ASSERT_EQ(before.error, "");
    EXPECT_TRUE(before.sizesConsistent);
    EXPECT_EQ(before.width, c.width);
    EXPECT_EQ(before.height, c.height);
    EXPECT_EQ(before.chromaFormat, 3);
    EXPECT_EQ(before.alphaBits, c.encoder.alphaBits);
    EXPECT_EQ(before.version, 0);
    EXPECT_NE(before.alphaByte, c.encoder.alphaByte);
    const int expectedUnterminated =
        slicesEndingOnADifference(c.width, c.height, c.alpha, c.encoder.alphaBits);
    EXPECT_EQ(before.unterminatedSlices, expectedUnterminated);
    if (c.unpaddedSlices >= 0) {
        EXPECT_EQ(before.slicesWithoutPadding, c.unpaddedSlices);
    }
    EXPECT_FALSE(before.conforms());
    // prores_aw moves 10-bit alpha up to 16 bits without filling the low bits; prores_ks widens it.
    const bool unscaled = std::string(c.encoder.name) == "prores_aw";
    EXPECT_EQ(before.alphaUnscaled, unscaled);

    const Bytes rewritten = PB::conform(original);
    const PB::FrameReport after = PB::check(rewritten);
    EXPECT_EQ(after.error, "");
    EXPECT_TRUE(after.conforms());
    EXPECT_EQ(after.version, 1);
    EXPECT_EQ(after.alphaByte, c.encoder.alphaByte);
    EXPECT_EQ(after.frameFlags, 0xC0); // 4:4:4, progressive, no reserved bit
    EXPECT_EQ(after.unterminatedSlices, 0);
    EXPECT_FALSE(after.alphaUnscaled);
    EXPECT_EQ(after.slices, before.slices);
    if (!unscaled) {
        EXPECT_EQ(rewritten.size(), original.size() + std::size_t(before.slicesWithoutPadding));
    }
    EXPECT_EQ(PB::conform(rewritten), rewritten) << "a conforming frame comes back unchanged";

    const Decoded fromOriginal = decode(original, c.width, c.height, true);
    const Decoded fromRewritten = decode(rewritten, c.width, c.height, true);
    ASSERT_EQ(fromOriginal.planes.size(), 4u);
    ASSERT_EQ(fromRewritten.planes.size(), 4u);
    for (int p = 0; p < 3; ++p)
        EXPECT_TRUE(fromOriginal.planes[p] == fromRewritten.planes[p])
            << "the rewrite changed colour plane " << p;
    if (!unscaled) {
        EXPECT_TRUE(fromOriginal.planes[3] == fromRewritten.planes[3]);
    }
    // The alpha that comes back is the source alpha over the full range, as stored (16 or 8 bits)
    // and as FFmpeg decodes it (12 bits), so the walk also counted the values the decoder did.
    ASSERT_EQ(fromRewritten.bitDepth, 12);
    const std::vector<std::uint16_t> stored = PB::alphaPlane(rewritten);
    ASSERT_EQ(stored.size(), std::size_t(c.width * c.height));
    int wrong = 0, wrongStored = 0;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            const int a = c.alpha(x, y);
            const std::size_t at = std::size_t(y * c.width + x);
            const int a8 = a >> 2;
            const int decoded = c.encoder.alphaBits == 8 ? (a8 << 4 | a8 >> 4) : (a << 2 | a >> 8);
            const int kept = c.encoder.alphaBits == 8 ? a8 : (a << 6 | a >> 4);
            if (fromRewritten.planes[3][at] != decoded) ++wrong;
            if (stored[at] != kept) ++wrongStored;
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(wrongStored, 0);
}

// Frame widths of whole 128-pixel slices and with a remainder (slices of 4, 2, 1 macroblocks and a
// part-filled last macroblock); an odd height, whose last macroblock row the encoders fill by
// repetition; alpha whose slices end on a difference with padding bits left or exactly on a byte
// boundary (values chosen per encoder: diff, run, diff coded in 8 + 16 + 8 bits; in 8-bit alpha
// diff, run, diff, diff in 5 + 16 + 5 + 1 + 5); constant alpha, whose slices all end on a run.
INSTANTIATE_TEST_SUITE_P(
    ProResBitstream, EncodedFrame,
    testing::Values(Case{"ks_last_differs_256x32", kKs16, 256, 32, sliceTail(512, 512, 100), 0},
                    Case{"ks_last_differs_on_byte_boundary", kKs16, 256, 32, sliceTail(1022, 1022, 1021), 4},
                    Case{"ks_remainder_width_odd_height", kKs16, 200, 45, sliceTail(300, 300, 900, 44), 0},
                    Case{"ks_disc_1920x1080", kKs16, 1920, 1080, disc(900, 500, 400), -1},
                    Case{"ks_disc_remainder_odd", kKs16, 250, 71, disc(120, 40, 50), -1},
                    Case{"ks_constant", kKs16, 200, 45, [](int, int) { return 700; }, 0},
                    Case{"ks_transparent", kKs16, 256, 32, [](int, int) { return 0; }, 0},
                    Case{"ks8_last_differs", kKs8, 256, 32, sliceTail(512, 512, 100), 0},
                    Case{"ks8_last_differs_on_byte_boundary", kKs8, 256, 32, sliceTail(1017, 1013, 1009), 4},
                    Case{"ks8_disc_remainder_odd", kKs8, 250, 71, disc(120, 40, 50), -1},
                    Case{"aw_last_differs_256x32", kAw16, 256, 32, sliceTail(512, 512, 100), 0},
                    Case{"aw_last_differs_on_byte_boundary", kAw16, 256, 32, sliceTail(1023, 1023, 1022), 4},
                    Case{"aw_remainder_width_odd_height", kAw16, 200, 45, sliceTail(300, 300, 900, 44), 0},
                    Case{"aw_disc_1920x1080", kAw16, 1920, 1080, disc(900, 500, 400), -1},
                    Case{"aw_disc_remainder_odd", kAw16, 250, 71, disc(120, 40, 50), -1},
                    Case{"aw_constant", kAw16, 200, 45, [](int, int) { return 1023; }, 0}),
    caseName);

TEST(ProResBitstream, FrameWithoutAlphaKeepsVersionZeroAndLosesReservedBits) {
    const Encoder ks422{"prores_ks", 0, 0x00};
    const Bytes original = encodeOne(ks422, 200, 45, [](int, int) { return 0; });
    const PB::FrameReport before = PB::check(original);
    ASSERT_EQ(before.error, "");
    EXPECT_EQ(before.chromaFormat, 2);
    EXPECT_EQ(before.alphaBits, 0);
    EXPECT_TRUE(before.versionConforms());

    const Bytes rewritten = PB::conform(original);
    const PB::FrameReport after = PB::check(rewritten);
    EXPECT_TRUE(after.conforms());
    EXPECT_EQ(after.version, 0);
    EXPECT_EQ(after.alphaByte, 0x00);
    EXPECT_EQ(rewritten.size(), original.size());
    EXPECT_TRUE(decode(original, 200, 45, false) == decode(rewritten, 200, 45, false));
}

// --- Hand-made frames: one 16 × 16 picture, 4:4:4 with 16-bit alpha, one slice of 256 values. ---

class BitWriter {
public:
    void put(std::uint32_t value, int bits) {
        for (int i = bits - 1; i >= 0; --i) {
            if (used_ % 8 == 0) bytes_.push_back(0);
            if ((value >> i) & 1) bytes_.back() |= std::uint8_t(0x80 >> (used_ % 8));
            ++used_;
        }
    }
    void shortDiff(int code) { put(0, 1), put(std::uint32_t(code), 7); } // 16-bit alpha
    void run(int n) {
        put(0, 1);
        if (n < 16)
            put(std::uint32_t(n), 4);
        else
            put(std::uint32_t(n), 15);
    }
    Bytes bytes() const { return bytes_; }

private:
    Bytes bytes_;
    int used_ = 0;
};

void putBE16(Bytes& b, std::uint32_t v) {
    b.push_back(std::uint8_t(v >> 8)), b.push_back(std::uint8_t(v));
}
void putBE32(Bytes& b, std::uint32_t v) {
    putBE16(b, v >> 16), putBE16(b, v & 0xFFFF);
}

// A frame as FFmpeg 5.1's prores_ks lays it out: frame header of 20 bytes (version 0, alpha byte
// 0x42), picture header of 8, one index entry, one slice with `planes` bytes of colour data.
Bytes syntheticFrame(const Bytes& alpha, std::size_t planes = 3) {
    Bytes slice{0x40, 1};
    putBE16(slice, std::uint32_t(planes)), putBE16(slice, 0), putBE16(slice, 0);
    slice.resize(slice.size() + planes, 0x55);
    slice.insert(slice.end(), alpha.begin(), alpha.end());

    Bytes header;
    putBE16(header, 20), putBE16(header, 0);
    header.insert(header.end(), {'L', 'a', 'v', 'c'});
    putBE16(header, 16), putBE16(header, 16);
    header.insert(header.end(), {0xC0, 0, 1, 1, 1, 0x42, 0, 0});

    Bytes picture{0x40};
    putBE32(picture, std::uint32_t(8 + 2 + slice.size()));
    putBE16(picture, 1);
    picture.push_back(0x30);
    putBE16(picture, std::uint32_t(slice.size()));
    picture.insert(picture.end(), slice.begin(), slice.end());

    Bytes frame;
    putBE32(frame, std::uint32_t(8 + header.size() + picture.size()));
    frame.insert(frame.end(), {'i', 'c', 'p', 'f'});
    frame.insert(frame.end(), header.begin(), header.end());
    frame.insert(frame.end(), picture.begin(), picture.end());
    return frame;
}

// Alpha of 256 values: a first difference, a run of 254, a last difference: 8 + 16 + 8 bits.
Bytes alphaEndingOnByteBoundary() {
    BitWriter w;
    w.shortDiff(1), w.run(254), w.shortDiff(0);
    return w.bytes();
}

constexpr std::size_t kSliceIndexAt = 8 + 20 + 8;
constexpr std::size_t kPictureSizeAt = 8 + 20 + 1;

std::uint32_t be16(const Bytes& b, std::size_t at) {
    return std::uint32_t(b[at]) << 8 | b[at + 1];
}
std::uint32_t be32(const Bytes& b, std::size_t at) {
    return be16(b, at) << 16 | be16(b, at + 2);
}

TEST(ProResBitstream, LastDifferenceOnByteBoundaryGetsOneMoreByteAndEverySizeGrows) {
    const Bytes original = syntheticFrame(alphaEndingOnByteBoundary());
    const PB::FrameReport before = PB::check(original);
    ASSERT_EQ(before.error, "");
    EXPECT_TRUE(before.sizesConsistent);
    EXPECT_EQ(before.unterminatedSlices, 1);
    EXPECT_EQ(before.slicesWithoutPadding, 1);

    const Bytes rewritten = PB::conform(original);
    ASSERT_EQ(rewritten.size(), original.size() + 1);
    EXPECT_EQ(rewritten.back(), 0x80);
    EXPECT_EQ(be32(rewritten, 0), be32(original, 0) + 1);
    EXPECT_EQ(be32(rewritten, kPictureSizeAt), be32(original, kPictureSizeAt) + 1);
    EXPECT_EQ(be16(rewritten, kSliceIndexAt), be16(original, kSliceIndexAt) + 1);
    EXPECT_TRUE(std::equal(original.begin() + 40, original.end(), rewritten.begin() + 40));
    EXPECT_TRUE(PB::check(rewritten).conforms());
}

// Hand-made unscaled alpha: 0xFFC0 (a short difference of −63 from the start value) 100 times,
// split by a difference of zero into two runs, then 0x4000 as a full difference 105 times.
Bytes unscaledAlpha() {
    BitWriter w;
    w.shortDiff(62 << 1 | 1), w.run(99);
    w.put(1, 1), w.put(0, 16), w.run(50);
    w.put(1, 1), w.put(0x4040, 16), w.run(104);
    return w.bytes();
}

TEST(ProResBitstream, UnscaledAlphaIsWidenedAndRecoded) {
    const Bytes original = syntheticFrame(unscaledAlpha());
    const PB::FrameReport before = PB::check(original);
    ASSERT_EQ(before.error, "");
    EXPECT_TRUE(before.alphaUnscaled);
    EXPECT_EQ(before.unterminatedSlices, 0);
    EXPECT_FALSE(before.conforms());
    std::vector<std::uint16_t> expected(256, 0xFFC0);
    std::fill(expected.begin() + 151, expected.end(), 0x4000);
    EXPECT_EQ(PB::alphaPlane(original), expected);

    const Bytes rewritten = PB::conform(original);
    const PB::FrameReport after = PB::check(rewritten);
    EXPECT_TRUE(after.conforms()) << after.error;
    std::fill(expected.begin(), expected.begin() + 151, 0xFFFF);
    std::fill(expected.begin() + 151, expected.end(), 0x4010);
    EXPECT_EQ(PB::alphaPlane(rewritten), expected);
    // The colour bytes are kept; the alpha is coded anew: a zero difference to the start value
    // (17 bits), one run of 150 (16), a full difference (17), a run of 104 (16): 66 bits, 9 bytes.
    constexpr std::size_t sliceAt = kSliceIndexAt + 2;
    EXPECT_TRUE(std::equal(original.begin() + sliceAt, original.begin() + sliceAt + 8 + 3,
                           rewritten.begin() + sliceAt));
    EXPECT_EQ(rewritten.size(), sliceAt + 8 + 3 + 9u);
    EXPECT_EQ(be16(rewritten, kSliceIndexAt), 8 + 3 + 9u);
    EXPECT_EQ(be32(rewritten, kPictureSizeAt), 8 + 2 + 8 + 3 + 9u);
    EXPECT_EQ(be32(rewritten, 0), rewritten.size());
    EXPECT_EQ(PB::conform(rewritten), rewritten);
}

TEST(ProResBitstream, SliceThatCannotGrowIsRefused) {
    // 8 header bytes + 65523 bytes of colour + 4 bytes of alpha: the index entry is 0xFFFF already.
    const Bytes frame = syntheticFrame(alphaEndingOnByteBoundary(), 65523);
    ASSERT_EQ(PB::check(frame).slicesWithoutPadding, 1);
    try {
        PB::conform(frame);
        FAIL() << "no error";
    } catch (const PB::FrameError& e) {
        EXPECT_EQ(std::string(e.what()), "ProRes-Slice 0 ist zu groß für den Abschlusscode");
    }
}

struct Broken {
    std::string name;
    std::function<Bytes()> make;
    std::string error; // expected German text; empty: readable but sizes disagree
};

void PrintTo(const Broken& b, std::ostream* os) {
    *os << b.name;
}

class BrokenFrame : public testing::TestWithParam<Broken> {};

TEST_P(BrokenFrame, IsReportedAndNotRewritten) {
    const Broken& b = GetParam();
    const Bytes frame = b.make();
    const PB::FrameReport report = PB::check(frame);
    EXPECT_EQ(report.error, b.error);
    EXPECT_FALSE(report.conforms());
    if (b.error.empty()) {
        EXPECT_FALSE(report.sizesConsistent);
    }
    try {
        PB::conform(frame);
        ADD_FAILURE() << "no error";
    } catch (const PB::FrameError& e) {
        EXPECT_EQ(std::string(e.what()),
                  b.error.empty() ? "ProRes-Größenangaben widersprechen sich" : b.error);
    }
}

Bytes withByte(std::size_t at, std::uint8_t value) {
    Bytes f = syntheticFrame(alphaEndingOnByteBoundary());
    f[at] = value;
    return f;
}

Bytes withAlpha(const std::function<void(BitWriter&)>& write) {
    BitWriter w;
    write(w);
    return syntheticFrame(w.bytes());
}

INSTANTIATE_TEST_SUITE_P(
    ProResBitstream, BrokenFrame,
    testing::Values(Broken{"empty", [] { return Bytes{}; }, "ProRes-Frame zu kurz (0 Bytes)"},
                    Broken{"cut_in_frame_header",
                           [] {
                               Bytes f = syntheticFrame(alphaEndingOnByteBoundary());
                               f.resize(20);
                               return f;
                           },
                           "ProRes-Frame zu kurz (20 Bytes)"},
                    Broken{"no_icpf", [] { return withByte(5, 'x'); }, "ProRes-Frame ohne Kennung „icpf“"},
                    Broken{"version_2", [] { return withByte(11, 2); },
                           "ProRes-Bitstromversion 2 wird nicht unterstützt"},
                    Broken{"interlaced", [] { return withByte(20, 0xC4); },
                           "ProRes-Frame ist halbbildkodiert; nur Vollbilder werden unterstützt"},
                    Broken{"alpha_type_5", [] { return withByte(25, 0x05); },
                           "ProRes-Frame mit unbekanntem Alphakanal-Typ 5"},
                    Broken{"matrices_missing", [] { return withByte(27, 0x03); },
                           "ProRes-Frame-Kopf zu kurz für seine Quantisierungsmatrizen"},
                    Broken{"slice_count", [] { return withByte(8 + 20 + 6, 2); },
                           "ProRes-Slice-Anzahl 2 passt nicht zur Bildgröße (erwartet 1)"},
                    Broken{"slice_height", [] { return withByte(8 + 20 + 7, 0x31); },
                           "ProRes-Slice-Größe 8×2 Makroblöcke wird nicht unterstützt"},
                    Broken{"slice_past_end", [] { return withByte(kSliceIndexAt, 0x10); },
                           "ProRes-Slices reichen über das Frame-Ende hinaus"},
                    Broken{"plane_sizes", [] { return withByte(kSliceIndexAt + 2 + 3, 0x40); },
                           "ProRes-Slice 0: Ebenengrößen übersteigen die Slice-Größe"},
                    Broken{"run_past_end",
                           [] { return withAlpha([](BitWriter& w) { w.shortDiff(1), w.run(300); }); },
                           "ProRes-Slice 0: Alphalauf reicht über das Slice-Ende hinaus"},
                    Broken{"alpha_cut_short",
                           [] { return withAlpha([](BitWriter& w) { w.shortDiff(1), w.run(100); }); },
                           "ProRes-Slice 0: Alphadaten brechen vor dem letzten Wert ab"},
                    Broken{"data_after_last_value",
                           [] {
                               return withAlpha([](BitWriter& w) {
                                   w.shortDiff(1), w.run(254), w.shortDiff(0), w.put(1, 2);
                               });
                           },
                           "ProRes-Slice 0: unerwartete Daten nach dem letzten Alphawert"},
                    Broken{"frame_size_field", [] { return withByte(3, 0x01); }, ""},
                    Broken{"picture_size_field", [] { return withByte(kPictureSizeAt + 3, 0x01); }, ""}),
    [](const testing::TestParamInfo<Broken>& info) { return info.param.name; });

TEST(ProResBitstream, EveryCutOfARealFrameIsRefused) {
    const Bytes frame = encodeOne(kKs16, 64, 32, disc(30, 16, 12));
    ASSERT_TRUE(PB::check(frame).error.empty());
    for (std::size_t n = 0; n < frame.size(); ++n) {
        const Bytes cut(frame.begin(), frame.begin() + std::ptrdiff_t(n));
        const PB::FrameReport r = PB::check(cut);
        ASSERT_FALSE(r.conforms()) << n;
        EXPECT_THROW(PB::conform(cut), PB::FrameError) << n;
    }
}

// --- A clip through the QuickTime muxer and the ffmpeg program. ---

struct FormatFree {
    void operator()(AVFormatContext* f) const {
        if (f->pb) avio_closep(&f->pb);
        avformat_free_context(f);
    }
};

void writeMov(const std::filesystem::path& path, const AVCodecContext* enc,
              const std::vector<Bytes>& frames) {
    AVFormatContext* raw = nullptr;
    ASSERT_GE(avformat_alloc_output_context2(&raw, nullptr, "mov", path.c_str()), 0);
    std::unique_ptr<AVFormatContext, FormatFree> out(raw);
    AVStream* st = avformat_new_stream(out.get(), nullptr);
    ASSERT_GE(avcodec_parameters_from_context(st->codecpar, enc), 0);
    st->time_base = enc->time_base;
    ASSERT_GE(avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE), 0);
    ASSERT_GE(avformat_write_header(out.get(), nullptr), 0);
    Packet pkt(av_packet_alloc());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        ASSERT_EQ(av_new_packet(pkt.get(), int(frames[i].size())), 0);
        std::copy(frames[i].begin(), frames[i].end(), pkt->data);
        pkt->pts = pkt->dts = std::int64_t(i);
        pkt->duration = 1;
        pkt->flags |= AV_PKT_FLAG_KEY;
        pkt->stream_index = 0;
        av_packet_rescale_ts(pkt.get(), enc->time_base, st->time_base);
        ASSERT_EQ(av_interleaved_write_frame(out.get(), pkt.get()), 0);
    }
    ASSERT_EQ(av_write_trailer(out.get()), 0);
}

std::vector<Bytes> readMovPackets(const std::filesystem::path& path) {
    AVFormatContext* in = nullptr;
    std::vector<Bytes> frames;
    if (avformat_open_input(&in, path.c_str(), nullptr, nullptr) != 0) return frames;
    Packet pkt(av_packet_alloc());
    while (av_read_frame(in, pkt.get()) == 0) {
        frames.emplace_back(pkt->data, pkt->data + pkt->size);
        av_packet_unref(pkt.get());
    }
    avformat_close_input(&in);
    return frames;
}

// The frame checksums of the ffmpeg program, without its comment lines.
std::string framemd5(const std::filesystem::path& path) {
    const std::string cmd = "ffmpeg -v error -i '" + path.string() + "' -map 0:v -f framemd5 - 2>&1";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
    std::string out, line;
    char buf[512];
    while (pipe && std::fgets(buf, sizeof buf, pipe.get())) {
        line = buf;
        if (!line.starts_with("#")) out += line;
    }
    return out;
}

TEST(ProResBitstream, RewrittenClipDecodesWithFfmpegToTheSameFrames) {
    const int w = 320, h = 180;
    std::vector<AlphaFn> alphas;
    for (int i = 0; i < 5; ++i) alphas.push_back(disc(160, 90, 20.0 + 15.0 * i));
    alphas.push_back(sliceTail(512, 512, 100));
    CodecContext enc = openEncoder(kKs16, w, h);
    const std::vector<Bytes> original = encode(kKs16, w, h, alphas);
    std::vector<Bytes> rewritten;
    int unterminated = 0;
    for (const Bytes& f : original) {
        unterminated += PB::check(f).unterminatedSlices;
        rewritten.push_back(PB::conform(f));
    }
    ASSERT_GT(unterminated, 0) << "the clip must exercise the rewrite";

    const auto dir = std::filesystem::path(KELVARON_BINARY_DIR) / "test-output";
    std::filesystem::create_directories(dir);
    const auto before = dir / "prores_before.mov", after = dir / "prores_after.mov";
    writeMov(before, enc.get(), original);
    writeMov(after, enc.get(), rewritten);

    const std::vector<Bytes> read = readMovPackets(after);
    ASSERT_EQ(read.size(), rewritten.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i], rewritten[i]) << i;
        EXPECT_TRUE(PB::check(read[i]).conforms()) << i;
    }
    const std::string sumsBefore = framemd5(before);
    EXPECT_EQ(std::count(sumsBefore.begin(), sumsBefore.end(), '\n'), 6) << sumsBefore;
    EXPECT_EQ(framemd5(after), sumsBefore);
}

// --- Strips --------------------------------------------------------------------------------------

// Rows top … top + height − 1 of `full` as a picture of their own, sharing its pixels.
Frame rowsOf(const AVFrame* full, int top, int height) {
    Frame part(av_frame_alloc());
    EXPECT_EQ(av_frame_ref(part.get(), full), 0);
    for (int p = 0; p < AV_NUM_DATA_POINTERS && part->data[p]; ++p) part->data[p] += top * part->linesize[p];
    part->height = height;
    return part;
}

Bytes encodeConformed(const Encoder& e, const AVFrame* picture) {
    CodecContext ctx = openEncoder(e, picture->width, picture->height);
    Packet pkt(av_packet_alloc());
    EXPECT_EQ(avcodec_send_frame(ctx.get(), picture), 0);
    EXPECT_EQ(avcodec_receive_packet(ctx.get(), pkt.get()), 0);
    return PB::conform(Bytes(pkt->data, pkt->data + pkt->size));
}

const Encoder kAw422{"prores_aw", 0, 0x00};

// Strips encoded on their own and joined decode to exactly the strips' pictures one below the
// other, in a frame that conforms and says the whole height; 4:2:2 and 4:4:4 with alpha, a last
// strip of a part-filled macroblock row, strips of one row.
TEST(ProResStrips, JoinedStripsDecodeToTheStripsOneBelowTheOther) {
    struct Cut {
        Encoder encoder;
        int width;
        std::vector<int> heights;
    };
    const Cut cuts[] = {{kAw16, 200, {48, 16, 13}}, {kAw422, 1920, {512, 568}}, {kAw16, 64, {16}}};
    for (const Cut& cut : cuts) {
        int height = 0;
        for (int h : cut.heights) height += h;
        SCOPED_TRACE(std::to_string(cut.width) + "x" + std::to_string(height));
        const bool alpha = cut.encoder.alphaBits != 0;
        Frame whole = makePicture(cut.width, height, disc(cut.width / 2, height / 2, height / 3.0), alpha);
        std::vector<Bytes> strips;
        std::vector<Decoded> decoded;
        int top = 0;
        for (int h : cut.heights) {
            strips.push_back(encodeConformed(cut.encoder, rowsOf(whole.get(), top, h).get()));
            decoded.push_back(decode(strips.back(), cut.width, h, alpha));
            top += h;
        }
        const std::vector<std::span<const std::uint8_t>> parts(strips.begin(), strips.end());
        const Bytes joined = PB::join(parts);
        const PB::FrameReport report = PB::check(joined);
        EXPECT_TRUE(report.conforms()) << report.error;
        EXPECT_EQ(report.width, cut.width);
        EXPECT_EQ(report.height, height);
        const Decoded all = decode(joined, cut.width, height, alpha);
        ASSERT_EQ(all.planes.size(), decoded.front().planes.size());
        for (std::size_t p = 0; p < all.planes.size(); ++p) {
            std::vector<std::uint16_t> stacked;
            for (const Decoded& d : decoded)
                stacked.insert(stacked.end(), d.planes[p].begin(), d.planes[p].end());
            EXPECT_TRUE(all.planes[p] == stacked) << "plane " << p;
        }
    }
}

TEST(ProResStrips, StripsThatDoNotFitAreRefused) {
    Frame a = makePicture(64, 32, disc(30, 16, 10), true);
    Frame b = makePicture(80, 32, disc(30, 16, 10), true);
    const Bytes wide = encodeConformed(kAw16, a.get());
    const Bytes wider = encodeConformed(kAw16, b.get());
    const Bytes partRow = encodeConformed(kAw16, rowsOf(a.get(), 0, 24).get());
    const Bytes noAlpha = encodeConformed(kAw422, makePicture(64, 32, disc(30, 16, 10), false).get());
    Bytes cut = wide;
    cut.resize(cut.size() - 10);
    const std::vector<std::vector<Bytes>> refused = {
        {}, {wide, wider}, {partRow, wide}, {wide, noAlpha}, {wide, cut}};
    for (std::size_t i = 0; i < refused.size(); ++i) {
        const std::vector<std::span<const std::uint8_t>> parts(refused[i].begin(), refused[i].end());
        EXPECT_THROW(PB::join(parts), PB::FrameError) << i;
    }
    // The same strips in a fitting order are joined.
    const std::vector<std::span<const std::uint8_t>> fitting{wide, partRow};
    EXPECT_EQ(PB::check(PB::join(fitting)).height, 56);
}

// The strip encoder hands the frames back in order, each the whole picture: alpha exactly as given,
// colours as close to the source as the encoder gets on the whole picture.
TEST(ProResStrips, EncoderGivesWholeFramesInOrder) {
    struct Shape {
        Encoder encoder;
        int width, height, threads;
    };
    for (const Shape& s :
         {Shape{kAw16, 1920, 1080, 5}, Shape{kAw422, 1280, 720, 3}, Shape{kAw16, 96, 16, 4}}) {
        SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
        const bool alpha = s.encoder.alphaBits != 0;
        CodecContext like = openEncoder(s.encoder, s.width, s.height);
        ProResStripEncoder strips(like->codec, *like, s.threads);
        EXPECT_EQ(strips.strips(), std::min(2 * s.threads, (s.height + 15) / 16));
        std::vector<Frame> pictures;
        for (int i = 0; i < 3; ++i) {
            pictures.push_back(makePicture(s.width, s.height,
                                           disc(s.width / 3 + 40 * i, s.height / 2, s.height / 3.0), alpha));
            strips.submit(pictures.back().get(), 10 + i);
        }
        EXPECT_EQ(strips.pending(), 3);
        for (int i = 0; i < 3; ++i) {
            const ProResStripEncoder::Encoded e = strips.takeOldest();
            EXPECT_EQ(e.index, 10 + i);
            ASSERT_FALSE(e.failure);
            const PB::FrameReport report = PB::check(e.bytes);
            EXPECT_TRUE(report.conforms()) << report.error;
            EXPECT_EQ(report.height, s.height);
            const Decoded got = decode(e.bytes, s.width, s.height, alpha);
            const Decoded whole =
                decode(encodeConformed(s.encoder, pictures[i].get()), s.width, s.height, alpha);
            ASSERT_EQ(got.planes.size(), whole.planes.size());
            if (alpha) {
                EXPECT_TRUE(got.planes[3] == whole.planes[3]) << "alpha";
            }
            for (int p = 0; p < 3; ++p) {
                // Error against the source (10 bits, decoded at 10 or 12): no worse than the whole
                // picture's.
                const AVFrame* src = pictures[i].get();
                const int up = got.bitDepth - 10;
                const int w = p == 0 || alpha ? s.width : s.width / 2;
                int worstGot = 0, worstWhole = 0;
                for (int y = 0; y < s.height; ++y) {
                    auto* row = reinterpret_cast<const std::uint16_t*>(src->data[p] + y * src->linesize[p]);
                    for (int x = 0; x < w; ++x) {
                        const std::size_t at = std::size_t(y * w + x);
                        const int want = int(row[x]) << up;
                        worstGot = std::max(worstGot, std::abs(int(got.planes[p][at]) - want));
                        worstWhole = std::max(worstWhole, std::abs(int(whole.planes[p][at]) - want));
                    }
                }
                EXPECT_LE(worstGot, worstWhole) << "plane " << p;
            }
        }
        EXPECT_EQ(strips.pending(), 0);
    }
}

} // namespace
} // namespace kelvaron

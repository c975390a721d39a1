// The writer's rules and pixel work: bit rates and key-frame intervals, BT.709 conversion, the
// un-premultiplication of straight alpha, refused packets and a writer used after it was closed.
#include "export/encoder_policy.h"
#include "export/export_error.h"
#include "export/video_writer.h"
#include "export_test_support.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

namespace kelvaron {
// Reaches the writer's packet rewrite, which the writer otherwise chooses itself.
struct VideoWriterTestAccess {
    static void setPacketRewrite(VideoWriter& writer, PacketRewrite rewrite) {
        writer.rewrite_ = std::move(rewrite);
    }
};
} // namespace kelvaron

using namespace kelvaron;
using namespace kelvaron::testing;

namespace {

// A 1280 × 720 ProRes 422 HQ writer at 25 fps and a frame of the pattern for it.
VideoWriterSettings proresSettings() {
    VideoWriterSettings s;
    s.width = 1280;
    s.height = 720;
    return s;
}

VideoFrame patternFrame(VideoFramePool& pool, double time) {
    const VideoFrameFormat& format = pool.format();
    Bitmap bgra(format.width, format.height);
    PatternRenderer().render(bgra, format.width, format.height, time, false);
    FrameConverter converter(pool);
    VideoFrame frame;
    EXPECT_TRUE(converter.convert(bgra, frame));
    return frame;
}

} // namespace

TEST(VideoWriter, BitRatesAndKeyFrameIntervals) {
    struct Case {
        int width, height;
        FrameRate rate;
        std::int64_t h264, hevc;
        int k;
    };
    const Case cases[] = {
        {1920, 1080, FrameRate::fps25, 10368000, 6220800, 25},
        {1920, 1080, FrameRate::fps2997, 12429170, 7457502, 30},
        {3840, 2160, FrameRate::fps60, 99532800, 59719680, 60},
        {1280, 720, FrameRate::fps23976, 4419260, 2651556, 24},
        {1080, 1920, FrameRate::fps25, 10368000, 6220800, 25}, // portrait: the same rate
    };
    for (const Case& c : cases) {
        const RateRatio r = ratio(c.rate);
        EXPECT_EQ(averageBitRate(ExportCodec::h264, c.width, c.height, r), c.h264) << rawValue(c.rate);
        EXPECT_EQ(averageBitRate(ExportCodec::hevc, c.width, c.height, r), c.hevc) << rawValue(c.rate);
        EXPECT_EQ(averageBitRate(ExportCodec::prores422HQ, c.width, c.height, r), 0);
        EXPECT_EQ(keyFrameInterval(r), c.k);
    }
    const int k[] = {24, 24, 25, 30, 30, 50, 60, 60};
    for (size_t i = 0; i < allFrameRates.size(); ++i)
        EXPECT_EQ(keyFrameInterval(ratio(allFrameRates[i])), k[i]);
}

// Encoder threads: for ProRes what the drawing workers leave of the processors; for H.264 one per
// processor, at most eight at 2160p; for HEVC's pool one and a half per processor, at most 16.
TEST(VideoWriter, EncoderThreadCounts) {
    struct Case {
        ExportCodec codec;
        int width, height, processors, threads;
    };
    const Case cases[] = {
        {ExportCodec::prores422HQ, 1920, 1080, 15, 15},
        {ExportCodec::prores422HQ, 1920, 1080, 8, 8}, // taskset to eight processors
        {ExportCodec::prores422HQ, 3840, 2160, 15, 15},
        {ExportCodec::prores4444, 3840, 2160, 15, 15},
        {ExportCodec::prores4444, 3840, 2160, 2, 2},
        {ExportCodec::prores4444, 3840, 2160, 1, 1},
        {ExportCodec::h264, 1920, 1080, 15, 15},
        {ExportCodec::h264, 1920, 1080, 1, 1},
        {ExportCodec::h264, 3840, 2160, 15, 8},
        {ExportCodec::h264, 2160, 3840, 15, 8}, // portrait: the same pixels
        {ExportCodec::hevc, 3840, 2160, 15, 16},
        {ExportCodec::hevc, 1920, 1080, 8, 12},
        {ExportCodec::hevc, 1920, 1080, 1, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(encoderThreadCount(c.codec, c.width, c.height, c.processors), c.threads)
            << rawValue(c.codec) << " " << c.width << " × " << c.height << " on " << c.processors;
}

// Pure colours through the converter land where BT.709 limited range puts them (BT.601 would put red
// at Y 81 in 8 bits, BT.709 at 63); 10-bit formats keep the extra precision and alpha in full range.
TEST(VideoWriter, ConverterUsesBT709LimitedRange) {
    struct Colour {
        std::uint32_t argb;
        double y, cb, cr; // 8-bit BT.709 limited-range targets
    };
    // Y' = 0.2126 R + 0.7152 G + 0.0722 B; Cb = (B − Y') / 1.8556; Cr = (R − Y') / 1.5748.
    auto bt709 = [](std::uint32_t argb, double r, double g, double b) {
        const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
        return Colour{argb, 16 + 219 * y, 128 + 224 * (b - y) / 1.8556, 128 + 224 * (r - y) / 1.5748};
    };
    const Colour colours[] = {
        bt709(0xFFFF0000u, 1, 0, 0), bt709(0xFF00FF00u, 0, 1, 0), bt709(0xFF0000FFu, 0, 0, 1),
        bt709(0xFFFFFFFFu, 1, 1, 1), bt709(0xFF000000u, 0, 0, 0), bt709(0xFF808080u, 0.502, 0.502, 0.502),
    };
    const int w = 64, h = 16;
    for (int pixfmt : {AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUV422P10LE, AV_PIX_FMT_YUVA444P10LE}) {
        VideoFramePool pool({w, h, pixfmt});
        FrameConverter converter(pool);
        for (const Colour& c : colours) {
            Bitmap bgra(w, h);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) std::memcpy(bgra.data() + y * bgra.stride() + x * 4, &c.argb, 4);
            VideoFrame frame;
            ASSERT_TRUE(converter.convert(bgra, frame));
            AVFrame* f = frame.get();
            EXPECT_EQ(f->colorspace, AVCOL_SPC_BT709);
            EXPECT_EQ(f->color_primaries, AVCOL_PRI_BT709);
            EXPECT_EQ(f->color_trc, AVCOL_TRC_BT709);
            EXPECT_EQ(f->color_range, AVCOL_RANGE_MPEG);
            const bool tenBit = pixfmt != AV_PIX_FMT_YUV420P;
            auto sample = [&](int plane) -> double {
                return tenBit ? reinterpret_cast<const std::uint16_t*>(f->data[plane])[2] / 4.0
                              : f->data[plane][2];
            };
            EXPECT_NEAR(sample(0), c.y, 1.0) << std::hex << c.argb << " format " << pixfmt;
            EXPECT_NEAR(sample(1), c.cb, 1.0) << std::hex << c.argb << " format " << pixfmt;
            EXPECT_NEAR(sample(2), c.cr, 1.0) << std::hex << c.argb << " format " << pixfmt;
            if (pixfmt == AV_PIX_FMT_YUVA444P10LE) {
                EXPECT_EQ(reinterpret_cast<const std::uint16_t*>(f->data[3])[2], 1023);
            }
        }
    }
}

// A frame the encoder still holds is never written over: the next conversion takes new memory.
TEST(VideoWriter, ConverterNeverWritesIntoAFrameStillReferenced) {
    VideoFramePool pool({32, 8, AV_PIX_FMT_YUV420P});
    FrameConverter converter(pool);
    Bitmap black(32, 8);
    VideoFrame frame;
    ASSERT_TRUE(converter.convert(black, frame));
    AVFrame* held = av_frame_clone(frame.get());
    const std::uint8_t before = held->data[0][0];
    Bitmap white(32, 8);
    std::memset(white.data(), 0xFF, static_cast<size_t>(white.stride()) * 8);
    ASSERT_TRUE(converter.convert(white, frame));
    EXPECT_NE(frame.get()->data[0], held->data[0]);
    EXPECT_EQ(held->data[0][0], before);
    EXPECT_EQ(frame.get()->data[0][0], 235);
    av_frame_free(&held);
}

TEST(VideoWriter, UnpremultiplyRestoresStraightColours) {
    struct Case {
        std::uint32_t premultiplied, straight;
    };
    const Case cases[] = {
        {0x00000000u, 0x00000000u}, // fully transparent stays zero
        {0xFF123456u, 0xFF123456u}, // opaque is untouched
        {0x80643219u, 0x80C76432u}, // 100, 50, 25 at alpha 128: 199.2, 99.6, 49.8
        {0x01010101u, 0x01FFFFFFu}, // the smallest alpha
        {0x40404040u, 0x40FFFFFFu}, // a colour byte equal to alpha is full intensity
        {0x40FF0000u, 0x40FF0000u}, // invalid premultiplied input is capped, not wrapped
    };
    Bitmap b(static_cast<int>(std::size(cases)), 2);
    for (size_t i = 0; i < std::size(cases); ++i)
        for (int y = 0; y < 2; ++y)
            std::memcpy(b.data() + y * b.stride() + i * 4, &cases[i].premultiplied, 4);
    unpremultiply(b);
    for (size_t i = 0; i < std::size(cases); ++i)
        for (int y = 0; y < 2; ++y) EXPECT_EQ(b.pixel(static_cast<int>(i), y), cases[i].straight) << i;

    // Every alpha with every colour byte, in rows of 259 pixels (runs of eight and a remainder),
    // each row's start shifted so that transparent, opaque and mixed pixels share runs of eight.
    Bitmap all(259, 256);
    for (int a = 0; a < 256; ++a)
        for (int x = 0; x < all.width(); ++x) {
            std::uint8_t* p = all.data() + a * all.stride() + x * 4;
            const int alpha = (x + a) % 16 < 5 ? a : (x % 3 == 0 ? 0 : 255);
            p[0] = p[1] = p[2] = static_cast<std::uint8_t>((x * 7 + a) % 256);
            p[3] = static_cast<std::uint8_t>(alpha);
        }
    Bitmap expected(all.width(), all.height());
    std::memcpy(expected.data(), all.data(), static_cast<std::size_t>(all.stride()) * all.height());
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x) {
            std::uint8_t* p = expected.data() + y * expected.stride() + x * 4;
            const unsigned alpha = p[3];
            if (alpha == 0 || alpha == 255) continue;
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<std::uint8_t>(std::min(255u, (p[c] * 255u + alpha / 2) / alpha));
        }
    unpremultiply(all);
    EXPECT_EQ(std::memcmp(all.data(), expected.data(), static_cast<std::size_t>(all.stride()) * all.height()),
              0);
}

// A packet the rewrite refuses fails the frame it belongs to, counted from 0, with no reason given;
// a rewrite that keeps or changes the bytes is muxed as it says.
TEST(VideoWriter, ARefusedPacketIsReportedWithItsFrame) {
    ScratchDir dir;
    const std::filesystem::path file = dir / "clip.mov";
    {
        VideoWriter writer(file, proresSettings());
        VideoFramePool pool(writer.frameFormat());
        VideoWriterTestAccess::setPacketRewrite(writer, [](std::vector<std::uint8_t>&) { return false; });
        // The encoder may hand the packet over only with a later frame or when finishing.
        std::optional<ExportError> error;
        try {
            for (int i = 0; i < 5; ++i) {
                VideoFrame frame = patternFrame(pool, i / 25.0);
                writer.append(frame, i);
            }
            writer.finish();
        } catch (const ExportError& e) {
            error = e;
        }
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), ExportError::Kind::failed);
        EXPECT_STREQ(error->what(), "Export fehlgeschlagen: Bild 0 konnte nicht geschrieben werden");
        // The writer stays failed.
        VideoFrame frame = patternFrame(pool, 1);
        try {
            writer.append(frame, 25);
            ADD_FAILURE() << "no error";
        } catch (const ExportError& e) {
            EXPECT_STREQ(e.what(), "Export fehlgeschlagen: Schreibfehler");
        }
    }
    EXPECT_FALSE(std::filesystem::exists(file)); // a failed clip leaves nothing behind

    int seen = 0;
    {
        VideoWriter writer(file, proresSettings());
        VideoFramePool pool(writer.frameFormat());
        VideoWriterTestAccess::setPacketRewrite(writer, [&](std::vector<std::uint8_t>& bytes) {
            ++seen;
            return !bytes.empty();
        });
        for (int i = 0; i < 3; ++i) {
            VideoFrame frame = patternFrame(pool, i / 25.0);
            writer.append(frame, i);
        }
        writer.finish();
    }
    EXPECT_EQ(seen, 3);
    EXPECT_TRUE(decodesCleanly(file));
}

// append and finish after finish or cancel are the caller's mistake, not a write error.
TEST(VideoWriter, AClosedWriterRefusesMoreWork) {
    ScratchDir dir;
    for (bool cancelled : {false, true}) {
        SCOPED_TRACE(cancelled ? "cancelled" : "finished");
        const std::filesystem::path file = dir / (cancelled ? "cancelled.mov" : "finished.mov");
        VideoWriter writer(file, proresSettings());
        VideoFramePool pool(writer.frameFormat());
        VideoFrame frame = patternFrame(pool, 0);
        writer.append(frame, 0);
        if (cancelled)
            writer.cancel();
        else
            writer.finish();
        EXPECT_THROW(writer.append(frame, 1), std::logic_error);
        EXPECT_THROW(writer.finish(), std::logic_error);
        EXPECT_EQ(std::filesystem::exists(file), !cancelled);
        if (!cancelled) {
            EXPECT_EQ(frameChecksums(file).size(), 1u);
        }
    }
}

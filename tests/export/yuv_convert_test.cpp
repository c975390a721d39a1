// The one-pass BGRA → YUV conversion against libswscale converting the same pixels (bicubic, BT.709
// limited range, as the writer used to ask of it), on both instruction sets.
#include "export/yuv_convert.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <vector>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

using namespace kelvaron;

namespace {

// A picture with every kind of content a chart frame has and some it has not: flat fields, hard
// edges of saturated colours on one row or column, smooth ramps, noise (the worst case for rounding
// and for the chroma filter), translucent and transparent pixels, at the frame's edges too.
std::vector<std::uint8_t> testPicture(int width, int height, int stride) {
    std::vector<std::uint8_t> p(static_cast<std::size_t>(stride) * height);
    std::mt19937 random(7);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* q = p.data() + static_cast<std::size_t>(y) * stride + 4 * x;
            const unsigned n = random();
            if (x < width / 4) { // noise, alpha included
                for (int c = 0; c < 4; ++c) q[c] = static_cast<std::uint8_t>(n >> (8 * c));
            } else if (x < width / 2) { // ramps
                q[0] = static_cast<std::uint8_t>(x * 7), q[1] = static_cast<std::uint8_t>(y * 5);
                q[2] = static_cast<std::uint8_t>(x + y), q[3] = static_cast<std::uint8_t>(255 - y);
            } else { // saturated stripes, single rows and columns
                const bool stripe = (y % 5 == 0) || (x % 7 == 0) || y == 0 || y == height - 1;
                const std::uint32_t c = stripe ? 0xFFFF0000u >> (8 * ((x / 7 + y / 5) % 3)) : 0xFF000000u;
                for (int k = 0; k < 4; ++k) q[k] = static_cast<std::uint8_t>((c | 0xFF000000u) >> (8 * k));
            }
        }
    return p;
}

struct Format {
    YuvLayout layout;
    AVPixelFormat pixfmt;
};

// Largest difference, in code values, between our planes and libswscale's.
int largestDifference(const Format& f, int width, int height, SimdLevel level) {
    const int stride = width * 4 + 12; // rows not packed, as a wrapped bitmap may have them
    const std::vector<std::uint8_t> bgra = testPicture(width, height, stride);
    std::uint8_t* ours[4];
    std::uint8_t* theirs[4];
    int linesize[4];
    EXPECT_GE(av_image_alloc(ours, linesize, width, height, f.pixfmt, 64), 0);
    EXPECT_GE(av_image_alloc(theirs, linesize, width, height, f.pixfmt, 64), 0);

    SwsContext* sws = sws_getContext(width, height, AV_PIX_FMT_BGRA, width, height, f.pixfmt, SWS_BICUBIC,
                                     nullptr, nullptr, nullptr);
    const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
    sws_setColorspaceDetails(sws, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
    const std::uint8_t* src[4] = {bgra.data()};
    const int srcStride[4] = {stride};
    sws_scale(sws, src, srcStride, 0, height, theirs, linesize);
    sws_freeContext(sws);

    YuvPlanes planes;
    for (int i = 0; i < 4; ++i) planes.data[i] = ours[i], planes.linesize[i] = linesize[i];
    convertBgraToYuv(f.layout, bgra.data(), stride, width, height, planes, level);

    const bool eightBit = f.layout == YuvLayout::yuv420p;
    const int planeCount = f.layout == YuvLayout::yuva444p10 ? 4 : 3;
    int worst = 0;
    for (int plane = 0; plane < planeCount; ++plane) {
        const bool chroma = plane == 1 || plane == 2;
        const int w = chroma && f.layout != YuvLayout::yuv444p10 && f.layout != YuvLayout::yuva444p10
                          ? (width + 1) / 2
                          : width;
        const int h = chroma && eightBit ? (height + 1) / 2 : height;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::size_t at = static_cast<std::size_t>(y) * linesize[plane];
                const int a =
                    eightBit ? ours[plane][at + x] : reinterpret_cast<std::uint16_t*>(ours[plane] + at)[x];
                const int b = eightBit ? theirs[plane][at + x]
                                       : reinterpret_cast<std::uint16_t*>(theirs[plane] + at)[x];
                worst = std::max(worst, std::abs(a - b));
            }
    }
    av_freep(&ours[0]);
    av_freep(&theirs[0]);
    return worst;
}

} // namespace

TEST(YuvConvert, MatchesLibswscaleWithinOneCodeValue) {
    const Format formats[] = {{YuvLayout::yuv420p, AV_PIX_FMT_YUV420P},
                              {YuvLayout::yuv422p10, AV_PIX_FMT_YUV422P10LE},
                              {YuvLayout::yuv444p10, AV_PIX_FMT_YUV444P10LE},
                              {YuvLayout::yuva444p10, AV_PIX_FMT_YUVA444P10LE}};
    // Frame sizes of the export and small ones whose rows end inside a vector, with both edges'
    // repeated rows in the same chroma row. (libswscale shortens its filter for very few rows and filters
    // odd row counts with a ratio other than 2; no export has either, so they are left out.)
    const int sizes[][2] = {{1920, 1080}, {1080, 1920}, {70, 38}, {46, 16}};
    for (SimdLevel level : {SimdLevel::sse2, bestSimdLevel()})
        for (const Format& f : formats)
            for (const auto& size : sizes)
                EXPECT_LE(largestDifference(f, size[0], size[1], level), 1)
                    << simdLevelName(level) << " format " << static_cast<int>(f.layout) << " at " << size[0]
                    << " × " << size[1];
}

// Odd widths (no export has them) give the last pixel chroma of its own, the 4:4:4 formats as
// libswscale does.
TEST(YuvConvert, OddWidthsKeepTheLastPixel) {
    EXPECT_LE(largestDifference({YuvLayout::yuva444p10, AV_PIX_FMT_YUVA444P10LE}, 33, 9, bestSimdLevel()), 1);
    const int width = 5, height = 2;
    std::vector<std::uint8_t> bgra(static_cast<std::size_t>(width) * height * 4, 0);
    for (int y = 0; y < height; ++y) bgra[(y * width + 4) * 4 + 2] = 255; // the last column red
    std::uint16_t yPlane[10], u[6], v[6];
    YuvPlanes planes;
    planes.data[0] = reinterpret_cast<std::uint8_t*>(yPlane), planes.linesize[0] = width * 2;
    planes.data[1] = reinterpret_cast<std::uint8_t*>(u), planes.linesize[1] = 3 * 2;
    planes.data[2] = reinterpret_cast<std::uint8_t*>(v), planes.linesize[2] = 3 * 2;
    convertBgraToYuv(YuvLayout::yuv422p10, bgra.data(), width * 4, width, height, planes);
    EXPECT_EQ(v[0], 512);
    EXPECT_EQ(v[2], 512 + 448);     // red alone: Cr at its top
    EXPECT_EQ(yPlane[4], 64 + 186); // 876 × 0.2126, rounded
}

// The BGRA → YUV conversion of the video writer: fixed-point BT.709 coefficients, one pass over the
// frame per format, the row kernels compiled for AVX2 and for SSE2 and picked at run time.
#include "export/yuv_convert.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace kelvaron {

namespace {

// Q13 coefficient of `weight` × `scale`, rounded to the nearest.
constexpr int q13(double weight, double scale) {
    const double v = weight * scale * 8192.0;
    return static_cast<int>(v < 0 ? v - 0.5 : v + 0.5);
}

// BT.709: Y' = 0.2126 R + 0.7152 G + 0.0722 B, Cb = (B − Y') / 1.8556, Cr = (R − Y') / 1.5748.
// Green's weight is never needed: its coefficients are what red and blue leave over.
constexpr double kR = 0.2126, kB = 0.0722;
constexpr double kCb = 1.8556, kCr = 1.5748;

// Luma: 219 (8-bit) or 876 (10-bit) steps over the 255 of the input. Green takes what rounding the
// other two left over, so that white lands exactly on 235 and 940.
constexpr int kY8R = q13(kR, 219.0 / 255), kY8B = q13(kB, 219.0 / 255);
constexpr int kY8G = q13(1.0, 219.0 / 255) - kY8R - kY8B;
constexpr int kY10R = q13(kR, 876.0 / 255), kY10B = q13(kB, 876.0 / 255);
constexpr int kY10G = q13(1.0, 876.0 / 255) - kY10R - kY10B;

// Chroma: 224 or 896 steps. The green coefficient makes the three sum to zero, so that every grey
// lands exactly on the middle value.
constexpr int kU8R = q13(-kR / kCb, 224.0 / 255), kU8B = q13((1 - kB) / kCb, 224.0 / 255);
constexpr int kU8G = -kU8R - kU8B;
constexpr int kV8R = q13((1 - kR) / kCr, 224.0 / 255), kV8B = q13(-kB / kCr, 224.0 / 255);
constexpr int kV8G = -kV8R - kV8B;
constexpr int kU10R = q13(-kR / kCb, 896.0 / 255), kU10B = q13((1 - kB) / kCb, 896.0 / 255);
constexpr int kU10G = -kU10R - kU10B;
constexpr int kV10R = q13((1 - kR) / kCr, 896.0 / 255), kV10B = q13(-kB / kCr, 896.0 / 255);
constexpr int kV10G = -kV10R - kV10B;

constexpr int kHalf8 = 1 << 7, kHalf13 = 1 << 12, kHalf14 = 1 << 13;

// libswscale's bicubic kernel (B = 0, C = 0.6) halving the rows: taps at 0.25, 0.75, 1.25 and 1.75
// kernel units either side of the middle, each side summing to one half; Q14.
constexpr double bicubic(double x) {
    constexpr double B = 0, C = 0.6;
    if (x < 1) return ((12 - 9 * B - 6 * C) * x * x * x + (-18 + 12 * B + 6 * C) * x * x + (6 - 2 * B)) / 6;
    return ((-B - 6 * C) * x * x * x + (6 * B + 30 * C) * x * x + (-12 * B - 48 * C) * x + (8 * B + 24 * C)) /
           6;
}
constexpr int q14(double v) {
    return static_cast<int>(v < 0 ? v * 16384 - 0.5 : v * 16384 + 0.5);
}
constexpr double kTapSum = 2 * (bicubic(0.25) + bicubic(0.75) + bicubic(1.25) + bicubic(1.75));
constexpr int kTap1 = q14(bicubic(0.75) / kTapSum), kTap2 = q14(bicubic(1.25) / kTapSum),
              kTap3 = q14(bicubic(1.75) / kTapSum);
constexpr int kTap0 = 8192 - kTap1 - kTap2 - kTap3;

} // namespace

// The kernels twice: once for AVX2 (with the FMA and BMI extensions every AVX2 processor has), once
// for the SSE2 every x86-64 processor has. The optimisation level of the whole library does not
// vectorise loops, so these ask for it. The pragmas are GCC's; clang knows neither, and there both
// sets are built with the library's own options.
#if defined(__GNUC__) && !defined(__clang__)
#define KELVARON_GCC_KERNELS 1
#endif
#if KELVARON_GCC_KERNELS
#pragma GCC push_options
#pragma GCC optimize("O3")
#if defined(__x86_64__)
#pragma GCC target("avx2,fma,bmi,bmi2")
#endif
#endif
namespace yuv_avx2 {
#include "export/yuv_convert_rows.inc"
}
#if KELVARON_GCC_KERNELS
#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC optimize("O3")
#endif
namespace yuv_sse2 {
#include "export/yuv_convert_rows.inc"
}
#if KELVARON_GCC_KERNELS
#pragma GCC pop_options
#endif

namespace {

struct Kernels {
    void (*y10)(const std::uint8_t*, int, std::uint16_t*);
    void (*y8)(const std::uint8_t*, int, std::uint8_t*);
    void (*uv10)(const std::uint8_t*, int, std::uint16_t*, std::uint16_t*);
    void (*uv10Half)(const std::uint8_t*, int, std::uint16_t*, std::uint16_t*);
    void (*uv8HalfQ6)(const std::uint8_t*, int, std::int16_t*, std::int16_t*);
    void (*a10)(const std::uint8_t*, int, std::uint16_t*);
    void (*vertical)(const std::int16_t* const*, int, std::uint8_t*);
};

constexpr Kernels kAvx2{yuv_avx2::rowY10,           yuv_avx2::rowY8,        yuv_avx2::rowUV10,
                        yuv_avx2::rowUV10Half,      yuv_avx2::rowUV8HalfQ6, yuv_avx2::rowA10,
                        yuv_avx2::rowVerticalFilter};
constexpr Kernels kSse2{yuv_sse2::rowY10,           yuv_sse2::rowY8,        yuv_sse2::rowUV10,
                        yuv_sse2::rowUV10Half,      yuv_sse2::rowUV8HalfQ6, yuv_sse2::rowA10,
                        yuv_sse2::rowVerticalFilter};

template <typename T> T* row(const YuvPlanes& p, int plane, int y) {
    return reinterpret_cast<T*>(p.data[plane] + static_cast<std::ptrdiff_t>(y) * p.linesize[plane]);
}

// An odd last pixel has no partner: its chroma is that of the pixel alone, as a pair of itself.
void oddTail(const std::uint8_t* s, int width, std::uint8_t* pair) {
    std::copy(s + 4 * (width - 1), s + 4 * width, pair);
    std::copy(s + 4 * (width - 1), s + 4 * width, pair + 4);
}

void convert420(const Kernels& k, const std::uint8_t* bgra, int stride, int width, int height,
                const YuvPlanes& out) {
    const int pairs = width / 2, chromaWidth = (width + 1) / 2, chromaHeight = (height + 1) / 2;
    // The Q6 chroma of the last eight rows, row r in slot r mod 8: the filter of chroma row j reads
    // rows 2j − 3 … 2j + 4 (clamped to the frame), all of them still in the ring when j is made.
    std::vector<std::int16_t> ring(static_cast<std::size_t>(16) * chromaWidth);
    auto slot = [&](int plane, int r) { return ring.data() + ((r & 7) * 2 + plane) * chromaWidth; };
    int done = 0; // rows whose luma and chroma are made
    auto makeRow = [&](int r) {
        const std::uint8_t* s = bgra + static_cast<std::ptrdiff_t>(r) * stride;
        k.y8(s, width, row<std::uint8_t>(out, 0, r));
        std::int16_t *u = slot(0, r), *v = slot(1, r);
        k.uv8HalfQ6(s, pairs, u, v);
        if (width & 1) {
            std::uint8_t pair[8];
            oddTail(s, width, pair);
            k.uv8HalfQ6(pair, 1, u + pairs, v + pairs);
        }
    };
    for (int j = 0; j < chromaHeight; ++j) {
        const int last = std::min(2 * j + 4, height - 1);
        while (done <= last) makeRow(done++);
        for (int plane = 0; plane < 2; ++plane) {
            const std::int16_t* rows[8];
            for (int t = 0; t < 8; ++t) rows[t] = slot(plane, std::clamp(2 * j - 3 + t, 0, height - 1));
            k.vertical(rows, chromaWidth, row<std::uint8_t>(out, 1 + plane, j));
        }
    }
}

} // namespace

void convertBgraToYuv(YuvLayout layout, const std::uint8_t* bgra, int stride, int width, int height,
                      const YuvPlanes& out, SimdLevel level) {
    // A processor without AVX2 never runs its kernels, whatever the caller asked for.
    const Kernels& k = usableSimdLevel(level) == SimdLevel::avx2 ? kAvx2 : kSse2;
    if (width <= 0 || height <= 0) return;
    if (layout == YuvLayout::yuv420p) {
        convert420(k, bgra, stride, width, height, out);
        return;
    }
    const int pairs = width / 2;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* s = bgra + static_cast<std::ptrdiff_t>(y) * stride;
        k.y10(s, width, row<std::uint16_t>(out, 0, y));
        std::uint16_t *u = row<std::uint16_t>(out, 1, y), *v = row<std::uint16_t>(out, 2, y);
        if (layout == YuvLayout::yuv422p10) {
            k.uv10Half(s, pairs, u, v);
            if (width & 1) {
                std::uint8_t pair[8];
                oddTail(s, width, pair);
                k.uv10Half(pair, 1, u + pairs, v + pairs);
            }
        } else {
            k.uv10(s, width, u, v);
            if (layout == YuvLayout::yuva444p10) k.a10(s, width, row<std::uint16_t>(out, 3, y));
        }
    }
}

} // namespace kelvaron

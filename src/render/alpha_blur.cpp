// Three-box approximation of a Gaussian blur on 8-bit coverage planes, and the shadow masks made
// with it: coverage gathered (reduced for wide blurs), blurred, and resampled at the offset.
#include "render/alpha_blur.h"

#include "render/simd_level.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kelvaron {

namespace {

// Averages are (sum + size / 2) times a 16-bit reciprocal, shifted down by 16. Rounded down, the
// reciprocal never lets a full window of 255 exceed 255, and for windows below 256 pixels it is off
// by less than one level. Every loop below uses exactly this formula, so vector and scalar code
// give the same bytes.
inline std::uint16_t reciprocal(int size) {
    return static_cast<std::uint16_t>((1u << 16) / static_cast<unsigned>(size));
}

inline std::uint8_t average(unsigned sum, unsigned half, unsigned inv) {
    return static_cast<std::uint8_t>(((sum + half) * inv) >> 16);
}

// One step of a box pass down the columns for one output row: add the entering row to the running
// sums, write the averages, take the leaving row out. Either row may be missing (outside the plane).
#if defined(__x86_64__)
// Sixteen bytes as sixteen words.
__attribute__((target("avx2"))) inline __m256i words(const std::uint8_t* p) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// columnStep 32 columns at a time; returns the first column it left.
__attribute__((target("avx2"))) int columnStepAvx2(std::uint16_t* sums, const std::uint8_t* enter,
                                                   const std::uint8_t* leave, std::uint8_t* dst, int width,
                                                   std::uint16_t inv, std::uint16_t half) {
    const __m256i vinv = _mm256_set1_epi16(static_cast<short>(inv)),
                  vhalf = _mm256_set1_epi16(static_cast<short>(half));
    int x = 0;
    for (; x + 32 <= width; x += 32) {
        __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sums + x));
        __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sums + x + 16));
        if (enter) {
            lo = _mm256_add_epi16(lo, words(enter + x));
            hi = _mm256_add_epi16(hi, words(enter + x + 16));
        }
        const __m256i olo = _mm256_mulhi_epu16(_mm256_add_epi16(lo, vhalf), vinv);
        const __m256i ohi = _mm256_mulhi_epu16(_mm256_add_epi16(hi, vhalf), vinv);
        // Packing works within 128-bit halves; the permutation puts the quarters back in order.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + x),
                            _mm256_permute4x64_epi64(_mm256_packus_epi16(olo, ohi), 0xD8));
        if (leave) {
            lo = _mm256_sub_epi16(lo, words(leave + x));
            hi = _mm256_sub_epi16(hi, words(leave + x + 16));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + x), lo);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + x + 16), hi);
    }
    return x;
}
#endif

void columnStep(std::uint16_t* sums, const std::uint8_t* enter, const std::uint8_t* leave, std::uint8_t* dst,
                int width, int size) {
    const std::uint16_t inv = reciprocal(size), half = static_cast<std::uint16_t>(size / 2);
    int x = 0;
#if defined(__x86_64__)
    if (bestSimdLevel() == SimdLevel::avx2) x = columnStepAvx2(sums, enter, leave, dst, width, inv, half);
#endif
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), vinv = _mm_set1_epi16(static_cast<short>(inv)),
                  vhalf = _mm_set1_epi16(static_cast<short>(half));
    for (; x + 16 <= width; x += 16) {
        __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + x));
        __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + x + 8));
        if (enter) {
            __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(enter + x));
            lo = _mm_add_epi16(lo, _mm_unpacklo_epi8(e, zero));
            hi = _mm_add_epi16(hi, _mm_unpackhi_epi8(e, zero));
        }
        __m128i olo = _mm_mulhi_epu16(_mm_add_epi16(lo, vhalf), vinv);
        __m128i ohi = _mm_mulhi_epu16(_mm_add_epi16(hi, vhalf), vinv);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_packus_epi16(olo, ohi));
        if (leave) {
            __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(leave + x));
            lo = _mm_sub_epi16(lo, _mm_unpacklo_epi8(l, zero));
            hi = _mm_sub_epi16(hi, _mm_unpackhi_epi8(l, zero));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + x), lo);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + x + 8), hi);
    }
#endif
    for (; x < width; ++x) {
        unsigned s = sums[x] + (enter ? enter[x] : 0u);
        dst[x] = average(s, half, inv);
        sums[x] = static_cast<std::uint16_t>(s - (leave ? leave[x] : 0u));
    }
}

// One box pass down the columns, from plane `in` into plane `out`, all columns at once, so the
// loops run along rows (cache friendly, and vectorised).
void boxColumns(const std::uint8_t* in, std::uint8_t* out, int width, int height, int stride, int size,
                int left, std::uint16_t* sums) {
    if (size <= 1) { // a box of one pixel changes nothing
        for (int y = 0; y < height; ++y)
            std::memcpy(out + static_cast<size_t>(y) * stride, in + static_cast<size_t>(y) * stride, width);
        return;
    }
    std::fill(sums, sums + width, std::uint16_t{0});
    auto row = [&](int y) -> const std::uint8_t* {
        return y >= 0 && y < height ? in + static_cast<size_t>(y) * stride : nullptr;
    };
    for (int y = -left; y < -left + size - 1; ++y) {
        if (const std::uint8_t* r = row(y))
            for (int x = 0; x < width; ++x) sums[x] = static_cast<std::uint16_t>(sums[x] + r[x]);
    }
    for (int y = 0; y < height; ++y)
        columnStep(sums, row(y - left + size - 1), row(y - left), out + static_cast<size_t>(y) * stride,
                   width, size);
}

// Transposes one 16 × 16 tile at (x0, y0), or the part of it inside the plane.
void transposeTile(const std::uint8_t* in, int inStride, std::uint8_t* out, int outStride, int width,
                   int height, int x0, int y0) {
#if defined(__SSE2__)
    if (y0 + 16 <= height && x0 + 16 <= width) {
        // The tile in registers: four rounds of interleaving.
        __m128i r[16];
        for (int i = 0; i < 16; ++i)
            r[i] = _mm_loadu_si128(
                reinterpret_cast<const __m128i*>(in + static_cast<size_t>(y0 + i) * inStride + x0));
        __m128i t[16];
        for (int i = 0; i < 8; ++i) {
            t[2 * i] = _mm_unpacklo_epi8(r[2 * i], r[2 * i + 1]);
            t[2 * i + 1] = _mm_unpackhi_epi8(r[2 * i], r[2 * i + 1]);
        }
        for (int i = 0; i < 4; ++i) {
            for (int k = 0; k < 2; ++k) {
                r[4 * i + k] = _mm_unpacklo_epi16(t[4 * i + k], t[4 * i + 2 + k]);
                r[4 * i + 2 + k] = _mm_unpackhi_epi16(t[4 * i + k], t[4 * i + 2 + k]);
            }
        }
        for (int i = 0; i < 2; ++i) {
            for (int k = 0; k < 4; ++k) {
                t[8 * i + k] = _mm_unpacklo_epi32(r[8 * i + k], r[8 * i + 4 + k]);
                t[8 * i + 4 + k] = _mm_unpackhi_epi32(r[8 * i + k], r[8 * i + 4 + k]);
            }
        }
        for (int k = 0; k < 8; ++k) {
            r[k] = _mm_unpacklo_epi64(t[k], t[8 + k]);
            r[8 + k] = _mm_unpackhi_epi64(t[k], t[8 + k]);
        }
        // After the rounds, r[k] holds the tile column whose index is k with its four bits reversed.
        static constexpr int kColumn[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
        for (int k = 0; k < 16; ++k)
            _mm_storeu_si128(
                reinterpret_cast<__m128i*>(out + static_cast<size_t>(x0 + kColumn[k]) * outStride + y0),
                r[k]);
        return;
    }
#endif
    int y1 = std::min(y0 + 16, height), x1 = std::min(x0 + 16, width);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            out[static_cast<size_t>(x) * outStride + y] = in[static_cast<size_t>(y) * inStride + x];
}

// Transposes a width × height plane (rows `inStride` apart) into a height × width one, in blocks
// of 64 × 64 so that every cache line read or written is used whole while it is loaded.
void transpose(const std::uint8_t* in, int inStride, std::uint8_t* out, int outStride, int width,
               int height) {
    constexpr int kBlock = 64;
    for (int by = 0; by < height; by += kBlock)
        for (int bx = 0; bx < width; bx += kBlock)
            for (int x0 = bx; x0 < std::min(bx + kBlock, width); x0 += 16)
                for (int y0 = by; y0 < std::min(by + kBlock, height); y0 += 16)
                    transposeTile(in, inStride, out, outStride, width, height, x0, y0);
}

#if defined(__SSE2__)
// The alphas of 16 premultiplied ARGB32 pixels as 16-bit lanes, in two registers.
inline void loadAlphas16(const std::uint8_t* argb, __m128i& lo, __m128i& hi) {
    const __m128i* p = reinterpret_cast<const __m128i*>(argb);
    lo = _mm_packs_epi32(_mm_srli_epi32(_mm_loadu_si128(p), 24), _mm_srli_epi32(_mm_loadu_si128(p + 1), 24));
    hi = _mm_packs_epi32(_mm_srli_epi32(_mm_loadu_si128(p + 2), 24),
                         _mm_srli_epi32(_mm_loadu_si128(p + 3), 24));
}
#endif

// The alphas of n premultiplied ARGB32 pixels, one byte each.
void copyAlphas(const std::uint8_t* argb, std::uint8_t* dst, int n) {
    int i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= n; i += 16) {
        __m128i lo, hi;
        loadAlphas16(argb + 4 * i, lo, hi);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; i < n; ++i) dst[i] = argb[4 * i + 3];
}

// Adds the alphas of n premultiplied ARGB32 pixels to the sums of their blocks of 2^shift pixels
// (shift 1 … 3): acc[b] gains the alphas of pixels b·2^shift onwards; a partial last block adds
// what it has.
void addAlphaBlocks(const std::uint8_t* argb, int n, int shift, std::uint32_t* acc) {
    int i = 0;
#if defined(__SSE2__)
    // Sixteen pixels at a time: neighbouring lanes are added in pairs until a lane holds a block.
    const __m128i ones = _mm_set1_epi16(1);
    for (; i + 16 <= n; i += 16) {
        __m128i lo, hi;
        loadAlphas16(argb + 4 * i, lo, hi);
        const __m128i pairs0 = _mm_madd_epi16(lo, ones), pairs1 = _mm_madd_epi16(hi, ones);
        std::uint32_t* a = acc + (i >> shift);
        auto add = [](std::uint32_t* at, __m128i v) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(at),
                             _mm_add_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), v));
        };
        if (shift == 1) {
            add(a, pairs0);
            add(a + 4, pairs1);
            continue;
        }
        const __m128i quads = _mm_madd_epi16(_mm_packs_epi32(pairs0, pairs1), ones);
        if (shift == 2) {
            add(a, quads);
            continue;
        }
        const __m128i eights = _mm_madd_epi16(_mm_packs_epi32(quads, _mm_setzero_si128()), ones);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(a),
                         _mm_add_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a)), eights));
    }
#endif
    for (; i < n; ++i) acc[i >> shift] += argb[4 * i + 3];
}

// A plane row scaled up f times along x, as 8.7 fixed point: column c = c0 + q·f interpolates
// src[colIndex[c0] + q] and the byte after it with the weight colWeight[c0] / 256. Writes whole
// groups of 8·f columns, so `out` has room for 8·f − 1 columns beyond mw, and `padded` is read up
// to 18 bytes beyond its last phase's index plus mw / f.
template <int F>
void scaleUpRow(const std::uint8_t* padded, const int* colIndex, const std::uint16_t* colWeight, int mw,
                std::uint16_t* out) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    __m128i keep[F], take[F];
    const std::uint8_t* src[F];
    for (int c0 = 0; c0 < F; ++c0) {
        keep[c0] = _mm_set1_epi16(static_cast<short>(256 - colWeight[c0]));
        take[c0] = _mm_set1_epi16(static_cast<short>(colWeight[c0]));
        src[c0] = padded + std::max(colIndex[c0], 0);
    }
    for (int g = 0; g * 8 * F < mw; ++g) {
        // Eight columns of each phase; the products stay below 2^16, as in the scalar rule.
        __m128i v[F];
        for (int c0 = 0; c0 < F; ++c0) {
            const __m128i a =
                _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(src[c0] + 8 * g)), zero);
            const __m128i b = _mm_unpacklo_epi8(
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src[c0] + 8 * g + 1)), zero);
            v[c0] =
                _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(a, keep[c0]), _mm_mullo_epi16(b, take[c0])), 1);
        }
        // The phases interleaved into consecutive columns: a transpose of F × 8 words.
        __m128i* o = reinterpret_cast<__m128i*>(out + 8 * F * g);
        if constexpr (F == 1) {
            _mm_storeu_si128(o, v[0]);
        } else if constexpr (F == 2) {
            _mm_storeu_si128(o, _mm_unpacklo_epi16(v[0], v[1]));
            _mm_storeu_si128(o + 1, _mm_unpackhi_epi16(v[0], v[1]));
        } else {
            __m128i t[F], u[F];
            for (int k = 0; k < F / 2; ++k) {
                t[2 * k] = _mm_unpacklo_epi16(v[2 * k], v[2 * k + 1]);
                t[2 * k + 1] = _mm_unpackhi_epi16(v[2 * k], v[2 * k + 1]);
            }
            if constexpr (F == 4) {
                _mm_storeu_si128(o, _mm_unpacklo_epi32(t[0], t[2]));
                _mm_storeu_si128(o + 1, _mm_unpackhi_epi32(t[0], t[2]));
                _mm_storeu_si128(o + 2, _mm_unpacklo_epi32(t[1], t[3]));
                _mm_storeu_si128(o + 3, _mm_unpackhi_epi32(t[1], t[3]));
            } else {
                // u[4h + 2r + s] holds columns 2(2r + s) and 2(2r + s) + 1 of phases 4h … 4h + 3.
                for (int h = 0; h < 2; ++h)
                    for (int r = 0; r < 2; ++r) {
                        u[4 * h + 2 * r] = _mm_unpacklo_epi32(t[4 * h + r], t[4 * h + 2 + r]);
                        u[4 * h + 2 * r + 1] = _mm_unpackhi_epi32(t[4 * h + r], t[4 * h + 2 + r]);
                    }
                for (int k = 0; k < 4; ++k) {
                    _mm_storeu_si128(o + 2 * k, _mm_unpacklo_epi64(u[k], u[4 + k]));
                    _mm_storeu_si128(o + 2 * k + 1, _mm_unpackhi_epi64(u[k], u[4 + k]));
                }
            }
        }
    }
#else
    for (int c0 = 0; c0 < F; ++c0) {
        const unsigned w = colWeight[c0];
        const std::uint8_t* src = padded + std::max(colIndex[c0], 0);
        for (int c = c0, q = 0; c < mw; c += F, ++q)
            out[c] = static_cast<std::uint16_t>((src[q] * (256 - w) + src[q + 1] * w) >> 1);
    }
#endif
}

// Row `dst` between two scaled-up rows: (r0·(256 − w) + r1·w) / 2^15 for n columns.
void blendRows(const std::uint16_t* r0, const std::uint16_t* r1, int w, std::uint8_t* dst, int n);

// A blur wider than one set of boxes serves is split into `count` equal ones (variances add).
int repeatsFor(double sigma) {
    if (!(sigma > BoxBlur::kMaxSigma)) return 1;
    double r = std::ceil(sigma * sigma / (BoxBlur::kMaxSigma * BoxBlur::kMaxSigma));
    return static_cast<int>(std::min(r, 64.0));
}

// The zero bytes behind a plane row's copy: two in front of it, and what scaleUpRow reads beyond.
constexpr int kRowSlack = 2 + 8 + 32;

template <typename T> T* grow(std::vector<T>& v, size_t n) {
    if (v.size() < n) v.resize(n);
    return v.data();
}

#if defined(__x86_64__)
// blendRows sixteen columns at a time; returns the first column it left.
__attribute__((target("avx2"))) int blendRowsAvx2(const std::uint16_t* r0, const std::uint16_t* r1, int w,
                                                  std::uint8_t* dst, int n) {
    const __m256i weights = _mm256_set1_epi32((w << 16) | (256 - w)); // pairs (256 − w, w)
    int c = 0;
    for (; c + 16 <= n; c += 16) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r0 + c));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r1 + c));
        const __m256i lo = _mm256_srli_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), weights), 15);
        const __m256i hi = _mm256_srli_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), weights), 15);
        // Unpacking and packing both stay within 128-bit halves, so the words come back in order.
        const __m256i v = _mm256_packs_epi32(lo, hi);
        const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(v, v), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + c), _mm256_castsi256_si128(bytes));
    }
    return c;
}
#endif

void blendRows(const std::uint16_t* r0, const std::uint16_t* r1, int w, std::uint8_t* dst, int n) {
    int c = 0;
#if defined(__x86_64__)
    if (bestSimdLevel() == SimdLevel::avx2) c = blendRowsAvx2(r0, r1, w, dst, n);
#endif
#if defined(__SSE2__)
    const __m128i weights = _mm_set1_epi32((w << 16) | (256 - w)); // pairs (256 − w, w)
    for (; c + 8 <= n; c += 8) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + c));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + c));
        __m128i lo = _mm_srli_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(a, b), weights), 15);
        __m128i hi = _mm_srli_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(a, b), weights), 15);
        __m128i v = _mm_packs_epi32(lo, hi);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + c), _mm_packus_epi16(v, v));
    }
#endif
    for (; c < n; ++c) dst[c] = static_cast<std::uint8_t>((r0[c] * (256u - w) + r1[c] * unsigned(w)) >> 15);
}

} // namespace

BoxBlur BoxBlur::forSigma(double sigma) {
    BoxBlur k;
    if (!(sigma > 0)) return k;
    sigma = std::min(sigma, kMaxSigma);
    // A box of n pixels has the variance (n² − 1) / 12, and variances add. Of the widths round
    // the ideal one, take the three whose variance comes closest to sigma², with zero or two even
    // widths: a pair of even boxes leans half a pixel left and right, which keeps the blur centred.
    const double target = sigma * sigma;
    const int ideal = static_cast<int>(std::lround(std::sqrt(4 * target + 1)));
    if (ideal <= 1) return k;
    int best[3] = {1, 1, 1};
    double bestError = INFINITY;
    const int lo = std::max(1, ideal - 2), hi = ideal + 2;
    for (int a = lo; a <= hi; ++a)
        for (int b = a; b <= hi; ++b)
            for (int c = b; c <= hi; ++c) {
                int evens = (a % 2 == 0) + (b % 2 == 0) + (c % 2 == 0);
                if (evens != 0 && evens != 2) continue;
                double variance = (a * a + b * b + c * c - 3) / 12.0;
                // Near ties go to the most even widths, the closest to a Gaussian's shape.
                double error = std::abs(variance - target) + 1e-6 * (c - a);
                if (error < bestError) bestError = error, best[0] = a, best[1] = b, best[2] = c;
            }
    bool leanLeft = true;
    for (int i = 0; i < 3; ++i) {
        k.size[i] = best[i];
        if (best[i] % 2 == 1) {
            k.left[i] = (best[i] - 1) / 2;
        } else {
            k.left[i] = leanLeft ? best[i] / 2 : best[i] / 2 - 1;
            leanLeft = !leanLeft;
        }
    }
    return k;
}

int BoxBlur::extent() const {
    int l = 0, r = 0;
    for (int i = 0; i < 3; ++i) l += left[i], r += size[i] - 1 - left[i];
    return std::max(l, r);
}

int AlphaBlur::extent(double sigma) {
    if (!(sigma > 0)) return 0;
    int n = repeatsFor(sigma);
    return n * BoxBlur::forSigma(sigma / std::sqrt(static_cast<double>(n))).extent();
}

int AlphaBlur::reductionFor(double sigma) {
    // Keeps at least 3 pixels of sigma on the reduced plane. Measured against a true Gaussian, the
    // shadow's edge then stays within 5 levels of 255 (the three boxes alone account for 2.5);
    // at 2 pixels it would be 8.
    int f = 1;
    while (f < 8 && sigma >= 6.0 * f) f *= 2;
    return f;
}

std::uint8_t* AlphaBlur::prepare(int width, int height) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    stride_ = (width_ + 15) & ~15;
    size_t bytes = static_cast<size_t>(stride_) * height_;
    std::memset(grow(planeA_, bytes), 0, bytes);
    return planeA_.data();
}

std::uint8_t* AlphaBlur::blur(double sigma) {
    std::uint8_t* plane = planeA_.data();
    if (!(sigma > 0) || width_ == 0 || height_ == 0) return plane;
    int repeats = repeatsFor(sigma);
    BoxBlur k = BoxBlur::forSigma(sigma / std::sqrt(static_cast<double>(repeats)));
    if (k.isIdentity()) return plane;

    // Rows are blurred as the columns of the transposed plane, so both directions use the same
    // vectorised column pass.
    const int tStride = (height_ + 15) & ~15;
    size_t bytes = std::max(static_cast<size_t>(stride_) * height_, static_cast<size_t>(tStride) * width_);
    std::uint8_t* a = grow(planeA_, bytes);
    std::uint8_t* b = grow(planeB_, bytes);
    std::uint16_t* sums = grow(sums_, static_cast<size_t>(std::max(width_, height_)) + 16);
    // From p through q and back; the result lands in q.
    // Columns are independent, so the passes run on whole vectors of them: the columns up to the
    // next multiple of 16 that the rows have room for (`room` bytes from p) are blurred too, and
    // what lands there is never read.
    auto threePasses = [&](std::uint8_t* p, std::uint8_t* q, int w, int h, int stride, int room) {
        const int lanes = std::min((w + 15) & ~15, room);
        boxColumns(p, q, lanes, h, stride, k.size[0], k.left[0], sums);
        boxColumns(q, p, lanes, h, stride, k.size[1], k.left[1], sums);
        boxColumns(p, q, lanes, h, stride, k.size[2], k.left[2], sums);
    };
    // The rows of zeros above and below the content stay zero when rows are blurred, so the first
    // row pass leaves them out (they are columns of the transposed plane) and only clears them.
    auto rowIsClear = [&](int y) {
        const std::uint8_t* r = a + static_cast<size_t>(y) * stride_;
        return std::all_of(r, r + width_, [](std::uint8_t v) { return v == 0; });
    };
    int y0 = 0, y1 = height_;
    while (y0 < y1 && rowIsClear(y0)) ++y0;
    while (y1 > y0 && rowIsClear(y1 - 1)) --y1;
    for (int rep = 0; rep < repeats; ++rep) {
        transpose(a, stride_, b, tStride, width_, height_);
        if (rep == 0) {
            threePasses(b + y0, a + y0, y1 - y0, width_, tStride, tStride - y0);
            for (int x = 0; x < width_; ++x) {
                std::uint8_t* r = a + static_cast<size_t>(x) * tStride;
                std::memset(r, 0, static_cast<size_t>(y0));
                std::memset(r + y1, 0, static_cast<size_t>(height_ - y1));
            }
        } else {
            threePasses(b, a, height_, width_, tStride, tStride);
        }
        transpose(a, tStride, b, stride_, height_, width_);
        threePasses(b, a, width_, height_, stride_, stride_);
    }
    return a;
}

ShadowMask AlphaBlur::prepareShadow(const std::uint8_t* argb, int argbStride, int x, int y, int width,
                                    int height, double dx, double dy, double sigma) {
    prepared_ = Prepared{};
    if (width <= 0 || height <= 0 || !argb) return {};
    if (!(sigma > 0)) sigma = 0;
    const int f = reductionFor(sigma);
    const int shift = f == 1 ? 0 : f == 2 ? 1 : f == 4 ? 2 : 3;
    // Gathering blocks of f and scaling back up bilinearly add a variance of 1/12 + 1/6 reduced
    // pixels², which the blur on the reduced plane leaves out.
    const double s = f == 1 ? sigma : std::sqrt(sigma * sigma / (f * f) - 0.25);
    const int margin = extent(s) + (f > 1 ? 1 : 0); // reduced pixels of zero round the content
    const int lw = (width + f - 1) / f + 2 * margin, lh = (height + f - 1) / f + 2 * margin;

    // Gather the coverage, each reduced pixel the mean of its f × f block.
    std::uint8_t* plane = prepare(lw, lh);
    if (f == 1) {
        for (int j = 0; j < height; ++j)
            copyAlphas(argb + static_cast<size_t>(j) * argbStride,
                       plane + static_cast<size_t>(j + margin) * stride_ + margin, width);
    } else {
        const int blocks = (width + f - 1) / f;
        std::uint32_t* acc = grow(blockSums_, static_cast<size_t>(blocks));
        const unsigned roundHalf = (1u << (2 * shift)) >> 1;
        for (int jb = 0; jb * f < height; ++jb) {
            std::fill(acc, acc + blocks, 0u);
            for (int j = jb * f; j < std::min(height, jb * f + f); ++j)
                addAlphaBlocks(argb + static_cast<size_t>(j) * argbStride, width, shift, acc);
            std::uint8_t* dst = plane + static_cast<size_t>(jb + margin) * stride_ + margin;
            for (int ib = 0; ib < blocks; ++ib)
                dst[ib] = static_cast<std::uint8_t>((acc[ib] + roundHalf) >> (2 * shift));
        }
    }

    Prepared& p = prepared_;
    p.plane = blur(s);
    p.reduction = f;
    p.lw = lw, p.lh = lh;
    p.dx = dx, p.dy = dy;
    // The plane's reduced pixel i covers device x + (i − margin) · f … + f, before the offset.
    p.ox = x - static_cast<double>(margin) * f, p.oy = y - static_cast<double>(margin) * f;
    if (f == 1 && dx == std::floor(dx) && dy == std::floor(dy)) {
        p.direct = true;
        p.mask = {nullptr, static_cast<int>(p.ox + dx), static_cast<int>(p.oy + dy), lw, lh, stride_};
        return p.mask;
    }

    // Otherwise the mask is resampled at full resolution: device pixel X samples the plane at
    // ((X + ½ − dx − ox) / f − ½), bilinearly, the plane taken as zero outside.
    const int mx = static_cast<int>(std::floor(p.ox + dx)), my = static_cast<int>(std::floor(p.oy + dy));
    const int mw = lw * f + 1, mh = lh * f + 1;
    p.mask = {nullptr, mx, my, mw, mh, (mw + 15) & ~15};
    // Column c samples at t = (c + u) / f − ½ with u fixed, so one period of f columns gives every
    // weight, and the next period samples one plane pixel further on. Indices refer to a copy of
    // a plane row with two zeros in front (and behind).
    int* colIndex = grow(columnIndex_, static_cast<size_t>(f));
    std::uint16_t* colWeight = grow(columnWeight_, static_cast<size_t>(f));
    for (int c = 0; c < f; ++c) {
        double t = (mx + c + 0.5 - dx - p.ox) / f - 0.5;
        double fl = std::floor(t);
        int i0 = static_cast<int>(fl);
        int w = static_cast<int>(std::lround((t - fl) * 256));
        if (w == 256) w = 0, ++i0;
        colIndex[c] = i0 + 2;
        colWeight[c] = static_cast<std::uint16_t>(w);
    }
    grow(rowA_, static_cast<size_t>(lw) + kRowSlack);
    p.upPitch = p.mask.stride + 8 * f; // room for the last group of scaleUpRow
    grow(upRows_, 2 * static_cast<size_t>(p.upPitch));
    grow(maskRow_, static_cast<size_t>(p.mask.stride));
    return p.mask;
}

// A plane row scaled up along x, as 8.7 fixed point (so two fit a signed 16-bit multiply-add).
// The two most recent rows are kept, as consecutive mask rows mostly share them.
const std::uint16_t* AlphaBlur::scaledRow(int j) {
    Prepared& p = prepared_;
    for (int k = 0; k < 2; ++k)
        if (p.upOf[k] == j) return upRows_.data() + static_cast<size_t>(k) * p.upPitch;
    int k = p.upOf[0] < p.upOf[1] ? 0 : 1; // the older row goes
    p.upOf[k] = j;
    std::uint16_t* out = upRows_.data() + static_cast<size_t>(k) * p.upPitch;
    const int mw = p.mask.width;
    if (j < 0 || j >= p.lh) {
        std::memset(out, 0, sizeof(std::uint16_t) * mw);
        return out;
    }
    // The index of column c + q·f is colIndex[c] + q; it stays within the two zeros on either side.
    std::uint8_t* padded = rowA_.data();
    const int f = p.reduction;
    std::memset(padded, 0, static_cast<size_t>(p.lw) + kRowSlack);
    std::memcpy(padded + 2, p.plane + static_cast<size_t>(j) * stride_, p.lw);
    const int* colIndex = columnIndex_.data();
    const std::uint16_t* colWeight = columnWeight_.data();
    switch (f) {
    case 1:
        scaleUpRow<1>(padded, colIndex, colWeight, mw, out);
        break;
    case 2:
        scaleUpRow<2>(padded, colIndex, colWeight, mw, out);
        break;
    case 4:
        scaleUpRow<4>(padded, colIndex, colWeight, mw, out);
        break;
    default:
        scaleUpRow<8>(padded, colIndex, colWeight, mw, out);
        break;
    }
    return out;
}

const std::uint8_t* AlphaBlur::shadowRow(int r) {
    Prepared& p = prepared_;
    if (p.direct) return p.plane + static_cast<size_t>(r) * stride_;
    const int f = p.reduction, mw = p.mask.width;
    double t = (p.mask.y + r + 0.5 - p.dy - p.oy) / f - 0.5;
    double fl = std::floor(t);
    int j0 = static_cast<int>(fl);
    int w = static_cast<int>(std::lround((t - fl) * 256));
    if (w == 256) w = 0, ++j0;
    const std::uint16_t* r0 = scaledRow(j0);
    const std::uint16_t* r1 = scaledRow(j0 + 1);
    std::uint8_t* dst = maskRow_.data();
    blendRows(r0, r1, w, dst, mw);
    return dst;
}

ShadowMask AlphaBlur::shadow(const std::uint8_t* argb, int argbStride, int x, int y, int width, int height,
                             double dx, double dy, double sigma) {
    ShadowMask m = prepareShadow(argb, argbStride, x, y, width, height, dx, dy, sigma);
    if (m.width == 0) return m;
    if (prepared_.direct) {
        m.data = prepared_.plane;
        return m;
    }
    std::uint8_t* out = grow(mask_, static_cast<size_t>(m.stride) * m.height);
    for (int r = 0; r < m.height; ++r)
        std::memcpy(out + static_cast<size_t>(r) * m.stride, shadowRow(r), m.width);
    m.data = out;
    return m;
}

} // namespace kelvaron

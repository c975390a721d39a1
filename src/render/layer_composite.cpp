// One-pass compositing of a layer over its own shadow, scalar and SSE2.
#include "render/layer_composite.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kelvaron {

namespace {

// x · y / 255, rounded to nearest, for 8-bit x and y.
inline unsigned mul8(unsigned x, unsigned y) {
    unsigned t = x * y + 128;
    return (t + (t >> 8)) >> 8;
}

// Each 8-bit channel of a premultiplied pixel times y / 255.
inline std::uint32_t scale(std::uint32_t p, unsigned y) {
    return mul8(p & 255, y) | mul8((p >> 8) & 255, y) << 8 | mul8((p >> 16) & 255, y) << 16 |
           mul8(p >> 24, y) << 24;
}

// src OVER dst for premultiplied pixels.
inline std::uint32_t over(std::uint32_t src, std::uint32_t dst) {
    unsigned inv = 255 - (src >> 24);
    return src + scale(dst, inv); // no channel overflows: premultiplied channels never exceed alpha
}

inline std::uint32_t compositePixel(std::uint32_t d, const std::uint8_t* layer, const std::uint8_t* mask,
                                    int i, std::uint32_t shadow, unsigned alpha) {
    if (mask) {
        unsigned m = mask[i];
        if (m) d = over(m == 255 ? shadow : scale(shadow, m), d);
    }
    if (layer) {
        std::uint32_t l;
        std::memcpy(&l, layer + 4 * i, 4);
        if (l) d = over(alpha == 255 ? l : scale(l, alpha), d);
    }
    return d;
}

#if defined(__SSE2__)
// x · y / 255 per 16-bit lane, rounded as mul8.
inline __m128i mul8x(__m128i x, __m128i y) {
    __m128i t = _mm_add_epi16(_mm_mullo_epi16(x, y), _mm_set1_epi16(128));
    return _mm_mulhi_epu16(t, _mm_set1_epi16(257));
}

// Each pixel's alpha spread over its four lanes (two pixels per register).
inline __m128i alphas(__m128i p) {
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(p, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
}

inline __m128i overx(__m128i src, __m128i dst) {
    __m128i inv = _mm_sub_epi16(_mm_set1_epi16(255), alphas(src));
    return _mm_add_epi16(src, mul8x(dst, inv));
}
#endif

} // namespace

void compositeShadowedRow(std::uint8_t* dst, const std::uint8_t* layer, const std::uint8_t* mask, int n,
                          std::uint32_t shadow, unsigned alpha) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i vshadow = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(shadow)), zero);
    const __m128i valpha = _mm_set1_epi16(static_cast<short>(alpha));
    for (; i + 4 <= n; i += 4) {
        __m128i l = layer ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(layer + 4 * i)) : zero;
        std::uint32_t m4 = 0;
        if (mask) std::memcpy(&m4, mask + i, 4);
        // Shortcuts: an opaque layer at full alpha hides everything below; nothing to add at all.
        __m128i lAlpha = _mm_srli_epi32(l, 24);
        if (alpha == 255 && _mm_movemask_epi8(_mm_cmpeq_epi32(lAlpha, _mm_set1_epi32(255))) == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * i), l);
            continue;
        }
        if (m4 == 0 && _mm_movemask_epi8(_mm_cmpeq_epi32(l, zero)) == 0xFFFF) continue;

        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + 4 * i));
        __m128i dlo = _mm_unpacklo_epi8(d, zero), dhi = _mm_unpackhi_epi8(d, zero);
        if (m4) {
            __m128i m = _mm_cvtsi32_si128(static_cast<int>(m4));
            m = _mm_unpacklo_epi8(m, m);
            m = _mm_unpacklo_epi16(m, m); // each mask byte four times
            __m128i mlo = _mm_unpacklo_epi8(m, zero), mhi = _mm_unpackhi_epi8(m, zero);
            dlo = overx(mul8x(vshadow, mlo), dlo);
            dhi = overx(mul8x(vshadow, mhi), dhi);
        }
        __m128i llo = _mm_unpacklo_epi8(l, zero), lhi = _mm_unpackhi_epi8(l, zero);
        if (alpha != 255) llo = mul8x(llo, valpha), lhi = mul8x(lhi, valpha);
        dlo = overx(llo, dlo);
        dhi = overx(lhi, dhi);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * i), _mm_packus_epi16(dlo, dhi));
    }
#endif
    for (; i < n; ++i) {
        std::uint32_t d;
        std::memcpy(&d, dst + 4 * i, 4);
        d = compositePixel(d, layer, mask, i, shadow, alpha);
        std::memcpy(dst + 4 * i, &d, 4);
    }
}

} // namespace kelvaron

// Compositing a layer over its own shadow: one pass of our own (scalar, SSE2 and AVX2 chosen at run
// time), or through Cairo.
#include "render/layer_composite.h"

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

// Blends a layer and its blurred shadow onto a target as premultiplied 32-bit pixels.
// compositeInOnePass() cuts each row into spans, and compositeShadowedRow() passes a span through
// the AVX2, SSE2 and scalar loops, each going on at the pixel where the one before stopped. All
// the loops round alike, so where a span is divided does not show in the result. When clip,
// formats or pixel data do not suit, compositeInOnePass() returns nullopt before changing the
// target; paintShadow() has Cairo paint the shadow alone.
int toInt(double v) {
    return static_cast<int>(std::clamp(v, -double(1 << 28), double(1 << 28)));
}

// x · y / 255, rounded to nearest, for 8-bit x and y.
inline unsigned mul8(unsigned x, unsigned y) {
    // Adding t >> 8 turns the division by 256 into one by 255: for 200 · 128, t is 25728, and
    // (25728 + 100) >> 8 gives 100. A factor of 255 returns the other factor unchanged.
    unsigned t = x * y + 128;
    return (t + (t >> 8)) >> 8;
}

// Each 8-bit channel of a premultiplied pixel times y / 255.
inline std::uint32_t scale(std::uint32_t p, unsigned y) {
    // Each product is at most 255, so the shifted channels cannot run into each other and OR is
    // enough to join them.
    return mul8(p & 255, y) | mul8((p >> 8) & 255, y) << 8 | mul8((p >> 16) & 255, y) << 16 |
           mul8(p >> 24, y) << 24;
}

// src OVER dst for premultiplied pixels.
inline std::uint32_t over(std::uint32_t src, std::uint32_t dst) {
    // With alpha 128 and red 64 over opaque white, inv is 127, so alpha becomes 128 + 127 = 255
    // and red 64 + 127 = 191.
    unsigned inv = 255 - (src >> 24);
    return src + scale(dst, inv); // no channel overflows: premultiplied channels never exceed alpha
}

// The shadow goes down before the layer so that the layer covers it. A null mask or layer adds
// nothing. `alpha` scales the layer only; the caller has already worked the layer's alpha into
// `shadow`.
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
    // The largest sum, 255 · 255 + 128 = 65153, still fits an unsigned 16-bit lane. The high half
    // of t · 257 equals (t + (t >> 8)) >> 8, the scalar formula.
    __m128i t = _mm_add_epi16(_mm_mullo_epi16(x, y), _mm_set1_epi16(128));
    return _mm_mulhi_epu16(t, _mm_set1_epi16(257));
}

// Each pixel's alpha spread over its four lanes (two pixels per register).
inline __m128i alphas(__m128i p) {
    // Alpha is the highest byte of a pixel, so after widening it sits in lane 3 of each group of
    // four.
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(p, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
}

inline __m128i overx(__m128i src, __m128i dst) {
    __m128i inv = _mm_sub_epi16(_mm_set1_epi16(255), alphas(src));
    return _mm_add_epi16(src, mul8x(dst, inv));
}
#endif

} // namespace

namespace {

// The SSE2 loop, four pixels at a time, and the scalar tail; `i` is the first pixel not yet done.
void compositeRowSse2(std::uint8_t* dst, const std::uint8_t* layer, const std::uint8_t* mask, int i, int n,
                      std::uint32_t shadow, unsigned alpha) {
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
        const bool clear = _mm_movemask_epi8(_mm_cmpeq_epi32(l, zero)) == 0xFFFF;
        if (m4 == 0 && clear) continue;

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
        // A clear layer over the shadow changes nothing.
        if (!clear) {
            __m128i llo = _mm_unpacklo_epi8(l, zero), lhi = _mm_unpackhi_epi8(l, zero);
            if (alpha != 255) llo = mul8x(llo, valpha), lhi = mul8x(lhi, valpha);
            dlo = overx(llo, dlo);
            dhi = overx(lhi, dhi);
        }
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

#if defined(__x86_64__)
__attribute__((target("avx2"))) inline __m256i mul8y(__m256i x, __m256i y) {
    const __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(x, y), _mm256_set1_epi16(128));
    return _mm256_mulhi_epu16(t, _mm256_set1_epi16(257));
}

__attribute__((target("avx2"))) inline __m256i overy(__m256i src, __m256i dst) {
    // Each pixel's alpha word spread over its four words.
    const __m256i alphaLanes = _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15, 6, 7,
                                                6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15);
    // The byte shuffle works within each 128-bit half, which is why the index pattern above is
    // written out twice.
    const __m256i inv = _mm256_sub_epi16(_mm256_set1_epi16(255), _mm256_shuffle_epi8(src, alphaLanes));
    return _mm256_add_epi16(src, mul8y(dst, inv));
}

// The SSE2 loop at twice the width: the same arithmetic in each 128-bit half, so the same bytes.
// Made for each combination of layer and mask present, so that spans of the mask alone or of the
// layer alone run without the other's tests. Returns the first pixel it left to the narrower loop.
template <bool kLayer, bool kMask>
__attribute__((target("avx2"))) int compositeRowAvx2(std::uint8_t* dst, const std::uint8_t* layer,
                                                     const std::uint8_t* mask, int n, std::uint32_t shadow,
                                                     unsigned alpha) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i vshadow = _mm256_unpacklo_epi8(_mm256_set1_epi32(static_cast<int>(shadow)), zero);
    const __m256i valpha = _mm256_set1_epi16(static_cast<short>(alpha));
    // Unpacking works within 128-bit halves: dlo holds pixels 0, 1 and 4, 5, dhi 2, 3 and 6, 7.
    const __m256i maskLo = _mm256_setr_epi8(0, -1, 0, -1, 0, -1, 0, -1, 1, -1, 1, -1, 1, -1, 1, -1, 4, -1, 4,
                                            -1, 4, -1, 4, -1, 5, -1, 5, -1, 5, -1, 5, -1);
    const __m256i maskHi = _mm256_setr_epi8(2, -1, 2, -1, 2, -1, 2, -1, 3, -1, 3, -1, 3, -1, 3, -1, 6, -1, 6,
                                            -1, 6, -1, 6, -1, 7, -1, 7, -1, 7, -1, 7, -1);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256i l = zero;
        bool clear = true;
        if constexpr (kLayer) {
            l = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(layer + 4 * i));
            if (alpha == 255 && _mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_srli_epi32(l, 24),
                                                                        _mm256_set1_epi32(255))) == -1) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 4 * i), l);
                continue;
            }
            clear = _mm256_testz_si256(l, l);
        }
        std::uint64_t m8 = 0;
        if constexpr (kMask) std::memcpy(&m8, mask + i, 8);
        if (m8 == 0 && clear) continue;

        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + 4 * i));
        __m256i dlo = _mm256_unpacklo_epi8(d, zero), dhi = _mm256_unpackhi_epi8(d, zero);
        if (m8) {
            // Each mask byte as the four words of its pixel, laid out as dlo and dhi are.
            const __m256i m = _mm256_set1_epi64x(static_cast<long long>(m8));
            dlo = overy(mul8y(vshadow, _mm256_shuffle_epi8(m, maskLo)), dlo);
            dhi = overy(mul8y(vshadow, _mm256_shuffle_epi8(m, maskHi)), dhi);
        }
        // A clear layer over the shadow changes nothing.
        if (!clear) {
            __m256i llo = _mm256_unpacklo_epi8(l, zero), lhi = _mm256_unpackhi_epi8(l, zero);
            if (alpha != 255) llo = mul8y(llo, valpha), lhi = mul8y(lhi, valpha);
            dlo = overy(llo, dlo);
            dhi = overy(lhi, dhi);
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 4 * i), _mm256_packus_epi16(dlo, dhi));
    }
    return i;
}

int compositeRowAvx2(std::uint8_t* dst, const std::uint8_t* layer, const std::uint8_t* mask, int n,
                     std::uint32_t shadow, unsigned alpha) {
    if (layer && mask) return compositeRowAvx2<true, true>(dst, layer, mask, n, shadow, alpha);
    if (layer) return compositeRowAvx2<true, false>(dst, layer, mask, n, shadow, alpha);
    if (mask) return compositeRowAvx2<false, true>(dst, layer, mask, n, shadow, alpha);
    return n; // nothing to add
}
#endif

} // namespace

void LayerComposite::compositeShadowedRow(std::uint8_t* dst, const std::uint8_t* layer,
                                          const std::uint8_t* mask, int n, std::uint32_t shadow,
                                          unsigned alpha, SimdLevel level) {
    // Stays 0 unless the AVX2 loop runs, so the next loop then starts at the first pixel. `dst`,
    // `layer` and `mask` must all point at the same first pixel.
    int i = 0;
#if defined(__x86_64__)
    if (usableSimdLevel(level) == SimdLevel::avx2) i = compositeRowAvx2(dst, layer, mask, n, shadow, alpha);
#endif
    compositeRowSse2(dst, layer, mask, i, n, shadow, alpha);
}

// The common case: a clip of whole-pixel rectangles (or none) over an image target. The shadow
// and the layer go together in one pass over the target, the mask made row by row, which spares
// the target a second pass and the mask its full-size buffer.
std::optional<PixelRect> LayerComposite::compositeInOnePass(cairo_t* cr, cairo_surface_t* group,
                                                            const PixelRect& region, const LayerShadow& sh,
                                                            double layerAlpha, const PixelRect& visible,
                                                            AlphaBlur& blur) {
    cairo_surface_t* target = cairo_get_group_target(cr);
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32 ||
        cairo_image_surface_get_format(group) != CAIRO_FORMAT_ARGB32)
        return std::nullopt;
    // Cairo gives these rectangles in user space while the code below uses them as device pixels;
    // the two agree under an identity transform. A clip that is not made of rectangles shows as an
    // error status.
    cairo_rectangle_list_t* clips = cairo_copy_clip_rectangle_list(cr);
    bool whole = clips->status == CAIRO_STATUS_SUCCESS;
    for (int i = 0; whole && i < clips->num_rectangles; ++i) {
        const cairo_rectangle_t& r = clips->rectangles[i];
        // An edge at 10.5, say, would need partly covered pixels, which the row loops cannot
        // express.
        whole = r.x == std::floor(r.x) && r.y == std::floor(r.y) && r.width == std::floor(r.width) &&
                r.height == std::floor(r.height);
    }
    // Pending drawing has to reach the memory before the pixels are read or written directly.
    cairo_surface_flush(group);
    cairo_surface_flush(target);
    const std::uint8_t* gdata = cairo_image_surface_get_data(group);
    std::uint8_t* tdata = cairo_image_surface_get_data(target);
    if (!whole || !gdata || !tdata) {
        cairo_rectangle_list_destroy(clips);
        return std::nullopt;
    }
    const int gstride = cairo_image_surface_get_stride(group),
              tstride = cairo_image_surface_get_stride(target);
    double gx = 0, gy = 0, tx = 0, ty = 0;
    // A surface may start elsewhere than at device pixel 0: with an offset of -100, device x 120
    // is column 20. The two lambdas below apply this, so all rectangles can stay in device
    // coordinates.
    cairo_surface_get_device_offset(group, &gx, &gy);
    cairo_surface_get_device_offset(target, &tx, &ty);
    const int gox = toInt(gx), goy = toInt(gy), tox = toInt(tx), toy = toInt(ty);
    auto groupPixel = [&](int x, int y) {
        return gdata + static_cast<size_t>(y + goy) * gstride + static_cast<size_t>(x + gox) * 4;
    };
    auto targetPixel = [&](int x, int y) {
        return tdata + static_cast<size_t>(y + toy) * tstride + static_cast<size_t>(x + tox) * 4;
    };

    ShadowMask m = blur.prepareShadow(groupPixel(region.x0, region.y0), gstride, region.x0, region.y0,
                                      region.x1 - region.x0, region.y1 - region.y0, sh.dx, sh.dy, sh.sigma);
    const PixelRect maskRect{m.x, m.y, m.x + m.width, m.y + m.height};
    const PixelRect targetRect{-tox, -toy, -tox + cairo_image_surface_get_width(target),
                               -toy + cairo_image_surface_get_height(target)};
    // The shadow may reach past the layer, hence the union. Cutting to the target keeps every
    // pixel pointer inside its buffer.
    const PixelRect area = region.united(maskRect).intersected(targetRect).intersected(visible);

    const double sa = sh.color.a * layerAlpha;
    auto channel = [](double v) {
        return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
    };
    // The colour is multiplied by its alpha before rounding, as over() needs. With both alphas at
    // 0.5, sa is 0.25: alpha and a full red each become 64, and a red of 0.5 becomes 32.
    const std::uint32_t shadow = channel(sa) << 24 | channel(sh.color.r * sa) << 16 |
                                 channel(sh.color.g * sa) << 8 | channel(sh.color.b * sa);
    const unsigned alpha = channel(layerAlpha);

    for (int i = 0; i < clips->num_rectangles; ++i) {
        const cairo_rectangle_t& r = clips->rectangles[i];
        PixelRect a = area.intersected({toInt(r.x), toInt(r.y), toInt(r.x + r.width), toInt(r.y + r.height)});
        if (a.empty()) continue;
        // Each row splits where the layer's and the mask's columns begin and end.
        int cuts[6] = {a.x0, a.x1, region.x0, region.x1, maskRect.x0, maskRect.x1};
        // Edges outside the area collapse onto its border and leave empty spans, which the loop
        // skips.
        for (int& c : cuts) c = std::clamp(c, a.x0, a.x1);
        // For an area 0 to 100, a layer 20 to 80 and a mask 10 to 95, the cuts are 0, 10, 20, 80,
        // 95, 100: nothing, mask only, both, mask only, nothing.
        std::sort(cuts, cuts + 6);
        for (int y = a.y0; y < a.y1; ++y) {
            bool layerRow = y >= region.y0 && y < region.y1;
            // Mask rows count from the mask's own top. They are asked for in rising order within a
            // clip rectangle and start over with the next one.
            const std::uint8_t* maskRow =
                y >= maskRect.y0 && y < maskRect.y1 ? blur.shadowRow(y - m.y) : nullptr;
            for (int k = 0; k + 1 < 6; ++k) {
                int u = cuts[k], v = cuts[k + 1];
                if (u >= v) continue;
                // No edge lies inside a span, so checking its two ends settles whether the layer
                // covers all of it.
                const std::uint8_t* layer =
                    layerRow && u >= region.x0 && v <= region.x1 ? groupPixel(u, y) : nullptr;
                const std::uint8_t* mask =
                    maskRow && u >= maskRect.x0 && v <= maskRect.x1 ? maskRow + (u - m.x) : nullptr;
                if (layer || mask) compositeShadowedRow(targetPixel(u, y), layer, mask, v - u, shadow, alpha);
            }
        }
    }
    cairo_rectangle_list_destroy(clips);
    // Tells Cairo that the pixels changed behind its back, so it does not go on using anything it
    // had cached of them.
    cairo_surface_mark_dirty(target);
    // The shadow's extent, not cut to the clip. Even an empty rectangle means the compositing is
    // done, unlike nullopt.
    return maskRect.intersected(visible);
}

// Any other clip, operator or target: the whole mask is made and Cairo paints the shadow with it.
PixelRect LayerComposite::paintShadow(cairo_t* cr, cairo_surface_t* group, const PixelRect& region,
                                      const LayerShadow& sh, double alpha, cairo_operator_t op,
                                      const PixelRect& visible, AlphaBlur& blur) {
    // A shadow that lands entirely off the bitmap costs nothing (the reach is generous).
    int reach = AlphaBlur::extent(sh.sigma) + 2 * AlphaBlur::reductionFor(sh.sigma) + 2;
    // The floor here and the extra 1 on the far sides cover a fractional shift: for dx = 2.4,
    // columns 10 to 20 and a reach of 8, the bound runs from 4 to 31.
    int ix = toInt(std::floor(sh.dx)), iy = toInt(std::floor(sh.dy));
    PixelRect bound{region.x0 - reach + ix, region.y0 - reach + iy, region.x1 + reach + ix + 1,
                    region.y1 + reach + iy + 1};
    if (bound.intersected(visible).empty()) return {};

    cairo_surface_flush(group);
    const std::uint8_t* data = cairo_image_surface_get_data(group);
    if (!data) return {};
    const int stride = cairo_image_surface_get_stride(group);
    double offX = 0, offY = 0;
    cairo_surface_get_device_offset(group, &offX, &offY);
    const std::uint8_t* first = data + static_cast<size_t>(region.y0 + toInt(offY)) * stride +
                                static_cast<size_t>(region.x0 + toInt(offX)) * 4;
    ShadowMask m = blur.shadow(first, stride, region.x0, region.y0, region.x1 - region.x0,
                               region.y1 - region.y0, sh.dx, sh.dy, sh.sigma);
    if (!m.data) return {};

    // The surface borrows the mask's memory without copying, so the buffer must stay unchanged
    // until the surface is finished. Cairo takes a non-const pointer, but a mask is only read.
    cairo_surface_t* mask = cairo_image_surface_create_for_data(const_cast<std::uint8_t*>(m.data),
                                                                CAIRO_FORMAT_A8, m.width, m.height, m.stride);
    // The operator and the source set here stay on `cr` after the return.
    cairo_set_operator(cr, op);
    // Cairo expects a colour not yet multiplied by alpha, unlike the packed shadow of the one-pass
    // route.
    cairo_set_source_rgba(cr, sh.color.r, sh.color.g, sh.color.b, sh.color.a * alpha);
    cairo_mask_surface(cr, mask, m.x, m.y);
    // Finishing cuts the surface off from the borrowed buffer even if Cairo still holds a
    // reference to it.
    cairo_surface_finish(mask);
    cairo_surface_destroy(mask);
    return PixelRect{m.x, m.y, m.x + m.width, m.y + m.height}.intersected(visible);
}

} // namespace kelvaron

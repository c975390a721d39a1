// LayerComposite: the last step of a shadowed transparency layer. The shadow (colour × blurred
// coverage) goes under the layer and the layer over it, onto Cairo's current target: in one pass of
// our own over the target's pixels where Cairo's clip allows it, otherwise through Cairo.
#pragma once

#include "model/rgb_color.h"
#include "render/alpha_blur.h"
#include "render/geometry.h"
#include "render/simd_level.h"

#include <cairo.h>
#include <cstdint>
#include <optional>

namespace kelvaron {

// The shadow a finished layer casts, in device pixels with y down.
struct LayerShadow {
    double dx = 0, dy = 0; // offset
    double sigma = 0;      // standard deviation of the blur
    Color color;           // straight colour; its alpha scales the shadow
};

namespace LayerComposite {

// Composites `group` (the image surface of a popped Cairo group; `region` the device pixels its
// content may cover) with its shadow under it, both source-over at `alpha`, onto the current target
// of `cr`, in one pass. Only when the target is an ARGB32 image and the clip of `cr` is made of
// whole-pixel rectangles; otherwise it returns none and changes nothing. `cr` must have the
// identity transform. `visible` (the bitmap) bounds the work. Returns the pixels it may have
// changed beyond `region`.
std::optional<PixelRect> compositeInOnePass(cairo_t* cr, cairo_surface_t* group, const PixelRect& region,
                                            const LayerShadow& shadow, double alpha, const PixelRect& visible,
                                            AlphaBlur& blur);

// Paints only the shadow of `group` through Cairo, with operator `op`, at `alpha`; the caller
// composites the layer over it. Same expectations of `cr`. Returns the pixels it may have changed.
PixelRect paintShadow(cairo_t* cr, cairo_surface_t* group, const PixelRect& region, const LayerShadow& shadow,
                      double alpha, cairo_operator_t op, const PixelRect& visible, AlphaBlur& blur);

// For n pixels of premultiplied ARGB32 (memory B, G, R, A): dst = layer·alpha OVER (shadow·mask
// OVER dst). `shadow` is the premultiplied shadow colour as 0xAARRGGBB (the layer's alpha already
// applied to it), `alpha` the layer's alpha 0 … 255. A null `layer` counts as transparent, a null
// `mask` as no shadow. Rounds like Cairo's own compositing (8-bit products, round to nearest); every
// instruction set gives the same bytes.
void compositeShadowedRow(std::uint8_t* dst, const std::uint8_t* layer, const std::uint8_t* mask, int n,
                          std::uint32_t shadow, unsigned alpha, SimdLevel level = bestSimdLevel());

} // namespace LayerComposite

} // namespace kelvaron

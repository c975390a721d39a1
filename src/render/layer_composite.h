// The last step of a shadowed transparency layer in one pass over the destination: the shadow
// (colour × blurred coverage) over the destination, and the layer at its alpha over that.
#pragma once

#include <cstdint>

namespace kelvaron {

// For n pixels of premultiplied ARGB32 (memory B, G, R, A): dst = layer·alpha OVER (shadow·mask
// OVER dst). `shadow` is the premultiplied shadow colour as 0xAARRGGBB (the layer's alpha already
// applied to it), `alpha` the layer's alpha 0 … 255. A null `layer` counts as transparent, a null
// `mask` as no shadow. Rounds like Cairo's own compositing (8-bit products, round to nearest).
void compositeShadowedRow(std::uint8_t* dst, const std::uint8_t* layer, const std::uint8_t* mask, int n,
                          std::uint32_t shadow, unsigned alpha);

} // namespace kelvaron

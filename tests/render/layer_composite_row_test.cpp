// The one-pass compositing row against the rule it implements, pixel by pixel, on every instruction
// set: dst = layer·alpha OVER (shadow·mask OVER dst), 8-bit products rounded to nearest.
#include "render/layer_composite.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <vector>

using namespace kelvaron;

namespace {

unsigned mul8(unsigned x, unsigned y) {
    const unsigned t = x * y + 128;
    return (t + (t >> 8)) >> 8;
}

std::uint32_t scaled(std::uint32_t p, unsigned y) {
    std::uint32_t r = 0;
    for (int c = 0; c < 32; c += 8) r |= mul8((p >> c) & 255, y) << c;
    return r;
}

std::uint32_t over(std::uint32_t src, std::uint32_t dst) {
    return src + scaled(dst, 255 - (src >> 24));
}

// A premultiplied pixel: colour bytes never above alpha. Some rows are runs of opaque, clear or
// equal pixels, so that the loops' shortcuts are taken for some blocks and not for others.
std::uint32_t randomPixel(std::mt19937& random, int kind) {
    const unsigned a = kind == 0 ? 255 : kind == 1 ? 0 : random() % 256;
    std::uint32_t p = a << 24;
    for (int c = 0; c < 24; c += 8) p |= (a ? random() % (a + 1) : 0) << c;
    return p;
}

} // namespace

TEST(LayerCompositeRow, EveryInstructionSetFollowsTheRule) {
    std::mt19937 random(11);
    const unsigned alphas[] = {255, 200, 128, 1, 0};
    const int lengths[] = {1, 3, 4, 7, 8, 9, 16, 37, 100};
    for (SimdLevel level : {SimdLevel::sse2, bestSimdLevel()})
        for (unsigned alpha : alphas)
            for (int n : lengths)
                for (int variant = 0; variant < 4; ++variant) {
                    const bool withLayer = variant != 1, withMask = variant != 2;
                    std::vector<std::uint32_t> dst(n), layer(n), expected(n);
                    std::vector<std::uint8_t> mask(n);
                    const int kind = static_cast<int>(random() % 4); // opaque, clear or mixed runs
                    for (int i = 0; i < n; ++i) {
                        dst[i] = randomPixel(random, 2);
                        layer[i] = randomPixel(random, (i / 8) % 2 ? kind : 2);
                        mask[i] = variant == 3 && (i / 8) % 2 ? 0 : static_cast<std::uint8_t>(random());
                    }
                    const std::uint32_t shadow = randomPixel(random, 2);
                    for (int i = 0; i < n; ++i) {
                        std::uint32_t d = dst[i];
                        if (withMask && mask[i]) d = over(scaled(shadow, mask[i]), d);
                        if (withLayer && layer[i]) d = over(scaled(layer[i], alpha), d);
                        expected[i] = d;
                    }
                    LayerComposite::compositeShadowedRow(
                        reinterpret_cast<std::uint8_t*>(dst.data()),
                        withLayer ? reinterpret_cast<const std::uint8_t*>(layer.data()) : nullptr,
                        withMask ? mask.data() : nullptr, n, shadow, alpha, level);
                    ASSERT_EQ(dst, expected)
                        << simdLevelName(level) << " alpha " << alpha << " n " << n << " variant " << variant;
                }
}

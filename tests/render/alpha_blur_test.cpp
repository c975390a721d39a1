// Shadow masks against the rule they implement, pixel by pixel: the coverage gathered into the
// rounded means of f × f blocks, blurred on that plane, and resampled bilinearly at the offset with
// weights in 256ths (along x into 8.7 fixed point, then along y). The blur itself is the one the
// other tests check; here it is taken as given.
#include "render/alpha_blur.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <vector>

using namespace kelvaron;

namespace {

struct Picture {
    int width, height, stride;
    std::vector<std::uint8_t> argb;
};

// Premultiplied pixels: clear and opaque runs and mixed coverage, from a fixed seed.
Picture picture(int width, int height, unsigned seed) {
    Picture p{width, height, width * 4 + 12, {}};
    p.argb.assign(std::size_t(p.stride) * height, 0);
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int kind = (x / 5 + y / 3) % 3;
            const unsigned a = kind == 0 ? 0 : kind == 1 ? 255 : random() % 256;
            std::uint8_t* px = &p.argb[std::size_t(y) * p.stride + 4 * x];
            px[0] = px[1] = px[2] = static_cast<std::uint8_t>(a / 2);
            px[3] = static_cast<std::uint8_t>(a);
        }
    return p;
}

// The position and weight (256ths) of a sample at t, as the resampling rounds them.
void sampleAt(double t, int& index, int& weight) {
    const double fl = std::floor(t);
    index = static_cast<int>(fl);
    weight = static_cast<int>(std::lround((t - fl) * 256));
    if (weight == 256) weight = 0, ++index;
}

// The rule, written out plainly; returns the mask's placement and fills `out` row by row.
ShadowMask expectedShadow(const Picture& pic, int x, int y, double dx, double dy, double sigma,
                          std::vector<std::uint8_t>& out) {
    const int f = AlphaBlur::reductionFor(sigma);
    const double s = f == 1 ? sigma : std::sqrt(sigma * sigma / (f * f) - 0.25);
    const int margin = AlphaBlur::extent(s) + (f > 1 ? 1 : 0);
    const int lw = (pic.width + f - 1) / f + 2 * margin, lh = (pic.height + f - 1) / f + 2 * margin;
    AlphaBlur reference;
    std::uint8_t* plane = reference.prepare(lw, lh);
    const int stride = reference.stride();
    for (int jb = 0; jb * f < pic.height; ++jb)
        for (int ib = 0; ib * f < pic.width; ++ib) {
            unsigned sum = 0;
            for (int j = jb * f; j < std::min(pic.height, jb * f + f); ++j)
                for (int i = ib * f; i < std::min(pic.width, ib * f + f); ++i)
                    sum += pic.argb[std::size_t(j) * pic.stride + 4 * i + 3];
            plane[(jb + margin) * stride + ib + margin] =
                static_cast<std::uint8_t>((sum + f * f / 2) / (f * f));
        }
    const std::uint8_t* blurred = reference.blur(s);
    const double ox = x - double(margin) * f, oy = y - double(margin) * f;
    if (f == 1 && dx == std::floor(dx) && dy == std::floor(dy)) {
        out.assign(blurred, blurred + std::size_t(stride) * lh);
        return {nullptr, int(ox + dx), int(oy + dy), lw, lh, stride};
    }
    auto at = [&](int i, int j) -> unsigned {
        return i >= 0 && i < lw && j >= 0 && j < lh ? blurred[j * stride + i] : 0u;
    };
    const int mx = int(std::floor(ox + dx)), my = int(std::floor(oy + dy));
    const int mw = lw * f + 1, mh = lh * f + 1;
    out.assign(std::size_t(mw) * mh, 0);
    for (int r = 0; r < mh; ++r) {
        int j0, wy;
        sampleAt((my + r + 0.5 - dy - oy) / f - 0.5, j0, wy);
        for (int c = 0; c < mw; ++c) {
            // Columns of one phase share the weight and step one plane pixel per period.
            int i0, wx;
            sampleAt((mx + c % f + 0.5 - dx - ox) / f - 0.5, i0, wx);
            i0 += c / f;
            auto across = [&](int j) { return (at(i0, j) * (256 - wx) + at(i0 + 1, j) * wx) >> 1; };
            out[std::size_t(r) * mw + c] =
                static_cast<std::uint8_t>((across(j0) * (256u - wy) + across(j0 + 1) * unsigned(wy)) >> 15);
        }
    }
    return {nullptr, mx, my, mw, mh, mw};
}

} // namespace

TEST(AlphaBlurShadow, FollowsTheRuleAtEveryReduction) {
    struct Case {
        int width, height;
        double dx, dy, sigma;
    };
    // Sigma 2 blurs at full resolution, 7, 13 and 50 on planes reduced by 2, 4 and 8; widths that
    // are no multiple of the reduction or of the vector widths, offsets whole and fractional.
    const Case cases[] = {
        {37, 23, 0, 12, 2},     {37, 23, 3.25, -7.6, 2}, {53, 41, 0, 12, 7},   {130, 9, -4.5, 2.75, 7},
        {61, 77, 7.3, 0.2, 13}, {200, 31, 0, 0, 13},     {129, 65, 0, 60, 50}, {19, 200, -33.3, 14.1, 50},
    };
    AlphaBlur blur; // one workspace for all, as a canvas keeps it
    unsigned seed = 3;
    for (const Case& k : cases) {
        const Picture pic = picture(k.width, k.height, seed++);
        const int x = 40, y = -9;
        std::vector<std::uint8_t> expected;
        const ShadowMask want = expectedShadow(pic, x, y, k.dx, k.dy, k.sigma, expected);
        const ShadowMask got =
            blur.shadow(pic.argb.data(), pic.stride, x, y, k.width, k.height, k.dx, k.dy, k.sigma);
        const std::string what = std::to_string(k.width) + "×" + std::to_string(k.height) + " sigma " +
                                 std::to_string(k.sigma) + " offset " + std::to_string(k.dx) + ", " +
                                 std::to_string(k.dy);
        ASSERT_EQ(got.x, want.x) << what;
        ASSERT_EQ(got.y, want.y) << what;
        ASSERT_EQ(got.width, want.width) << what;
        ASSERT_EQ(got.height, want.height) << what;
        ASSERT_NE(got.data, nullptr) << what;
        int wrong = 0;
        for (int r = 0; r < got.height; ++r)
            for (int c = 0; c < got.width; ++c)
                if (got.data[std::size_t(r) * got.stride + c] != expected[std::size_t(r) * want.stride + c] &&
                    wrong++ < 3)
                    ADD_FAILURE() << what << ": pixel " << c << ", " << r << " is "
                                  << int(got.data[std::size_t(r) * got.stride + c]) << ", not "
                                  << int(expected[std::size_t(r) * want.stride + c]);
        EXPECT_EQ(wrong, 0) << what;
    }
}

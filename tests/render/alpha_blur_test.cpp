// The blur and the shadow masks against the rules they implement, pixel by pixel. The blur: three
// box passes along every row, then three down every column, each box the rounded mean of its window
// with everything outside the plane zero, the whole repeated for wide blurs. The masks: the coverage
// gathered into the rounded means of f × f blocks, blurred on that plane, and resampled bilinearly
// at the offset with weights in 256ths (along x into 8.7 fixed point, then along y).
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

// One box pass along a line of n values `step` apart: the mean of [i − left, i − left + size − 1],
// as (sum + size / 2) times the 16-bit reciprocal of size, shifted down by 16.
void boxLine(std::uint8_t* line, int n, int step, int size, int left) {
    std::vector<std::uint8_t> in(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) in[i] = line[i * step];
    const unsigned inv = (1u << 16) / unsigned(size);
    for (int i = 0; i < n; ++i) {
        unsigned sum = 0;
        for (int k = i - left; k < i - left + size; ++k) sum += k >= 0 && k < n ? in[k] : 0u;
        line[i * step] = static_cast<std::uint8_t>(((sum + unsigned(size) / 2) * inv) >> 16);
    }
}

} // namespace

TEST(AlphaBlur, FollowsTheBoxRule) {
    struct Case {
        int width, height, top, bottom; // the content's rows: top … height − bottom − 1
        double sigma;
    };
    // Widths round the vector widths (16, 32) and odd; content with margins of zero rows of
    // unequal heights, none, or a plane that is all zero; sigma 150 repeats a narrower set of boxes.
    const Case cases[] = {
        {70, 40, 11, 3, 3.0}, {33, 65, 0, 0, 8.0},  {97, 31, 20, 10, 0.8},    {64, 64, 30, 30, 12.5},
        {40, 40, 40, 0, 5.0}, {200, 19, 2, 9, 2.5}, {48, 500, 170, 120, 150},
    };
    AlphaBlur blur;
    unsigned seed = 5;
    for (const Case& k : cases) {
        std::mt19937 random(seed++);
        std::uint8_t* plane = blur.prepare(k.width, k.height);
        const int stride = blur.stride();
        for (int y = k.top; y < k.height - k.bottom; ++y)
            for (int x = 0; x < k.width; ++x)
                plane[y * stride + x] = (x / 7 + y / 5) % 3 == 0 ? 0 : static_cast<std::uint8_t>(random());
        std::vector<std::uint8_t> expected(plane, plane + std::size_t(stride) * k.height);
        const int repeats =
            k.sigma > BoxBlur::kMaxSigma
                ? int(std::ceil(k.sigma * k.sigma / (BoxBlur::kMaxSigma * BoxBlur::kMaxSigma)))
                : 1;
        const BoxBlur boxes = BoxBlur::forSigma(k.sigma / std::sqrt(double(repeats)));
        for (int rep = 0; rep < repeats; ++rep) {
            for (int y = 0; y < k.height; ++y)
                for (int i = 0; i < 3; ++i)
                    boxLine(&expected[y * stride], k.width, 1, boxes.size[i], boxes.left[i]);
            for (int x = 0; x < k.width; ++x)
                for (int i = 0; i < 3; ++i)
                    boxLine(&expected[x], k.height, stride, boxes.size[i], boxes.left[i]);
        }
        const std::uint8_t* got = blur.blur(k.sigma);
        int wrong = 0;
        for (int y = 0; y < k.height; ++y)
            for (int x = 0; x < k.width; ++x)
                if (got[y * stride + x] != expected[y * stride + x] && wrong++ < 3)
                    ADD_FAILURE() << k.width << "×" << k.height << " sigma " << k.sigma << ": pixel " << x
                                  << ", " << y << " is " << int(got[y * stride + x]) << ", not "
                                  << int(expected[y * stride + x]);
        EXPECT_EQ(wrong, 0) << k.width << "×" << k.height << " sigma " << k.sigma;
    }
}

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

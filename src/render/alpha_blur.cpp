// Three-box approximation of a Gaussian blur on 8-bit coverage planes: rows first, then columns.
#include "render/alpha_blur.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kelvaron {

namespace {

// Averages are sums times a 16-bit reciprocal. Rounded down, the reciprocal never lets a full window
// of 255 exceed 255, and for windows below 256 pixels it is off by less than one level.
inline std::uint32_t reciprocal(int size) { return (1u << 16) / static_cast<std::uint32_t>(size); }

constexpr int kRowMargin = 256; // wider than any box, so the row passes need no bounds checks

// One box pass along a row. `in` and `out` point at the first pixel of rows that have kRowMargin
// zero bytes before and after them.
void boxRow(const std::uint8_t* in, std::uint8_t* out, int n, int size, int left) {
    const std::uint32_t inv = reciprocal(size);
    const std::uint8_t* add = in - left + size - 1; // enters the window
    const std::uint8_t* sub = in - left;            // leaves it
    std::uint32_t sum = 0;
    for (int i = 0; i < size - 1; ++i) sum += in[i - left];
    for (int x = 0; x < n; ++x) {
        sum += add[x];
        out[x] = static_cast<std::uint8_t>((sum * inv + 0x8000) >> 16);
        sum -= sub[x];
    }
}

// One box pass down the columns, from plane `in` into plane `out`, all columns at once, so the
// inner loops run along rows (cache friendly, and the compiler vectorises them).
void boxColumns(const std::uint8_t* in, std::uint8_t* out, int width, int height, int stride, int size,
                int left, std::uint32_t* sums) {
    const std::uint32_t inv = reciprocal(size);
    std::fill(sums, sums + width, 0u);
    for (int y = -left; y < -left + size - 1; ++y) {
        if (y < 0 || y >= height) continue;
        const std::uint8_t* row = in + static_cast<size_t>(y) * stride;
        for (int x = 0; x < width; ++x) sums[x] += row[x];
    }
    for (int y = 0; y < height; ++y) {
        int enter = y - left + size - 1;
        if (enter >= 0 && enter < height) {
            const std::uint8_t* row = in + static_cast<size_t>(enter) * stride;
            for (int x = 0; x < width; ++x) sums[x] += row[x];
        }
        std::uint8_t* dst = out + static_cast<size_t>(y) * stride;
        for (int x = 0; x < width; ++x) dst[x] = static_cast<std::uint8_t>((sums[x] * inv + 0x8000) >> 16);
        int leave = y - left;
        if (leave >= 0 && leave < height) {
            const std::uint8_t* row = in + static_cast<size_t>(leave) * stride;
            for (int x = 0; x < width; ++x) sums[x] -= row[x];
        }
    }
}

} // namespace

BoxBlur BoxBlur::forSigma(double sigma) {
    BoxBlur k;
    if (!(sigma > 0)) return k;
    sigma = std::min(sigma, kMaxSigma);
    // Three boxes of width d have the variance of a Gaussian of this sigma (the usual SVG rule).
    int d = static_cast<int>(std::floor(sigma * 3 * std::sqrt(2 * 3.14159265358979323846) / 4 + 0.5));
    if (d <= 1) return k;
    if (d % 2 == 1) {
        for (int i = 0; i < 3; ++i) k.size[i] = d, k.left[i] = (d - 1) / 2;
    } else {
        k.size[0] = d, k.left[0] = d / 2;
        k.size[1] = d, k.left[1] = d / 2 - 1;
        k.size[2] = d + 1, k.left[2] = d / 2;
    }
    return k;
}

int BoxBlur::extent() const {
    int l = 0, r = 0;
    for (int i = 0; i < 3; ++i) l += left[i], r += size[i] - 1 - left[i];
    return std::max(l, r);
}

namespace {
// A blur wider than one set of boxes serves is split into `count` equal ones (variances add).
int repeatsFor(double sigma) {
    if (!(sigma > BoxBlur::kMaxSigma)) return 1;
    double r = std::ceil(sigma * sigma / (BoxBlur::kMaxSigma * BoxBlur::kMaxSigma));
    return static_cast<int>(std::min(r, 64.0));
}
} // namespace

int AlphaBlur::extent(double sigma) {
    if (!(sigma > 0)) return 0;
    int n = repeatsFor(sigma);
    return n * BoxBlur::forSigma(sigma / std::sqrt(static_cast<double>(n))).extent();
}

std::uint8_t* AlphaBlur::prepare(int width, int height) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    stride_ = (width_ + 3) & ~3;
    size_t bytes = static_cast<size_t>(stride_) * height_;
    if (planeA_.size() < bytes) planeA_.resize(bytes);
    std::memset(planeA_.data(), 0, bytes);
    return planeA_.data();
}

std::uint8_t* AlphaBlur::blur(double sigma) {
    std::uint8_t* plane = planeA_.data();
    if (!(sigma > 0) || width_ == 0 || height_ == 0) return plane;
    int repeats = repeatsFor(sigma);
    BoxBlur k = BoxBlur::forSigma(sigma / std::sqrt(static_cast<double>(repeats)));
    if (k.isIdentity()) return plane;

    size_t bytes = static_cast<size_t>(stride_) * height_;
    if (planeB_.size() < bytes) planeB_.resize(bytes);
    size_t rowBytes = static_cast<size_t>(width_) + 2 * kRowMargin;
    if (rowA_.size() < rowBytes) rowA_.assign(rowBytes, 0), rowB_.assign(rowBytes, 0);
    if (sums_.size() < static_cast<size_t>(width_)) sums_.resize(width_);

    for (int rep = 0; rep < repeats; ++rep) {
        // Rows: plane → rowA → rowB → plane, each row in turn while it is in the cache.
        std::uint8_t* a = rowA_.data() + kRowMargin;
        std::uint8_t* b = rowB_.data() + kRowMargin;
        // A wider plane of an earlier blur may have left coverage past this row's end.
        std::memset(a + width_, 0, kRowMargin);
        std::memset(b + width_, 0, kRowMargin);
        for (int y = 0; y < height_; ++y) {
            std::uint8_t* row = plane + static_cast<size_t>(y) * stride_;
            std::memcpy(a, row, width_);
            boxRow(a, b, width_, k.size[0], k.left[0]);
            boxRow(b, a, width_, k.size[1], k.left[1]);
            boxRow(a, row, width_, k.size[2], k.left[2]);
        }
        // Columns: A → B → A → B; the result ends in B, which becomes the plane of the next round.
        std::uint8_t* other = plane == planeA_.data() ? planeB_.data() : planeA_.data();
        boxColumns(plane, other, width_, height_, stride_, k.size[0], k.left[0], sums_.data());
        boxColumns(other, plane, width_, height_, stride_, k.size[1], k.left[1], sums_.data());
        boxColumns(plane, other, width_, height_, stride_, k.size[2], k.left[2], sums_.data());
        plane = other;
    }
    return plane;
}

} // namespace kelvaron

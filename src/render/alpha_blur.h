// AlphaBlur: the blur behind the canvas's drop shadows. It blurs an 8-bit coverage plane with three
// box passes each way, which approximates a Gaussian closely and costs the same for any radius.
#pragma once

#include <cstdint>
#include <vector>

namespace kelvaron {

// The three box windows that approximate a Gaussian of a given standard deviation. Box i averages
// the window [x − left[i], x − left[i] + size[i] − 1]; an even size is used as a pair of windows
// leaning left and right and followed by one of size + 1, so the blur stays centred.
struct BoxBlur {
    int size[3] = {1, 1, 1};
    int left[3] = {0, 0, 0};
    bool operator==(const BoxBlur&) const = default;

    // The largest standard deviation one set of boxes serves; wider blurs repeat a narrower set
    // (variances add), which keeps every box below 256 pixels and its sums exact in 32 bits.
    static constexpr double kMaxSigma = 120;

    // sigma in pixels, at most kMaxSigma; 0, negative or non-finite values give no blur.
    static BoxBlur forSigma(double sigma);
    bool isIdentity() const { return size[0] <= 1 && size[1] <= 1 && size[2] <= 1; }
    // How far the blur spreads coverage beyond its source on each side, in pixels.
    int extent() const;
};

// A reusable workspace: one plane to fill, the plane the result lands in and the running sums.
// Nothing is allocated per pixel, and once the workspace has grown to the largest plane of a frame
// nothing is allocated again. One thread at a time.
class AlphaBlur {
public:
    // A zeroed plane of width × height bytes, rows `stride()` apart (a multiple of 4, as Cairo's A8
    // surfaces want). Valid until the next prepare.
    std::uint8_t* prepare(int width, int height);
    int width() const { return width_; }
    int height() const { return height_; }
    int stride() const { return stride_; }

    // How far a Gaussian blur of standard deviation sigma (pixels) spreads coverage on each side.
    static int extent(double sigma);

    // Blurs the prepared plane with a Gaussian of standard deviation sigma (pixels). Everything
    // outside the plane counts as zero coverage, so the caller leaves a margin of `extent(sigma)`
    // zero pixels round its content. Returns the blurred plane (same size and stride), which lives
    // in the workspace until the next prepare.
    std::uint8_t* blur(double sigma);

private:
    std::vector<std::uint8_t> planeA_;
    std::vector<std::uint8_t> planeB_;
    std::vector<std::uint8_t> rowA_;
    std::vector<std::uint8_t> rowB_;
    std::vector<std::uint32_t> sums_;
    int width_ = 0;
    int height_ = 0;
    int stride_ = 0;
};

} // namespace kelvaron

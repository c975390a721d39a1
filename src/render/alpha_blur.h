// AlphaBlur: the blur behind the canvas's drop shadows. It blurs an 8-bit coverage plane with three
// box passes each way, which approximates a Gaussian closely and costs the same for any radius, and
// it turns the coverage of a premultiplied ARGB picture into a shadow mask, blurring wide shadows
// at a reduced resolution so that their cost does not grow with the picture's scale.
#pragma once

#include <cstdint>
#include <vector>

namespace kelvaron {

// The three box windows that approximate a Gaussian of a given standard deviation: their variances
// add up to sigma² as closely as whole widths allow. Box i averages the window
// [x − left[i], x − left[i] + size[i] − 1]; even widths come in pairs leaning left and right, so
// the blur stays centred.
struct BoxBlur {
    int size[3] = {1, 1, 1};
    int left[3] = {0, 0, 0};
    bool operator==(const BoxBlur&) const = default;

    // The largest standard deviation one set of boxes serves; wider blurs repeat a narrower set
    // (variances add), which keeps every box below 256 pixels and its sums within 16 bits.
    static constexpr double kMaxSigma = 120;

    // sigma in pixels, at most kMaxSigma; 0, negative or non-finite values give no blur.
    static BoxBlur forSigma(double sigma);
    bool isIdentity() const { return size[0] <= 1 && size[1] <= 1 && size[2] <= 1; }
    // How far the blur spreads coverage beyond its source on each side, in pixels.
    int extent() const;
};

// An 8-bit coverage mask placed on the device: pixel (i, j) of `data` covers device pixel
// (x + i, y + j).
struct ShadowMask {
    const std::uint8_t* data = nullptr;
    int x = 0, y = 0, width = 0, height = 0, stride = 0;
};

// A reusable workspace. Nothing is allocated per pixel, and once the workspace has grown to the
// largest shadow of a frame nothing is allocated again. One thread at a time.
class AlphaBlur {
public:
    // How far a Gaussian blur of standard deviation sigma (pixels) spreads coverage on each side.
    static int extent(double sigma);

    // A zeroed plane of width × height bytes, rows `stride()` apart (a multiple of 4, as Cairo's A8
    // surfaces want). Valid until the next prepare or shadow.
    std::uint8_t* prepare(int width, int height);
    int stride() const { return stride_; }

    // Blurs the prepared plane with a Gaussian of standard deviation sigma (pixels). Everything
    // outside the plane counts as zero coverage, so the caller leaves a margin of `extent(sigma)`
    // zero pixels round its content. Returns the blurred plane (same size and stride), which lives
    // in the workspace until the next prepare or shadow.
    std::uint8_t* blur(double sigma);

    // The shadow of a picture: the alpha of the width × height premultiplied ARGB32 pixels at
    // `argb` (rows `argbStride` bytes apart), whose first pixel lies at device (x, y), moved by
    // (dx, dy) device pixels (y down; fractions are interpolated) and blurred with a Gaussian of
    // standard deviation sigma. From 6 pixels of sigma on, the blur runs on a plane reduced by
    // a power of two (at most 8) and is scaled back up bilinearly, which a blur that wide hides.
    // Returns the mask's placement; its rows come from `shadowRow` (data stays null).
    ShadowMask prepareShadow(const std::uint8_t* argb, int argbStride, int x, int y, int width, int height,
                             double dx, double dy, double sigma);
    // Row `row` (0 … height − 1) of the prepared mask, valid until the next call. Rows asked for
    // in increasing order cost least.
    const std::uint8_t* shadowRow(int row);
    // prepareShadow with every row made: the whole mask, valid until the next call.
    ShadowMask shadow(const std::uint8_t* argb, int argbStride, int x, int y, int width, int height,
                      double dx, double dy, double sigma);

    // The reduction `shadow` uses for a blur of standard deviation sigma.
    static int reductionFor(double sigma);

private:
    std::vector<std::uint8_t> planeA_;
    std::vector<std::uint8_t> planeB_;
    std::vector<std::uint8_t> mask_;
    std::vector<std::uint8_t> rowA_;
    std::vector<std::uint8_t> rowB_;
    std::vector<std::uint16_t> sums_;
    std::vector<std::uint16_t> upRows_;
    std::vector<std::uint32_t> blockSums_;
    std::vector<std::uint8_t> maskRow_;
    std::vector<int> columnIndex_;
    std::vector<std::uint16_t> columnWeight_;
    // The prepared shadow: its blurred plane, reduction and placement.
    struct Prepared {
        const std::uint8_t* plane = nullptr;
        int reduction = 1;
        bool direct = false; // the plane is the mask itself
        double ox = 0, oy = 0, dx = 0, dy = 0;
        int lw = 0, lh = 0;
        int upPitch = 0; // words from one scaled-up row to the next
        ShadowMask mask;
        int upOf[2] = {-1000000, -1000000}; // the plane row each scaled-up row holds
    } prepared_;
    const std::uint16_t* scaledRow(int planeRow);
    int width_ = 0;
    int height_ = 0;
    int stride_ = 0;
};

} // namespace kelvaron

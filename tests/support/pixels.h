// Pixel checks of the render tests: a bitmap's pixel as premultiplied components, a comparison
// within a tolerance that says what it found, and the difference between two whole bitmaps.
#pragma once

#include "render/bitmap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <ostream>

namespace kelvaron::testing {

// A pixel as premultiplied 0 … 255 components.
struct Px {
    int a = 0, r = 0, g = 0, b = 0;
    bool operator==(const Px&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Px& p) {
    return os << "(a r g b) = (" << p.a << " " << p.r << " " << p.g << " " << p.b << ")";
}

// The pixel that holds the point (x, y).
inline Px at(const Bitmap& bmp, double x, double y) {
    const std::uint32_t v = bmp.pixel(int(std::floor(x)), int(std::floor(y)));
    return {int(v >> 24), int((v >> 16) & 255), int((v >> 8) & 255), int(v & 255)};
}

// Every component within `tol` of the wanted one.
inline ::testing::AssertionResult near(Px p, Px want, int tol = 3) {
    if (std::abs(p.a - want.a) <= tol && std::abs(p.r - want.r) <= tol && std::abs(p.g - want.g) <= tol &&
        std::abs(p.b - want.b) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel " << p << ", expected " << want << " ± " << tol;
}

// The largest difference of one premultiplied component between two bitmaps of one size.
inline int largestDifference(const Bitmap& a, const Bitmap& b) {
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const std::uint32_t p = a.pixel(x, y), q = b.pixel(x, y);
            for (int shift = 0; shift < 32; shift += 8)
                worst = std::max(worst, std::abs(int((p >> shift) & 255) - int((q >> shift) & 255)));
        }
    return worst;
}

inline bool samePixels(const Bitmap& a, const Bitmap& b) {
    return a.width() == b.width() && a.height() == b.height() && largestDifference(a, b) == 0;
}

} // namespace kelvaron::testing

// RGBColor: the one colour type of the system, three sRGB components 0 … 1 (not premultiplied,
// no alpha), with its hexadecimal text forms and relative luminance.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelvaron {

// An sRGB colour with alpha, not premultiplied: what the canvas fills and strokes with.
struct Color {
    double r = 0;
    double g = 0;
    double b = 0;
    double a = 1;
    bool operator==(const Color&) const = default;
};

struct RGBColor {
    double r = 0;
    double g = 0;
    double b = 0;

    bool operator==(const RGBColor&) const = default;

    // Never fails: unreadable text gives black (see the implementation for the exact reading).
    static RGBColor fromHex(std::string_view text);
    // The strict reader of style files: an optional "#" and exactly six hexadecimal digits.
    static std::optional<RGBColor> parse(std::string_view text);
    // "#" and six upper-case hexadecimal digits.
    std::string hex() const;
    // WCAG 2.0 relative luminance.
    double luminance() const;
    // This colour with an alpha, for drawing.
    Color cgColor(double alpha = 1) const { return {r, g, b, alpha}; }
};

} // namespace kelvaron

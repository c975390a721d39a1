// RGBColor: hexadecimal text in both directions and WCAG relative luminance.
#include "model/rgb_color.h"

#include "model/text_trim.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace kelvaron {

namespace {
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// An unsigned 32-bit hexadecimal number with an optional leading "+"; none for anything else or
// for a value that does not fit (leading zeros are fine).
std::optional<uint32_t> readHex32(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        const int digit = hexDigit(c);
        if (digit < 0) return std::nullopt;
        value = value * 16 + static_cast<uint64_t>(digit);
        if (value > 0xFFFFFFFFu) return std::nullopt;
    }
    return static_cast<uint32_t>(value);
}

// One component as two hexadecimal digits: clamped to 0 … 1 (NaN as 0), halves away from zero.
int byteOf(double component) {
    if (!(component > 0)) return 0;
    if (component >= 1) return 255;
    return static_cast<int>(std::round(component * 255));
}

double linear(double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
} // namespace

RGBColor RGBColor::fromHex(std::string_view text) {
    text = trimBlanks(text);
    if (!text.empty() && text.front() == '#') text.remove_prefix(1);
    const uint32_t v = readHex32(text).value_or(0);
    return {((v >> 16) & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, (v & 0xFF) / 255.0};
}

std::optional<RGBColor> RGBColor::parse(std::string_view text) {
    const std::string_view trimmed = trimBlanks(text);
    std::string_view digits = trimmed;
    if (!digits.empty() && digits.front() == '#') digits.remove_prefix(1);
    if (digits.size() != 6 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return hexDigit(c) >= 0; }))
        return std::nullopt;
    return fromHex(trimmed);
}

std::string RGBColor::hex() const {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X", byteOf(r), byteOf(g), byteOf(b));
    return buffer;
}

double RGBColor::luminance() const {
    return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

} // namespace kelvaron

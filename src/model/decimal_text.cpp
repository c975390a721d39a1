// Fixed-decimal number text with a decimal comma.
#include "model/decimal_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

namespace kelvaron {

std::string decimalText(double value, int decimals) {
    decimals = std::max(decimals, 0);
    if (!std::isfinite(value)) return std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf");
    // to_chars is exact and locale-free; the largest double has 309 integer digits.
    std::vector<char> buffer(static_cast<size_t>(decimals) + 330);
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::fixed, decimals);
    std::string text(buffer.data(), result.ptr);
    std::replace(text.begin(), text.end(), '.', ',');
    return text;
}

} // namespace kelvaron

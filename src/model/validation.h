// Parsed rows and the outcome of validating a document.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvaron {

struct ParsedNumber {
    double value = 0;
    int decimals = 0;
    std::string display;
    bool operator==(const ParsedNumber&) const = default;
};

struct ParsedSegment {
    double value = 0;
    int decimals = 0;
    std::string display;
    std::string label;
    std::optional<ParsedNumber> back;
    bool operator==(const ParsedSegment&) const = default;
};

struct Validation {
    std::optional<std::vector<ParsedSegment>> parsed;
    double sum = 0;
    int sumDecimals = 0;
    std::vector<std::string> errors;
    std::vector<std::string> notes;
    bool operator==(const Validation&) const = default;
};

namespace NumberFormat {
// A typed number with a decimal comma (or point) into value, decimals and display text; none for
// anything but digits with at most one comma between digits.
std::optional<ParsedNumber> parse(std::string_view text);
} // namespace NumberFormat

} // namespace kelvaron

// Label line fitting: shrink on one line, split into words at Unicode white space, balance two lines
// by grapheme clusters and three by measured width, and choose the variant with the larger size.
#include "render/label_fitting.h"

#include "render/font.h"
#include "render/label_words.h"
#include "render/text_shaper.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace kelvaron::BarLayoutEngine {

namespace {

// Lowers a size in steps while the widest of the lines is wider than maxWidth and the size is above
// the floor; returns the size and the widest width at it.
std::pair<double, double> shrinkLines(const std::vector<std::string>& lines, TextRole role, double size,
                                      double floor, double step, double maxWidth, const ChartConfig& config) {
    auto widest = [&](double s) {
        double w = 0;
        for (const auto& l : lines) w = std::max(w, textWidth(l, role, s, config));
        return w;
    };
    double w = widest(size);
    while (std::isfinite(size) && w > maxWidth && size > floor) {
        size -= step;
        w = widest(size);
    }
    return {size, w};
}

} // namespace

FittedLines fitLines(std::string_view text, TextRole role, double base, double min, double maxWidth,
                     bool allowTwoLines, bool allowThreeLines, const ChartConfig& config) {
    // 1. Shrink on one line in steps of 2, never below min.
    double size = base;
    double width = textWidth(text, role, size, config);
    while (std::isfinite(size) && width > maxWidth && size > min) {
        size = std::max(size - 2, min);
        width = textWidth(text, role, size, config);
    }

    // 2. and 3. One line when it fits, when there is nothing to break, or when breaking is not wanted.
    const std::vector<std::string> words = wordsOf(text);
    if (width <= maxWidth || words.size() < 2 || !allowTwoLines) return {{std::string(text)}, size, width};

    // 4. Two lines whose lengths in characters differ least; the earliest split among equals.
    std::vector<std::string> two;
    std::size_t bestDifference = 0;
    for (std::size_t i = 1; i < words.size(); ++i) {
        std::string first = joinedWords(words, 0, i), second = joinedWords(words, i, words.size());
        std::size_t a = graphemeCount(first), b = graphemeCount(second);
        std::size_t difference = a > b ? a - b : b - a;
        if (two.empty() || difference < bestDifference) {
            two = {std::move(first), std::move(second)};
            bestDifference = difference;
        }
    }

    // 5. Two-line size: steps of 1, floor 16 whatever min is.
    auto [size2, width2] = shrinkLines(two, role, size, 16, 1, maxWidth, config);

    // 6. Keep two lines when they fit at the one-line size, when three are not wanted, or with two words.
    double twoAtSize = std::max(textWidth(two[0], role, size, config), textWidth(two[1], role, size, config));
    if (twoAtSize <= maxWidth || !allowThreeLines || words.size() == 2) return {two, size2, width2};

    // 7. Three lines whose widest line at the one-line size is narrowest; the first pair among equals.
    std::vector<std::string> three;
    double bestWidest = 0;
    for (std::size_t i = 1; i + 1 < words.size(); ++i) {
        for (std::size_t j = i + 1; j < words.size(); ++j) {
            std::vector<std::string> lines{joinedWords(words, 0, i), joinedWords(words, i, j),
                                           joinedWords(words, j, words.size())};
            double widest = 0;
            for (const auto& l : lines) widest = std::max(widest, textWidth(l, role, size, config));
            if (three.empty() || widest < bestWidest) {
                three = std::move(lines);
                bestWidest = widest;
            }
        }
    }

    // 8. and 9. Three lines only when they allow a strictly larger size than two.
    auto [size3, width3] = shrinkLines(three, role, size, 16, 1, maxWidth, config);
    if (size2 >= size3) return {two, size2, width2};
    return {three, size3, width3};
}

} // namespace kelvaron::BarLayoutEngine

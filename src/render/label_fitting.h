// Fitting a label or headline to a width: one line at a reduced size, or broken at word gaps into
// two or three lines, and the type size for them. Used by the bar, column, line and area layouts
// and by the chart frame for the headline.
#pragma once

#include "model/chart_config.h"

#include <string>
#include <string_view>
#include <vector>

namespace kelvaron {

namespace BarLayoutEngine {

struct FittedLines {
    std::vector<std::string> lines; // 1 to 3 lines, top to bottom
    double size = 0;                // the type size of every line
    double width = 0;               // the width of the widest line at `size`
    bool operator==(const FittedLines&) const = default;
};

// Sets `text` in the font of `role` (config.font) so that it fits `maxWidth` (design units): first
// shrinking one line in steps of 2 from `base` down to `min`, then, when allowed and the text has
// several words, breaking it into two lines balanced by character count, or three balanced by width
// when they allow a larger size; broken lines shrink in steps of 1 down to 16. Widths are typographic
// widths of the line (TextShaper::line). A text that cannot fit comes back wider than `maxWidth`.
// Sizes that are not finite are not shrunk. Thread-safe (reaches only Fonts, which locks itself).
FittedLines fitLines(std::string_view text, TextRole role, double base, double min, double maxWidth,
                     bool allowTwoLines, bool allowThreeLines, const ChartConfig& config);

} // namespace BarLayoutEngine

} // namespace kelvaron

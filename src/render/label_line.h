// LabelLine: one placed line of a label or headline in design units, as the layouts record it.
#pragma once

#include <string>

namespace kelvaron {

struct LabelLine {
    std::string text;
    double x = 0;        // left end of the line
    double baseline = 0; // y of its baseline (y down)
    bool operator==(const LabelLine&) const = default;
};

} // namespace kelvaron

// The pie and donut layout: slice angles and colours, the circle, the legend beside or below it with
// fitted number and label sizes, the donut hole with its centre label, headline and source. Computed
// once per renderer from the document, its parsed rows and the canvas format; never per frame.
#pragma once

#include "model/chart_config.h"
#include "model/rgb_color.h"
#include "model/validation.h"
#include "render/chart_frame.h"
#include "render/geometry.h"
#include "render/label_line.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvaron {

// One slice; angles in degrees from 12 o'clock, clockwise.
struct LayoutSegment {
    double a0 = 0;
    double a1 = 0;
    RGBColor color;
    double value = 0;
    int decimals = 0;
    std::string finalText; // shown when the slice is complete: display text, U+202F, "%"
    bool operator==(const LayoutSegment&) const = default;
};

struct LegendRow {
    double yc = 0; // vertical centre of the row
    Rect swatch;
    double swatchRadius = 0;
    double numRight = 0; // the number is right-aligned on this x
    double numBaseline = 0;
    std::vector<LabelLine> labelLines; // one or two
    double labelSize = 0;
    bool operator==(const LegendRow&) const = default;
};

// The text in the donut hole.
struct CenterLabel {
    bool countsUp = false; // the first slice's percentage, counting up with it
    std::string text;
    double size = 0;
    TextRole role = TextRole::numbers; // numbers or headline
    bool operator==(const CenterLabel&) const = default;
};

struct ChartLayout {
    Point center;
    double radius = 0;
    double hubRadius = 0; // cut out so that narrow slices keep visible gaps; 0 without gaps
    std::vector<LayoutSegment> segments;
    bool legendVisible = false;
    std::vector<LegendRow> rows; // one per slice with the legend, else empty
    double numSize = 0;          // size of every legend number; 0 without legend
    std::optional<HeadlineLayout> headline;
    std::optional<SourceLayout> source;
    RGBColor textColor; // numbers, labels, centre label, headline, rule and source
    BuildMode buildMode = BuildMode::fill;
    double sweepEnd = 360; // angle at which the sweep stops
    double holeRadius = 0; // 0 for a pie
    std::optional<CenterLabel> centerLabel;
    bool operator==(const ChartLayout&) const = default;
};

// Pure apart from font look-ups (Fonts locks itself): may run on any thread.
namespace LayoutEngine {

// The layout of validated rows (2 to 10, values above 0). Never fails; labels that cannot fit stay
// wider than their space.
ChartLayout make(const ChartConfig& config, const std::vector<ParsedSegment>& parsed, CanvasFormat format);

// The distance from the centre at which the two cuts of width `gap` that bound each slice stop
// touching, for the narrowest slice: 0 for gap ≤ 0 or fewer than two spans (degrees).
double hubRadius(const std::vector<double>& spans, double gap);

// The steps of make, declared so that they can be checked on their own.

// Legend sizes chosen by the number of rows.
struct LegendMetrics {
    double rowPitch = 0;
    double numberSize = 0;
    double numberSizeMin = 0;
    double labelSize = 0;
    double labelSizeMin = 0;
    double swatchSize = 0;
    double swatchRadius = 0;
    bool operator==(const LegendMetrics&) const = default;
};
LegendMetrics metrics(int rowCount);

struct FittedLabel {
    std::vector<LabelLine> lines;
    double size = 0;
    double right = 0; // right end of the widest line
    bool operator==(const FittedLabel&) const = default;
};
// A legend label at x, centred on yc: one line shrunk in steps of 2 from `base` down to `min`, or,
// when it still does not fit `avail` and has two words or more, two lines balanced by characters.
FittedLabel fitLabel(std::string_view text, double x, double yc, double avail, double base, double min,
                     const ChartConfig& config);

} // namespace LayoutEngine

} // namespace kelvaron

// The layout of line and area charts: one point per parsed row spread evenly across the chart area,
// the drawn line (straight or smoothed), the baseline, label and value placements and sizes.
#pragma once

#include "model/chart_config.h"
#include "model/rgb_color.h"
#include "model/validation.h"
#include "render/chart_frame.h"
#include "render/geometry.h"
#include "render/label_line.h"

#include <optional>
#include <string>
#include <vector>

namespace kelvaron {

struct LinePoint {
    Point point;                       // design units
    bool valueBelow = false;           // its value text stands below the point instead of above
    double value = 0;                  // the parsed value
    std::string finalText;             // the value text with the unit
    std::vector<LabelLine> labelLines; // the placed lines of the row's label, x = left edge
    bool operator==(const LinePoint&) const = default;
};

// A plain value, made once per document change and only read while drawing.
struct LineChartLayout {
    bool filled = false;           // the kind area
    std::vector<LinePoint> points; // row order
    std::vector<Point> curve;      // the drawn line: the points, or the smoothed curve
    double axis = 0;               // y of the baseline
    double axisFrom = 0;           // left end of the baseline
    double axisTo = 0;             // right end of the baseline
    double labelSize = 40;         // type size of the x labels
    double valueSize = 56;         // type size of the value texts
    bool labelsVisible = true;
    bool valuesVisible = true;
    RGBColor color;         // the series colour
    double lineWidth = 8;   // 1 … 40
    double pointRadius = 0; // marker radius, 0 without markers
    std::optional<HeadlineLayout> headline;
    std::optional<SourceLayout> source;
    RGBColor textColor; // labels, values, headline, source and baseline
    bool operator==(const LineChartLayout&) const = default;
};

// Stateless; thread-safe (texts are measured through Fonts, which locks itself).
namespace LineLayoutEngine {

// The layout of a line or area document (`filled` for area). Never fails: no rows give an empty
// layout with its axis and sizes, degenerate values are held by floors.
LineChartLayout make(const ChartConfig& config, const std::vector<ParsedSegment>& parsed,
                     CanvasFormat format);

// Monotone cubic Hermite interpolation (Fritsch and Carlson) through `points`, 24 samples per
// interval, every sample's y limited to at most `floor` (y down: never below the baseline). Fewer
// than 3 points come back unchanged; otherwise the result has 1 + 24 × (n − 1) points, the last
// sample of each interval being the next data point (before the floor is applied).
std::vector<Point> smooth(const std::vector<Point>& points, double floor);

} // namespace LineLayoutEngine

} // namespace kelvaron

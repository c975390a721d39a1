// The layout of bar and column charts: full-grown bars or columns (front and back), their colours,
// placed label lines, value texts, type sizes, the baseline and the series legend of double columns.
#pragma once

#include "model/chart_config.h"
#include "model/validation.h"
#include "render/chart_frame.h"
#include "render/geometry.h"
#include "render/label_fitting.h"
#include "render/label_line.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kelvaron {

// The back column of a double column: the row's second value, toned toward the background.
struct BackBar {
    Rect rect; // fully grown
    RGBColor color;
    double alpha = 1; // 1, or 0.45 over a transparent background
    double value = 0;
    int decimals = 0;
    std::string finalText; // the second value's text with the unit
    bool operator==(const BackBar&) const = default;
};

// One bar, or the front column of a column group.
struct BarItem {
    Rect rect; // fully grown; a value of 0 gives a length of 0
    RGBColor color;
    double value = 0;
    int decimals = 0;
    std::string finalText; // the value text with the unit, shown at full growth
    double center = 0;     // bars: vertical centre of `rect`; columns: horizontal centre of the front column
    std::vector<LabelLine> labelLines; // each line's x is its left edge; empty when labels are hidden
    bool labelCentered = false;        // columns; drawing always uses each line's own x
    std::optional<BackBar> back;       // double columns, rows with a second value
    bool operator==(const BarItem&) const = default;
};

// One series name of the double-column legend.
struct SeriesLegendEntry {
    Rect swatch; // 24 × 24
    RGBColor color;
    double alpha = 1;
    std::string text;
    double x = 0; // left edge of the text
    double baseline = 0;
    bool operator==(const SeriesLegendEntry&) const = default;
};

// Everything a bar or column frame is drawn from, in design units. Computed once per document and
// format; a plain value without any reference to the document.
struct BarChartLayout {
    bool horizontal = true; // bars grow to the right, columns upwards
    std::vector<BarItem> items;
    double axis = 0;     // bars: x of the baseline; columns: its y
    double axisFrom = 0; // bars: top y of the baseline; columns: its left x
    double axisTo = 0;   // bars: bottom y; columns: right x
    double labelSize = 0;
    double valueSize = 0;
    bool labelsVisible = true;
    bool valuesVisible = true;
    double cornerRadius = 0;
    std::optional<HeadlineLayout> headline;
    std::optional<SourceLayout> source;
    RGBColor textColor{1, 1, 1};
    double backValueSize = 0; // columns: 0.62 × valueSize rounded; bars: 0
    bool backValuesVisible = false;
    std::vector<SeriesLegendEntry> seriesLegend; // front series first; double columns only
    double seriesLegendSize = 0;                 // 30 with a legend, else 0
    bool operator==(const BarChartLayout&) const = default;
};

namespace BarLayoutEngine {

// The layout of a bar or column document from its parsed rows: bars with labels above them
// (portrait bars with labels shown), bars with labels at the left (every other bar chart) or
// columns, single or double. Never fails; degenerate input is absorbed by floors (scale maximum at
// least 1e-9, longest bar at least 40 units, column room at least 40 units). Measures texts through
// Fonts (which locks itself), so it may run on any thread.
BarChartLayout make(const ChartConfig& config, const std::vector<ParsedSegment>& parsed, CanvasFormat format);

// The colour of a back column (or of the back series' swatch) from its item colour: mixed 55 %
// toward an opaque background, or the item colour at alpha 0.45 over a transparent one.
std::pair<RGBColor, double> backColor(const ChartConfig& config, RGBColor itemColor);

} // namespace BarLayoutEngine

} // namespace kelvaron

// LineLayoutEngine: places the points, labels and values of a line or area chart once per document
// change, and smooths the line with monotone cubic Hermite interpolation.
#include "render/line_layout.h"

#include "model/palette.h"
#include "render/label_fitting.h"
#include "render/text_shaper.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace kelvaron {

namespace {

// Samples per interval of the smoothed line: enough for a curve that looks round at 4K while a
// frame only has to cut at most 217 points.
constexpr int samplesPerInterval = 24;

double widthOf(const ChartConfig& config, const std::string& text, TextRole role, double size) {
    return TextShaper::width(text, config.font(role, size));
}

double scaleMaximum(const std::vector<ParsedSegment>& parsed) {
    if (parsed.empty()) return 1;
    double largest = parsed.front().value;
    for (const auto& row : parsed) largest = std::max(largest, row.value);
    // Also catches a value that is not a number, so that no point is placed at NaN.
    return largest > 1e-9 ? largest : 1e-9;
}

} // namespace

LineChartLayout LineLayoutEngine::make(const ChartConfig& config, const std::vector<ParsedSegment>& parsed,
                                       CanvasFormat format) {
    LineChartLayout layout;
    const std::size_t n = parsed.size();
    const double slots = double(std::max<std::size_t>(n, 1));
    const double maximum = scaleMaximum(parsed);

    const ChartFrame frame = ChartFrame::make(config, format);
    const double slot = (frame.right - frame.left) / slots;

    // A width that is not a number counts as thin rather than reaching the drawing code.
    layout.lineWidth = config.lineWidth > 1 ? std::min(config.lineWidth, 40.0) : 1.0;
    layout.pointRadius = config.showPoints ? std::max(1.15 * layout.lineWidth, 9.0) : 0.0;
    const double pad = config.outline.enabled ? config.outline.width : 0.0;

    std::vector<std::string> valueTexts;
    valueTexts.reserve(n);
    for (const auto& row : parsed) valueTexts.push_back(config.valueText(row.display));

    // Labels: every label gets the size of the one that needs the smallest, fitted a second time at
    // that size so that all break their lines alike.
    std::vector<BarLayoutEngine::FittedLines> labels;
    double axisY = frame.bottom;
    layout.labelSize = 40;
    if (config.showLegend) {
        const bool three = format == CanvasFormat::portrait;
        double smallest = 40;
        for (std::size_t i = 0; i < n; ++i) {
            auto fit = BarLayoutEngine::fitLines(parsed[i].label, TextRole::labels, 40, 30, slot - 16, true,
                                                 three, config);
            smallest = i == 0 ? fit.size : std::min(smallest, fit.size);
        }
        double labelSize = smallest;
        std::size_t maxLines = 0;
        for (std::size_t i = 0; i < n; ++i) {
            labels.push_back(BarLayoutEngine::fitLines(parsed[i].label, TextRole::labels, smallest, smallest,
                                                       slot - 16, true, three, config));
            labelSize = i == 0 ? labels.back().size : std::min(labelSize, labels.back().size);
            maxLines = std::max(maxLines, labels.back().lines.size());
        }
        layout.labelSize = labelSize;
        axisY = frame.bottom - (labelSize * double(maxLines) * 1.12 + 26);
    }

    // Values: one size for all, shrunk until the widest fits its slot.
    layout.valueSize = 56;
    double valueBand = 0;
    if (config.showValues) {
        double size = 56;
        while (true) {
            double widest = 0;
            for (const auto& text : valueTexts)
                widest = std::max(widest, widthOf(config, text, TextRole::numbers, size));
            if (widest <= slot - 8) break;
            size -= 2;
            if (size <= 18) break;
        }
        layout.valueSize = size;
        valueBand = 1.35 * size;
    }

    const double inset = std::max(layout.pointRadius, layout.lineWidth / 2);
    const double plotH = std::max(axisY - frame.top - (pad + inset + valueBand), 40.0);

    layout.points.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        LinePoint p;
        p.point = {frame.left + (double(i) + 0.5) * slot, axisY - plotH * parsed[i].value / maximum};
        p.value = parsed[i].value;
        p.finalText = valueTexts[i];
        if (i < labels.size()) {
            const auto& lines = labels[i].lines;
            for (std::size_t j = 0; j < lines.size(); ++j) {
                const double w = widthOf(config, lines[j], TextRole::labels, layout.labelSize);
                p.labelLines.push_back(
                    {lines[j], p.point.x - w / 2, axisY + 26 + (1.12 * double(j) + 0.8) * layout.labelSize});
            }
        }
        layout.points.push_back(std::move(p));
    }

    // A dip writes its value below itself when the text, the marker and the outline still fit above
    // the x labels; peaks and rising points keep it above. Decided whether values show or not.
    if (n >= 2) {
        for (std::size_t i = 0; i < n; ++i) {
            const double y = layout.points[i].point.y;
            bool neighboursHigher = true;
            if (i > 0) neighboursHigher = neighboursHigher && layout.points[i - 1].point.y < y - 1;
            if (i + 1 < n) neighboursHigher = neighboursHigher && layout.points[i + 1].point.y < y - 1;
            layout.points[i].valueBelow =
                neighboursHigher && y + pad + inset + 1.05 * layout.valueSize + 12 < axisY;
        }
    }

    std::vector<Point> positions;
    positions.reserve(n);
    for (const auto& p : layout.points) positions.push_back(p.point);
    layout.curve = config.smoothLine ? smooth(positions, axisY) : std::move(positions);

    layout.filled = config.kind == ChartKind::area;
    layout.axis = axisY;
    layout.axisFrom = frame.left;
    layout.axisTo = frame.right;
    layout.labelsVisible = config.showLegend;
    layout.valuesVisible = config.showValues;
    layout.color = config.seriesColor();
    layout.headline = frame.headline;
    layout.source = frame.source;
    layout.textColor = chartTextColor(config);
    return layout;
}

std::vector<Point> LineLayoutEngine::smooth(const std::vector<Point>& points, double floor) {
    const std::size_t n = points.size();
    if (n < 3) return points;

    // Secants. Two points at the same x have no slope: they count as flat, so that no tangent
    // becomes infinite or NaN (the layout never places two points at one x).
    std::vector<double> d(n - 1);
    for (std::size_t k = 0; k + 1 < n; ++k) {
        const double dx = points[k + 1].x - points[k].x;
        d[k] = dx != 0 ? (points[k + 1].y - points[k].y) / dx : 0.0;
    }

    std::vector<double> m(n);
    m[0] = d[0];
    m[n - 1] = d[n - 2];
    for (std::size_t i = 1; i + 1 < n; ++i) m[i] = d[i - 1] * d[i] <= 0 ? 0.0 : (d[i - 1] + d[i]) / 2;

    // A flat pair stays flat: both its tangents vanish.
    for (std::size_t k = 0; k + 1 < n; ++k) {
        if (d[k] == 0) {
            m[k] = 0;
            m[k + 1] = 0;
        }
    }

    // Fritsch–Carlson limit: tangents inside the circle of radius 3 keep each interval monotone. A
    // tangent limited for one interval enters the next one limited.
    for (std::size_t k = 0; k + 1 < n; ++k) {
        if (d[k] == 0) continue;
        const double a = m[k] / d[k];
        const double b = m[k + 1] / d[k];
        const double r2 = a * a + b * b;
        if (r2 > 9) {
            const double tau = 3 / std::sqrt(r2);
            m[k] = tau * a * d[k];
            m[k + 1] = tau * b * d[k];
        }
    }

    std::vector<Point> out;
    out.reserve(1 + samplesPerInterval * (n - 1));
    out.push_back(points[0]);
    for (std::size_t k = 0; k + 1 < n; ++k) {
        const Point p0 = points[k];
        const Point p1 = points[k + 1];
        const double dx = p1.x - p0.x;
        for (int j = 1; j <= samplesPerInterval; ++j) {
            const double s = double(j) / samplesPerInterval;
            const double s2 = s * s;
            const double s3 = s2 * s;
            const double y = (2 * s3 - 3 * s2 + 1) * p0.y + (s3 - 2 * s2 + s) * dx * m[k] +
                             (3 * s2 - 2 * s3) * p1.y + (s3 - s2) * dx * m[k + 1];
            // The last sample is the next data point itself, not a rounded sum that misses it.
            const double x = j == samplesPerInterval ? p1.x : p0.x + dx * s;
            out.push_back({x, std::min(y, floor)});
        }
    }
    return out;
}

} // namespace kelvaron

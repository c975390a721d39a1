// The chart area left between headline and source line, and the placement of both, in design units.
// Every layout copies these plain values; nothing here depends on the bitmap size.
#pragma once

#include "model/chart_config.h"
#include "render/geometry.h"

#include <optional>
#include <string>
#include <string_view>

namespace kelvaron {

// The design canvas: 1600 × 900 (landscape) or 900 × 1600 (portrait).
Size designSize(CanvasFormat format);

struct HeadlineLayout {
    std::string text; // first (or only) line, trimmed
    double size = 0;
    double x = 0; // left edge, or centre when `centered`
    double baseline = 0;
    bool centered = false;
    double lineY = 0; // the rule under the headline
    double lineX1 = 0;
    double lineX2 = 0;
    std::optional<std::string> text2; // second line
    double baseline2 = 0;
    bool operator==(const HeadlineLayout&) const = default;
};

struct SourceLayout {
    std::string text; // trimmed
    double size = 0;
    double x = 0;
    double baseline = 0;
    bool centered = false;
    bool operator==(const SourceLayout&) const = default;
};

struct ChartFrame {
    double left = 0;
    double right = 0;
    double top = 0;
    double bottom = 0;
    std::optional<HeadlineLayout> headline;
    std::optional<SourceLayout> source;
    bool operator==(const ChartFrame&) const = default;

    static ChartFrame make(const ChartConfig& config, CanvasFormat format);
};

// A landscape headline of one line: fitted from 52 down to 36 into `width`, its baseline 50 below
// `top` at `x` (the left edge, or the centre when `centered`), its rule 82 below `top` from lineX1
// to lineX2.
HeadlineLayout oneLineHeadline(const ChartConfig& config, const std::string& text, double width, double top,
                               double x, double lineX1, double lineX2, bool centered = false);
// A source line fitted from `start` down to 20 into `width`, at `x` (the left edge, or the centre
// when `centered`) on `baseline`.
SourceLayout sourceLine(const ChartConfig& config, const std::string& text, double start, double width,
                        double x, double baseline, bool centered = false);

// The headline or source text when its flag is set and it is not empty after trimming white space
// and line breaks at both ends; none otherwise.
std::optional<std::string> presentHeadline(const ChartConfig& config);
std::optional<std::string> presentSource(const ChartConfig& config);

// The one text colour of a chart: the scheme's `lightText` on a light background, white on a dark or
// transparent one.
RGBColor chartTextColor(const ChartConfig& config);

// Shrink-to-width fit: the first of start, start − 2, start − 4, … above `floor` at which the text's
// typographic width in config.font(role, size) is at most maxWidth; when none fits, the first size
// of that sequence at or below `floor`, unmeasured.
double fitToWidth(const ChartConfig& config, std::string_view text, TextRole role, double start, double floor,
                  double maxWidth);

} // namespace kelvaron

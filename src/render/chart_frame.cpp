// The chart frame: headline and source placed on the design canvas, and the area left between them.
#include "render/chart_frame.h"

#include "model/palette.h"
#include "model/text_trim.h"
#include "render/font.h"
#include "render/label_fitting.h"
#include "render/text_shaper.h"

#include <algorithm>
#include <cmath>

namespace kelvaron {

// Places headline and source line at fixed design coordinates and gives the chart what remains
// between them. ChartFrame::make first settles which texts are present, since that moves the
// area's edges, then fits each text by stepping its size down. Landscape keeps the headline on one
// line at a fixed height; in portrait it may take two, and the area's top follows from the fitted
// size.
Size designSize(CanvasFormat format) {
    return format == CanvasFormat::portrait ? Size{900, 1600} : Size{1600, 900};
}

namespace {

std::optional<std::string> presentText(bool shown, const std::string& text) {
    if (!shown) return std::nullopt;
    std::string_view trimmed = trimBlanksAndLineBreaks(text);
    if (trimmed.empty()) return std::nullopt;
    // The trimmed view points into the config's string, so the result takes its own copy.
    return std::string(trimmed);
}

} // namespace

std::optional<std::string> presentHeadline(const ChartConfig& config) {
    return presentText(config.showHeadline, config.headline);
}

std::optional<std::string> presentSource(const ChartConfig& config) {
    return presentText(config.showSource, config.source);
}

double fitToWidth(const ChartConfig& config, std::string_view text, TextRole role, double start, double floor,
                  double maxWidth) {
    // Sizes that are not finite cannot step down towards the floor; they are used as given.
    if (!std::isfinite(start) || !std::isfinite(floor)) return start;
    // With 52 and 36 this measures 52, 50, … 38 and then returns 36 unmeasured, so a very long
    // text can still be wider than maxWidth. A start at or below the floor is returned at once.
    double size = start;
    // A start so far above the floor that steps of 2 no longer change it ends at the floor.
    for (int steps = 0; size > floor; ++steps) {
        if (steps > 100000) return floor;
        if (TextShaper::width(text, config.font(role, size)) <= maxWidth) return size;
        size -= 2;
    }
    return size;
}

HeadlineLayout oneLineHeadline(const ChartConfig& config, const std::string& text, double width, double top,
                               double x, double lineX1, double lineX2, bool centered) {
    HeadlineLayout h;
    h.text = text;
    h.size = fitToWidth(config, h.text, TextRole::headline, 52, 36, width);
    h.x = x;
    h.centered = centered;
    h.baseline = top + 50;
    h.lineY = top + 82;
    h.lineX1 = lineX1;
    h.lineX2 = lineX2;
    return h;
}

SourceLayout sourceLine(const ChartConfig& config, const std::string& text, double start, double width,
                        double x, double baseline, bool centered) {
    SourceLayout s;
    s.text = text;
    s.size = fitToWidth(config, s.text, TextRole::source, start, 20, width);
    s.x = x;
    s.baseline = baseline;
    s.centered = centered;
    return s;
}

ChartFrame ChartFrame::make(const ChartConfig& config, CanvasFormat format) {
    ChartFrame frame;
    const std::optional<std::string> headline = presentHeadline(config);
    const std::optional<std::string> source = presentSource(config);

    if (format == CanvasFormat::landscape) {
        frame.left = 100;
        frame.right = 1500;
        // A headline of blanks only counts as absent here, so the chart gains its 100 units.
        frame.top = headline ? 190 : 90;
        frame.bottom = source ? 790 : 820;
        if (headline) frame.headline = oneLineHeadline(config, *headline, 1400, 50, 100, 100, 1500);
        if (source) frame.source = sourceLine(config, *source, 28, 1400, 100, 850);
        return frame;
    }

    frame.left = 70;
    frame.right = 830;
    // Holds only without a headline; with one, the top is set again below its rule.
    frame.top = 170;
    frame.bottom = source ? 1370 : 1430;
    if (headline) {
        const BarLayoutEngine::FittedLines fit =
            BarLayoutEngine::fitLines(*headline, TextRole::headline, 60, 40, 760, true, false, config);
        HeadlineLayout h;
        const double s = fit.size;
        // With no fitted lines the whole headline is kept as a single line.
        h.text = fit.lines.empty() ? *headline : fit.lines.front();
        h.size = s;
        h.x = 70;
        h.baseline = 200;
        h.lineX1 = 70;
        h.lineX2 = 830;
        // The 32 takes over below a size of about 53: size 60 gives a gap of 36, size 40 gives 32
        // rather than 24.
        const double gap = std::max(0.6 * s, 32.0);
        if (fit.lines.size() >= 2) {
            h.text2 = fit.lines[1];
            h.baseline2 = 200 + 1.15 * s;
            h.lineY = 200 + 1.15 * s + gap;
        } else {
            h.lineY = 200 + gap;
        }
        // At size 60, one line puts the rule at 236 and the top at 300; two lines put them at 305
        // and 369.
        frame.top = h.lineY + 64;
        frame.headline = h;
    }
    if (source) frame.source = sourceLine(config, *source, 30, 760, 70, 1440);
    return frame;
}

RGBColor chartTextColor(const ChartConfig& config) {
    return config.isLightBackground() ? RGBColor::fromHex(Palette::scheme(config.paletteScheme).lightText)
                                      : RGBColor{1, 1, 1};
}

} // namespace kelvaron

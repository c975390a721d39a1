// The bar and column layouts: labels above portrait bars, labels left of bars, and single or double
// columns, each with its value-size loop, and the series legend of double columns.
#include "render/bar_layout.h"

#include "model/palette.h"
#include "model/text_trim.h"
#include "render/text_shaper.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kelvaron::BarLayoutEngine {

namespace {

double widthOf(std::string_view text, TextRole role, double size, const ChartConfig& config) {
    return TextShaper::width(text, config.font(role, size));
}

// An empty list measures 0, so a chart without rows reserves no text width for its values.
double widestOf(const std::vector<std::string>& texts, TextRole role, double size,
                const ChartConfig& config) {
    double w = 0;
    for (const auto& t : texts) w = std::max(w, widthOf(t, role, size, config));
    return w;
}

// What every layout shares: row count, scale, gap, colours and the value texts.
struct Common {
    // Loops over the rows run to n, while divisions use `slots`, which stays 1 for an empty chart
    // so that the slot size remains finite.
    int n = 0;
    int slots = 1; // max(n, 1)
    double scaleMax = 1;
    // The share of a slot left empty, from 0 to 0.8; thickness comes from the slot's room times (1
    // − gap).
    double gap = 0;
    double pad = 0; // room beside value texts for their outline
    ChartFrame frame;
    // Entry i of `colors` and `valueTexts` belongs to parsed row i; `make` relies on that order
    // when it completes the items.
    std::vector<RGBColor> colors;
    std::vector<std::string> valueTexts;
};

// Finds the value that gets the longest bar. Second values count only for double columns, so a row
// of 30 with a back value of 40 gives 40 there and 30 elsewhere, which keeps front and back on one
// scale. Without rows the result is 1, not the starting minus infinity.
double scaleMaximum(const ChartConfig& config, const std::vector<ParsedSegment>& parsed) {
    const bool withBacks = config.kind == ChartKind::column && config.doubleColumns;
    double largest = -std::numeric_limits<double>::infinity();
    bool any = false;
    for (const auto& row : parsed) {
        largest = std::max(largest, row.value);
        any = true;
        if (withBacks && row.back) largest = std::max(largest, row.back->value);
    }
    if (!any) return 1;
    // A scale of (almost) nothing would turn every length into a division by zero.
    return largest > 1e-9 ? largest : 1e-9;
}

// In single mode all items share one colour: the configured bar colour first, then the first row's
// override, then base colour 0. Otherwise an item's own override wins over its base colour.
RGBColor itemColor(const ChartConfig& config, int i, int slots) {
    const auto& rows = config.segments;
    if (config.barColorMode == BarColorMode::single) {
        if (config.barColor) return *config.barColor;
        if (!rows.empty() && rows[0].colorOverride) return *rows[0].colorOverride;
        return config.baseColor(0, std::max(static_cast<int>(rows.size()), 2));
    }
    // i counts parsed rows but indexes the config's segments, so the bound is checked before an
    // override is read.
    if (i < static_cast<int>(rows.size()) && rows[static_cast<std::size_t>(i)].colorOverride)
        return *rows[static_cast<std::size_t>(i)].colorOverride;
    return config.baseColor(i, slots);
}

Common prepare(const ChartConfig& config, const std::vector<ParsedSegment>& parsed, CanvasFormat format) {
    Common c;
    c.n = static_cast<int>(parsed.size());
    c.slots = std::max(c.n, 1);
    c.scaleMax = scaleMaximum(config, parsed);
    c.frame = ChartFrame::make(config, format);
    // Gaps beyond 0.8 would leave bars of almost no thickness; a gap that is not a number counts as none.
    c.gap = config.barGap > 0 ? std::min(config.barGap, 0.8) : 0;
    c.pad = config.outline.enabled ? config.outline.width : 0;
    c.colors.reserve(parsed.size());
    c.valueTexts.reserve(parsed.size());
    for (int i = 0; i < c.n; ++i) {
        c.colors.push_back(itemColor(config, i, c.slots));
        c.valueTexts.push_back(config.valueText(parsed[static_cast<std::size_t>(i)].display));
    }
    return c;
}

// The value size of bars and the longest bar, for the room R and the threshold T.
struct BarValueSize {
    double valueSize = 0;
    double barMax = 0;
};

// Starts at 0.62 of the thickness, held between 22 and 64, and shrinks by 2 until the widest value
// text plus a gap of 24 leaves `threshold` units for the longest bar. It gives up at 20 or less,
// so a start of 31 can end at 19. With a room of 900, a text width of 456 and a threshold of 420
// the size passes, since 900 − 456 − 24 = 420.
BarValueSize barValueSize(const ChartConfig& config, const Common& c, double thickness, double room,
                          double threshold) {
    BarValueSize out;
    out.valueSize = std::min(std::max(0.62 * thickness, 22.0), 64.0);
    // Hidden values take no room, so the longest bar may fill all of it; the size keeps its
    // starting value.
    if (!config.showValues) {
        out.barMax = room;
        return out;
    }
    double w = 0;
    for (;;) {
        w = widestOf(c.valueTexts, TextRole::numbers, out.valueSize, config);
        if (room - w - 24 >= threshold || out.valueSize <= 20) break;
        out.valueSize -= 2;
    }
    // BarRenderer sets the text 20 + pad past the bar's end, so beside a bar of length barMax a
    // text of width w ends 4 units before the edge of the room.
    out.barMax = room - (w + 24 + c.pad);
    return out;
}

// Label fitting in two passes: the first finds the smallest size any label needs, the second sets
// every label at that one size, so that all labels of a chart share it.
struct FittedLabels {
    std::vector<FittedLines> lines; // per row, from the second pass
    double size = 0;                // the smallest size of the second pass (the start size without rows)
};

// Labels needing 40, 32 and 36 give L = 32, and the second pass breaks each of them into lines
// again with 32 as both start and minimum size. `lines` gets one entry per row because the layouts
// index it by row; without rows it stays empty and the size is `base`.
FittedLabels fitLabels(const ChartConfig& config, const std::vector<ParsedSegment>& parsed, double base,
                       double min, double maxWidth, bool two, bool three) {
    FittedLabels out;
    double L = base;
    bool first = true;
    for (const auto& row : parsed) {
        const double s = fitLines(row.label, TextRole::labels, base, min, maxWidth, two, three, config).size;
        L = first ? s : std::min(L, s);
        first = false;
    }
    out.size = L;
    first = true;
    for (const auto& row : parsed) {
        out.lines.push_back(fitLines(row.label, TextRole::labels, L, L, maxWidth, two, three, config));
        out.size = first ? out.lines.back().size : std::min(out.size, out.lines.back().size);
        first = false;
    }
    return out;
}

std::size_t maxLineCount(const FittedLabels& labels) {
    std::size_t m = 0;
    for (const auto& f : labels.lines) m = std::max(m, f.lines.size());
    return m;
}

// The row holding the scale maximum gets the full barMax: with barMax 600 and a maximum of 40, a
// value of 30 becomes 450 long. The floor of 40 keeps bars visible where wide value texts leave
// less room than that.
double barLength(double barMax, double value, double scaleMax) {
    return std::max(barMax, 40.0) * value / scaleMax;
}

// Layout A: portrait bars, each with its label lines in a block above it.
void layoutLabelsAbove(BarChartLayout& layout, const ChartConfig& config,
                       const std::vector<ParsedSegment>& parsed, const Common& c) {
    const ChartFrame& f = c.frame;
    const double slot = (f.bottom - f.top) / c.slots;
    // The baseline runs along the left edge of the bars, so labels step in by 16 to stay clear of
    // it; without a baseline they align with the bars.
    const double indent = config.showBaseline ? 16 : 0;
    const double width = f.right - f.left;
    const double L0 = std::min(std::max(0.22 * slot, 24.0), 44.0);

    // A slot of 150 starts at size 33 and may go down to 24.75; a slot of 100 starts at 24 and
    // stops at 22. Two lines are allowed from a slot of 200 on, where even at size 44 their block
    // of 110.56 leaves the bar 89.44.
    const FittedLabels labels =
        fitLabels(config, parsed, L0, std::max(0.75 * L0, 22.0), width - indent, slot >= 200, false);
    const double L = labels.size;
    layout.labelSize = L;
    const std::size_t maxLines = parsed.empty() ? 1 : maxLineCount(labels);
    // Every row reserves the block of the label with the most lines, so bars stay equally thick
    // and evenly spaced. Two lines at size 40 take 40 × 2 × 1.12 + 12 = 101.6; in a slot of 200
    // with a gap of 0.3 the bar gets 98.4 × 0.7 = 68.88.
    const double block = L * static_cast<double>(maxLines) * 1.12 + 12;
    const double thickness = std::min(std::max((slot - block) * (1 - c.gap), 8.0), 120.0);

    const BarValueSize vs = barValueSize(config, c, thickness, width, 300);
    layout.valueSize = vs.valueSize;

    for (int i = 0; i < c.n; ++i) {
        const auto& row = parsed[static_cast<std::size_t>(i)];
        BarItem item;
        // Block and bar are centred in the slot as one: 200 − (101.6 + 68.88) leaves 29.52, so the
        // block starts 14.76 below the slot's top.
        const double y0 = f.top + slot * i + (slot - (block + thickness)) / 2;
        const auto& fitted = labels.lines[static_cast<std::size_t>(i)];
        for (std::size_t j = 0; j < fitted.lines.size(); ++j)
            item.labelLines.push_back({fitted.lines[j], f.left + indent, y0 + (1.12 * double(j) + 0.8) * L});
        item.rect = {f.left, y0 + block, barLength(vs.barMax, row.value, c.scaleMax), thickness};
        item.center = item.rect.midY();
        layout.items.push_back(std::move(item));
    }
    layout.axis = f.left;
    layout.axisFrom = f.top;
    layout.axisTo = f.bottom;
}

// Layout B: bars starting at a baseline with the labels right-aligned to its left.
void layoutLabelsLeft(BarChartLayout& layout, const ChartConfig& config,
                      const std::vector<ParsedSegment>& parsed, const Common& c) {
    const ChartFrame& f = c.frame;
    const double slot = (f.bottom - f.top) / c.slots;
    const double thickness = std::min(slot * (1 - c.gap), 140.0);
    const double L0 = std::min(std::max(0.34 * slot, 22.0), 44.0);
    // Capped by L0 so that the minimum cannot exceed the start size: a slot of 250 would give 55
    // against 44.
    const double m0 = std::min(std::max(0.22 * slot, 20.0), L0);
    // m0 is at least 20, so labels in slots under 48 stay on one line.
    const bool two = 2.4 * m0 <= slot;

    FittedLabels labels;
    double axisX = f.left;
    double L = L0;
    // With labels hidden the axis stays at the frame's left edge and `labels` stays empty, so the
    // loop over the items has to repeat this test before indexing it.
    if (config.showLegend) {
        labels = fitLabels(config, parsed, L0, m0, 520, two, false);
        L = labels.size;
        double widest = 0;
        for (const auto& fitted : labels.lines) widest = std::max(widest, fitted.width);
        // The axis follows the widest fitted label, so short labels leave longer bars. It has to
        // be settled before barValueSize, which divides the room to its right.
        axisX = f.left + widest + 32;
    }
    layout.labelSize = L;

    const BarValueSize vs = barValueSize(config, c, thickness, f.right - axisX, 420);
    layout.valueSize = vs.valueSize;

    for (int i = 0; i < c.n; ++i) {
        const auto& row = parsed[static_cast<std::size_t>(i)];
        BarItem item;
        const double cy = f.top + (i + 0.5) * slot;
        if (config.showLegend) {
            const auto& fitted = labels.lines[static_cast<std::size_t>(i)];
            const double count = static_cast<double>(fitted.lines.size());
            for (std::size_t j = 0; j < fitted.lines.size(); ++j) {
                // Two lines sit at −0.55 and +0.55 line heights around the one-line baseline.
                const double offset = (static_cast<double>(j) - (count - 1) / 2) * 1.1;
                const double w = widthOf(fitted.lines[j], TextRole::labels, L, config);
                // Lines are right-aligned one by one, 32 units left of the axis. At size 40 and cy
                // 100 a single line's baseline lies at 113.6, those of two lines at 91.6 and
                // 135.6.
                item.labelLines.push_back({fitted.lines[j], axisX - 32 - w, cy + 0.34 * L + offset * L});
            }
        }
        item.rect = {axisX, cy - thickness / 2, barLength(vs.barMax, row.value, c.scaleMax), thickness};
        item.center = cy;
        layout.items.push_back(std::move(item));
    }
    layout.axis = axisX;
    layout.axisFrom = f.top;
    layout.axisTo = f.bottom;
}

// The legend of the two series, placed from the right edge leftwards; moves the chart top down.
void layoutSeriesLegend(BarChartLayout& layout, const ChartConfig& config, const Common& c, double& top) {
    const std::string front(trimBlanks(config.frontSeriesName));
    const std::string back(trimBlanks(config.backSeriesName));
    // A name of blanks counts as missing. With both missing, `top` is left alone and the columns
    // keep the legend's room.
    if (front.empty() && back.empty()) return;
    // A swatch stands for a whole series, so it takes the first row's colour, or white without
    // rows.
    const RGBColor frontColor = c.colors.empty() ? RGBColor{1, 1, 1} : c.colors.front();
    const auto [backColorValue, backAlpha] = backColor(config, frontColor);

    std::vector<SeriesLegendEntry> entries;
    if (!front.empty()) entries.push_back({{}, frontColor, 1, front, 0, 0});
    if (!back.empty()) entries.push_back({{}, backColorValue, backAlpha, back, 0, 0});
    double cursor = c.frame.right;
    // Runs from the back series to the front one, because entries are placed by their right end.
    // With the edge at 1000 and a text width of 120 the text starts at 880 and its swatch at 844,
    // 12 units clear of it; the next text ends at 808.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        const double w = widthOf(it->text, TextRole::labels, 30, config);
        it->x = cursor - w;
        it->swatch = {it->x - 36, top + 24 - 18.6, 24, 24};
        it->baseline = top + 24;
        cursor = it->swatch.x - 36;
    }
    layout.seriesLegend = std::move(entries);
    layout.seriesLegendSize = 30;
    top += 48;
}

// Layout C: columns standing on a baseline, labels centred under them; double columns add a back
// column of the second value behind and to the left of each front column.
void layoutColumns(BarChartLayout& layout, const ChartConfig& config,
                   const std::vector<ParsedSegment>& parsed, const Common& c, CanvasFormat format) {
    const ChartFrame& f = c.frame;
    const bool isDouble = config.doubleColumns;
    double top = f.top;
    if (isDouble) layoutSeriesLegend(layout, config, c, top);

    const double slot = (f.right - f.left) / c.slots;
    const double groupW = std::min(isDouble ? 300.0 : 260.0, slot * (1 - c.gap));
    // The front column is shifted by 0.45 of a column width, so both together span 1.45 widths. A
    // group of 290 gives columns of 200: the back one covers 0 to 200, the front one 90 to 290.
    const double colW = isDouble ? groupW / 1.45 : groupW;

    FittedLabels labels;
    double L = 40;
    double axisY = f.bottom;
    if (config.showLegend) {
        labels = fitLabels(config, parsed, 40, 30, slot - 16, true, format == CanvasFormat::portrait);
        L = labels.size;
        // The axis rises by the tallest label block, so labels of every row fit under it: two
        // lines at size 40 need 89.6 + 26 = 115.6.
        axisY = f.bottom - (L * static_cast<double>(maxLineCount(labels)) * 1.12 + 26);
    }
    layout.labelSize = L;

    double valueSize = 64;
    if (config.showValues) {
        // Texts may fill the slot up to 8 units, which keeps neighbouring values apart. Sizes from
        // 64 down to 20 are measured; 18 is taken unmeasured, as the floor that ends the loop.
        for (;;) {
            if (widestOf(c.valueTexts, TextRole::numbers, valueSize, config) <= slot - 8) break;
            valueSize -= 2;
            if (valueSize <= 18) {
                valueSize = 18;
                break;
            }
        }
    }
    layout.valueSize = valueSize;
    layout.backValueSize = std::round(0.62 * valueSize);

    const bool anyBack =
        std::any_of(parsed.begin(), parsed.end(), [](const auto& r) { return r.back.has_value(); });
    layout.backValuesVisible = isDouble && config.showValues && config.showBackValues && anyBack;
    // BarRenderer sets a value's baseline 0.35 of its size plus pad above the column, so 1.35
    // sizes plus pad hold the text over the tallest one. The back band adds room for a back value
    // lifted above it.
    const double valueBand = config.showValues ? c.pad + 1.35 * valueSize : 0;
    const double backBand = layout.backValuesVisible ? 1.3 * layout.backValueSize : 0;
    const double barMaxH = std::max(axisY - top - (valueBand + backBand), 40.0);

    for (int i = 0; i < c.n; ++i) {
        const auto& row = parsed[static_cast<std::size_t>(i)];
        BarItem item;
        const double cx = f.left + (i + 0.5) * slot;
        const double gl = cx - groupW / 2;
        const double frontX = isDouble ? gl + 0.45 * colW : gl;
        const double h = barMaxH * row.value / c.scaleMax;
        // y grows downwards, so the rectangle starts at the column's top and ends on the axis.
        // With barMaxH 500 and a scale maximum of 40, a front value of 30 is 375 high and a back
        // value of 40 is 500.
        item.rect = {frontX, axisY - h, colW, h};
        if (config.showLegend) {
            const auto& fitted = labels.lines[static_cast<std::size_t>(i)];
            for (std::size_t j = 0; j < fitted.lines.size(); ++j) {
                const double w = widthOf(fitted.lines[j], TextRole::labels, L, config);
                item.labelLines.push_back(
                    {fitted.lines[j], cx - w / 2, axisY + 26 + (1.12 * static_cast<double>(j) + 0.8) * L});
            }
        }
        item.labelCentered = true;
        // A second value in a single-column chart is ignored here, as it is in scaleMaximum.
        if (isDouble && row.back) {
            const double hb = barMaxH * row.back->value / c.scaleMax;
            const auto [color, alpha] = backColor(config, c.colors[static_cast<std::size_t>(i)]);
            item.back =
                BackBar{{gl, axisY - hb, colW, hb},         color, alpha, row.back->value, row.back->decimals,
                        config.valueText(row.back->display)};
        }
        item.center = isDouble ? item.rect.midX() : cx;
        layout.items.push_back(std::move(item));
    }
    layout.axis = axisY;
    layout.axisFrom = f.left;
    layout.axisTo = f.right;
}

} // namespace

std::pair<RGBColor, double> backColor(const ChartConfig& config, RGBColor item) {
    RGBColor g;
    switch (config.background) {
    case BackgroundMode::transparent:
        return {item, 0.45};
    case BackgroundMode::black:
        g = {0, 0, 0};
        break;
    case BackgroundMode::white:
        g = {1, 1, 1};
        break;
    case BackgroundMode::custom:
        g = config.customBackground;
        break;
    }
    // Gives the same colour as painting the item at alpha 0.45 over the background: a component of
    // 0.2 over white becomes 0.2 + 0.8 × 0.55 = 0.64. The result is opaque, so nothing behind the
    // back column shows through.
    auto mix = [](double c, double toward) { return c + (toward - c) * 0.55; };
    return {{mix(item.r, g.r), mix(item.g, g.g), mix(item.b, g.b)}, 1};
}

BarChartLayout make(const ChartConfig& config, const std::vector<ParsedSegment>& parsed,
                    CanvasFormat format) {
    const Common c = prepare(config, parsed, format);
    BarChartLayout layout;
    layout.horizontal = config.kind == ChartKind::bar;
    layout.labelsVisible = config.showLegend;
    layout.valuesVisible = config.showValues;
    layout.cornerRadius = config.barCorner;
    layout.headline = c.frame.headline;
    layout.source = c.frame.source;
    layout.textColor = chartTextColor(config);

    // Portrait bars with hidden labels need no block above them and use the left layout, whose
    // axis then sits at the frame's edge.
    if (config.kind == ChartKind::bar) {
        if (format == CanvasFormat::portrait && config.showLegend)
            layoutLabelsAbove(layout, config, parsed, c);
        else
            layoutLabelsLeft(layout, config, parsed, c);
    } else {
        layoutColumns(layout, config, parsed, c, format);
    }

    // Colours and value texts are the same in every layout.
    for (std::size_t i = 0; i < layout.items.size(); ++i) {
        // Pairs items with rows by index, so a layout function has to add exactly one item per
        // parsed row, in order.
        BarItem& item = layout.items[i];
        item.color = c.colors[i];
        item.value = parsed[i].value;
        item.decimals = parsed[i].decimals;
        item.finalText = c.valueTexts[i];
    }
    return layout;
}

} // namespace kelvaron::BarLayoutEngine

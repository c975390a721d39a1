// The pie and donut layout engine: slices, circle, legend rows with the retry loop that shrinks the
// numbers until the labels fit, portrait centring, the donut hole and its centre label.
#include "render/pie_layout.h"

#include "model/text_trim.h"
#include "render/label_words.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kelvaron::LayoutEngine {

namespace {

// A narrow no-break space, which stands between number and percent sign in finalText and is
// therefore measured with it.
constexpr const char* kNarrowSpace = "\u202F";

// The legend rows built at one number size, and how far right they reach.
struct LegendAttempt {
    std::vector<LegendRow> rows;
    // Set when at least one label ends more than 10 units right of the limit.
    bool overflows = false;
    double maxRight = 0;
};

// The accepted attempt: numSize is the size its rows were built with, which can be smaller than
// the metrics' minimum.
struct Legend {
    std::vector<LegendRow> rows;
    double numSize = 0;
    double maxRight = 0;
};

// Numbers shrink in two stages. First they give way until the label column is 260 wide or their
// regular minimum is reached; then, if a fitted label still sticks out, the rows are rebuilt with
// smaller numbers, now below that minimum if need be. The segments must already carry their
// finalText, since the column's width comes from it.
Legend legendRows(const ChartConfig& config, const std::vector<ParsedSegment>& parsed,
                  const std::vector<LayoutSegment>& segments, const LegendMetrics& mx, double swatchX,
                  double rowsTop, double rightLimit) {
    const double S = swatchX;
    double s = mx.numberSize;
    LegendAttempt kept;
    for (int attempt = 1;; ++attempt) {
        // Numbers are right-aligned in one column as wide as the widest final text.
        double numRight = 0, labelX = 0, avail = 0;
        // Captures s by reference and has to run again after each change of s, or the three column
        // positions belong to the old size.
        auto measure = [&] {
            double w = 0;
            for (const LayoutSegment& seg : segments)
                w = std::max(w, textWidth(seg.finalText, TextRole::numbers, s, config));
            // For example, a swatch of 40 at x = 900 and a widest text of 150 give numRight =
            // 1114, labelX = 1142 and, with a limit of 1520, 378 for the labels.
            numRight = S + mx.swatchSize + 24 + w;
            labelX = numRight + 28;
            avail = rightLimit - labelX;
        };
        measure();
        while (avail < 260 && s > mx.numberSizeMin) {
            // The clamp makes the last step land on the minimum exactly. In later attempts s may
            // already be below it, and then this loop does not run.
            s = std::max(s - 4, mx.numberSizeMin);
            measure();
        }

        LegendAttempt built;
        // Starting from the number column makes the block reach at least that far, even when the
        // labels are empty.
        built.maxRight = numRight;
        for (std::size_t i = 0; i < parsed.size(); ++i) {
            // The centre of the row: with a pitch of 100 and rowsTop = 200 the rows are centred on
            // 250, 350 and so on.
            const double yc = rowsTop + mx.rowPitch * (double(i) + 0.5);
            FittedLabel label =
                fitLabel(parsed[i].label, labelX, yc, avail, mx.labelSize, mx.labelSizeMin, config);
            LegendRow row;
            row.yc = yc;
            row.swatch = {S, yc - mx.swatchSize / 2, mx.swatchSize, mx.swatchSize};
            row.swatchRadius = mx.swatchRadius;
            row.numRight = numRight;
            // The same 0.34 of the type size as in fitLabel, so that number and one-line label
            // both sit centred on yc despite their different sizes.
            row.numBaseline = yc + 0.34 * s;
            row.labelLines = std::move(label.lines);
            row.labelSize = label.size;
            if (label.right > rightLimit + 10) built.overflows = true;
            built.maxRight = std::max(built.maxRight, label.right);
            built.rows.push_back(std::move(row));
        }
        // Stored before the test, so the last attempt is returned even if its labels still
        // overflow.
        kept = std::move(built);
        // Shrinking the numbers leaves the labels more room; stop at 40 attempts or once 16 is reached.
        if (kept.overflows && s > 16 && attempt < 40) {
            // The size is tested before the step, not after it: from 18 it still goes down to 14,
            // and there the loop ends.
            s -= 4;
            continue;
        }
        return {std::move(kept.rows), s, kept.maxRight};
    }
}

} // namespace

// As the rows grow in number each value stays or shrinks. Up to 3 rows share one set, as do 10 and
// more, so beyond 10 the legend simply gets taller. The initialisers are positional and depend on
// the field order of LegendMetrics.
LegendMetrics metrics(int n) {
    if (n <= 3) return {130, 72, 52, 44, 36, 40, 8};
    switch (n) {
    case 4:
        return {115, 72, 52, 44, 36, 40, 8};
    case 5:
        return {100, 62, 52, 40, 36, 40, 8};
    case 6:
        return {88, 62, 52, 40, 36, 40, 8};
    case 7:
        return {80, 54, 44, 36, 30, 40, 8};
    case 8:
        return {72, 54, 44, 36, 30, 38, 8};
    case 9:
        return {64, 46, 38, 32, 26, 34, 7};
    default:
        return {58, 46, 38, 32, 26, 32, 7};
    }
}

// Shrinking comes first, splitting second: the size falls in steps of 2 to `min`, and only a label
// still too wide there is broken in two. The two lines are not shrunk again, so `right` can lie
// beyond x + avail; legendRows reads it to detect the overflow.
FittedLabel fitLabel(std::string_view text, double x, double yc, double avail, double base, double min,
                     const ChartConfig& config) {
    double size = base;
    double w = textWidth(text, TextRole::labels, size, config);
    while (w > avail && size > min) {
        size = std::max(size - 2, min);
        w = textWidth(text, TextRole::labels, size, config);
    }
    const double baseline = yc + 0.34 * size;
    const std::vector<std::string> words = wordsOf(text);
    // A single word cannot be split and stays on one line, however wide. The text is passed on as
    // given here, while the split lines below are put together from its words.
    if (w <= avail || words.size() < 2) return {{LabelLine{std::string(text), x, baseline}}, size, x + w};

    // Two lines whose character counts are closest; the earliest split wins a tie.
    std::size_t best = 1;
    // -1 stands for no split tried yet; real differences are 0 or more.
    long bestDiff = -1;
    for (std::size_t k = 1; k < words.size(); ++k) {
        // A split into 5 and 7 characters (difference 2) beats one into 9 and 3 (difference 6).
        // Graphemes are counted, so a letter with a combining accent counts once.
        const long diff = std::labs(long(graphemeCount(joinedWords(words, 0, k))) -
                                    long(graphemeCount(joinedWords(words, k, words.size()))));
        if (bestDiff < 0 || diff < bestDiff) {
            bestDiff = diff;
            best = k;
        }
    }
    std::string first = joinedWords(words, 0, best), second = joinedWords(words, best, words.size());
    const double right = x + std::max(textWidth(first, TextRole::labels, size, config),
                                      textWidth(second, TextRole::labels, size, config));
    // The baselines move 0.55 of the size up and down from the one-line position, so the pair is
    // 1.1 sizes apart and stays centred on the row.
    return {{LabelLine{std::move(first), x, baseline - 0.55 * size},
             LabelLine{std::move(second), x, baseline + 0.55 * size}},
            size,
            right};
}

// The radius at which the narrowest slice's two cuts, each shifted inwards by half the gap, meet.
// With a gap of 8, a slice of 60° gives 4 / sin 30° = 8 and one of 90° about 5.7; the largest
// result counts. It rises steeply for thin slices and is not capped here.
double hubRadius(const std::vector<double>& spans, double gap) {
    if (!(gap > 0) || spans.size() < 2) return 0;
    double radius = 0;
    for (double s : spans) {
        // A slice without width has no room between its cuts to keep open.
        if (!(s > 0)) continue;
        // From 180° on half the gap is enough; the sine would fall again past that angle and make
        // the radius grow for wide slices.
        const double r = s >= 180 ? gap / 2 : (gap / 2) / std::sin(s / 2 * std::numbers::pi / 180);
        radius = std::max(radius, r);
    }
    return radius;
}

ChartLayout make(const ChartConfig& config, const std::vector<ParsedSegment>& parsed, CanvasFormat format) {
    ChartLayout layout;
    const int n = static_cast<int>(parsed.size());

    // 1. Slices.
    double sum = 0;
    for (const ParsedSegment& p : parsed) sum += p.value;
    double acc = 0;
    for (int i = 0; i < n; ++i) {
        const ParsedSegment& p = parsed[std::size_t(i)];
        LayoutSegment seg;
        // Both edges come from the running total, so a slice starts exactly where the one before
        // it ends. Values 30, 50 and 20 give the edges 0, 108, 288 and 360.
        seg.a0 = acc / sum * 360;
        // The last edge is set to 360 outright, so that rounding in the sum leaves no sliver open
        // at the top.
        seg.a1 = i == n - 1 ? 360 : (acc + p.value) / sum * 360;
        acc += p.value;
        // Colours are matched by row index, and the config may hold fewer segments than there are
        // parsed rows.
        const bool own =
            std::size_t(i) < config.segments.size() && config.segments[std::size_t(i)].colorOverride;
        seg.color = own ? *config.segments[std::size_t(i)].colorOverride : config.baseColor(i, n);
        seg.value = p.value;
        seg.decimals = p.decimals;
        seg.finalText = p.display + kNarrowSpace + "%";
        layout.segments.push_back(std::move(seg));
    }

    // 2. Headline and source as the chart frame sees them.
    const std::optional<std::string> headline = presentHeadline(config);
    const std::optional<std::string> source = presentSource(config);
    const bool legend = config.showLegend;
    const LegendMetrics mx = metrics(n);
    double swatchX = 0, maxRight = 0;

    if (format == CanvasFormat::portrait) {
        // 4. Circle above, legend below, within the frame.
        const ChartFrame frame = ChartFrame::make(config, format);
        layout.headline = frame.headline;
        layout.source = frame.source;
        const double H = frame.bottom - frame.top;
        if (legend) {
            // The circle takes the height left by the rows and the distance of 64, within 170 to
            // 330. With H = 1100 and rows of 300 in all, 368 is cut to 330 and the slack of 38
            // goes above the circle. If even 170 is too much, the slack is negative and the block
            // starts at the frame's top.
            const double r = std::clamp((H - 64 - mx.rowPitch * n) / 2, 170.0, 330.0);
            const double slack = (H - (mx.rowPitch * n + 2 * r + 64)) / 2;
            const double top = frame.top + std::max(slack, 0.0);
            layout.radius = r;
            layout.center = {450, top + r};
            swatchX = frame.left + 10;
            Legend rows =
                legendRows(config, parsed, layout.segments, mx, swatchX, top + 2 * r + 64, frame.right);
            layout.rows = std::move(rows.rows);
            layout.numSize = rows.numSize;
            maxRight = rows.maxRight;
        } else {
            layout.radius = std::min(H / 2 - 10, 370.0);
            layout.center = {450, frame.top + H / 2};
        }
    } else {
        // 5. Circle left with the legend (and headline) beside it, or the circle alone in the middle.
        layout.radius = 300;
        if (legend) {
            const double band = headline ? 110 : 0;
            // Headline band and rows are centred together on y = 450: four rows of 115 with the
            // band of 110 make 570, so T = 165 and the rows end at 735.
            const double T = 450 - (band + mx.rowPitch * n) / 2;
            if (headline) layout.headline = oneLineHeadline(config, *headline, 630, T, 900, 900, 1500);
            swatchX = 900;
            Legend rows = legendRows(config, parsed, layout.segments, mx, swatchX, T + band, 1520);
            layout.rows = std::move(rows.rows);
            layout.numSize = rows.numSize;
            layout.center = {470, 450};
        } else {
            layout.center = {800, headline ? 490.0 : 450.0};
            if (headline)
                layout.headline = oneLineHeadline(config, *headline, 1400, 50, 800, 500, 1100, true);
        }
        if (source)
            layout.source =
                sourceLine(config, *source, 28, legend ? 630 : 1400, legend ? 900 : 800, 850, !legend);
    }

    // 7. Portrait: the legend block from the swatches to its right end is centred on the canvas.
    if (format == CanvasFormat::portrait && legend) {
        // A block from 60 to 700 is 640 wide and moves right by 70, leaving 130 on both sides. A
        // negative shift is ignored: the swatches never move left of their starting position.
        const double shift = (900 - (maxRight - swatchX)) / 2 - swatchX;
        if (shift > 0) {
            // Swatch, number edge and label lines have to move by the same amount, or the columns
            // drift apart.
            for (LegendRow& row : layout.rows) {
                row.swatch.x += shift;
                row.numRight += shift;
                for (LabelLine& line : row.labelLines) line.x += shift;
            }
        }
    }

    // 8, 9. Donut hole and centre label.
    if (config.kind == ChartKind::donut) {
        // ringWidth is the ring's share of the radius: at a radius of 300 and 0.4 the hole is 180.
        // The limits keep both ring and hole visible.
        layout.holeRadius = layout.radius * (1 - std::clamp(config.ringWidth, 0.15, 0.85));
        std::optional<std::string> text;
        if (config.donutCenter == DonutCenter::first && !layout.segments.empty())
            text = layout.segments.front().finalText;
        else if (config.donutCenter == DonutCenter::custom &&
                 !trimBlanksAndLineBreaks(config.centerText).empty())
            text = std::string(trimBlanksAndLineBreaks(config.centerText));
        // A hole of 60 or less gets no label, whatever the text.
        if (text && layout.holeRadius > 60) {
            CenterLabel label;
            label.countsUp = config.donutCenter == DonutCenter::first;
            label.role = label.countsUp ? TextRole::numbers : TextRole::headline;
            label.text = *text;
            label.size = fitToWidth(config, label.text, label.role, std::min(0.62 * layout.holeRadius, 140.0),
                                    16, 1.6 * layout.holeRadius);
            layout.centerLabel = label;
        }
    }

    // 10 to 13.
    layout.sweepEnd =
        config.buildMode == BuildMode::base && !layout.segments.empty() ? layout.segments.back().a0 : 360;
    // Taken from the finished angles, so the last slice counts with its edge at 360.
    std::vector<double> spans;
    for (const LayoutSegment& seg : layout.segments) spans.push_back(seg.a1 - seg.a0);
    layout.hubRadius = hubRadius(spans, config.gapWidth);
    layout.textColor = chartTextColor(config);
    layout.legendVisible = legend;
    layout.buildMode = config.buildMode;
    return layout;
}

} // namespace kelvaron::LayoutEngine

// Bar and column layouts in Source Sans Pro: the geometry of bars with labels at the left, portrait
// bars with labels above, single and double columns, the series legend, colours and the floors.
#include "model/palette.h"
#include "render/bar_layout.h"
#include "render/text_shaper.h"
#include "support/test_fonts.h"

#include <gtest/gtest.h>

namespace kelvaron {
namespace {

using Rows = std::vector<std::pair<std::string, std::string>>;

// Values with a decimal comma and their labels. The first row has both the largest value, 38.5,
// which sets the scale, and a long label; the last is 0 and must get a bar of length 0.
const Rows kTexts{{"38,5", "Erneuerbare Energien gesamt"},
                  {"24", "Erdgas"},
                  {"17", "Braunkohle"},
                  {"12,25", "Steinkohle"},
                  {"5", "Kernenergie"},
                  {"0", "Import"}};

// Without rows the kind's default segments stay. The tests below rely on those being four rows
// with 42, 35, 23 and 12.
ChartConfig document(ChartKind kind, const Rows& rows = {}) {
    ChartConfig c = ChartConfig::defaults(kind);
    if (!rows.empty()) {
        c.segments.clear();
        for (const auto& [v, l] : rows) c.segments.push_back(SegmentInput::make(v, l));
    }
    return c;
}

// A config that does not validate is recorded as a failure, and the empty list lets the layout go
// on without reading an empty optional.
std::vector<ParsedSegment> parsedRows(const ChartConfig& c) {
    auto v = c.validate();
    EXPECT_TRUE(v.parsed.has_value());
    return v.parsed.value_or(std::vector<ParsedSegment>{});
}

BarChartLayout layoutOf(const ChartConfig& c, CanvasFormat format = CanvasFormat::landscape) {
    return BarLayoutEngine::make(c, parsedRows(c), format);
}

// The tolerance of 1e-9 absorbs rounding from sums taken in another order than in the layout.
void expectRect(const Rect& actual, const Rect& expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-9) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-9) << what;
    EXPECT_NEAR(actual.width, expected.width, 1e-9) << what;
    EXPECT_NEAR(actual.height, expected.height, 1e-9) << what;
}

// Expected positions are measured with the same TextShaper and the config's own fonts rather than
// written down as numbers, so the tests check the arithmetic around the text widths. The fonts are
// therefore set before each test.
class BarLayoutTest : public ::testing::Test {
protected:
    void SetUp() override { testing::useTestFonts(); }
    static double width(const ChartConfig& c, std::string_view text, TextRole role, double size) {
        return TextShaper::width(text, c.font(role, size));
    }
    // The widest front value at the given size, which need not be the size the layout chose. This
    // lets a test ask whether the next larger size would have fitted.
    static double widestValue(const ChartConfig& c, const BarChartLayout& l, double size) {
        double w = 0;
        for (const auto& item : l.items) w = std::max(w, width(c, item.finalText, TextRole::numbers, size));
        return w;
    }
};

TEST_F(BarLayoutTest, BarsWithLabelsAtTheLeft) {
    ChartConfig c = document(ChartKind::bar); // 42, 35, 23, 12 "Teil 1" … "Teil 4", unit %
    const BarChartLayout l = layoutOf(c);
    ASSERT_EQ(l.items.size(), 4u);

    // Landscape without headline and source: the chart area is 100 … 1500 × 90 … 820.
    const double slot = 730.0 / 4, thickness = slot * 0.65, L = 44; // L0 = min(0.34 · slot, 44)
    // The label column is as wide as the widest label at size 44; the axis follows 32 units to its
    // right.
    double widestLabel = 0;
    for (const auto& s : c.segments)
        widestLabel = std::max(widestLabel, width(c, s.label, TextRole::labels, L));
    const double axisX = 100 + widestLabel + 32;
    EXPECT_TRUE(l.horizontal);
    EXPECT_EQ(l.labelSize, L);
    EXPECT_DOUBLE_EQ(l.axis, axisX);
    EXPECT_EQ(l.axisFrom, 90);
    EXPECT_EQ(l.axisTo, 820);
    // The slot is 182.5 and the bar 118.625 thick, so 0.62 × thickness is about 73.5 and the limit
    // of 64 applies.
    EXPECT_EQ(l.valueSize, 64) << "0.62 × thickness, at most 64, and the values fit at once";
    // The longest bar gets what is left after the widest value and a gap of 24, so that value
    // still ends within the right edge at 1500.
    const double barMax = 1500 - axisX - (widestValue(c, l, 64) + 24);
    EXPECT_EQ(l.backValueSize, 0);
    EXPECT_FALSE(l.backValuesVisible);
    EXPECT_TRUE(l.seriesLegend.empty());
    EXPECT_EQ(l.seriesLegendSize, 0);
    EXPECT_EQ(l.cornerRadius, c.barCorner);

    const double values[] = {42, 35, 23, 12};
    for (std::size_t i = 0; i < 4; ++i) {
        const BarItem& item = l.items[i];
        // Bars sit in the middle of equal slots: the first centre is 90 + 91.25 = 181.25, its top
        // 181.25 − 59.3125 = 121.9375. Lengths are shares of the largest value, so 35 gets 35/42
        // of barMax.
        const double cy = 90 + (double(i) + 0.5) * slot;
        expectRect(item.rect, {axisX, cy - thickness / 2, barMax * values[i] / 42, thickness},
                   "bar " + std::to_string(i));
        EXPECT_DOUBLE_EQ(item.center, cy);
        EXPECT_FALSE(item.labelCentered);
        EXPECT_FALSE(item.back);
        // U+202F is a narrow no-break space between the number and its unit.
        EXPECT_EQ(item.finalText, c.segments[i].value + "\u202F%");
        EXPECT_EQ(item.color, c.baseColor(int(i), 4));
        ASSERT_EQ(item.labelLines.size(), 1u);
        const LabelLine& line = item.labelLines[0];
        EXPECT_EQ(line.text, c.segments[i].label);
        EXPECT_DOUBLE_EQ(line.x + width(c, line.text, TextRole::labels, L), axisX - 32) << "right-aligned";
        // The baseline lies 0.34 × 44 = 14.96 below the bar's centre, which puts the letters
        // optically in the middle.
        EXPECT_DOUBLE_EQ(line.baseline, cy + 0.34 * L);
    }
}

TEST_F(BarLayoutTest, BarLabelsOnTwoLinesSitAroundTheOneLineBaseline) {
    Rows rows = kTexts;
    // Too long for one line within the 520 units a label may take.
    rows[0].second = "Erneuerbare Energien aus Wind und Sonne zusammen gesamt";
    ChartConfig c = document(ChartKind::bar, rows);
    const BarChartLayout l = layoutOf(c);
    // The size depends on how the text wraps, so it is taken from the layout and only bounded:
    // with a slot of about 121.7 it lies between about 26.8 and 41.4.
    const double slot = 730.0 / 6, L = l.labelSize;
    EXPECT_GE(L, 0.22 * slot - 1e-9) << "not below m0";
    EXPECT_LE(L, 0.34 * slot + 1e-9) << "not above L0";

    ASSERT_EQ(l.items[0].labelLines.size(), 2u);
    const double cy = 90 + 0.5 * slot;
    // The two lines are 1.1 × L apart, half of it above and half below the place a single line
    // would have, so the pair stays centred on its bar.
    EXPECT_DOUBLE_EQ(l.items[0].labelLines[0].baseline, cy + 0.34 * L - 0.55 * L);
    EXPECT_DOUBLE_EQ(l.items[0].labelLines[1].baseline, cy + 0.34 * L + 0.55 * L);
    double widest = 0;
    for (const auto& item : l.items) {
        for (const auto& line : item.labelLines) {
            const double w = width(c, line.text, TextRole::labels, L);
            widest = std::max(widest, w);
            // Each line is aligned on its own: lines of different width start at different x but
            // end together, 32 before the axis.
            EXPECT_NEAR(line.x + w, l.axis - 32, 1e-9) << line.text;
        }
    }
    // The axis follows the widest line actually set, not the limit of 520.
    EXPECT_NEAR(l.axis, 100 + widest + 32, 1e-9);
    EXPECT_LE(widest, 520);
}

TEST_F(BarLayoutTest, PortraitBarsWithLabelsAbove) {
    // The baseline is a vertical line at the left edge here. Drawing it moves the labels 16 units
    // in but must leave the bars where they are.
    for (bool baseline : {true, false}) {
        ChartConfig c = document(ChartKind::bar, kTexts);
        c.showBaseline = baseline;
        const BarChartLayout l = layoutOf(c, CanvasFormat::portrait);
        // Portrait without headline and source: 70 … 830 × 170 … 1430; slot 210 allows two lines.
        const double slot = 1260.0 / 6, L = 44, indent = baseline ? 16 : 0;
        EXPECT_EQ(l.labelSize, L);
        // One line takes 44 × 1.12 + 12 = 61.28 of the slot's 210, and the bar 0.65 of the
        // remaining 148.72, about 96.67. The value size is then about 59.9, below the limit of 64.
        const double block = L * 1.12 + 12, thickness = (slot - block) * 0.65;
        EXPECT_DOUBLE_EQ(l.valueSize, 0.62 * thickness);
        const double w = widestValue(c, l, l.valueSize);
        // A precondition of the formulas below: if less than 300 units remained for the bar, the
        // layout would shrink the values and barMax would no longer follow from this size.
        ASSERT_GE(760 - w - 24, 300) << "the start size already fits";
        const double barMax = 760 - (w + 24);
        for (std::size_t i = 0; i < 6; ++i) {
            const BarItem& item = l.items[i];
            // Label block and bar are centred in the slot as one unit. Here they take 157.948 of
            // 210, so the first block starts 26.026 below the chart's top, at 196.026.
            const double y0 = 170 + slot * double(i) + (slot - (block + thickness)) / 2;
            expectRect(item.rect, {70, y0 + block, barMax * parsedRows(c)[i].value / 38.5, thickness},
                       "bar " + std::to_string(i));
            EXPECT_DOUBLE_EQ(item.center, y0 + block + thickness / 2);
            ASSERT_EQ(item.labelLines.size(), 1u);
            EXPECT_EQ(item.labelLines[0].x, 70 + indent)
                << "labels clear the baseline, bars start at the left";
            EXPECT_DOUBLE_EQ(item.labelLines[0].baseline, y0 + 0.8 * L);
        }
        EXPECT_EQ(l.axis, 70);
        EXPECT_EQ(l.axisFrom, 170);
        EXPECT_EQ(l.axisTo, 1430);
    }

    // One label on two lines gives every item the two-line block.
    Rows rows = kTexts;
    // Long enough for two lines in a 760-unit chart.
    rows[1].second = "Erdgas aus heimischer Förderung und aus Importen über die Pipelines im Norden";
    ChartConfig c = document(ChartKind::bar, rows);
    const BarChartLayout l = layoutOf(c, CanvasFormat::portrait);
    const double L = l.labelSize, slot = 210;
    ASSERT_EQ(l.items[1].labelLines.size(), 2u);
    // The block counts two lines for the rows with short labels too, so the bars keep equal
    // thickness and equal distances.
    const double block = L * 2 * 1.12 + 12, thickness = (slot - block) * 0.65;
    for (std::size_t i = 0; i < 6; ++i) {
        const double y0 = 170 + slot * double(i) + (slot - (block + thickness)) / 2;
        EXPECT_NEAR(l.items[i].rect.y, y0 + block, 1e-9);
        EXPECT_NEAR(l.items[i].rect.height, thickness, 1e-9);
        // Line j has its baseline at (1.12 × j + 0.8) × L below the block's top: 0.8 × L for the
        // first line, 1.92 × L for the second.
        for (std::size_t j = 0; j < l.items[i].labelLines.size(); ++j)
            EXPECT_NEAR(l.items[i].labelLines[j].baseline, y0 + (1.12 * double(j) + 0.8) * L, 1e-9);
    }

    // Ten rows: slots of 126 allow one line only, and the thickness never falls below 8.
    Rows ten;
    for (int i = 1; i <= 10; ++i)
        ten.push_back({std::to_string(i), "Eine recht lange Bezeichnung Nummer " + std::to_string(i)});
    ChartConfig many = document(ChartKind::bar, ten);
    // A gap of 0.8 leaves the bar a fifth of the space below its label, which makes the bars thin.
    many.barGap = 0.8;
    const BarChartLayout m = layoutOf(many, CanvasFormat::portrait);
    for (const auto& item : m.items) {
        EXPECT_EQ(item.labelLines.size(), 1u);
        EXPECT_GE(item.rect.height, 8);
    }
}

TEST_F(BarLayoutTest, PortraitBarsWithoutLabelsStartAtTheLeftEdge) {
    ChartConfig c = document(ChartKind::bar);
    // Without labels there is no block above the bar, so the bar alone is centred in its slot of
    // 1260 / 4 = 315. The layout still gives a label size although no line is set.
    c.showLegend = false;
    const BarChartLayout l = layoutOf(c, CanvasFormat::portrait);
    EXPECT_EQ(l.axis, 70);
    EXPECT_FALSE(l.labelsVisible);
    EXPECT_DOUBLE_EQ(l.labelSize, 44) << "L0 of a 315-unit slot";
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(l.items[i].labelLines.empty());
        EXPECT_EQ(l.items[i].rect.x, 70);
        EXPECT_EQ(l.items[i].rect.height, 140) << "315 × 0.65 capped at 140";
        EXPECT_DOUBLE_EQ(l.items[i].center, 170 + (double(i) + 0.5) * 315);
    }
}

TEST_F(BarLayoutTest, SingleColumns) {
    ChartConfig c = document(ChartKind::column);
    const BarChartLayout l = layoutOf(c);
    EXPECT_FALSE(l.horizontal);
    // slot 350, group min(260, 350 × 0.65) = 227.5; labels fit at 40 on one line.
    const double groupW = 227.5, axisY = 820 - (40 * 1.12 + 26), barMaxH = axisY - 90 - 1.35 * 64;
    EXPECT_EQ(l.labelSize, 40);
    EXPECT_EQ(l.valueSize, 64);
    EXPECT_EQ(l.backValueSize, 40) << "0.62 × 64 = 39.68 rounds to 40";
    EXPECT_DOUBLE_EQ(l.axis, axisY);
    EXPECT_EQ(l.axisFrom, 100);
    EXPECT_EQ(l.axisTo, 1500);
    const double values[] = {42, 35, 23, 12};
    for (std::size_t i = 0; i < 4; ++i) {
        const BarItem& item = l.items[i];
        const double cx = 100 + (double(i) + 0.5) * 350, h = barMaxH * values[i] / 42;
        // Columns grow upwards from the axis, so y is the axis minus the height. The first centre
        // is 275 and its left edge 275 − 113.75 = 161.25.
        expectRect(item.rect, {cx - groupW / 2, axisY - h, groupW, h}, "column " + std::to_string(i));
        EXPECT_DOUBLE_EQ(item.center, cx);
        EXPECT_TRUE(item.labelCentered);
        EXPECT_FALSE(item.back);
        ASSERT_EQ(item.labelLines.size(), 1u);
        const double w = width(c, item.labelLines[0].text, TextRole::labels, 40);
        // Centred by half the measured width, not by an alignment flag: x is the left end of the
        // text.
        EXPECT_DOUBLE_EQ(item.labelLines[0].x, cx - w / 2);
        EXPECT_DOUBLE_EQ(item.labelLines[0].baseline, axisY + 26 + 0.8 * 40);
    }

    // Labels hidden: the columns stand on the bottom of the chart area.
    c.showLegend = false;
    const BarChartLayout hidden = layoutOf(c);
    // The label band disappears as a whole, its margin of 26 included, so the tallest column grows
    // to 820 − 90 − 86.4 = 643.6.
    EXPECT_EQ(hidden.axis, 820);
    EXPECT_EQ(hidden.labelSize, 40);
    EXPECT_DOUBLE_EQ(hidden.items[0].rect.height, 820 - 90 - 1.35 * 64);
    EXPECT_TRUE(hidden.items[0].labelLines.empty());

    // Values hidden: no value band above the columns.
    c.showLegend = true;
    c.showValues = false;
    EXPECT_DOUBLE_EQ(layoutOf(c).items[0].rect.height, axisY - 90);
}

TEST_F(BarLayoutTest, PortraitColumnLabelsMayTakeThreeLines) {
    ChartConfig c = document(ChartKind::column, kTexts);
    const BarChartLayout l = layoutOf(c, CanvasFormat::portrait);
    // Six slots of 760 / 6 units; the long label needs three lines.
    const double slot = 760.0 / 6, L = l.labelSize;
    // Three lines are a precondition of the axis formula below, which reserves the label band for
    // the item with the most lines.
    ASSERT_EQ(l.items[0].labelLines.size(), 3u);
    EXPECT_LE(L, 40);
    EXPECT_DOUBLE_EQ(l.axis, 1430 - (L * 3 * 1.12 + 26));
    for (std::size_t i = 0; i < l.items.size(); ++i) {
        const double cx = 70 + (double(i) + 0.5) * slot;
        for (std::size_t j = 0; j < l.items[i].labelLines.size(); ++j) {
            const LabelLine& line = l.items[i].labelLines[j];
            // Each line is centred under its column by its own width.
            EXPECT_NEAR(line.x + width(c, line.text, TextRole::labels, L) / 2, cx, 1e-9);
            EXPECT_NEAR(line.baseline, l.axis + 26 + (1.12 * double(j) + 0.8) * L, 1e-9);
        }
    }
    // In landscape the same labels keep to two lines.
    for (const auto& item : layoutOf(c).items) EXPECT_LE(item.labelLines.size(), 2u);
}

// The shared starting point of the double-column tests. The back value 40 of the second row is
// larger than its front value 35, but 42 stays the largest overall and sets the scale. The
// headline moves the chart's top down to 190.
ChartConfig doubleColumns() {
    ChartConfig c = document(ChartKind::column);
    c.doubleColumns = true;
    c.showBackValues = true;
    const char* backs[] = {"38", "40", "19", "12"};
    for (std::size_t i = 0; i < 4; ++i) c.segments[i].value2 = backs[i];
    c.frontSeriesName = "2026";
    c.backSeriesName = "2025";
    c.showHeadline = true;
    c.headline = "Doppelsäulen mit Vorjahr";
    return c;
}

TEST_F(BarLayoutTest, DoubleColumnsWithSeriesLegend) {
    ChartConfig c = doubleColumns();
    const BarChartLayout l = layoutOf(c);
    // The headline puts the chart top at 190; the legend takes 48 more; back values 1.3 × 40.
    const double groupW = 227.5, colW = groupW / 1.45, axisY = 820 - (40 * 1.12 + 26);
    // 749.2 − 238 − (86.4 + 52) = 372.8. The back values get a band of their own beside the one
    // for the front values.
    const double barMaxH = axisY - 238 - (1.35 * 64 + 1.3 * 40);
    EXPECT_TRUE(l.backValuesVisible);
    EXPECT_EQ(l.backValueSize, 40);
    ASSERT_TRUE(l.headline);
    const double fronts[] = {42, 35, 23, 12}, backs[] = {38, 40, 19, 12};
    for (std::size_t i = 0; i < 4; ++i) {
        const BarItem& item = l.items[i];
        const double cx = 100 + (double(i) + 0.5) * 350, gl = cx - groupW / 2;
        // Front and back share one scale. In the second row the back column, 372.8 × 40/42 ≈
        // 355.0, is taller than the front, 372.8 × 35/42 ≈ 310.7.
        const double h = barMaxH * fronts[i] / 42, hb = barMaxH * backs[i] / 42;
        expectRect(item.rect, {gl + 0.45 * colW, axisY - h, colW, h}, "front " + std::to_string(i));
        EXPECT_DOUBLE_EQ(item.rect.maxX(), gl + groupW) << "the front ends the group";
        // The item's centre is that of the front column, not of the group.
        EXPECT_DOUBLE_EQ(item.center, item.rect.midX());
        ASSERT_TRUE(item.back);
        expectRect(item.back->rect, {gl, axisY - hb, colW, hb}, "back " + std::to_string(i));
        EXPECT_EQ(item.back->value, backs[i]);
        EXPECT_EQ(item.back->finalText, c.segments[i].value2 + "\u202F%");
        EXPECT_EQ(item.back->alpha, 1);
        const RGBColor ic = item.color;
        EXPECT_NEAR(item.back->color.r, ic.r * 0.45, 1e-12) << "55 % toward black";
        EXPECT_NEAR(item.back->color.g, ic.g * 0.45, 1e-12);
        EXPECT_NEAR(item.back->color.b, ic.b * 0.45, 1e-12);
    }

    ASSERT_EQ(l.seriesLegend.size(), 2u);
    EXPECT_EQ(l.seriesLegendSize, 30);
    const SeriesLegendEntry& front = l.seriesLegend[0];
    const SeriesLegendEntry& back = l.seriesLegend[1];
    EXPECT_EQ(front.text, "2026");
    EXPECT_EQ(back.text, "2025");
    // The legend is placed from the right: the back name ends at 1500, its swatch starts 36 before
    // the text (24 wide, 12 gap), and the front name ends another 36 before that swatch. The list
    // still has the front entry first.
    EXPECT_DOUBLE_EQ(back.x, 1500 - width(c, "2025", TextRole::labels, 30)) << "flush with the right edge";
    // The baseline is 190 + 24 = 214 and the swatch starts 18.6 above it, at 195.4.
    expectRect(back.swatch, {back.x - 36, 190 + 24 - 18.6, 24, 24}, "back swatch");
    EXPECT_DOUBLE_EQ(front.x, back.swatch.x - 36 - width(c, "2026", TextRole::labels, 30));
    expectRect(front.swatch, {front.x - 36, 195.4, 24, 24}, "front swatch");
    EXPECT_EQ(front.baseline, 214);
    EXPECT_EQ(back.baseline, 214);
    EXPECT_EQ(front.color, l.items[0].color);
    EXPECT_EQ(front.alpha, 1);
    EXPECT_EQ(back.color, l.items[0].back->color);
}

TEST_F(BarLayoutTest, DoubleColumnVariants) {
    const double axisY = 820 - (40 * 1.12 + 26), colW = 227.5 / 1.45;
    {
        // Both names blank (blanks and tabs only): no legend, the chart area keeps its top.
        ChartConfig c = doubleColumns();
        // Blank names must count as empty: otherwise the legend would take its 48 units with
        // nothing to read in it.
        c.frontSeriesName = " \t";
        c.backSeriesName = "";
        const BarChartLayout l = layoutOf(c);
        EXPECT_TRUE(l.seriesLegend.empty());
        EXPECT_EQ(l.seriesLegendSize, 0);
        // 749.2 − 190 − 138.4 = 420.8, which is 48 more than with a legend.
        EXPECT_NEAR(l.items[0].rect.height, axisY - 190 - (86.4 + 52), 1e-9);
    }
    {
        // Only the back name: one entry in the mixed back colour, flush right; the name is trimmed.
        ChartConfig c = doubleColumns();
        c.frontSeriesName = "";
        c.backSeriesName = "  Vorjahr\t";
        const BarChartLayout l = layoutOf(c);
        ASSERT_EQ(l.seriesLegend.size(), 1u);
        EXPECT_EQ(l.seriesLegend[0].text, "Vorjahr");
        EXPECT_EQ(l.seriesLegend[0].color, l.items[0].back->color);
        EXPECT_DOUBLE_EQ(l.seriesLegend[0].x, 1500 - width(c, "Vorjahr", TextRole::labels, 30));
        // One entry takes the same height of 48 as two.
        EXPECT_NEAR(l.items[0].rect.height, axisY - 238 - (86.4 + 52), 1e-9);
    }
    {
        // No second value at all: the double geometry stays, without backs or back values.
        ChartConfig c = doubleColumns();
        for (auto& s : c.segments) s.value2 = "";
        const BarChartLayout l = layoutOf(c);
        EXPECT_FALSE(l.backValuesVisible);
        // The legend keeps its 48 units, since it depends on the names and not on the values; the
        // band of 52 for back values goes. That leaves 749.2 − 238 − 86.4 = 424.8.
        EXPECT_NEAR(l.items[0].rect.height, axisY - 238 - 86.4, 1e-9);
        for (const auto& item : l.items) {
            EXPECT_FALSE(item.back);
            EXPECT_NEAR(item.rect.width, colW, 1e-9);
        }
        // The front column keeps its place at the right of the group, 161.25 + 70.6 ≈ 231.85, and
        // does not move to the middle.
        EXPECT_NEAR(l.items[0].rect.x, 100 + 175 - 113.75 + 0.45 * colW, 1e-9);
    }
    {
        // Back values switched off: no band for them; a larger second value sets the scale.
        ChartConfig c = doubleColumns();
        c.showBackValues = false;
        c.segments[2].value2 = "84";
        const BarChartLayout l = layoutOf(c);
        EXPECT_FALSE(l.backValuesVisible);
        // 84 is now the largest value, so the third row's back column takes the full 424.8 and the
        // front column of 42 half of it, 212.4.
        const double barMaxH = axisY - 238 - 86.4;
        EXPECT_NEAR(l.items[2].back->rect.height, barMaxH, 1e-9);
        EXPECT_NEAR(l.items[0].rect.height, barMaxH * 42 / 84, 1e-9);
    }
    {
        // Single columns ignore second values, also for the scale.
        ChartConfig c = doubleColumns();
        c.doubleColumns = false;
        // Were 500 part of the scale, the first column would shrink to 42/500 of its height.
        c.segments[0].value2 = "500";
        const BarChartLayout l = layoutOf(c);
        EXPECT_TRUE(l.seriesLegend.empty());
        EXPECT_FALSE(l.items[0].back);
        EXPECT_NEAR(l.items[0].rect.height, axisY - 190 - 86.4, 1e-9);
    }
}

TEST_F(BarLayoutTest, BackColourAndTextColourFollowTheBackground) {
    struct Case {
        BackgroundMode mode;
        RGBColor custom;
        double mixToward; // negative: transparent
        bool lightText;
    };
    const RGBColor dark = RGBColor::fromHex("#3A4A5E"), light = RGBColor::fromHex("#EEEEEE");
    for (const Case& k : std::initializer_list<Case>{
             {BackgroundMode::black, {}, 0, false},
             {BackgroundMode::white, {}, 1, true},
             {BackgroundMode::custom, dark, -2, false},
             {BackgroundMode::custom, light, -3, true},
             {BackgroundMode::transparent, {}, -1, false},
         }) {
        ChartConfig c = doubleColumns();
        c.background = k.mode;
        c.customBackground = k.custom;
        const BarChartLayout l = layoutOf(c);
        const RGBColor item = l.items[1].color;
        const BackBar& back = *l.items[1].back;
        // 0 and 1 stand for black and white; the other codes take the case's own colour. Of these,
        // -1 is checked apart below, while -2 and -3 use the custom background as the mixing
        // target.
        RGBColor g = k.mixToward == 0 ? RGBColor{0, 0, 0} : k.mixToward == 1 ? RGBColor{1, 1, 1} : k.custom;
        // There is no background colour to mix towards, so the back column keeps its item's colour
        // and is made see-through instead, in the legend as well.
        if (k.mixToward == -1) {
            EXPECT_EQ(back.color, item);
            EXPECT_EQ(back.alpha, 0.45);
            EXPECT_EQ(l.seriesLegend[1].alpha, 0.45);
        } else {
            // 55 % of the way from the item's colour to the background: a component of 0.2 on
            // white gives 0.2 + 0.8 × 0.55 = 0.64.
            EXPECT_NEAR(back.color.r, item.r + (g.r - item.r) * 0.55, 1e-12);
            EXPECT_NEAR(back.color.g, item.g + (g.g - item.g) * 0.55, 1e-12);
            EXPECT_NEAR(back.color.b, item.b + (g.b - item.b) * 0.55, 1e-12);
            EXPECT_EQ(back.alpha, 1);
        }
        // Light backgrounds take the text colour from the palette scheme, the others plain white.
        // The custom cases show that the brightness of the chosen colour decides, not the mode.
        const RGBColor expectedText =
            k.lightText ? RGBColor::fromHex(Palette::scheme(c.paletteScheme).lightText) : RGBColor{1, 1, 1};
        EXPECT_EQ(l.textColor, expectedText) << int(k.mode);
    }
}

TEST_F(BarLayoutTest, ItemColours) {
    const RGBColor own = RGBColor::fromHex("#E8B04A"), bar = RGBColor::fromHex("#3478D4");
    ChartConfig c = document(ChartKind::bar);
    // Rows 0 and 2 have colours of their own; row 1 shows that the automatic colour still goes by
    // its position.
    c.segments[0].colorOverride = own;
    c.segments[2].colorOverride = bar;
    BarChartLayout l = layoutOf(c);
    EXPECT_EQ(l.items[0].color, own);
    EXPECT_EQ(l.items[1].color, c.baseColor(1, 4));
    EXPECT_EQ(l.items[2].color, bar);

    // Single colour: barColor, else the first row's own colour, else the first automatic colour.
    c.barColorMode = BarColorMode::single;
    // barColor is not set yet, so the first row's colour applies to the whole chart, even to row 2
    // with its own colour.
    for (const auto& item : layoutOf(c).items) EXPECT_EQ(item.color, own);
    c.barColor = bar;
    for (const auto& item : layoutOf(c).items) EXPECT_EQ(item.color, bar);
    c.barColor.reset();
    c.segments[0].colorOverride.reset();
    // Row 2 still has its own colour here, and it is ignored: after barColor the first row alone
    // is asked.
    for (const auto& item : layoutOf(c).items) EXPECT_EQ(item.color, c.baseColor(0, 4));
}

TEST_F(BarLayoutTest, ValueSizesShrinkInStepsDownToTheirFloors) {
    // A unit long enough to force a few steps, and one that can never fit.
    const std::string some = "Millionen Euro im Jahresmittel aller";
    const std::string never =
        some + " Kraftwerke, Netze, Speicher und Leitungen im ganzen Land zusammen, " + some + " Leitungen";
    for (const std::string& unit : {some, never}) {
        ChartConfig c = document(ChartKind::bar);
        c.unit = unit;
        const BarChartLayout l = layoutOf(c);
        // The space from the axis to the right edge, shared by the longest bar, the gap of 24 and
        // the widest value.
        const double room = 1500 - l.axis, s = l.valueSize;
        const double w = widestValue(c, l, s);
        if (unit == some) {
            ASSERT_GT(s, 20);
            ASSERT_LT(s, 64) << "the start size 64 was too large";
            // The layout should take the largest step that leaves the longest bar at least 420.
            // The two lines check both sides: this size leaves enough, the one 2 larger does not.
            EXPECT_GE(room - w - 24, 420);
            EXPECT_LT(room - widestValue(c, l, s + 2) - 24, 420) << "the size just above did not fit";
            EXPECT_NEAR(l.items[0].rect.width, room - (w + 24), 1e-9);
        } else {
            EXPECT_EQ(s, 20);
            // At the smallest size the value still leaves too little, so the bar's length is held
            // at 40. The others keep their proportion to it: the last is 40 × 12/42 ≈ 11.4, so the
            // limit applies to the scale and not to each bar.
            EXPECT_EQ(l.items[0].rect.width, 40) << "the longest bar never falls below 40";
            EXPECT_EQ(l.items[3].rect.width, 40 * 12.0 / 42);
        }
        // Holds for the floor as well: 64 − 20 = 44 is 22 steps.
        EXPECT_EQ(std::fmod(64 - s, 2), 0) << "steps of 2 from 64";
    }

    ChartConfig c = document(ChartKind::column);
    c.unit = "Millionen Euro im Jahresmittel aller Werke";
    BarChartLayout l = layoutOf(c);
    // This unit does not fit a column's slot at any step, so the size ends at the floor for
    // columns, 18.
    EXPECT_EQ(l.valueSize, 18);
    EXPECT_EQ(l.backValueSize, 11) << "0.62 × 18 = 11.16";
    c.unit = "Mio. €";
    c.segments[0].value = "4211,75";
    l = layoutOf(c);
    EXPECT_GT(l.valueSize, 18);
    EXPECT_LT(l.valueSize, 64);
    // A column's value has its slot less 8 units, 342 here. Together with the next line this shows
    // that the chosen size is the largest step that fits.
    EXPECT_LE(widestValue(c, l, l.valueSize), 350 - 8);
    EXPECT_GT(widestValue(c, l, l.valueSize + 2), 350 - 8);
}

// The first item has the largest value and so the full length, which is why it loses exactly the
// outline's width of 6. Another bar would lose its share, for example 6 × 35/42 = 5.
TEST_F(BarLayoutTest, OutlineKeepsRoomBesideTheValues) {
    for (ChartKind kind : {ChartKind::bar, ChartKind::column}) {
        ChartConfig c = document(kind);
        const BarChartLayout plain = layoutOf(c);
        c.outline.enabled = true;
        c.outline.width = 6;
        const BarChartLayout outlined = layoutOf(c);
        if (kind == ChartKind::bar)
            EXPECT_NEAR(outlined.items[0].rect.width, plain.items[0].rect.width - 6, 1e-9);
        else
            EXPECT_NEAR(outlined.items[0].rect.height, plain.items[0].rect.height - 6, 1e-9);
    }
}

TEST_F(BarLayoutTest, DegenerateInputIsAbsorbed) {
    for (ChartKind kind : {ChartKind::bar, ChartKind::column}) {
        for (CanvasFormat format : allCanvasFormats) {
            ChartConfig c = document(kind);
            c.doubleColumns = true;
            c.frontSeriesName = "Vorne";
            // Passes an empty list straight to the engine, past validate(), with a front name set
            // so that the legend is laid out too.
            const BarChartLayout none = BarLayoutEngine::make(c, {}, format);
            EXPECT_TRUE(none.items.empty());
            EXPECT_GT(none.labelSize, 0);

            // All values 0: the scale maximum of 1e-9 gives zero lengths, not NaN.
            std::vector<ParsedSegment> zeros = parsedRows(document(kind));
            // Set to 0 after parsing, so the engine is tested whatever validate() says about such
            // rows. 0 / 1e-9 is 0, while 0 / 0 would be NaN and spread into the positions.
            for (auto& p : zeros) p.value = 0;
            const BarChartLayout l = BarLayoutEngine::make(c, zeros, format);
            for (const auto& item : l.items) {
                // A bar's length is its width, a column's its height.
                EXPECT_EQ(kind == ChartKind::bar ? item.rect.width : item.rect.height, 0);
                EXPECT_TRUE(std::isfinite(item.rect.x) && std::isfinite(item.rect.y));
            }
        }
    }

    // Gaps beyond the limits are read as 0 and 0.8.
    ChartConfig c = document(ChartKind::column);
    c.barGap = -1;
    // With the gap read as 0 the column would fill its slot of 350, so the limit of 260 shows.
    EXPECT_DOUBLE_EQ(layoutOf(c).items[0].rect.width, 260);
    c.barGap = 3;
    // A gap of 0.8 leaves 350 × 0.2 = 70; a gap of 3 taken literally would give a negative width.
    EXPECT_DOUBLE_EQ(layoutOf(c).items[0].rect.width, 350 * 0.2);
}

} // namespace
} // namespace kelvaron

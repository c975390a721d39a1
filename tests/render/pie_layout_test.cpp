// The pie and donut layout in Source Sans Pro: slices, circle and legend placement in both formats,
// label fitting, the legend retry loop, portrait centring, hub radius, hole and centre label.
#include "model/palette.h"
#include "model/validation.h"
#include "render/pie_layout.h"
#include "render/text_shaper.h"
#include "support/test_fonts.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace kelvaron {
namespace {

using LayoutEngine::fitLabel;
using LayoutEngine::hubRadius;

// Each test fills a chart configuration, has it validated and laid out, and compares the layout
// with coordinates worked out by hand. The configuration is the shared state: tests change it
// between calls of layout(), and every call builds a new layout from its present content.
// Expectations that depend on text widths are measured through the same shaper and font roles
// instead of being written as numbers. Landscape and portrait have their own placement tests,
// while label fitting and the hub radius are also called directly, without a layout.
class PieLayoutTest : public ::testing::Test {
protected:
    // Widths decide sizes, line splits and legend positions here, so the test fonts must be in
    // place before anything is measured.
    void SetUp() override { testing::useTestFonts(); }

    // Replaces the rows and with them any colour override; all other settings stay. Values are
    // passed as typed text, such as "0,1" with a decimal comma.
    void setRows(const std::vector<std::pair<std::string, std::string>>& rows) {
        config.segments.clear();
        for (const auto& [v, l] : rows) config.segments.push_back(SegmentInput::make(v, l));
    }
    // The values run from 1 to n and do not add up to 100 (three rows give 6), which is enough for
    // tests that look only at positions and sizes.
    void setRowCount(int n) {
        std::vector<std::pair<std::string, std::string>> rows;
        for (int i = 1; i <= n; ++i) rows.push_back({std::to_string(i), "Teil " + std::to_string(i)});
        setRows(rows);
    }
    ChartLayout layout(CanvasFormat format = CanvasFormat::landscape) const {
        // A failed validation is reported, but the test goes on: ASSERT_TRUE cannot be used in a
        // function that returns a value, so an empty segment list stands in for the absent result.
        const Validation v = config.validate();
        EXPECT_TRUE(v.parsed);
        return LayoutEngine::make(config, v.parsed ? *v.parsed : std::vector<ParsedSegment>{}, format);
    }
    double labelWidth(const std::string& text, double size) const {
        return TextShaper::width(text, config.font(TextRole::labels, size));
    }
    // Right end of the legend block: the numbers' right edge or the widest label line.
    double blockRight(const ChartLayout& l) const {
        // Absolute canvas x, not a width. It stays 0 if there are no rows.
        double right = 0;
        for (const LegendRow& row : l.rows) {
            right = std::max(right, row.numRight);
            for (const LabelLine& line : row.labelLines)
                right = std::max(right, line.x + labelWidth(line.text, row.labelSize));
        }
        return right;
    }

    // GoogleTest builds a new fixture for each test, so changes made here do not reach the next
    // one. Tests that never call setRows use the default rows.
    ChartConfig config;
};

TEST_F(PieLayoutTest, SlicesTakeAnglesColoursAndFinalTexts) {
    setRows({{"60", "A"}, {"30", "B"}, {"10", "C"}});
    config.segments[1].colorOverride = RGBColor{0.1, 0.2, 0.3};
    const ChartLayout l = layout();
    ASSERT_EQ(l.segments.size(), 3u);
    // The running sum of the shares times 360 degrees: 60 % ends at 216, 30 % adds 108 to reach
    // 324, and 10 % adds 36 to reach 360.
    const double angles[][2] = {{0, 216}, {216, 324}, {324, 360}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(l.segments[i].a0, angles[i][0]) << i;
        EXPECT_DOUBLE_EQ(l.segments[i].a1, angles[i][1]) << i;
    }
    EXPECT_EQ(l.segments[0].finalText, "60\u202F%");
    // The colour count is the number of all rows, 3, although one of them has an override; the
    // override does not shift its neighbours' colours.
    EXPECT_EQ(l.segments[0].color, config.baseColor(0, 3));
    EXPECT_EQ(l.segments[1].color, (RGBColor{0.1, 0.2, 0.3}));
    EXPECT_EQ(l.segments[2].color, config.baseColor(2, 3));
    EXPECT_EQ(LayoutEngine::metrics(3).rowPitch, 130);

    // Decimals and the exact 360 of the last slice, whatever the sum's rounding.
    setRows({{"0,1", "A"}, {"0,2", "B"}, {"0,3", "C"}});
    // 0.1 + 0.2 + 0.3 is not exactly 0.6 in doubles, so these comparisons are exact: the circle
    // must close at 360 and neighbours must share the very same edge, without a sliver between
    // them.
    const ChartLayout d = layout();
    EXPECT_EQ(d.segments[0].decimals, 1);
    EXPECT_EQ(d.segments[0].finalText, "0,1\u202F%");
    EXPECT_EQ(d.segments[2].a1, 360);
    EXPECT_EQ(d.segments[1].a1, d.segments[2].a0);
}

// In the order of the fields: row pitch, start and minimum size of the numbers, start and minimum
// size of the labels, swatch side, swatch corner radius. The layout tests below rely on these
// values, for example 72 shrinking to no less than 52 for three rows.
TEST_F(PieLayoutTest, MetricsByRowCount) {
    using M = LayoutEngine::LegendMetrics;
    EXPECT_EQ(LayoutEngine::metrics(2), (M{130, 72, 52, 44, 36, 40, 8}));
    EXPECT_EQ(LayoutEngine::metrics(6), (M{88, 62, 52, 40, 36, 40, 8}));
    EXPECT_EQ(LayoutEngine::metrics(8), (M{72, 54, 44, 36, 30, 38, 8}));
    EXPECT_EQ(LayoutEngine::metrics(9), (M{64, 46, 38, 32, 26, 34, 7}));
    EXPECT_EQ(LayoutEngine::metrics(12), (M{58, 46, 38, 32, 26, 32, 7}));
}

// The headline takes 110 and three rows take 3 × 130 = 390, together 500. Centred on y = 450 the
// block starts at T = 200, and the first row's middle lies at 200 + 110 + 65 = 375.
TEST_F(PieLayoutTest, LandscapeWithLegendBesideTheCircle) {
    setRows({{"60", "Teil 1"}, {"30", "Teil 2"}, {"10", "Teil 3"}});
    config.showHeadline = true;
    config.headline = " Marktanteile ";
    config.showSource = true;
    config.source = "Quelle";
    ChartLayout l = layout();
    EXPECT_EQ(l.center, (Point{470, 450}));
    EXPECT_EQ(l.radius, 300);
    ASSERT_TRUE(l.headline);
    EXPECT_EQ(l.headline->text, "Marktanteile");
    EXPECT_EQ(l.headline->size, 52);
    EXPECT_EQ(l.headline->x, 900);
    EXPECT_FALSE(l.headline->centered);
    EXPECT_EQ(l.headline->baseline, 250); // T = 200
    EXPECT_EQ(l.headline->lineY, 282);
    EXPECT_EQ(l.headline->lineX1, 900);
    EXPECT_EQ(l.headline->lineX2, 1500);
    // The source starts at the legend's left edge, x = 900, and is not centred, like the headline.
    EXPECT_EQ(l.source, (SourceLayout{"Quelle", 28, 900, 850, false}));
    ASSERT_EQ(l.rows.size(), 3u);
    const double yc[] = {375, 505, 635};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(l.rows[i].yc, yc[i]);
    EXPECT_EQ(l.numSize, 72);
    const LegendRow& row = l.rows[0];
    // The swatch is centred on the row's middle: 375 − 40 / 2 = 355.
    EXPECT_EQ(row.swatch, (Rect{900, 355, 40, 40}));
    EXPECT_EQ(row.swatchRadius, 8);
    // Text is centred on the row by eye: the baseline lies 0.34 of the font size below the middle,
    // here 24.48. Labels follow the same rule with their own size.
    EXPECT_DOUBLE_EQ(row.numBaseline, 375 + 0.34 * 72);
    const double w = TextShaper::width("60\u202F%", config.font(TextRole::numbers, 72));
    // From the left: the swatch of 40, a gap of 24, then the number's width. The label follows
    // after another gap of 28.
    EXPECT_DOUBLE_EQ(row.numRight, 900 + 40 + 24 + w);
    ASSERT_EQ(row.labelLines.size(), 1u);
    EXPECT_EQ(row.labelLines[0], (LabelLine{"Teil 1", row.numRight + 28, 375 + 0.34 * 44}));
    EXPECT_EQ(row.labelSize, 44);

    config.showHeadline = false;
    l = layout();
    EXPECT_FALSE(l.headline);
    // Without the headline's 110 the block is 390 high and starts at 255; the rows rise by half of
    // what was removed, while the circle stays.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(l.rows[i].yc, yc[i] - 55); // T = 255: 320, 450, 580
    EXPECT_EQ(l.center, (Point{470, 450}));
}

// The circle moves to the middle of the canvas, and numSize is 0 because no number is set.
TEST_F(PieLayoutTest, LandscapeWithoutLegendCentresCircleAndHeadline) {
    config.showLegend = false;
    ChartLayout l = layout();
    EXPECT_EQ(l.center, (Point{800, 450}));
    EXPECT_EQ(l.radius, 300);
    EXPECT_TRUE(l.rows.empty());
    EXPECT_EQ(l.numSize, 0);
    EXPECT_FALSE(l.legendVisible);

    config.showHeadline = true;
    config.headline = "Ohne Legende";
    config.showSource = true;
    config.source = "Quelle";
    l = layout();
    // A headline pushes the circle down by 40, from 450 to 490. Its line reaches 300 to either
    // side of x = 800.
    EXPECT_EQ(l.center, (Point{800, 490}));
    ASSERT_TRUE(l.headline);
    EXPECT_TRUE(l.headline->centered);
    EXPECT_EQ(l.headline->x, 800);
    EXPECT_EQ(l.headline->baseline, 100);
    EXPECT_EQ(l.headline->lineY, 132);
    EXPECT_EQ(l.headline->lineX1, 500);
    EXPECT_EQ(l.headline->lineX2, 1100);
    EXPECT_EQ(l.source, (SourceLayout{"Quelle", 28, 800, 850, true}));
}

// The area runs from y = 170 to 1430. Three rows take 390, the gap 64 and the circle 660, so 146
// remain and half of it, 73, goes on top: centre 170 + 73 + 330 = 573, first row 170 + 73 + 660 +
// 64 + 65 = 1032. Ten rows at pitch 58 take 580, which leaves the circle (1260 − 580 − 64) / 2 =
// 308.
TEST_F(PieLayoutTest, PortraitCircleAboveTheLegend) {
    struct Case {
        int rows;
        double radius, centerY, firstRow;
    };
    // H = 1260: three rows leave slack 73, ten rows none (legend top 850).
    for (Case c : {Case{3, 330, 573, 1032}, Case{10, 308, 478, 879}}) {
        setRowCount(c.rows);
        const ChartLayout l = layout(CanvasFormat::portrait);
        EXPECT_EQ(l.radius, c.radius) << c.rows;
        EXPECT_EQ(l.center, (Point{450, c.centerY})) << c.rows;
        ASSERT_EQ(l.rows.size(), std::size_t(c.rows));
        EXPECT_EQ(l.rows[0].yc, c.firstRow) << c.rows;
    }
    setRowCount(3);
    const ChartLayout l = layout(CanvasFormat::portrait);
    EXPECT_EQ(l.rows[1].yc, 1162);
    EXPECT_EQ(l.rows[2].yc, 1292);

    config.showLegend = false;
    const ChartLayout alone = layout(CanvasFormat::portrait);
    EXPECT_EQ(alone.radius, 370); // min(1260 / 2 − 10, 370)
    // The middle of the area from 170 to 1430.
    EXPECT_EQ(alone.center, (Point{450, 800}));

    // The headline and source are the chart frame's.
    config.showHeadline = true;
    config.headline = "Titel";
    const ChartLayout titled = layout(CanvasFormat::portrait);
    EXPECT_EQ(titled.headline, ChartFrame::make(config, CanvasFormat::portrait).headline);
}

TEST_F(PieLayoutTest, PortraitLegendBlockIsCentredOnTheCanvas) {
    setRows({{"50", "Nord"}, {"30", "Süd"}, {"20", "West"}});
    const ChartLayout l = layout(CanvasFormat::portrait);
    const double left = l.rows[0].swatch.x;
    EXPECT_GT(left, 80); // moved right from frame.left + 10
    // Equal margins on a canvas 900 wide: the space left of the swatches is the space right of the
    // widest row.
    EXPECT_NEAR(left, 900 - blockRight(l), 1e-9);
    // Swatches, numbers and labels must move by the same amount, or the columns would drift apart.
    for (const LegendRow& row : l.rows) {
        EXPECT_EQ(row.swatch.x, left);
        EXPECT_DOUBLE_EQ(row.labelLines[0].x, row.numRight + 28);
    }
    // A block wider than the canvas's room stays at the left.
    setRows({{"50", "Erneuerbare Energien einschließlich Wasserkraft und Biomasse"}, {"50", "Import"}});
    EXPECT_EQ(layout(CanvasFormat::portrait).rows[0].swatch.x, 80);
}

TEST_F(PieLayoutTest, LabelsFitOnOneLineOrSplitWhereCharacterCountsAreClosest) {
    // Fits at its start size.
    auto one = fitLabel("Erdgas", 1000, 300, 400, 44, 36, config);
    EXPECT_EQ(one.lines, (std::vector<LabelLine>{{"Erdgas", 1000, 300 + 0.34 * 44}}));
    EXPECT_EQ(one.size, 44);
    EXPECT_DOUBLE_EQ(one.right, 1000 + labelWidth("Erdgas", 44));

    // Shrinks in steps of 2 until it fits.
    auto shrunk = fitLabel("Braunkohle", 0, 0, labelWidth("Braunkohle", 41), 44, 36, config);
    EXPECT_EQ(shrunk.size, 40);
    EXPECT_EQ(shrunk.lines.size(), 1u);

    // One word that never fits stays one line at the minimum, wider than the space.
    auto word = fitLabel("Energieträgerverbund", 0, 100, 50, 44, 36, config);
    EXPECT_EQ(word.size, 36);
    ASSERT_EQ(word.lines.size(), 1u);
    EXPECT_GT(word.right, 50);

    // Two lines: "Erneuerbare Energien" / "gesamt" (20 : 6) loses to "Erneuerbare" / "Energien gesamt"
    // (11 : 15); both start at x, 0.55 × size above and below the one-line baseline, not shrunk further.
    auto two = fitLabel("Erneuerbare  Energien \n gesamt", 900, 500, 100, 32, 26, config);
    ASSERT_EQ(two.lines.size(), 2u);
    EXPECT_EQ(two.size, 26);
    EXPECT_EQ(two.lines[0].text, "Erneuerbare");
    EXPECT_EQ(two.lines[1].text, "Energien gesamt");
    // With numbers: the one-line baseline is 500 + 8.84 = 508.84, and 14.3 up and down gives
    // 494.54 and 523.14.
    EXPECT_DOUBLE_EQ(two.lines[0].baseline, 500 + 0.34 * 26 - 0.55 * 26);
    EXPECT_DOUBLE_EQ(two.lines[1].baseline, 500 + 0.34 * 26 + 0.55 * 26);
    EXPECT_EQ(two.lines[1].x, 900);
    EXPECT_DOUBLE_EQ(two.right,
                     900 + std::max(labelWidth("Erneuerbare", 26), labelWidth("Energien gesamt", 26)));

    // Ties go to the first split; characters are grapheme clusters ("Ü" typed as U + combining mark).
    EXPECT_EQ(fitLabel("ab cd ef gh", 0, 0, 1, 32, 26, config).lines[0].text, "ab cd");
    // A real tie: "abc" / "de fgh" is 3 : 6 and "abc de" / "fgh" is 6 : 3, so the earlier split is
    // taken.
    EXPECT_EQ(fitLabel("abc de fgh", 0, 0, 1, 32, 26, config).lines[0].text, "abc");
    EXPECT_EQ(fitLabel("U\u0308ber Ab Cd", 0, 0, 1, 32, 26, config).lines[0].text, "U\u0308ber");
}

TEST_F(PieLayoutTest, LegendRetryShrinksTheNumbersUntilLabelsFit) {
    // A label that fits once the numbers leave it room: the numbers shrink in steps of 4 from 72.
    setRows({{"33,3", "Kurz"}, {"33,3", "Kurz"}, {"33,4", "x"}});
    // The widest label that is still accepted at a given number size. Smaller numbers leave more
    // room, so the result grows as numSize falls.
    auto roomAt = [&](double numSize) {
        const double w = TextShaper::width("33,3\u202F%", config.font(TextRole::numbers, numSize));
        return 1520 + 10 - (900 + 40 + 24 + w + 28); // right limit plus the 10 of slack
    };
    // Without this the number column would already shrink because labels have less than 260, and
    // the test would no longer exercise the retry alone.
    ASSERT_GT(roomAt(72) - 10, 260);
    // One word too long for the room at number size 68, short enough for 64 (at label size 36).
    std::string label = "i";
    while (labelWidth(label, 36) <= roomAt(68)) label += "i";
    // Guards the test's own premise: if one letter too many also overshot the room at 64, the
    // expected size would be wrong.
    ASSERT_LE(labelWidth(label, 36), roomAt(64));
    config.segments[2].label = label;
    ChartLayout l = layout();
    EXPECT_EQ(l.numSize, 64);
    EXPECT_DOUBLE_EQ(l.rows[0].numBaseline, l.rows[0].yc + 0.34 * 64);
    EXPECT_EQ(l.rows[2].labelSize, 36);
    EXPECT_EQ(l.rows[0].labelSize, 44); // every row is rebuilt, the others as before

    // A label that never fits: every attempt shrinks by 4, down to the first size at or below 16.
    struct Case {
        int rows;
        double numSize; // 72 − 4·14 = 16 for three rows; 46 − 4·8 = 14 for ten
    };
    // The limit is checked before a step, not after: ten rows go from 46 to 18, which is still
    // above 16, and so take one more step to 14.
    for (Case c : {Case{3, 16}, Case{10, 14}}) {
        setRowCount(c.rows);
        config.segments[0].label = std::string(200, 'W');
        l = layout();
        EXPECT_EQ(l.numSize, c.numSize) << c.rows;
        EXPECT_EQ(l.rows.size(), std::size_t(c.rows));
    }
}

// Labels of one letter always find room, so only the rule of 260 can shrink the numbers here, and
// it stops at 52 for three rows. The test brackets the result: one step larger must be too wide,
// the chosen size must either leave 260 or be the minimum.
TEST_F(PieLayoutTest, NumberColumnShrinksToLeaveLabelsAtLeast260) {
    // Wide numbers in portrait (right limit 830): the column shrinks by 4 down to the minimum.
    const std::string number = "33,3333333";
    setRows({{number, "A"}, {number, "B"}, {"33,3333334", "C"}});
    const ChartLayout l = layout(CanvasFormat::portrait);
    const double w72 = TextShaper::width(number + "\u202F%", config.font(TextRole::numbers, 72));
    ASSERT_LT(830 - (80 + 40 + 24 + w72 + 28), 260);
    EXPECT_LT(l.numSize, 72);
    EXPECT_GE(l.numSize, 52);
    const double w = TextShaper::width(number + "\u202F%", config.font(TextRole::numbers, l.numSize));
    const double wBefore =
        TextShaper::width(number + "\u202F%", config.font(TextRole::numbers, l.numSize + 4));
    EXPECT_LT(830 - (80 + 40 + 24 + wBefore + 28), 260); // the size before was still too wide
    const double avail = 830 - (80 + 40 + 24 + w + 28);
    EXPECT_TRUE(avail >= 260 || l.numSize == 52) << avail;
}

// Half the gap divided by the sine of half the smallest angle: for 36 degrees and a gap of 6 that
// is 3 / sin 18° = 9.708. A single slice has no neighbour and gets 0, as does a gap of zero or
// less.
TEST_F(PieLayoutTest, HubRadius) {
    EXPECT_NEAR(hubRadius({216, 108, 36}, 6), 3 / std::sin(18 * std::numbers::pi / 180), 1e-12);
    EXPECT_NEAR(hubRadius({216, 108, 36}, 6), 9.708, 5e-4);
    EXPECT_EQ(hubRadius({360}, 6), 0);
    EXPECT_EQ(hubRadius({216, 144}, 0), 0);
    EXPECT_EQ(hubRadius({200, 160}, -1), 0);
    EXPECT_EQ(hubRadius({180, 180}, 8), 4);
    EXPECT_NEAR(hubRadius({270, 90}, 8), 4 / std::sin(45 * std::numbers::pi / 180), 1e-12);

    setRows({{"60", "A"}, {"30", "B"}, {"10", "C"}});
    EXPECT_NEAR(layout().hubRadius, 3 / std::sin(18 * std::numbers::pi / 180), 1e-9);
    config.gapWidth = 0;
    EXPECT_EQ(layout().hubRadius, 0);
}

TEST_F(PieLayoutTest, DonutHoleAndCentreLabel) {
    // Replaces the whole configuration, so nothing set up earlier survives.
    config = ChartConfig::defaults(ChartKind::donut);
    ChartLayout l = layout();
    // Radius 300 times the part the ring leaves free. Likewise a ring width of 0.85 gives 300 ×
    // 0.15 = 45 below.
    EXPECT_DOUBLE_EQ(l.holeRadius, 165);
    ASSERT_TRUE(l.centerLabel);
    EXPECT_TRUE(l.centerLabel->countsUp);
    EXPECT_EQ(l.centerLabel->text, "60\u202F%");
    EXPECT_EQ(l.centerLabel->role, TextRole::numbers);
    EXPECT_DOUBLE_EQ(l.centerLabel->size, 0.62 * 165); // 102.3 fits in 1.6 × 165 = 264

    config.donutCenter = DonutCenter::custom;
    // Surrounding blanks, line breaks and tabs are removed before the text is measured.
    config.centerText = " \n2026\t";
    l = layout();
    ASSERT_TRUE(l.centerLabel);
    EXPECT_FALSE(l.centerLabel->countsUp);
    EXPECT_EQ(l.centerLabel->text, "2026");
    EXPECT_EQ(l.centerLabel->role, TextRole::headline);

    // Too wide at the start size: shrinks in steps of 2 to fit 1.6 × hole.
    config.centerText = "Gesamtergebnis";
    l = layout();
    ASSERT_TRUE(l.centerLabel);
    EXPECT_LT(l.centerLabel->size, 102.3);
    EXPECT_LE(TextShaper::width("Gesamtergebnis", config.font(TextRole::headline, l.centerLabel->size)), 264);
    // One step larger must not fit, which shows that shrinking stopped at the first size that did.
    EXPECT_GT(TextShaper::width("Gesamtergebnis", config.font(TextRole::headline, l.centerLabel->size + 2)),
              264);

    // Text of white space alone counts as empty and gives no label at all.
    config.centerText = "  \n ";
    EXPECT_FALSE(layout().centerLabel);
    config.centerText = "2026";
    config.donutCenter = DonutCenter::none;
    EXPECT_FALSE(layout().centerLabel);

    config.donutCenter = DonutCenter::first;
    config.ringWidth = 0.85;
    l = layout();
    EXPECT_DOUBLE_EQ(l.holeRadius, 45);
    EXPECT_FALSE(l.centerLabel); // hole of 60 or less
    config.ringWidth = 0.05;
    EXPECT_DOUBLE_EQ(layout().holeRadius, 255); // acts as 0.15

    // The ring width and centre settings are still in the configuration; a pie ignores them.
    config.kind = ChartKind::pie;
    l = layout();
    EXPECT_EQ(l.holeRadius, 0);
    EXPECT_FALSE(l.centerLabel);
}

TEST_F(PieLayoutTest, SweepEndTextColourAndCopiedFlags) {
    setRows({{"50", "A"}, {"30", "B"}, {"20", "C"}});
    ChartLayout l = layout();
    EXPECT_EQ(l.sweepEnd, 360);
    EXPECT_EQ(l.buildMode, BuildMode::fill);
    EXPECT_EQ(l.textColor, (RGBColor{1, 1, 1}));
    EXPECT_TRUE(l.legendVisible);

    config.buildMode = BuildMode::base;
    config.background = BackgroundMode::white;
    l = layout();
    // 80 % of 360, the angle where the third slice of 20 % begins.
    EXPECT_DOUBLE_EQ(l.sweepEnd, 288);
    EXPECT_EQ(l.buildMode, BuildMode::base);
    EXPECT_EQ(l.textColor, RGBColor::fromHex(Palette::scheme(std::nullopt).lightText));

    config.paletteScheme = "valmo";
    EXPECT_EQ(layout().textColor, RGBColor::fromHex(Palette::valmo().lightText));
    // With a custom background its brightness decides: the light grey keeps the scheme's text
    // colour, the dark blue switches to white.
    config.background = BackgroundMode::custom;
    config.customBackground = {0.9, 0.9, 0.9};
    EXPECT_EQ(layout().textColor, RGBColor::fromHex(Palette::valmo().lightText));
    config.customBackground = {0.2, 0.2, 0.3};
    EXPECT_EQ(layout().textColor, (RGBColor{1, 1, 1}));
    config.background = BackgroundMode::transparent;
    EXPECT_EQ(layout().textColor, (RGBColor{1, 1, 1}));
}

} // namespace
} // namespace kelvaron

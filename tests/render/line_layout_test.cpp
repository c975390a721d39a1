// Line and area layout in Source Sans Pro: point placement, widths and radii, labels and values with
// their bands, values below dips, colours, and the monotone smoothing of the line.
#include "model/palette.h"
#include "render/line_layout.h"
#include "render/text_shaper.h"
#include "support/test_fonts.h"

#include <gtest/gtest.h>

namespace kelvaron {
namespace {

std::vector<ParsedSegment> rows(const std::vector<double>& values) {
    std::vector<ParsedSegment> out;
    for (std::size_t i = 0; i < values.size(); ++i) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", values[i]);
        out.push_back({values[i], 0, text, "Teil " + std::to_string(i + 1), std::nullopt});
    }
    return out;
}

class LineLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::useTestFonts();
        config = ChartConfig::defaults(ChartKind::line);
    }
    double width(const std::string& text, TextRole role, double size) const {
        return TextShaper::width(text, config.font(role, size));
    }
    // Landscape without headline and source: chart area 100 … 1500 × 90 … 820.
    LineChartLayout make(const std::vector<double>& values, CanvasFormat format = CanvasFormat::landscape) {
        return LineLayoutEngine::make(config, rows(values), format);
    }
    ChartConfig config;
};

TEST_F(LineLayoutTest, PointsSpreadEvenlyAndScaleToTheLargestValue) {
    config.showLegend = false;
    config.showValues = false;
    const auto layout = make({42, 35, 21, 0});
    ASSERT_EQ(layout.points.size(), 4u);
    // slot 350; no labels: axis at the bottom; inset = radius 1.15 × 8; plot 820 − 90 − 9.2.
    const double plotH = 820 - 90 - 9.2;
    const double xs[] = {275, 625, 975, 1325};
    const double values[] = {42, 35, 21, 0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(layout.points[i].point.x, xs[i]);
        EXPECT_DOUBLE_EQ(layout.points[i].point.y, 820 - plotH * values[i] / 42);
        EXPECT_EQ(layout.points[i].value, values[i]);
    }
    EXPECT_DOUBLE_EQ(layout.points[0].point.y, 90 + 9.2); // the highest point touches the band
    EXPECT_EQ(layout.axis, 820);
    EXPECT_EQ(layout.axisFrom, 100);
    EXPECT_EQ(layout.axisTo, 1500);
    EXPECT_FALSE(layout.filled);
    EXPECT_FALSE(layout.labelsVisible);
    EXPECT_FALSE(layout.valuesVisible);
    EXPECT_EQ(layout.valueSize, 56); // hidden values keep 56 and reserve no band
    EXPECT_EQ(layout.labelSize, 40);
    // Without smoothing the curve is the points themselves.
    ASSERT_EQ(layout.curve.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(layout.curve[i], layout.points[i].point);
}

TEST_F(LineLayoutTest, LineWidthAndMarkerRadiusAreClamped) {
    struct Case {
        double lineWidth;
        bool points;
        double width, radius;
    };
    const Case cases[] = {
        {0.5, true, 1, 9},  {1, true, 1, 9},  {8, true, 8, 9.2}, {20, true, 20, 23},
        {60, true, 40, 46}, {8, false, 8, 0}, {-3, true, 1, 9},  {40, false, 40, 0},
    };
    for (const Case& c : cases) {
        config.lineWidth = c.lineWidth;
        config.showPoints = c.points;
        const auto layout = make({3, 5});
        SCOPED_TRACE(c.lineWidth);
        EXPECT_DOUBLE_EQ(layout.lineWidth, c.width);
        EXPECT_DOUBLE_EQ(layout.pointRadius, c.radius);
    }
}

TEST_F(LineLayoutTest, LabelsSitUnderTheAxisCentredOnTheirPoints) {
    config.showValues = false;
    const auto layout = make({42, 35, 23, 12});
    EXPECT_EQ(layout.labelSize, 40);
    // One line at 40: axis = 820 − (40 × 1 × 1.12 + 26).
    EXPECT_DOUBLE_EQ(layout.axis, 820 - (40 * 1.12 + 26));
    for (const auto& p : layout.points) {
        ASSERT_EQ(p.labelLines.size(), 1u);
        const auto& line = p.labelLines[0];
        EXPECT_NEAR(line.x + width(line.text, TextRole::labels, 40) / 2, p.point.x, 1e-9);
        EXPECT_DOUBLE_EQ(line.baseline, layout.axis + 26 + 0.8 * 40);
    }
    EXPECT_EQ(layout.points[0].labelLines[0].text, "Teil 1");
}

TEST_F(LineLayoutTest, PortraitLabelsShareOneSizeAndBreakIntoLines) {
    config.showValues = false;
    auto parsed = rows({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    parsed[3].label = "Erneuerbare Energien gesamt";
    const auto layout = LineLayoutEngine::make(config, parsed, CanvasFormat::portrait);
    // slot 76: the long label needs several lines, and every label takes the one smallest size.
    std::size_t maxLines = 0;
    for (const auto& p : layout.points) maxLines = std::max(maxLines, p.labelLines.size());
    EXPECT_GE(maxLines, 2u);
    EXPECT_LE(layout.labelSize, 30);
    EXPECT_DOUBLE_EQ(layout.axis, 1430 - (layout.labelSize * double(maxLines) * 1.12 + 26));
    const auto& lines = layout.points[3].labelLines;
    for (std::size_t j = 0; j < lines.size(); ++j) {
        EXPECT_DOUBLE_EQ(lines[j].baseline, layout.axis + 26 + (1.12 * double(j) + 0.8) * layout.labelSize);
        EXPECT_NEAR(lines[j].x + width(lines[j].text, TextRole::labels, layout.labelSize) / 2,
                    layout.points[3].point.x, 1e-9);
    }
}

TEST_F(LineLayoutTest, ValuesShrinkToTheirSlotAndReserveABand) {
    config.showLegend = false;
    config.unit = "Mio. €";
    auto parsed = rows({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    parsed[9].display = "1234,25";
    const auto layout = LineLayoutEngine::make(config, parsed, CanvasFormat::landscape);
    EXPECT_EQ(layout.points[9].finalText, "1234,25\u202FMio. €");
    EXPECT_EQ(layout.points[0].finalText, "1\u202FMio. €");
    // slot 140: the widest text at the chosen size fits 132, and 2 more would not.
    const double size = layout.valueSize;
    EXPECT_LT(size, 56);
    EXPECT_GT(size, 18);
    EXPECT_LE(width(layout.points[9].finalText, TextRole::numbers, size), 132);
    EXPECT_GT(width(layout.points[9].finalText, TextRole::numbers, size + 2), 132);
    // The highest point leaves the value band above it: top + inset + 1.35 × size.
    EXPECT_DOUBLE_EQ(layout.points[9].point.y, 90 + 9.2 + 1.35 * size);

    // A text that never fits stops at 18.
    parsed[9].display = std::string(60, '8');
    EXPECT_EQ(LineLayoutEngine::make(config, parsed, CanvasFormat::landscape).valueSize, 18);
}

TEST_F(LineLayoutTest, ADipWritesItsValueBelowOnlyWithRoom) {
    config.showLegend = false;
    struct Case {
        std::vector<double> values;
        std::vector<bool> below;
    };
    const Case cases[] = {
        {{40, 10, 40}, {false, true, false}},     // a dip with room
        {{40, 0.2, 40}, {false, false, false}},   // a dip at the baseline: no room above the labels
        {{10, 40}, {true, false}},                // the first point compares with its one neighbour
        {{40, 30, 20}, {false, false, true}},     // falling: only the last point has no lower neighbour
        {{20, 40, 20}, {true, false, true}},      // a peak keeps its value above, the ends go below
        {{40, 39.95, 40}, {false, false, false}}, // neighbours less than 1 unit higher do not count
        {{40}, {false}},                          // one point
    };
    for (const Case& c : cases) {
        const auto layout = make(c.values);
        SCOPED_TRACE(::testing::PrintToString(c.values));
        ASSERT_EQ(layout.points.size(), c.below.size());
        for (std::size_t i = 0; i < c.below.size(); ++i)
            EXPECT_EQ(layout.points[i].valueBelow, c.below[i]) << i;
    }
    // The rule holds with values hidden too.
    config.showValues = false;
    EXPECT_TRUE(make({40, 10, 40}).points[1].valueBelow);
}

TEST_F(LineLayoutTest, RoomBelowADipCountsMarkerOutlineAndText) {
    config.showLegend = false;
    config.showValues = false;
    // No labels, no values shown: axis 820, plot 720.8, value size 56. The dip is below exactly
    // while y + 9.2 + 58.8 + 12 < 820, i.e. its height above the axis exceeds 80.
    const double plotH = 820 - 90 - 9.2;
    auto dipAt = [&](double height) { return make({100, 100 * height / plotH, 100}).points[1].valueBelow; };
    EXPECT_TRUE(dipAt(80.5));
    EXPECT_FALSE(dipAt(79.5));
    // An outline of width 6 takes 6 more units.
    config.outline.enabled = true;
    const double plotOutlined = plotH - 6;
    EXPECT_TRUE(make({100, 100 * 86.5 / plotOutlined, 100}).points[1].valueBelow);
    EXPECT_FALSE(make({100, 100 * 85.5 / plotOutlined, 100}).points[1].valueBelow);
}

TEST_F(LineLayoutTest, DegenerateInputIsHeldByFloors) {
    // No rows: an empty layout with its axis.
    const auto empty = make({});
    EXPECT_TRUE(empty.points.empty());
    EXPECT_TRUE(empty.curve.empty());
    EXPECT_EQ(empty.labelSize, 40);
    EXPECT_DOUBLE_EQ(empty.axis, 820 - 26); // labels shown but no lines
    // All zero: every point on the axis, nothing divided by zero.
    for (const auto& p : make({0, 0, 0}).points) EXPECT_DOUBLE_EQ(p.point.y, 820 - (40 * 1.12 + 26));
    // No room for a plot (an outline wider than the chart area): the plot height stays 40.
    config.outline.enabled = true;
    config.outline.width = 700;
    const auto cramped = make({5, 10});
    EXPECT_DOUBLE_EQ(cramped.axis - cramped.points[1].point.y, 40);
}

TEST_F(LineLayoutTest, KindColoursAndTextColour) {
    config.showLegend = false;
    EXPECT_EQ(make({1, 2}).color, config.seriesColor());
    EXPECT_EQ(make({1, 2}).textColor, (RGBColor{1, 1, 1}));

    config.kind = ChartKind::area;
    EXPECT_TRUE(make({1, 2}).filled);
    EXPECT_EQ(make({1, 2}).color, config.seriesColor());

    config.lineColor = RGBColor::fromHex("#3478D4");
    EXPECT_EQ(make({1, 2}).color, RGBColor::fromHex("#3478D4"));

    struct Case {
        BackgroundMode background;
        std::string custom;
        bool dark;
    };
    const Case cases[] = {{BackgroundMode::black, "", false},
                          {BackgroundMode::white, "", true},
                          {BackgroundMode::transparent, "", false},
                          {BackgroundMode::custom, "#F0E0D0", true},
                          {BackgroundMode::custom, "#3A4A5E", false}};
    for (const Case& c : cases) {
        config.background = c.background;
        if (!c.custom.empty()) config.customBackground = RGBColor::fromHex(c.custom);
        const RGBColor expected = c.dark ? RGBColor::fromHex(Palette::petrol().lightText) : RGBColor{1, 1, 1};
        EXPECT_EQ(make({1, 2}).textColor, expected) << c.custom;
    }
}

TEST_F(LineLayoutTest, SmoothingIsOnlyInTheCurve) {
    config.showLegend = false;
    config.smoothLine = true;
    const auto layout = make({12, 18.5, 15, 27, 31, 29.5, 40});
    EXPECT_EQ(layout.curve.size(), 1u + 24 * 6);
    for (std::size_t i = 0; i < layout.points.size(); ++i)
        EXPECT_EQ(layout.curve[24 * i], layout.points[i].point);
    for (const Point& c : layout.curve) EXPECT_LE(c.y, layout.axis);
}

// Smoothing.

bool monotone(const std::vector<Point>& points, std::size_t from, std::size_t to, int direction) {
    for (std::size_t i = from; i < to; ++i)
        if ((points[i + 1].y - points[i].y) * direction < -1e-9) return false;
    return true;
}

TEST(LineSmoothTest, FewerThanThreePointsComeBackUnchanged) {
    const std::vector<Point> two{{0, 5}, {10, 900}};
    EXPECT_EQ(LineLayoutEngine::smooth(two, 100), two); // not even clamped
    EXPECT_TRUE(LineLayoutEngine::smooth({}, 100).empty());
}

TEST(LineSmoothTest, SamplesHitEveryDataPointAndStayMonotone) {
    // y down: the data rise on screen, fall, and rise steeply.
    const std::vector<Point> data{{0, 500}, {100, 400}, {200, 390}, {300, 600}, {400, 100}, {500, 90}};
    const auto out = LineLayoutEngine::smooth(data, 1000);
    ASSERT_EQ(out.size(), 1u + 24 * (data.size() - 1));
    for (std::size_t k = 0; k < data.size(); ++k) EXPECT_EQ(out[24 * k], data[k]);
    for (std::size_t k = 0; k + 1 < data.size(); ++k) {
        const int direction = data[k + 1].y > data[k].y ? 1 : -1;
        EXPECT_TRUE(monotone(out, 24 * k, 24 * (k + 1), direction)) << "interval " << k;
        for (std::size_t j = 24 * k; j <= 24 * (k + 1); ++j) {
            EXPECT_GE(out[j].y, std::min(data[k].y, data[k + 1].y) - 1e-9);
            EXPECT_LE(out[j].y, std::max(data[k].y, data[k + 1].y) + 1e-9);
        }
    }
    for (std::size_t i = 0; i + 1 < out.size(); ++i) EXPECT_LT(out[i].x, out[i + 1].x);
}

TEST(LineSmoothTest, MonotoneDataGiveMonotoneSamplesEvenWithSteepSteps) {
    // Steep then shallow steps push the tangents past the Fritsch–Carlson circle.
    const std::vector<Point> data{{0, 800}, {10, 790}, {20, 100}, {30, 95}, {40, 94}, {50, 10}};
    const auto out = LineLayoutEngine::smooth(data, 1000);
    EXPECT_TRUE(monotone(out, 0, out.size() - 1, -1));
}

TEST(LineSmoothTest, TangentsOutsideTheCircleOfRadiusThreeAreScaledOntoIt) {
    // Secants 0.1 and 0.6: tangents 0.1, 0.35 and 0.6. On the first interval a = 1, b = 3.5 lie
    // just outside the circle of radius 3 (a² + b² = 13.25) and are scaled by 3 / √13.25; the
    // second interval (a = 0.48…, b = 1) takes the scaled middle tangent as it is. The middle sample
    // of each interval shows the tangents used.
    const std::vector<Point> data{{0, 100}, {100, 110}, {200, 170}};
    const auto out = LineLayoutEngine::smooth(data, 1000);
    ASSERT_EQ(out.size(), 49u);
    const double tau = 3 / std::sqrt(13.25);
    const double m0 = tau * 1 * 0.1, m1 = tau * 3.5 * 0.1, m2 = 0.6;
    // Hermite at s = 0.5: (p0 + p1) / 2 + dx × (m_k − m_k+1) / 8.
    EXPECT_NEAR(out[12].y, (100 + 110) / 2.0 + 100 * (m0 - m1) / 8, 1e-9);
    EXPECT_NEAR(out[36].y, (110 + 170) / 2.0 + 100 * (m1 - m2) / 8, 1e-9);

    // A third secant of 2.94 makes the third tangent 1.77 (b = 2.95 on the second interval): with
    // the first interval's scaled tangent the second stays inside the circle (a² + b² = 8.93), with
    // the unscaled one it would not (9.04). So the scaled tangent enters the next interval.
    const std::vector<Point> longer{{0, 100}, {100, 110}, {200, 170}, {300, 464}};
    const auto on = LineLayoutEngine::smooth(longer, 1000);
    ASSERT_EQ(on.size(), 73u);
    EXPECT_NEAR(on[36].y, (110 + 170) / 2.0 + 100 * (m1 - 1.77) / 8, 1e-9);
}

TEST(LineSmoothTest, AFlatPairStaysFlat) {
    const std::vector<Point> data{{0, 700}, {100, 300}, {200, 300}, {300, 650}};
    const auto out = LineLayoutEngine::smooth(data, 1000);
    for (std::size_t j = 24; j <= 48; ++j) EXPECT_DOUBLE_EQ(out[j].y, 300) << j;
}

TEST(LineSmoothTest, OvershootBelowTheFloorIsClamped) {
    // Non-monotone data: the tangent at the inner points is zero, so the curve does not overshoot
    // the data, but a floor above the data cuts the samples there.
    const std::vector<Point> data{{0, 200}, {100, 800}, {200, 300}, {300, 790}};
    const auto free = LineLayoutEngine::smooth(data, 10000);
    const auto clamped = LineLayoutEngine::smooth(data, 750);
    ASSERT_EQ(free.size(), clamped.size());
    EXPECT_EQ(clamped.front(), data.front());
    bool cut = false;
    for (std::size_t i = 1; i < clamped.size(); ++i) {
        EXPECT_EQ(clamped[i].y, std::min(free[i].y, 750.0));
        EXPECT_EQ(clamped[i].x, free[i].x);
        cut = cut || free[i].y > 750;
    }
    EXPECT_TRUE(cut);
}

TEST(LineSmoothTest, PointsAtOneXDoNotMakeNaN) {
    const std::vector<Point> data{{0, 100}, {0, 200}, {100, 300}};
    for (const Point& p : LineLayoutEngine::smooth(data, 1000)) {
        EXPECT_TRUE(std::isfinite(p.x));
        EXPECT_TRUE(std::isfinite(p.y));
    }
}

} // namespace
} // namespace kelvaron

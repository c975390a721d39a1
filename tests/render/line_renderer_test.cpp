// The line and area renderer, checked by sampling pixels whose colour follows from the layout: the
// cut of the line at the drawing head, markers and values appearing as the head passes, the area
// under the line and its outline outside only.
#include "render/line_renderer.h"
#include "support/pixels.h"
#include "support/test_fonts.h"

#include <gtest/gtest.h>

namespace kelvaron {
namespace {

using testing::at;
using testing::near;
using testing::Px;

constexpr Px kBlack{255, 0, 0, 0};
constexpr Px kRed{255, 255, 0, 0};
constexpr Px kGreen{255, 0, 255, 0};

TEST(LineCurveCutTest, CutsTheCurveAtTheHead) {
    const std::vector<Point> curve{{0, 0}, {10, 10}, {20, 0}, {20, 40}, {30, 40}};
    struct Case {
        double x;
        std::vector<Point> expected;
    };
    const Case cases[] = {
        {-5, {{0, 0}}},        // the first point always
        {0, {{0, 0}}},         // at a point: no extra point of zero length
        {5, {{0, 0}, {5, 5}}}, // between: the crossing point
        {10, {{0, 0}, {10, 10}}},
        {15, {{0, 0}, {10, 10}, {15, 5}}},
        {20, {{0, 0}, {10, 10}, {20, 0}, {20, 40}}}, // a vertical step is taken whole
        {25, {{0, 0}, {10, 10}, {20, 0}, {20, 40}, {25, 40}}},
        {99, curve},
    };
    for (const Case& c : cases) EXPECT_EQ(curveUpTo(curve, c.x), c.expected) << c.x;
    EXPECT_TRUE(curveUpTo({}, 50).empty());
    // A step back in x (zero or negative run) divides by at least 1e-6 and gives no NaN.
    const auto back = curveUpTo({{0, 0}, {10, 0}, {10, 5}, {5, 9}}, 8);
    for (const Point& p : back) EXPECT_TRUE(std::isfinite(p.y));
}

class LineRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::useTestFonts();
        config = ChartConfig::defaults(ChartKind::line);
        config.lineColor = RGBColor{1, 0, 0};
        config.outline.color = RGBColor{0, 1, 0};
        config.showLegend = false;
        config.showValues = false;
        config.showBaseline = false;
        rows = {{10, 0, "10", "A", std::nullopt},
                {40, 0, "40", "B", std::nullopt},
                {20, 0, "20", "C", std::nullopt},
                {30, 0, "30", "D", std::nullopt}};
    }
    // 1600 × 900 pixels: one design unit per pixel.
    Bitmap draw(double time) {
        LineRenderer renderer(config, CanvasFormat::landscape,
                              LineLayoutEngine::make(config, rows, CanvasFormat::landscape));
        layout = renderer.layout();
        Bitmap bitmap(1600, 900);
        renderer.render(bitmap, 1600, 900, time, false);
        return bitmap;
    }
    // The time (seconds, 2.7-second build) at which easeInOutCubic(phase(t, 300, 2000)) = e.
    static double timeOfHead(double e) {
        const double p = e < 0.5 ? std::cbrt(e / 4) : 1 - std::cbrt(2 * (1 - e)) / 2;
        return (300 + 2000 * p) / 1000;
    }
    // Point i of the last drawn layout, or of the current document before the first drawing.
    Point point(int i) {
        if (layout.points.empty()) layout = LineLayoutEngine::make(config, rows, CanvasFormat::landscape);
        return layout.points.at(std::size_t(i)).point;
    }
    // The point of the straight line from point i to i + 1 at x.
    double lineY(int i, double x) {
        const Point a = point(i), b = point(i + 1);
        return a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x);
    }

    ChartConfig config;
    std::vector<ParsedSegment> rows;
    LineChartLayout layout;
};

TEST_F(LineRendererTest, AtTimeZeroOnlyTheFirstMarkerIsDrawn) {
    const Bitmap bmp = draw(0);
    // The head starts on the first point, so its marker is complete; no line yet.
    const double r = layout.pointRadius;
    EXPECT_TRUE(near(at(bmp, point(0).x, point(0).y), kRed));
    EXPECT_TRUE(near(at(bmp, point(0).x + r - 1.5, point(0).y), kRed));
    EXPECT_TRUE(near(at(bmp, point(0).x + r + 1.5, point(0).y), kBlack));
    for (int i = 1; i < 4; ++i) EXPECT_TRUE(near(at(bmp, point(i).x, point(i).y), kBlack)) << i;
    const double midX = (point(0).x + point(1).x) / 2;
    EXPECT_TRUE(near(at(bmp, midX, lineY(0, midX)), kBlack));
}

TEST_F(LineRendererTest, TheHeadRevealsTheLineAndGrowsTheMarkers) {
    // Head two thirds of the way from the first to the last point: on point 2.
    const Bitmap bmp = draw(timeOfHead(2.0 / 3));
    for (double x : {400.0, 700.0, 900.0}) {
        const int i = x < point(1).x ? 0 : 1;
        EXPECT_TRUE(near(at(bmp, x, lineY(i, x)), kRed)) << x;
    }
    // Right of the head (beyond the round cap) nothing of the line.
    for (double x : {1000.0, 1100.0, 1300.0}) EXPECT_TRUE(near(at(bmp, x, lineY(2, x)), kBlack)) << x;
    // Point 2 is complete as the head reaches it; point 3 waits for the ramp (0.06 × 1050 = 63).
    EXPECT_TRUE(near(at(bmp, point(2).x, point(2).y - layout.pointRadius + 1.5), kRed));
    EXPECT_TRUE(near(at(bmp, point(3).x, point(3).y), kBlack));
}

TEST_F(LineRendererTest, AMarkerGrowsOverTheRampBeforeTheHead) {
    // Head 31.5 units short of point 2: reveal ½, radius 9.2 × easeOutCubic(½) = 8.05.
    const double span = point(3).x - point(0).x;
    const double e = (point(2).x - 0.03 * span - point(0).x) / span;
    const Bitmap bmp = draw(timeOfHead(e));
    const Point p = point(2);
    EXPECT_TRUE(near(at(bmp, p.x, p.y + 7.0), kRed));
    EXPECT_TRUE(near(at(bmp, p.x, p.y + 9.0), kBlack));
}

TEST_F(LineRendererTest, ASinglePointFollowsTheBuild) {
    rows.resize(1);
    const Bitmap start = draw(0);
    EXPECT_TRUE(near(at(start, point(0).x, point(0).y), kBlack));
    const Bitmap half = draw(timeOfHead(0.5));
    const double rr = layout.pointRadius * 0.875;
    EXPECT_TRUE(near(at(half, point(0).x, point(0).y + rr - 1.5), kRed));
    EXPECT_TRUE(near(at(half, point(0).x, point(0).y + rr + 1.5), kBlack));
    const Bitmap end = draw(5);
    EXPECT_TRUE(near(at(end, point(0).x, point(0).y + layout.pointRadius - 1.5), kRed));
}

TEST_F(LineRendererTest, TheAreaFillsBelowTheLineUpToTheHead) {
    config.kind = ChartKind::area;
    config.areaOpacity = 0.5;
    const Bitmap bmp = draw(timeOfHead(2.0 / 3)); // head on point 2
    const double headX = point(2).x;
    const Px half{255, 128, 0, 0};
    for (double x : {400.0, 700.0, 960.0}) {
        const int i = x < point(1).x ? 0 : 1;
        for (double y : {lineY(i, x) + 20, (lineY(i, x) + layout.axis) / 2, layout.axis - 2})
            EXPECT_TRUE(near(at(bmp, x, y), half)) << x << " " << y;
        EXPECT_TRUE(near(at(bmp, x, layout.axis + 2), kBlack)) << x;  // nothing below the baseline
        EXPECT_TRUE(near(at(bmp, x, lineY(i, x) - 20), kBlack)) << x; // nothing above the line
    }
    // Right of the head the area ends at the vertical through the head.
    for (double x : {headX + 2, headX + 40, 1300.0})
        EXPECT_TRUE(near(at(bmp, x, (point(2).y + layout.axis) / 2 + 50), kBlack)) << x;
    // Left of the first point nothing either.
    EXPECT_TRUE(near(at(bmp, point(0).x - 2, layout.axis - 20), kBlack));
}

TEST_F(LineRendererTest, TheAreaOutlineShowsOutsideOnly) {
    config.kind = ChartKind::area;
    config.areaOpacity = 0.5;
    config.outline.enabled = true; // width 6: a stroke of 12 centred on the area's edge
    const Bitmap bmp = draw(10);
    const double x = (point(1).x + point(2).x) / 2;
    // Under the baseline the outer half of the stroke; above it the area alone, its inner half
    // replaced by the fill.
    EXPECT_TRUE(near(at(bmp, x, layout.axis + 3), kGreen));
    EXPECT_TRUE(near(at(bmp, x, layout.axis - 3), (Px{255, 128, 0, 0})));
    // The right edge at the last point: the outline outside the area.
    EXPECT_TRUE(near(at(bmp, point(3).x + 3, layout.axis - 60), kGreen));
    EXPECT_TRUE(near(at(bmp, point(3).x - 3, layout.axis - 60), (Px{255, 128, 0, 0})));
}

TEST_F(LineRendererTest, ValuesAppearWithTheirPointsAndLabelsFadeInTogether) {
    config.showValues = true;
    config.showLegend = true;
    config.lineColor = RGBColor{0, 0, 1}; // texts are white: tell them from the line
    auto whiteIn = [](const Bitmap& bmp, Rect r) {
        int count = 0;
        for (int y = int(r.minY()); y < int(r.maxY()); ++y)
            for (int x = int(r.minX()); x < int(r.maxX()); ++x)
                if (const Px p = at(bmp, x, y); p.a == 255 && std::min({p.r, p.g, p.b}) >= 247) ++count;
        return count;
    };
    const Bitmap start = draw(0);
    const double s = layout.valueSize;
    // Points 0 and 2 lie lower than their neighbours: their values stand below them.
    auto valueBox = [&](int i) {
        const Point p = point(i);
        const double r = layout.pointRadius;
        return layout.points[std::size_t(i)].valueBelow ? Rect{p.x - s, p.y + r, 2 * s, 1.2 * s}
                                                        : Rect{p.x - s, p.y - r - 1.4 * s, 2 * s, 1.2 * s};
    };
    auto labelBox = [&](int i) { return Rect{point(i).x - 40, layout.axis + 26, 80, layout.labelSize}; };
    ASSERT_TRUE(layout.points[0].valueBelow);
    ASSERT_FALSE(layout.points[1].valueBelow);
    EXPECT_GT(whiteIn(start, valueBox(0)), 20); // the first value complete at time 0
    for (int i = 1; i < 4; ++i) EXPECT_EQ(whiteIn(start, valueBox(i)), 0) << i;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(whiteIn(start, labelBox(i)), 0) << i;

    // After 400 ms every label is there, long before the head reaches the last point.
    const Bitmap early = draw(0.45);
    for (int i = 0; i < 4; ++i) EXPECT_GT(whiteIn(early, labelBox(i)), 20) << i;
    EXPECT_EQ(whiteIn(early, valueBox(3)), 0);

    const Bitmap end = draw(5);
    for (int i = 0; i < 4; ++i) EXPECT_GT(whiteIn(end, valueBox(i)), 20) << i;
}

TEST_F(LineRendererTest, BaselineFadesInUnderTheLine) {
    config.showBaseline = true;
    const Bitmap bmp = draw(5);
    // White at alpha 0.55 over black, 3 wide; none past the chart area's ends.
    EXPECT_TRUE(near(at(bmp, 150, layout.axis), (Px{255, 140, 140, 140}), 4));
    EXPECT_TRUE(near(at(bmp, 95, layout.axis), kBlack));
    EXPECT_TRUE(near(at(bmp, 150, layout.axis - 3), kBlack));
    // Outline colour under it, 7 wide for outline width 6.
    config.outline.enabled = true;
    const Bitmap outlined = draw(5);
    EXPECT_TRUE(near(at(outlined, 150, layout.axis - 3), kGreen));
    EXPECT_TRUE(near(at(outlined, 150, layout.axis - 4.5), kBlack));
}

TEST_F(LineRendererTest, NoRowsDrawOnlyTheFrame) {
    rows.clear();
    config.showBaseline = true;
    config.kind = ChartKind::area;
    for (double t : {0.0, 1.5, 5.0}) {
        const Bitmap bmp = draw(t);
        EXPECT_TRUE(near(at(bmp, 800, 400), kBlack)) << t;
        if (t > 0.4) {
            EXPECT_TRUE(near(at(bmp, 800, layout.axis), (Px{255, 140, 140, 140}), 4)) << t;
        }
    }
}

TEST_F(LineRendererTest, TransparentBackgroundStaysClearAroundTheChart) {
    config.background = BackgroundMode::transparent;
    config.shadow.enabled = true;
    const Bitmap bmp = draw(5);
    EXPECT_EQ(at(bmp, 20, 20), (Px{0, 0, 0, 0}));
    EXPECT_EQ(at(bmp, 1580, 880), (Px{0, 0, 0, 0}));
    EXPECT_TRUE(near(at(bmp, point(1).x, point(1).y), kRed));
    // The shadow falls below the line (90°, distance 10).
    EXPECT_GT(at(bmp, point(1).x, point(1).y + layout.pointRadius + 6).a, 40);
}

} // namespace
} // namespace kelvaron

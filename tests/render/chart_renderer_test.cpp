// The pie and donut renderer and the factory, checked by sampling pixels where the geometry decides
// the colour: slices after the sweep and before their time, gaps and hub with and without outline,
// the donut hole and its outline ring, base mode, legend rows, letterbox and transparency.
#include "model/validation.h"
#include "render/chart_factory.h"
#include "render/chart_renderer.h"
#include "support/pixels.h"
#include "support/renderer_inspector.h"
#include "support/test_fonts.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace kelvaron {
namespace {

using testing::near;
using testing::Px;

constexpr Px kClear{0, 0, 0, 0};
constexpr Px kRed{255, 255, 0, 0};
constexpr Px kGreen{255, 0, 255, 0};
constexpr Px kBlue{255, 0, 0, 255};
constexpr Px kBlack{255, 0, 0, 0};
constexpr Px kYellow{255, 255, 255, 0}; // the outline colour of these tests

class ChartRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::useTestFonts();
        config.segments = {SegmentInput::make("60", "Rot"), SegmentInput::make("30", "Grün"),
                           SegmentInput::make("10", "Blau")};
        config.palette = std::vector<RGBColor>{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        config.outline.color = {1, 1, 0};
        config.showLegend = false; // circle of radius 300 at (800, 450)
    }

    std::unique_ptr<FrameRenderer> renderer(CanvasFormat format = CanvasFormat::landscape) const {
        const Validation v = config.validate();
        EXPECT_TRUE(v.parsed);
        return ChartFactory::renderer(config, *v.parsed, format);
    }
    // Draws a 1600 × 900 frame (one pixel per design unit) at `time`.
    const Bitmap& frame(double time, bool preview = false) {
        bitmap = Bitmap(1600, 900);
        renderer()->render(bitmap, 1600, 900, time, preview);
        return bitmap;
    }
    // The pixel at a design angle (degrees from 12 o'clock, clockwise) and radius around (cx, cy).
    Px polar(double angle, double radius, double cx = 800, double cy = 450) const {
        const double a = angle * std::numbers::pi / 180;
        return pixel(int(std::floor(cx + radius * std::sin(a))), int(std::floor(cy - radius * std::cos(a))));
    }
    Px pixel(int x, int y) const {
        std::uint32_t v = bitmap.pixel(x, y);
        return {int(v >> 24), int((v >> 16) & 255), int((v >> 8) & 255), int(v & 255)};
    }

    ChartConfig config;
    Bitmap bitmap;
};

TEST_F(ChartRendererTest, SlicesShowTheirColoursAfterTheSweep) {
    config.background = BackgroundMode::transparent;
    frame(5);
    // Slices 0–216, 216–324, 324–360.
    for (auto [angle, want] : {std::pair{30.0, kRed},
                               {200.0, kRed},
                               {230.0, kGreen},
                               {310.0, kGreen},
                               {335.0, kBlue},
                               {355.0, kBlue}})
        for (double radius : {40.0, 150.0, 290.0})
            EXPECT_TRUE(near(polar(angle, radius), want, 0)) << angle << "° " << radius;
    EXPECT_EQ(polar(100, 305), kClear); // outside the circle
    EXPECT_EQ(pixel(5, 5), kClear);
}

TEST_F(ChartRendererTest, NothingOfASliceBeforeItsTime) {
    config.background = BackgroundMode::black;
    // Before 300 ms the sweep has not begun.
    frame(0.25);
    for (double angle : {10.0, 100.0, 250.0, 340.0}) EXPECT_TRUE(near(polar(angle, 150), kBlack, 0)) << angle;
    // At 1300 ms the sweep is half way (180°): the first slice up to 180°, nothing beyond.
    frame(1.3);
    EXPECT_TRUE(near(polar(20, 150), kRed, 0));
    EXPECT_TRUE(near(polar(175, 150), kRed, 0));
    EXPECT_TRUE(near(polar(185, 150), kBlack, 0));
    EXPECT_TRUE(near(polar(270, 150), kBlack, 0));
    EXPECT_TRUE(near(polar(340, 150), kBlack, 0));
    // A doubled build duration doubles every time: at 1300 ms only (1300 − 600) / 4000 of the sweep.
    config.buildDuration = 5.4;
    frame(1.3);
    const double sweep = easeInOutCubic(700.0 / 4000) * 360; // ≈ 7.7°
    EXPECT_TRUE(near(polar(sweep / 2, 200), kRed, 0));
    EXPECT_TRUE(near(polar(sweep + 3, 200), kBlack, 0));
}

TEST_F(ChartRendererTest, GapsAndHubAreTransparentWithoutOutlineAndOutlineColouredWithIt) {
    config.background = BackgroundMode::transparent;
    config.gapWidth = 10;
    // Hub for the 36° slice: 5 / sin 18° ≈ 16.2.
    frame(5);
    for (double angle : {0.0, 216.0, 324.0})
        for (double radius : {60.0, 200.0, 295.0})
            EXPECT_EQ(polar(angle, radius), kClear) << angle << "° " << radius;
    EXPECT_EQ(polar(0, 0), kClear);
    EXPECT_EQ(polar(100, 12), kClear); // inside the hub
    EXPECT_TRUE(near(polar(100, 20), kRed, 0));
    // 6.5 units off the cut's middle line (1.5 past its edge) on either side.
    const double off = std::asin(6.5 / 200) * 180 / std::numbers::pi;
    EXPECT_TRUE(near(polar(216 - off, 200), kRed, 0));
    EXPECT_TRUE(near(polar(216 + off, 200), kGreen, 0));

    config.outline.enabled = true;
    config.outline.width = 6;
    frame(5);
    for (double angle : {0.0, 216.0, 324.0})
        for (double radius : {60.0, 200.0, 295.0})
            EXPECT_TRUE(near(polar(angle, radius), kYellow, 0)) << angle << "° " << radius;
    EXPECT_TRUE(near(polar(0, 0), kYellow, 0));
    EXPECT_TRUE(near(polar(100, 12), kYellow, 0));
    // The halo reaches outline.width past the rim (stroke of twice the width).
    EXPECT_TRUE(near(polar(100, 304), kYellow, 0));
    EXPECT_EQ(polar(100, 308), kClear);
    EXPECT_TRUE(near(polar(100, 200), kRed, 0));

    // Without gaps nothing is cut.
    config.outline.enabled = false;
    config.gapWidth = 0;
    frame(5);
    EXPECT_TRUE(near(polar(0, 0), kRed, 60)); // the centre pixel where all slices meet
    // On a slice edge the two antialiased fills overlap (at worst 3/4 coverage); a cut would be clear.
    EXPECT_GE(polar(216, 200).a, 180);
    EXPECT_GE(polar(0, 200).a, 180);
    EXPECT_TRUE(near(polar(100, 5), kRed, 0));
}

TEST_F(ChartRendererTest, DonutHoleAndItsOutlineRing) {
    config.kind = ChartKind::donut;
    config.background = BackgroundMode::transparent;
    config.donutCenter = DonutCenter::none;
    config.ringWidth = 0.45; // hole 165
    frame(5);
    EXPECT_EQ(polar(0, 0), kClear);
    EXPECT_EQ(polar(100, 160), kClear);
    EXPECT_TRUE(near(polar(100, 170), kRed, 0));
    EXPECT_TRUE(near(polar(250, 290), kGreen, 0));

    config.outline.enabled = true;
    config.outline.width = 6;
    frame(5);
    EXPECT_EQ(polar(100, 150), kClear);
    EXPECT_TRUE(near(polar(100, 162), kYellow, 0)); // ring from 159 to 165
    EXPECT_TRUE(near(polar(100, 170), kRed, 0));
    EXPECT_EQ(polar(0, 0), kClear);

    // A gap of 0 on a donut cuts the hole; the zero-width radial lines leave nothing.
    config.outline.enabled = false;
    config.gapWidth = 0;
    frame(5);
    EXPECT_EQ(polar(100, 100), kClear);
    EXPECT_GE(polar(216, 250).a, 180); // no visible cut
    EXPECT_GE(polar(324, 250).a, 180);
}

TEST_F(ChartRendererTest, BaseModeShowsTheLastSliceAsAFadingDisc) {
    config.buildMode = BuildMode::base;
    config.background = BackgroundMode::black;
    config.gapWidth = 0;
    // At 200 ms the base disc is half faded in, in the last slice's colour, and nothing is swept.
    frame(0.2);
    for (double angle : {30.0, 250.0, 340.0})
        EXPECT_TRUE(near(polar(angle, 150), (Px{255, 0, 0, 128}), 1)) << angle;
    // At the end the swept slices cover it; the last one was never swept but shows as the disc.
    frame(5);
    EXPECT_TRUE(near(polar(30, 150), kRed, 0));
    EXPECT_TRUE(near(polar(250, 150), kGreen, 0));
    EXPECT_TRUE(near(polar(340, 150), kBlue, 0));
    // Mid-sweep (1300 ms: half of 324°) the disc shows beyond the sweep.
    frame(1.3);
    EXPECT_TRUE(near(polar(150, 150), kRed, 0));
    EXPECT_TRUE(near(polar(170, 150), kBlue, 0));
}

TEST_F(ChartRendererTest, LegendRowsComeInWithTheirSlices) {
    config.showLegend = true; // circle at (470, 450); swatches at x 900
    config.background = BackgroundMode::black;
    const Validation v = config.validate();
    const ChartLayout layout = LayoutEngine::make(config, *v.parsed, CanvasFormat::landscape);
    auto swatchCentre = [&](int i) {
        const Rect& s = layout.rows[std::size_t(i)].swatch;
        return std::pair{int(s.midX()), int(s.midY())};
    };
    // Halfway (180°) the first row is in; the second (from 216°) is not yet.
    frame(1.3);
    auto [x0, y0] = swatchCentre(0);
    auto [x1, y1] = swatchCentre(1);
    EXPECT_TRUE(near(pixel(x0, y0), kRed, 0));
    EXPECT_TRUE(near(pixel(x1, y1), kBlack, 0));
    frame(5);
    EXPECT_TRUE(near(pixel(x1, y1), kGreen, 0));
    auto [x2, y2] = swatchCentre(2);
    EXPECT_TRUE(near(pixel(x2, y2), kBlue, 0));
    // While sliding in (u < 1) the row is shifted right and faded: about 10° of sweep past 216°.
    const double x = 0.547;
    ASSERT_NEAR(easeInOutCubic(x) * 360, 226, 2);
    frame((300 + 2000 * x) / 1000);
    const Px sliding = pixel(int(layout.rows[1].swatch.minX()) + 1, y1);
    EXPECT_LT(sliding.g, 200); // not yet there at full strength
}

TEST_F(ChartRendererTest, PreviewCheckerboardAndLetterboxAroundThePie) {
    config.background = BackgroundMode::transparent;
    Bitmap bmp(1000, 1000);
    renderer()->render(bmp, 1000, 1000, 5, true);
    // m = 0.625: the circle of radius 187.5 at (500, 500); the checkerboard everywhere else.
    auto px = [&](int x, int y) {
        std::uint32_t v = bmp.pixel(x, y);
        return Px{int(v >> 24), int((v >> 16) & 255), int((v >> 8) & 255), int(v & 255)};
    };
    EXPECT_TRUE(near(px(550, 450), kRed, 0));
    EXPECT_TRUE(near(px(2, 997), (Px{255, 69, 69, 69}), 1)); // light cell in the bottom-left corner
    EXPECT_TRUE(near(px(20, 997), (Px{255, 51, 51, 51}), 1));
    EXPECT_EQ(px(2, 2).a, 255);

    config.background = BackgroundMode::custom;
    config.customBackground = {0.2, 0.4, 0.6};
    renderer()->render(bmp, 1000, 1000, 5, false);
    EXPECT_TRUE(near(px(500, 100), (Px{255, 51, 102, 153}), 1));
    EXPECT_TRUE(near(px(500, 900), (Px{255, 51, 102, 153}), 1));
}

TEST_F(ChartRendererTest, ShadowFallsFromThePieAsAWhole) {
    config.background = BackgroundMode::transparent;
    config.shadow.enabled = true;
    config.shadow.onLegend = false;
    config.shadow.distance = 40;
    config.shadow.blur = 2;
    config.shadow.angle = 90; // straight down
    config.shadow.opacity = 1;
    frame(5);
    EXPECT_EQ(polar(180, 320).a, 255); // 20 below the bottom rim, inside the offset disc
    EXPECT_EQ(polar(180, 320).r, 0);
    EXPECT_EQ(polar(0, 320), kClear);  // nothing above
    EXPECT_EQ(polar(216, 150).a, 255); // the gap shows the shadow below it, not the background
}

TEST_F(ChartRendererTest, PortraitFrameDrawsThePieAboveTheLegend) {
    config.showLegend = true;
    config.background = BackgroundMode::transparent;
    const Validation v = config.validate();
    const ChartLayout layout = LayoutEngine::make(config, *v.parsed, CanvasFormat::portrait);
    Bitmap bmp(900, 1600);
    renderer(CanvasFormat::portrait)->render(bmp, 900, 1600, 5, false);
    bitmap = bmp;
    EXPECT_TRUE(near(polar(30, 200, layout.center.x, layout.center.y), kRed, 0));
    const Rect& s = layout.rows[2].swatch;
    EXPECT_TRUE(near(pixel(int(s.midX()), int(s.midY())), kBlue, 0));
}

TEST(ChartFactoryTest, PieAndDonutMakeIndependentChartRenderers) {
    testing::useTestFonts();
    ChartConfig config = ChartConfig::defaults(ChartKind::donut);
    const Validation v = config.validate();
    auto a = ChartFactory::renderer(config, *v.parsed, CanvasFormat::landscape);
    auto b = ChartFactory::renderer(config, *v.parsed, CanvasFormat::landscape);
    auto* ca = dynamic_cast<ChartRenderer*>(a.get());
    auto* cb = dynamic_cast<ChartRenderer*>(b.get());
    ASSERT_TRUE(ca && cb);
    EXPECT_NE(ca, cb);
    EXPECT_GT(ca->layout().holeRadius, 0);
    EXPECT_EQ(ca->layout(), LayoutEngine::make(config, *v.parsed, CanvasFormat::landscape));
    EXPECT_EQ(ca->config(), config);
    Bitmap bmp(160, 90);
    a->render(bmp, 160, 90, 5, false);
    EXPECT_GT(RendererInspector::shapeCount(*ca), 0u);
    EXPECT_EQ(RendererInspector::shapeCount(*cb), 0u);

    config.kind = ChartKind::pie;
    auto pie = ChartFactory::renderer(config, *v.parsed, CanvasFormat::portrait);
    auto* cp = dynamic_cast<ChartRenderer*>(pie.get());
    ASSERT_TRUE(cp);
    EXPECT_EQ(cp->layout().holeRadius, 0);
    EXPECT_EQ(cp->format(), CanvasFormat::portrait);
}

} // namespace
} // namespace kelvaron

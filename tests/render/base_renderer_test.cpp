// The renderer frame: letterbox and background, the preview checkerboard, the timeline and its
// curves, the text caches, shadows, layer padding and the headline rule, checked by sampling pixels
// whose colour follows from the geometry.
#include "render/base_renderer.h"
#include "support/pixels.h"
#include "support/renderer_inspector.h"
#include "support/test_fonts.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <numbers>
#include <stdexcept>

namespace kelvaron {
namespace {

// A renderer that runs the frame protocol around a drawing step of the test.
class ProbeRenderer : public BaseRenderer, public FrameRenderer {
public:
    using BaseRenderer::applyShadow;
    using BaseRenderer::BaseRenderer;
    using BaseRenderer::drawHeadline;
    using BaseRenderer::font;
    using BaseRenderer::Frame;
    using BaseRenderer::Group;
    using BaseRenderer::shape;
    using BaseRenderer::textOutlineWidth;

    std::function<void(Canvas&, double m)> draw;
    double lastScale = 0;

    std::optional<RenderFailure> render(Bitmap& bitmap, int width, int height, double time,
                                        bool preview) override {
        Canvas ctx(bitmap, width, height);
        const int depth = ctx.depth();
        std::optional<RenderFailure> failure;
        {
            Frame frame(*this, ctx, width, height, preview);
            lastScale = frame.scale();
            if (draw) draw(ctx, lastScale);
            failure = frame.finish();
        }
        EXPECT_EQ(ctx.depth(), depth);
        return failure;
    }
};

using testing::at;
using testing::near;
using testing::Px;

constexpr Px kClear{0, 0, 0, 0};

ChartConfig document(BackgroundMode background) {
    ChartConfig c;
    c.background = background;
    c.customBackground = {0.2, 0.4, 0.6};
    return c;
}

TEST(BaseRendererFrame, LetterboxMarginsCarryTheBackground) {
    // 1000 × 1000 landscape: m = 0.625, the canvas is 1000 × 562.5 pixels with 218.75 above and below.
    for (BackgroundMode mode : {BackgroundMode::black, BackgroundMode::white, BackgroundMode::custom}) {
        ProbeRenderer r(document(mode), CanvasFormat::landscape);
        r.draw = [](Canvas& ctx, double) {
            ctx.setFillColor({1, 0, 0, 1});
            ctx.fillRect({0, 0, 1600, 900});
        };
        Bitmap bmp(1000, 1000);
        r.render(bmp, 1000, 1000, 0, false);
        EXPECT_DOUBLE_EQ(r.lastScale, 0.625);
        const Px bg = mode == BackgroundMode::black   ? Px{255, 0, 0, 0}
                      : mode == BackgroundMode::white ? Px{255, 255, 255, 255}
                                                      : Px{255, 51, 102, 153};
        for (int y : {0, 100, 217, 782, 999}) {
            EXPECT_TRUE(near(at(bmp, 0, y), bg, 1)) << y;
            EXPECT_TRUE(near(at(bmp, 999, y), bg, 1)) << y;
        }
        for (int y : {219, 500, 780}) EXPECT_TRUE(near(at(bmp, 500, y), (Px{255, 255, 0, 0}), 0)) << y;
        // The edge rows are partly covered: a quarter of row 218 and of row 781.
        EXPECT_NEAR(at(bmp, 500, 218).r, 255 * 0.25 + bg.r * 0.75, 2);
    }
}

TEST(BaseRendererFrame, PortraitIsCentredHorizontallyAndReplacesWhatTheBitmapHeld) {
    ProbeRenderer r(document(BackgroundMode::transparent), CanvasFormat::portrait);
    r.draw = [](Canvas& ctx, double) {
        ctx.setFillColor({0, 1, 0, 1});
        ctx.fillRect({0, 0, 900, 1600});
    };
    Bitmap bmp(400, 400);
    for (int i = 0; i < 2; ++i) r.render(bmp, 400, 400, 1, false); // the second frame over the first
    // m = 0.25: 225 × 400 pixels from x 87.5.
    EXPECT_EQ(at(bmp, 86, 200), kClear);
    EXPECT_EQ(at(bmp, 313, 200), kClear);
    EXPECT_TRUE(near(at(bmp, 88, 0), (Px{255, 0, 255, 0}), 0));
    EXPECT_TRUE(near(at(bmp, 311, 399), (Px{255, 0, 255, 0}), 0));
}

TEST(BaseRendererFrame, TransparentBackgroundLeavesEveryPixelClearWithoutPreview) {
    ProbeRenderer r(document(BackgroundMode::transparent), CanvasFormat::landscape);
    Bitmap bmp(64, 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            *reinterpret_cast<std::uint32_t*>(bmp.data() + y * bmp.stride() + x * 4) = ~0u;
    r.render(bmp, 64, 48, 0, false);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) ASSERT_EQ(bmp.pixel(x, y), 0u) << x << "," << y;
}

TEST(BaseRendererFrame, PreviewCheckerboardStartsLightAtTheBottomLeftWithCellsOfAtLeast8) {
    struct Case {
        int width, height;
        double cell;
    };
    // 25·m pixels, never below 8; a 1000 × 1000 bitmap has a partial row along the top edge.
    for (Case c : {Case{1600, 900, 25}, Case{1000, 1000, 15.625}, Case{160, 90, 8}, Case{50, 200, 8}}) {
        ProbeRenderer r(document(BackgroundMode::transparent), CanvasFormat::landscape);
        Bitmap bmp(c.width, c.height);
        r.render(bmp, c.width, c.height, 0, true);
        const Px light{255, 69, 69, 69}, dark{255, 51, 51, 51};
        int checked = 0;
        for (int y = 0; y < c.height; y += 3) {
            for (int x = 0; x < c.width; x += 3) {
                const double cx = x + 0.5, cy = c.height - y - 0.5; // from the bottom-left corner
                const double fx = cx / c.cell - std::floor(cx / c.cell),
                             fy = cy / c.cell - std::floor(cy / c.cell);
                const double edge = 0.6 / c.cell;
                if (fx < edge || fx > 1 - edge || fy < edge || fy > 1 - edge) continue; // antialiased edge
                const bool isLight = (int(std::floor(cx / c.cell)) + int(std::floor(cy / c.cell))) % 2 == 0;
                ASSERT_TRUE(near(at(bmp, x, y), isLight ? light : dark, 1))
                    << c.width << "×" << c.height << " at " << x << "," << y;
                ++checked;
            }
        }
        EXPECT_GT(checked, 100);
        EXPECT_TRUE(near(at(bmp, 0, c.height - 1), light, 1));
    }
}

TEST(BaseRendererFrame, AFrameLeftByAnExceptionRestoresTheStateItSaved) {
    ProbeRenderer r(document(BackgroundMode::black), CanvasFormat::landscape);
    Bitmap bmp(160, 90);
    Canvas ctx(bmp);
    const int depth = ctx.depth();
    EXPECT_THROW(
        {
            ProbeRenderer::Frame frame(r, ctx, 160, 90, false);
            EXPECT_EQ(ctx.depth(), depth + 1);
            throw std::runtime_error("drawing failed");
        },
        std::runtime_error);
    EXPECT_EQ(ctx.depth(), depth);
    EXPECT_EQ(ctx.currentTransform(), Affine{});
}

TEST(BaseRendererTimeline, PhaseStretchesWithTheBuildDuration) {
    struct Case {
        double build, t, want;
    };
    const Case cases[] =
        {
            {2.7, 0, 0},        {2.7, 300, 0}, {2.7, 1300, 0.5}, {2.7, 2300, 1},
            {2.7, 5000, 1},     {5.4, 600, 0}, {5.4, 2600, 0.5}, {5.4, 4600, 1},
            {5.4, 1300, 0.175}, {0, 0, 1},     {-1, 100, 1}, // no build: the finished picture at once
        };
    for (const Case& c : cases) {
        EXPECT_NEAR(Timeline(c.build).phase(c.t, 300, 2000), c.want, 1e-12) << c.build << " s at " << c.t;
    }
    const Timeline r(2.7);
    EXPECT_EQ(r.phase(std::nan(""), 0, 400), 0);
    EXPECT_EQ(r.phase(299, 300, 0), 0); // a zero duration is a step at the start
    EXPECT_EQ(r.phase(300, 300, 0), 1);
}

TEST(BaseRendererTimeline, EasingCurves) {
    EXPECT_DOUBLE_EQ(easeInOutCubic(0.5), 0.5);
    EXPECT_DOUBLE_EQ(easeInOutCubic(0.25), 0.0625);
    EXPECT_DOUBLE_EQ(easeInOutCubic(0.75), 0.9375);
    EXPECT_EQ(easeInOutCubic(-0.1), 0);
    EXPECT_EQ(easeInOutCubic(1.1), 1);
    EXPECT_EQ(easeInOutCubic(0), 0);
    EXPECT_EQ(easeInOutCubic(1), 1);
    EXPECT_DOUBLE_EQ(easeOutCubic(0.5), 0.875);
    EXPECT_EQ(easeOutCubic(0), 0);
    EXPECT_EQ(easeOutCubic(1), 1);
}

TEST(BaseRendererText, ShortestDecimalReadsBackAsTheSameNumber) {
    EXPECT_EQ(shortestDecimal(52), "52.0");
    EXPECT_EQ(shortestDecimal(102.3), "102.3");
    EXPECT_EQ(shortestDecimal(0.1 + 0.2), "0.30000000000000004");
    EXPECT_EQ(shortestDecimal(-4), "-4.0");
}

// Count-up numbers make a new text in many frames: the shapes held stay bounded, and every shape
// handed out, before or after the cache let go of it, stays valid and is the text's own shape.
TEST(BaseRendererText, ShapesStayRightAndBoundedOverManyTexts) {
    testing::useTestFonts();
    ProbeRenderer r(ChartConfig(), CanvasFormat::landscape);
    auto first = r.shape("0", TextRole::numbers, 40);
    EXPECT_EQ(r.shape("0", TextRole::numbers, 40), first); // the same text, role and size: the same shape
    for (int i = 1; i < 10000; ++i) r.shape(std::to_string(i), TextRole::numbers, 40);
    EXPECT_LT(RendererInspector::shapeCount(r), 10000u);
    for (const auto& [text, size] : {std::pair{"0", 40.0}, {"0", 41.0}, {"9999", 40.0}, {"123", 40.0}})
        EXPECT_EQ(*r.shape(text, TextRole::numbers, size),
                  TextShaper::shape(text, ChartConfig().font(TextRole::numbers, size)))
            << text << " at " << size;
    EXPECT_EQ(*first, TextShaper::shape("0", ChartConfig().font(TextRole::numbers, 40)));
    EXPECT_GT(first->width, 0);
}

TEST(BaseRendererText, FontsAreCachedPerRoleAndSize) {
    testing::useTestFonts();
    ProbeRenderer r(ChartConfig(), CanvasFormat::landscape);
    const Font& a = r.font(TextRole::numbers, 52);
    EXPECT_EQ(a, ChartConfig().font(TextRole::numbers, 52));
    EXPECT_TRUE(a.tabularDigits());
    EXPECT_EQ(&r.font(TextRole::numbers, 52), &a);
    EXPECT_NE(&r.font(TextRole::labels, 52), &a);
    EXPECT_EQ(r.font(TextRole::labels, 30).size(), 30);
}

TEST(BaseRendererText, OutlineWidthGrowsWithTheTypeSize) {
    ChartConfig config;
    config.outline.width = 6;
    ProbeRenderer r(config, CanvasFormat::landscape);
    EXPECT_EQ(r.textOutlineWidth(33.9), 3);
    EXPECT_EQ(r.textOutlineWidth(34), 4);
    EXPECT_EQ(r.textOutlineWidth(59), 4);
    EXPECT_EQ(r.textOutlineWidth(60), 5);
    config.outline.width = 3;
    EXPECT_EQ(ProbeRenderer(config, CanvasFormat::landscape).textOutlineWidth(72), 2.5);
}

TEST(BaseRendererDrawing, ShadowFollowsScaleDistanceAndAngle) {
    ChartConfig config;
    config.shadow = {true, true, true, {0.1, 0.2, 0.3}, 0.4, 20, 10, 90};
    Bitmap bmp(10, 10);
    for (auto [angle, dx, dy] :
         {std::tuple{90.0, 0.0, -15.0}, {0.0, 15.0, 0.0}, {180.0, -15.0, 0.0}, {270.0, 0.0, 15.0}}) {
        config.shadow.angle = angle;
        ProbeRenderer r(config, CanvasFormat::landscape);
        Canvas ctx(bmp);
        r.applyShadow(ctx, 1.5);
        ASSERT_TRUE(ctx.shadow());
        // Offsets in device pixels with the height pointing up: 90° falls downwards on the picture.
        EXPECT_NEAR(ctx.shadow()->offset.width, dx, 1e-9) << angle;
        EXPECT_NEAR(ctx.shadow()->offset.height, dy, 1e-9) << angle;
        EXPECT_DOUBLE_EQ(ctx.shadow()->blur, 30);
        EXPECT_EQ(ctx.shadow()->color, (Color{0.1, 0.2, 0.3, 0.4}));
    }
}

TEST(BaseRendererDrawing, LayersArePaddedForOutlineAndShadow) {
    struct Case {
        bool outline, shadow;
        double pad; // 4 + 2 × outline width + |distance| + 2 × blur
    };
    for (Case c : {Case{false, false, 4}, Case{true, false, 16}, Case{false, true, 4 + 10 + 20},
                   Case{true, true, 4 + 12 + 10 + 20}}) {
        ChartConfig config = document(BackgroundMode::transparent);
        config.outline.enabled = c.outline;
        config.shadow.enabled = c.shadow;
        config.shadow.onPie = config.shadow.onLegend = false; // the padding depends on `enabled` alone
        config.shadow.blur = 10;
        ProbeRenderer r(config, CanvasFormat::landscape);
        r.draw = [&](Canvas& ctx, double) {
            ctx.setFillColor({1, 1, 1, 1});
            {
                const ProbeRenderer::Group group(
                    r, ctx, {.bounds = Rect{100, 100, 10, 10}, .layer = GroupLook::Layer::always});
                ctx.fillRect({0, 0, 400, 400});
            }
            const ProbeRenderer::Group unbounded(r, ctx, {.layer = GroupLook::Layer::always});
            ctx.fillRect({500, 0, 10, 10});
        };
        Bitmap bmp(1600, 900);
        r.render(bmp, 1600, 900, 0, false);
        const int lo = int(100 - c.pad), hi = int(110 + c.pad);
        EXPECT_EQ(at(bmp, lo, 105).a, 255) << c.pad;
        EXPECT_EQ(at(bmp, lo - 1, 105).a, 0) << c.pad;
        EXPECT_EQ(at(bmp, hi - 1, 105).a, 255) << c.pad;
        EXPECT_EQ(at(bmp, hi, 105).a, 0) << c.pad;
        EXPECT_EQ(at(bmp, 105, lo - 1).a, 0) << c.pad;
        EXPECT_EQ(at(bmp, 505, 5).a, 255);
    }
}

TEST(BaseRendererDrawing, HeadlineRuleAndOutline) {
    testing::useTestFonts();
    HeadlineLayout h;
    h.text = "Umsatz";
    h.size = 52;
    h.x = 100;
    h.baseline = 100;
    h.lineY = 132;
    h.lineX1 = 100;
    h.lineX2 = 1500;

    ChartConfig config = document(BackgroundMode::black);
    ProbeRenderer plain(config, CanvasFormat::landscape);
    plain.draw = [&](Canvas& ctx, double m) { plain.drawHeadline(ctx, h, 1, m, {1, 1, 1}); };
    Bitmap bmp(1600, 900);
    plain.render(bmp, 1600, 900, 0, false);
    // The rule is 2 units wide in the text colour at alpha 0.3: rows 131 and 132 from x 100 to 1500.
    EXPECT_TRUE(near(at(bmp, 1000, 131), (Px{255, 77, 77, 77}), 1));
    EXPECT_TRUE(near(at(bmp, 1000, 132), (Px{255, 77, 77, 77}), 1));
    EXPECT_TRUE(near(at(bmp, 1000, 130), (Px{255, 0, 0, 0}), 0));
    EXPECT_TRUE(near(at(bmp, 1000, 133), (Px{255, 0, 0, 0}), 0));
    EXPECT_TRUE(near(at(bmp, 99, 131), (Px{255, 0, 0, 0}), 0));
    EXPECT_TRUE(near(at(bmp, 1500, 131), (Px{255, 0, 0, 0}), 0));
    // The text: the stem of the "U" at its left edge is white.
    int whiteInText = 0;
    for (int y = 60; y < 100; ++y)
        for (int x = 100; x < 260; ++x) whiteInText += at(bmp, x, y) == Px{255, 255, 255, 255};
    EXPECT_GT(whiteInText, 200);

    // With the outline (width 6), a 5-unit rule in the outline colour lies under the thin one, and
    // the half-opacity of the headline applies to the group as a whole.
    config.outline.enabled = true;
    config.outline.color = {1, 0, 0};
    ProbeRenderer outlined(config, CanvasFormat::landscape);
    outlined.draw = [&](Canvas& ctx, double m) { outlined.drawHeadline(ctx, h, 0.5, m, {1, 1, 1}); };
    outlined.render(bmp, 1600, 900, 0, false);
    EXPECT_TRUE(near(at(bmp, 1000, 130), (Px{255, 128, 0, 0}), 1)); // 129.5 … 134.5, outline only
    EXPECT_TRUE(near(at(bmp, 1000, 133), (Px{255, 128, 0, 0}), 1));
    // Rule over outline, then half of it over black: (0.3·255 + 0.7·255 | 0.3·255) / 2.
    EXPECT_TRUE(near(at(bmp, 1000, 131), (Px{255, 128, 38, 38}), 1));
    EXPECT_TRUE(near(at(bmp, 1000, 128), (Px{255, 0, 0, 0}), 0));
}

} // namespace
} // namespace kelvaron

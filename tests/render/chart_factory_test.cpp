// The chart factory: each kind gets its renderer class with the layout of its own document and
// format, and every call makes a new renderer whose text caches start empty.
#include "render/bar_renderer.h"
#include "render/chart_factory.h"
#include "render/chart_renderer.h"
#include "render/line_renderer.h"
#include "support/renderer_inspector.h"
#include "support/test_fonts.h"

#include <gtest/gtest.h>

namespace kelvaron {
namespace {

// Each test starts from ChartConfig::defaults, turns it into segments here and passes both to
// ChartFactory::renderer, which hands back a smart pointer to a base type. The concrete class,
// layout, config and format are then reached through dynamic_cast, and the text cache through
// RendererInspector. A config that fails validation is recorded as a test failure, but the caller
// still gets a usable empty vector and carries on. The test fonts are installed first in every
// test, before a renderer exists.
std::vector<ParsedSegment> parsedRows(const ChartConfig& config) {
    auto parsed = config.validate().parsed;
    EXPECT_TRUE(parsed.has_value());
    return parsed.value_or(std::vector<ParsedSegment>{});
}

TEST(ChartFactoryTest, EachKindGetsItsRendererAndLayout) {
    testing::useTestFonts();
    for (CanvasFormat format : allCanvasFormats) {
        for (ChartKind kind : allChartKinds) {
            ChartConfig config = ChartConfig::defaults(kind);
            config.showHeadline = true;
            config.headline = "Umsatz nach Sparten";
            const auto parsed = parsedRows(config);
            const auto made = ChartFactory::renderer(config, parsed, format);
            SCOPED_TRACE(::testing::Message() << rawValue(kind) << " " << rawValue(format));
            // ASSERT leaves the whole test, so one missing renderer also skips the remaining kinds
            // and formats; the casts below would otherwise be dereferenced as null.
            ASSERT_NE(made, nullptr);
            switch (kind) {
            case ChartKind::pie:
            case ChartKind::donut: {
                auto* r = dynamic_cast<ChartRenderer*>(made.get());
                ASSERT_NE(r, nullptr);
                // The expected layout comes from the engine itself with the same inputs, so this
                // checks that the factory picked the right engine and passed on all three
                // arguments, not the geometry.
                EXPECT_EQ(r->layout(), LayoutEngine::make(config, parsed, format));
                // Comparing two booleans tests both directions at once: a donut needs a hole and a
                // pie must have none.
                EXPECT_EQ(r->layout().holeRadius > 0, kind == ChartKind::donut);
                break;
            }
            case ChartKind::bar:
            case ChartKind::column: {
                auto* r = dynamic_cast<BarRenderer*>(made.get());
                ASSERT_NE(r, nullptr);
                EXPECT_EQ(r->layout(), BarLayoutEngine::make(config, parsed, format));
                EXPECT_EQ(r->layout().horizontal, kind == ChartKind::bar);
                break;
            }
            case ChartKind::line:
            case ChartKind::area: {
                auto* r = dynamic_cast<LineRenderer*>(made.get());
                ASSERT_NE(r, nullptr);
                EXPECT_EQ(r->layout(), LineLayoutEngine::make(config, parsed, format));
                EXPECT_EQ(r->layout().filled, kind == ChartKind::area);
                break;
            }
            }
            auto* base = dynamic_cast<BaseRenderer*>(made.get());
            ASSERT_NE(base, nullptr);
            EXPECT_EQ(base->config(), config);
            EXPECT_EQ(base->format(), format);
        }
    }
}

TEST(ChartFactoryTest, EveryCallMakesAnIndependentRendererWithEmptyCaches) {
    testing::useTestFonts();
    for (ChartKind kind : allChartKinds) {
        ChartConfig config = ChartConfig::defaults(kind);
        const auto parsed = parsedRows(config);
        auto first = ChartFactory::renderer(config, parsed, CanvasFormat::landscape);
        auto second = ChartFactory::renderer(config, parsed, CanvasFormat::landscape);
        SCOPED_TRACE(rawValue(kind));
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_NE(first.get(), second.get());
        auto* a = dynamic_cast<BaseRenderer*>(first.get());
        auto* b = dynamic_cast<BaseRenderer*>(second.get());
        ASSERT_TRUE(a && b);
        // Read before the first render call, so a renderer that shaped its texts while being built
        // would fail here.
        EXPECT_EQ(RendererInspector::shapeCount(*a), 0u);

        // Drawing with one fills its own cache only; the other keeps its document as it was given.
        Bitmap bitmap(320, 180);
        first->render(bitmap, 320, 180, 5, false);
        EXPECT_GT(RendererInspector::shapeCount(*a), 0u);
        EXPECT_EQ(RendererInspector::shapeCount(*b), 0u);
        // Emptying the caller's config must not reach the renderer; the segment count is compared
        // with fresh defaults because the local config no longer has any.
        config.segments.clear();
        EXPECT_EQ(b->config().segments.size(), ChartConfig::defaults(kind).segments.size());
    }
}

// A frame the canvas could not draw is reported by every renderer, with the canvas's reason.
TEST(ChartFactoryTest, RenderersReportAFrameTheyCouldNotDraw) {
    testing::useTestFonts();
    constexpr int kWide = 40000; // wider than the drawing library accepts
    // Two rows of 40000 pixels at 4 bytes each, 320000 bytes with a stride of 160000. The vector
    // is declared before the bitmap that points into it, so it is destroyed after it.
    std::vector<std::uint8_t> memory(std::size_t(kWide) * 4 * 2);
    Bitmap wide(memory.data(), kWide, 2, kWide * 4);
    Bitmap fine(64, 36);
    for (ChartKind kind : allChartKinds) {
        SCOPED_TRACE(rawValue(kind));
        ChartConfig config = ChartConfig::defaults(kind);
        config.shadow.enabled = true;
        auto renderer = ChartFactory::renderer(config, parsedRows(config), CanvasFormat::landscape);
        ASSERT_NE(renderer, nullptr);
        // nullopt means the frame was drawn. The same renderer then fails on the wide bitmap and
        // must recover, which shows that the failure isn't kept from one frame to the next.
        EXPECT_EQ(renderer->render(fine, 64, 36, 1.5, false), std::nullopt);
        EXPECT_EQ(renderer->render(wide, kWide, 2, 1.5, false),
                  RenderFailure{"Bildgröße wird nicht unterstützt"});
        EXPECT_EQ(renderer->render(fine, 64, 36, 1.5, false), std::nullopt); // the next frame draws again
    }
}

} // namespace
} // namespace kelvaron

// What a renderer keeps from frame to frame (glyph coverage, pictures of settled groups, the halo of
// complete slices, layer buffers) never shows: frames drawn by a renderer that has drawn other
// frames before, in any order and at other sizes, match frames of a fresh renderer.
#include "model/validation.h"
#include "render/chart_factory.h"
#include "render/chart_renderer.h"
#include "support/documents.h"
#include "support/pixels.h"
#include "support/renderer_inspector.h"
#include "support/test_fonts.h"

#include <gtest/gtest.h>

namespace kelvaron {
namespace {

std::unique_ptr<FrameRenderer> rendererFor(const ChartConfig& config, CanvasFormat format) {
    const Validation v = config.validate();
    EXPECT_TRUE(v.parsed);
    return ChartFactory::renderer(config, *v.parsed, format);
}

// The documents whose frames keep the most between frames: outline and shadow over a custom
// background, outline alone, a donut with outline, hole ring and custom centre text, the base build,
// a transparent background with shadow, a counting centre label, bars and lines with outline.
struct Document {
    const char* name;
    ChartConfig config;
};

std::vector<Document> documents() {
    auto with = [](ChartKind kind, auto change) {
        ChartConfig c = ChartConfig::defaults(kind);
        change(c);
        return c;
    };
    auto outlined = [](bool shadow) {
        return [shadow](ChartConfig& c) { testing::outlineEverything(c, shadow); };
    };
    return {
        {"pie, outline and shadow", with(ChartKind::pie, outlined(true))},
        {"pie, outline alone", with(ChartKind::pie, outlined(false))},
        {"pie, outline alone, no gaps", with(ChartKind::pie,
                                             [&](ChartConfig& c) {
                                                 outlined(false)(c);
                                                 c.gapWidth = 0;
                                             })},
        {"donut, outline, custom centre", with(ChartKind::donut,
                                               [&](ChartConfig& c) {
                                                   outlined(true)(c);
                                                   c.background = BackgroundMode::white;
                                                   c.donutCenter = DonutCenter::custom;
                                                   c.centerText = "2026";
                                                   c.ringWidth = 0.3;
                                               })},
        {"pie, base build", with(ChartKind::pie, [](ChartConfig& c) { c.buildMode = BuildMode::base; })},
        {"pie, transparent with shadow", with(ChartKind::pie,
                                              [](ChartConfig& c) {
                                                  c.background = BackgroundMode::transparent;
                                                  c.shadow.enabled = true;
                                              })},
        {"donut, counting centre", with(ChartKind::donut, [](ChartConfig& c) { c.shadow.enabled = true; })},
        {"columns, outline and shadow", with(ChartKind::column, outlined(true))},
        {"double columns, outline", with(ChartKind::column,
                                         [&](ChartConfig& c) {
                                             outlined(false)(c);
                                             c.doubleColumns = true;
                                             c.showBackValues = true;
                                         })},
        {"line, outline and shadow, smooth", with(ChartKind::line,
                                                  [&](ChartConfig& c) {
                                                      outlined(true)(c);
                                                      c.smoothLine = true;
                                                  })},
        {"area, outline", with(ChartKind::area, outlined(false))},
    };
}

TEST(FrameReuse, FramesOfAWellUsedRendererMatchFreshOnes) {
    testing::useTestFonts();
    // In and out of order, settled and moving, twice the same time, the end; now and then a frame
    // of another size (kept pictures of one size must not reach another).
    struct Step {
        double time;
        bool otherSize;
    };
    const Step steps[] = {{5.0, false}, {0.9, false}, {1.5, false}, {2.2, false}, {1.5, false}, {2.69, false},
                          {0.2, false}, {1.6, true},  {2.0, false}, {5.0, true},  {2.2, false}, {5.0, false}};
    for (const Document& document : documents()) {
        const char* name = document.name;
        for (CanvasFormat format : {CanvasFormat::landscape, CanvasFormat::portrait}) {
            for (bool preview : {false, true}) {
                const int w = format == CanvasFormat::landscape ? 480 : 270;
                const int h = format == CanvasFormat::landscape ? 270 : 480;
                auto used = rendererFor(document.config, format);
                for (const Step& step : steps) {
                    if (step.otherSize) {
                        Bitmap other(w / 2 + 7, h / 2 + 3);
                        used->render(other, other.width(), other.height(), step.time, preview);
                    }
                    Bitmap a(w, h), b(w, h);
                    used->render(a, w, h, step.time, preview);
                    rendererFor(document.config, format)->render(b, w, h, step.time, preview);
                    // Source-over is associative and the coverage is what Cairo rasterizes itself:
                    // the same pixels exactly.
                    EXPECT_EQ(testing::largestDifference(a, b), 0)
                        << name << (format == CanvasFormat::landscape ? " landscape" : " portrait") << " at "
                        << step.time << (preview ? " preview" : "");
                }
            }
        }
    }
}

TEST(FrameReuse, PlaybackKeepsAFewPicturesOnly) {
    testing::useTestFonts();
    auto renderer = rendererFor(documents().front().config, CanvasFormat::landscape);
    auto* chart = dynamic_cast<ChartRenderer*>(renderer.get());
    ASSERT_TRUE(chart);
    Bitmap bmp(320, 180);
    // Every frame of the clip at 30 frames per second: the run of settled rows grows ten times,
    // and each newer run replaces the one before.
    for (int frame = 0; frame <= 150; ++frame) renderer->render(bmp, 320, 180, frame / 30.0, false);
    // The finished pie, the run of every row with headline and source, and the headline kept
    // while the rows were still coming in.
    EXPECT_LE(RendererInspector::keptCount(*chart), 3u);
    EXPECT_GE(RendererInspector::keptCount(*chart), 2u);
}

} // namespace
} // namespace kelvaron

// Chart renderers on several threads at once, one renderer per thread as the exporter's workers
// hold them: nothing shared but the font service (run under ThreadSanitizer), and every thread's
// frames, drawn in an order of its own, are the frames a fresh renderer draws for each time.
#include "render/chart_factory.h"
#include "support/pixels.h"
#include "support/test_fonts.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace kelvaron {
namespace {

constexpr int kWidth = 480, kHeight = 270;
const double kTimes[] = {0, 0.35, 0.9, 1.5, 2.2, 2.6, 5};

// Outline and shadow on every kind: every group in a shadowed layer, kept pictures once settled.
ChartConfig document(ChartKind kind, bool doubleColumns = false) {
    ChartConfig config = ChartConfig::defaults(kind);
    config.showHeadline = config.showSource = true;
    config.headline = "Umsatz in Mio. €";
    config.source = "Quelle: Beispieldaten";
    config.outline.enabled = true;
    config.shadow.enabled = true;
    config.smoothLine = true;
    config.doubleColumns = config.showBackValues = doubleColumns;
    if (kind == ChartKind::donut) {
        config.background = BackgroundMode::white;
        config.donutCenter = DonutCenter::custom;
        config.centerText = "2026";
    }
    return config;
}

TEST(RendererThreads, RenderersOnSeveralThreadsDrawWhatOneThreadDraws) {
    testing::useTestFonts();
    struct Case {
        const char* name;
        ChartConfig config;
    };
    const Case cases[] = {
        {"pie", document(ChartKind::pie)},   {"donut", document(ChartKind::donut)},
        {"bar", document(ChartKind::bar)},   {"double columns", document(ChartKind::column, true)},
        {"line", document(ChartKind::line)}, {"area", document(ChartKind::area)},
    };
    for (const Case& c : cases) {
        const auto parsed = c.config.validate().parsed.value();
        std::vector<Bitmap> expected;
        for (double t : kTimes) {
            expected.emplace_back(kWidth, kHeight);
            ChartFactory::renderer(c.config, parsed, CanvasFormat::landscape)
                ->render(expected.back(), kWidth, kHeight, t, false);
        }

        constexpr int kThreads = 4;
        std::vector<int> mismatches(kThreads, 0);
        std::vector<std::thread> workers;
        for (int w = 0; w < kThreads; ++w) {
            workers.emplace_back([&, w] {
                // Each worker makes its own renderer, as the exporter does, and starts at a time of its own.
                auto own = ChartFactory::renderer(c.config, parsed, CanvasFormat::landscape);
                Bitmap bmp(kWidth, kHeight);
                for (std::size_t k = 0; k < std::size(kTimes); ++k) {
                    const std::size_t i = (k + std::size_t(w)) % std::size(kTimes);
                    own->render(bmp, kWidth, kHeight, kTimes[i], false);
                    if (!testing::samePixels(bmp, expected[i])) ++mismatches[std::size_t(w)];
                }
            });
        }
        for (auto& worker : workers) worker.join();
        for (int w = 0; w < kThreads; ++w)
            EXPECT_EQ(mismatches[std::size_t(w)], 0) << c.name << " thread " << w;
    }
}

} // namespace
} // namespace kelvaron

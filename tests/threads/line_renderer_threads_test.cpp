// Line and area frames depend on the time alone: drawn in any order by one renderer, or by one
// renderer per thread at once (as the exporter's workers draw, run under ThreadSanitizer), every
// frame is the one a fresh renderer draws.
#include "render/chart_factory.h"
#include "support/test_fonts.h"

#include <cstring>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace kelvaron;

namespace {

constexpr int kWidth = 480, kHeight = 270;
const double kTimes[] = {0, 0.35, 0.9, 1.5, 2.2, 5};

ChartConfig document(ChartKind kind) {
    ChartConfig config = ChartConfig::defaults(kind);
    config.showHeadline = true;
    config.headline = "Umsatz in Mio. €";
    config.outline.enabled = true;
    config.shadow.enabled = true;
    config.smoothLine = true;
    return config;
}

bool samePixels(const Bitmap& a, const Bitmap& b) {
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.data() + y * a.stride(), b.data() + y * b.stride(), std::size_t(a.width()) * 4) !=
            0)
            return false;
    return true;
}

std::vector<Bitmap> reference(const ChartConfig& config, const std::vector<ParsedSegment>& parsed) {
    std::vector<Bitmap> frames;
    for (double t : kTimes) {
        auto renderer = ChartFactory::renderer(config, parsed, CanvasFormat::landscape);
        Bitmap bmp(kWidth, kHeight);
        renderer->render(bmp, kWidth, kHeight, t, false);
        frames.push_back(std::move(bmp));
    }
    return frames;
}

TEST(LineRendererThreads, FramesDependOnTheTimeAlone) {
    kelvaron::testing::useTestFonts();
    for (ChartKind kind : {ChartKind::line, ChartKind::area}) {
        const ChartConfig config = document(kind);
        const auto parsed = *config.validate().parsed;
        const std::vector<Bitmap> expected = reference(config, parsed);

        // One renderer, the times backwards: nothing carries from one frame to the next.
        auto renderer = ChartFactory::renderer(config, parsed, CanvasFormat::landscape);
        for (std::size_t i = std::size(kTimes); i-- > 0;) {
            Bitmap bmp(kWidth, kHeight);
            renderer->render(bmp, kWidth, kHeight, kTimes[i], false);
            EXPECT_TRUE(samePixels(bmp, expected[i])) << rawValue(kind) << " t " << kTimes[i];
        }

        // One renderer per thread, all at once, each over every time.
        constexpr int threads = 3;
        std::vector<int> mismatches(threads, 0);
        std::vector<std::thread> workers;
        for (int w = 0; w < threads; ++w) {
            workers.emplace_back([&, w] {
                auto own = ChartFactory::renderer(config, parsed, CanvasFormat::landscape);
                Bitmap bmp(kWidth, kHeight);
                for (std::size_t k = 0; k < std::size(kTimes); ++k) {
                    const std::size_t i = (k + std::size_t(w)) % std::size(kTimes);
                    own->render(bmp, kWidth, kHeight, kTimes[i], false);
                    if (!samePixels(bmp, expected[i])) ++mismatches[std::size_t(w)];
                }
            });
        }
        for (auto& t : workers) t.join();
        for (int w = 0; w < threads; ++w)
            EXPECT_EQ(mismatches[std::size_t(w)], 0) << rawValue(kind) << " " << w;
    }
}

} // namespace

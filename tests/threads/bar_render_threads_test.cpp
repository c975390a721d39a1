// Bar and column renderers on several threads at once, one renderer per thread as the exporter's
// workers hold them: no shared state beyond the font service (run under ThreadSanitizer), and every
// thread's frames are the frames one thread draws.
#include "export/self_test_cases.h"
#include "render/chart_factory.h"
#include "support/test_fonts.h"

#include <cstring>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace kelvaron;

namespace {

constexpr int W = 480, H = 270;
const double kTimes[] = {0.35, 0.8, 1.3, 1.9, 2.4, 5.0};

std::vector<Bitmap> drawAll(FrameRenderer& r) {
    std::vector<Bitmap> frames;
    for (double t : kTimes) {
        frames.emplace_back(W, H);
        r.render(frames.back(), W, H, t, true);
    }
    return frames;
}

bool samePixels(const Bitmap& a, const Bitmap& b) {
    for (int y = 0; y < H; ++y)
        if (std::memcmp(a.data() + y * a.stride(), b.data() + y * b.stride(), std::size_t(W) * 4) != 0)
            return false;
    return true;
}

TEST(BarRenderThreads, RenderersOnSeveralThreadsDrawWhatOneThreadDraws) {
    kelvaron::testing::useTestFonts();
    for (const char* name : {"22_balken_kontur_weiss", "29c_doppelsaeulen"}) {
        auto sample = SelfTest::sample(name);
        ASSERT_TRUE(sample) << name;
        ChartConfig c = sample->config;
        c.shadow.enabled = true; // shadowed layers on every group
        c.outline.enabled = true;
        const auto parsed = c.validate().parsed.value();

        auto reference = ChartFactory::renderer(c, parsed, CanvasFormat::landscape);
        const std::vector<Bitmap> expected = drawAll(*reference);

        std::vector<std::vector<Bitmap>> results(4);
        std::vector<std::thread> workers;
        for (auto& out : results) {
            workers.emplace_back([&] {
                // Each worker makes its own renderer (and so its own layout and text caches).
                auto r = ChartFactory::renderer(c, parsed, CanvasFormat::landscape);
                out = drawAll(*r);
            });
        }
        for (auto& w : workers) w.join();
        for (std::size_t k = 0; k < results.size(); ++k)
            for (std::size_t i = 0; i < expected.size(); ++i)
                EXPECT_TRUE(samePixels(results[k][i], expected[i]))
                    << name << " thread " << k << " t " << kTimes[i];
    }
}

} // namespace

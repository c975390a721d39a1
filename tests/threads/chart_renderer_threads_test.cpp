// Pie and donut renderers on several threads at once, one renderer per thread as the exporter's
// workers use them: nothing shared but the font service (run under ThreadSanitizer), and every
// thread's frames are the frames one thread draws.
#include "export/self_test_cases.h"
#include "model/validation.h"
#include "render/chart_factory.h"
#include "support/test_fonts.h"

#include <cstring>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace kelvaron {
namespace {

TEST(ChartRendererThreads, RenderersOnSeveralThreadsDrawWhatOneThreadDraws) {
    testing::useTestFonts();
    const char* names[] = {"04_kontur_schatten", "32_ring_kontur_weiss"};
    const double times[] = {0.5, 1.2, 1.9, 2.6, 5.0};
    for (const char* name : names) {
        const auto sample = SelfTest::sample(name);
        ASSERT_TRUE(sample);
        const Validation v = sample->config.validate();
        ASSERT_TRUE(v.parsed);
        std::vector<Bitmap> expected;
        {
            auto r = ChartFactory::renderer(sample->config, *v.parsed, CanvasFormat::landscape);
            for (double t : times) {
                expected.emplace_back(320, 180);
                r->render(expected.back(), 320, 180, t, false);
            }
        }
        constexpr int kThreads = 4;
        std::vector<std::vector<Bitmap>> drawn(kThreads);
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i) {
            threads.emplace_back([&, i] {
                // Each worker makes its own renderer, as the exporter does, and draws its frames.
                auto r = ChartFactory::renderer(sample->config, *v.parsed, CanvasFormat::landscape);
                for (double t : times) {
                    drawn[std::size_t(i)].emplace_back(320, 180);
                    r->render(drawn[std::size_t(i)].back(), 320, 180, t, false);
                }
            });
        }
        for (auto& t : threads) t.join();
        for (int i = 0; i < kThreads; ++i)
            for (std::size_t f = 0; f < expected.size(); ++f)
                EXPECT_EQ(std::memcmp(drawn[std::size_t(i)][f].data(), expected[f].data(),
                                      std::size_t(expected[f].stride()) * 180),
                          0)
                    << name << " thread " << i << " frame " << f;
    }
}

} // namespace
} // namespace kelvaron

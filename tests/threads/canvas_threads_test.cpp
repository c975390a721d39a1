// Canvases on several threads at once, as the exporter's workers draw: no shared state between
// them (run under ThreadSanitizer), and every thread's picture is the one a single thread draws.
#include "render/canvas.h"

#include <cstring>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace kelvaron;

namespace {

// Shadowed layers with wide and narrow blurs, a path clip (Cairo's compositing) and none (the
// canvas's own), over a cleared bitmap.
void drawFrame(Bitmap& bmp, int variant) {
    Canvas c(bmp);
    c.clearRect({0, 0, 200, 120});
    c.setFillColor({0.2, 0.3, 0.4, 1});
    c.fillRect({0, 0, 200, 120});
    Canvas::StateGuard state(c);
    if (variant % 2) {
        Path clip;
        clip.addEllipse({-50, -50, 300, 220});
        c.clipToPath(clip);
    }
    c.setAlpha(0.9);
    c.setShadow({3, -5}, variant < 2 ? 30 : 4, {0, 0, 0, 0.5});
    Canvas::LayerGuard layer(c, Rect{20, 10, 160, 100});
    c.setFillColor({0.9, 0.4, 0.3, 1});
    c.fillEllipse({30, 15, 90, 90});
    c.setBlendMode(BlendMode::destinationOut);
    c.fillEllipse({60, 45, 30, 30});
    c.setBlendMode(BlendMode::normal);
    c.setShadow({0, -2}, 2, {0, 0, 0, 1});
    c.setFillColor({1, 1, 1, 1});
    c.fillRect({130, 40, 40, 20});
}

} // namespace

TEST(CanvasThreads, CanvasesOnSeveralThreadsDrawAlike) {
    for (int variant = 0; variant < 4; ++variant) {
        Bitmap expected(200, 120);
        drawFrame(expected, variant);
        std::vector<Bitmap> results(4, Bitmap(200, 120));
        std::vector<std::thread> workers;
        for (Bitmap& b : results)
            workers.emplace_back([&b, variant] {
                for (int i = 0; i < 5; ++i) drawFrame(b, variant);
            });
        for (std::thread& t : workers) t.join();
        for (const Bitmap& b : results)
            EXPECT_EQ(std::memcmp(b.data(), expected.data(), static_cast<size_t>(b.stride()) * b.height()), 0)
                << "variant " << variant;
    }
}

// Cost of the canvas's drop shadow: a chart-sized disc drawn in a shadowed transparency layer,
// against the same layer without a shadow, at the design scales of 1920 × 1080 and 3840 × 2160.
#include "render/canvas.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstring>
#include <string>

using namespace kelvaron;

namespace {

// The disc of a pie chart: 700 design units across on the 1600 × 900 canvas over an opaque
// background, in a layer padded as the renderers pad it (4 + distance + 2 × blur), with the default
// shadow's distance, angle and colour (10, 90°, black at 50 %).
void drawDisc(Canvas& c, double m, double blur) {
    c.clearRect({0, 0, double(c.width()), double(c.height())});
    Canvas::StateGuard frame(c);
    c.setFillColor({0.1, 0.2, 0.3, 1});
    c.fillRect({0, 0, double(c.width()), double(c.height())});
    c.scale(m, m);
    Canvas::StateGuard state(c);
    if (blur >= 0) c.setShadow({0, -m * 10}, m * blur, {0, 0, 0, 0.5});
    const Rect square{450, 100, 700, 700};
    const double pad = 4 + 10 + 2 * std::max(blur, 0.0);
    Canvas::LayerGuard layer(c, square.insetBy(-pad, -pad));
    c.setFillColor({0.9, 0.4, 0.3, 1});
    c.fillEllipse(square);
}

void BM_DiscLayer(benchmark::State& state) {
    const double m = state.range(0) / 10.0;
    const double blur = static_cast<double>(state.range(1)); // −1: no shadow
    Bitmap bmp(static_cast<int>(1600 * m), static_cast<int>(900 * m));
    for (auto _ : state) {
        Canvas c(bmp);
        drawDisc(c, m, blur);
        c.flush();
        benchmark::DoNotOptimize(bmp.data());
        benchmark::ClobberMemory();
    }
    state.SetLabel(std::to_string(bmp.width()) + "x" + std::to_string(bmp.height()) +
                   (blur >= 0 ? " shadow blur " + std::to_string(state.range(1)) : " no shadow"));
}

// The blur alone on the plane such a layer gives at 3840 × 2160 (sigma = 24 × 2.4 / 2).
void BM_AlphaBlur(benchmark::State& state) {
    const double m = state.range(0) / 10.0;
    const double sigma = 24 * m / 2;
    AlphaBlur blur;
    int e = AlphaBlur::extent(sigma);
    int n = static_cast<int>((700 + 2 * 62) * m) + 2 * e;
    for (auto _ : state) {
        std::uint8_t* plane = blur.prepare(n, n);
        for (int y = e; y < n - e; ++y)
            std::memset(plane + static_cast<size_t>(y) * blur.stride() + e, 255, n - 2 * e);
        benchmark::DoNotOptimize(blur.blur(sigma));
    }
    state.SetLabel(std::to_string(n) + "x" + std::to_string(n) + " plane");
}

} // namespace

// Design scale × 10 (12: 1920 × 1080, 24: 3840 × 2160) and design blur (−1: no shadow; 24 is the
// default, 2 a nearly hard shadow that is blurred at full resolution).
BENCHMARK(BM_DiscLayer)->ArgsProduct({{12, 24}, {-1, 24, 2}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AlphaBlur)->Arg(12)->Arg(24)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

// Cost of the canvas's drop shadow: a chart-sized disc drawn in a shadowed transparency layer,
// against the same layer without a shadow, at the design scales of 1920 × 1080 and 3840 × 2160.
#include "render/canvas.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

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

// The shadow's cost as a ratio: each iteration draws the frame without and with the shadow back to
// back, so that the load of a shared machine weighs on both alike. Reports the medians of both
// times and of the per-iteration ratio.
void BM_ShadowRatio(benchmark::State& state) {
    const double m = state.range(0) / 10.0;
    const double blur = static_cast<double>(state.range(1));
    Bitmap bmp(static_cast<int>(1600 * m), static_cast<int>(900 * m));
    std::vector<double> plain, shadowed, ratio;
    auto timed = [&](double b) {
        auto start = std::chrono::steady_clock::now();
        {
            Canvas c(bmp);
            drawDisc(c, m, b);
        }
        benchmark::ClobberMemory();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    for (auto _ : state) {
        double p = timed(-1), s = timed(blur);
        plain.push_back(p), shadowed.push_back(s), ratio.push_back(s / p);
    }
    auto median = [](std::vector<double> v) {
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2];
    };
    state.counters["plain_ms"] = median(plain);
    state.counters["shadow_ms"] = median(shadowed);
    state.counters["ratio"] = median(ratio);
    state.SetLabel(std::to_string(bmp.width()) + "x" + std::to_string(bmp.height()) + " blur " +
                   std::to_string(state.range(1)));
}

// The blur alone, at full resolution, on the plane such a layer gives (sigma = 24 × scale / 2);
// the shadows themselves blur wide shadows on reduced planes.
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
BENCHMARK(BM_ShadowRatio)->ArgsProduct({{12, 24}, {24, 2}})->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_AlphaBlur)->Arg(12)->Arg(24)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

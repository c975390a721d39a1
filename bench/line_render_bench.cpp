// Frame cost of the line and area renderer for the samples "42_linie_kontur_weiss_glatt" and
// "48_flaeche_ohne_punkte_transparent" at 1920 × 1080 (export drawing, no preview), against a bare
// frame (clear and background fill of the same bitmap) drawn back to back in the same iteration, so
// that the load of a shared machine weighs on both alike.
#include "export/self_test_cases.h"
#include "render/fonts.h"
#include "render/line_renderer.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

using namespace kelvaron;

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

std::unique_ptr<LineRenderer> rendererFor(const std::string& name) {
    static const bool fonts = [] {
        Fonts::registerBundled();
        return true;
    }();
    (void)fonts;
    auto sample = SelfTest::sample(name);
    if (!sample) return nullptr;
    auto parsed = sample->config.validate().parsed;
    if (!parsed) return nullptr;
    return std::make_unique<LineRenderer>(
        sample->config, CanvasFormat::landscape,
        LineLayoutEngine::make(sample->config, *parsed, CanvasFormat::landscape));
}

// What every frame costs before any chart is drawn: a canvas over the bitmap, cleared and filled.
void bareFrame(Bitmap& bmp) {
    Canvas c(bmp, kWidth, kHeight);
    c.clearRect({0, 0, double(kWidth), double(kHeight)});
    c.setFillColor({0, 0, 0, 1});
    c.fillRect({0, 0, double(kWidth), double(kHeight)});
}

double median(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
    return v[v.size() / 2];
}

template <typename F> double millis(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    benchmark::ClobberMemory();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// One sample at one time (seconds; a negative time stands for the end of the clip). The renderer
// is made once, as the exporter makes one per worker, so its text caches are warm after the first
// frame.
void BM_LineFrame(benchmark::State& state, const std::string& name, double time) {
    auto renderer = rendererFor(name);
    if (!renderer) {
        state.SkipWithError("sample missing");
        return;
    }
    const double t = time < 0 ? renderer->config().buildDuration + renderer->config().holdDuration : time;
    Bitmap bmp(kWidth, kHeight);
    std::vector<double> frame, bare, ratio;
    for (auto _ : state) {
        const double f = millis([&] { renderer->render(bmp, kWidth, kHeight, t, false); });
        const double b = millis([&] { bareFrame(bmp); });
        frame.push_back(f), bare.push_back(b), ratio.push_back(f / b);
    }
    state.counters["frame_ms"] = median(frame);
    state.counters["bare_ms"] = median(bare);
    state.counters["ratio"] = median(ratio);
    state.SetLabel(name + " t " + std::to_string(t).substr(0, 3));
}

} // namespace

BENCHMARK_CAPTURE(BM_LineFrame, kontur_glatt_1_5, std::string("42_linie_kontur_weiss_glatt"), 1.5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LineFrame, kontur_glatt_end, std::string("42_linie_kontur_weiss_glatt"), -1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LineFrame, flaeche_transparent_1_5, std::string("48_flaeche_ohne_punkte_transparent"),
                  1.5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LineFrame, flaeche_transparent_end, std::string("48_flaeche_ohne_punkte_transparent"),
                  -1)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

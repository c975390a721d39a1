// Frame cost of the bar and column renderer for the samples "21_balken_texte" and
// "29c_doppelsaeulen" at 1920 × 1080, against a bare frame (clear and background fill of the same
// bitmap) drawn back to back in the same iteration, so that the load of a shared machine weighs on
// both alike.
#include "export/self_test_cases.h"
#include "render/bar_renderer.h"
#include "render/fonts.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

using namespace kelvaron;

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

std::unique_ptr<BarRenderer> rendererFor(const std::string& name) {
    static const bool fonts = [] {
        Fonts::registerBundled();
        return true;
    }();
    (void)fonts;
    auto sample = SelfTest::sample(name);
    if (!sample) return nullptr;
    auto parsed = sample->config.validate().parsed;
    if (!parsed) return nullptr;
    return std::make_unique<BarRenderer>(
        sample->config, CanvasFormat::landscape,
        BarLayoutEngine::make(sample->config, *parsed, CanvasFormat::landscape));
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
void BM_BarFrame(benchmark::State& state, const std::string& name, double time) {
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

// Every frame of the clip at 25 fps in turn, as an export draws them: the counting values are new
// texts in every frame of the build.
void BM_BarClip(benchmark::State& state, const std::string& name) {
    auto renderer = rendererFor(name);
    if (!renderer) {
        state.SkipWithError("sample missing");
        return;
    }
    const double length = renderer->config().buildDuration + renderer->config().holdDuration;
    const int frames = int(length * 25 + 0.5);
    Bitmap bmp(kWidth, kHeight);
    std::vector<double> frame, bare, ratio;
    int i = 0;
    for (auto _ : state) {
        const double t = double(i++ % frames) / 25;
        const double f = millis([&] { renderer->render(bmp, kWidth, kHeight, t, false); });
        const double b = millis([&] { bareFrame(bmp); });
        frame.push_back(f), bare.push_back(b), ratio.push_back(f / b);
    }
    state.counters["frame_ms"] = median(frame);
    state.counters["bare_ms"] = median(bare);
    state.counters["ratio"] = median(ratio);
    state.SetLabel(name + " all frames at 25 fps");
}

BENCHMARK_CAPTURE(BM_BarFrame, texte_1_5, std::string("21_balken_texte"), 1.5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BarFrame, texte_end, std::string("21_balken_texte"), -1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BarFrame, doppel_1_5, std::string("29c_doppelsaeulen"), 1.5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BarFrame, doppel_end, std::string("29c_doppelsaeulen"), -1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BarClip, texte, std::string("21_balken_texte"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BarClip, doppel, std::string("29c_doppelsaeulen"))->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

// Frame cost of the chart renderers on the self-test samples, one thread, at 1920 × 1080 and
// 3840 × 2160. Each iteration draws the sample, the same sample without its shadow and one opaque
// rectangle over the whole bitmap back to back, so that the load of a shared machine weighs on all
// three alike; the medians of the times and of the per-iteration ratios are reported.
#include "export/self_test_cases.h"
#include "model/validation.h"
#include "render/canvas.h"
#include "render/chart_factory.h"
#include "render/fonts.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace kelvaron;

namespace {

std::unique_ptr<FrameRenderer> makeRenderer(const ChartConfig& config) {
    const Validation v = config.validate();
    if (!v.parsed) return nullptr;
    return ChartFactory::renderer(config, *v.parsed, CanvasFormat::landscape);
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

// `time` < 0 draws the end of the animation (build plus hold). `playing` draws the frames of 60
// frames per second from 0.3 s before `time` to 0.3 s after it in turn, as playback does, so that
// count-up numbers and the sweep change from frame to frame; otherwise every iteration draws `time`.
void renderSample(benchmark::State& state, const std::string& name, int width, int height, double time,
                  bool playing) {
    const auto sample = SelfTest::sample(name);
    if (!sample) {
        state.SkipWithError(("no sample " + name).c_str());
        return;
    }
    ChartConfig plain = sample->config;
    plain.shadow.enabled = false;
    auto renderer = makeRenderer(sample->config);
    auto reference = makeRenderer(plain);
    if (!renderer || !reference) {
        state.SkipWithError("no renderer for the sample");
        return;
    }
    const double t0 = time >= 0 ? time : sample->config.totalDuration();
    int frameIndex = 0;
    auto nextTime = [&] {
        if (!playing) return t0;
        const double t = t0 - 0.3 + (frameIndex % 37) / 60.0;
        ++frameIndex;
        return t;
    };
    double t = t0;
    Bitmap bmp(width, height);
    // The first frames fill the text caches, as the preview's first frames do.
    renderer->render(bmp, width, height, t, false);
    reference->render(bmp, width, height, t, false);

    auto timed = [&](auto&& draw) {
        auto start = std::chrono::steady_clock::now();
        draw();
        benchmark::DoNotOptimize(bmp.data());
        benchmark::ClobberMemory();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    std::vector<double> frame, noShadow, fill, toNoShadow, toFill;
    for (auto _ : state) {
        t = nextTime();
        const double f = timed([&] { renderer->render(bmp, width, height, t, false); });
        const double p = timed([&] { reference->render(bmp, width, height, t, false); });
        const double r = timed([&] {
            Canvas c(bmp, width, height);
            c.setFillColor({0.2, 0.3, 0.4, 1});
            c.fillRect({0, 0, double(width), double(height)});
        });
        frame.push_back(f), noShadow.push_back(p), fill.push_back(r);
        toNoShadow.push_back(f / p), toFill.push_back(f / r);
    }
    state.counters["frame_ms"] = median(frame);
    state.counters["no_shadow_ms"] = median(noShadow);
    state.counters["fill_ms"] = median(fill);
    state.counters["x_no_shadow"] = median(toNoShadow);
    state.counters["x_fill"] = median(toFill);
    char label[128];
    std::snprintf(label, sizeof label, "%dx%d t=%.1f s%s", width, height, t0, playing ? " playing" : "");
    state.SetLabel(label);
}

struct Moment {
    double time; // < 0: the end
    std::string tag;
    bool playing = false;
};

void registerSample(const std::string& name, std::vector<Moment> moments) {
    for (const auto& size : {std::pair{1920, 1080}, std::pair{3840, 2160}}) {
        // Plain names, not a structured binding: the lambda below captures them.
        const int w = size.first, h = size.second;
        for (const Moment& moment : moments) {
            const std::string id =
                name + "/" + std::to_string(w) + "x" + std::to_string(h) + "/" + moment.tag;
            benchmark::RegisterBenchmark(
                id.c_str(),
                [=](benchmark::State& s) { renderSample(s, name, w, h, moment.time, moment.playing); })
                ->Unit(benchmark::kMillisecond)
                ->MinTime(1.5);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    Fonts::registerBundled();
    // The ten-row pie with outline, shadow and custom background: legend counting up at 1.5 s (the
    // same frame again, and playback through the frames around it), and the finished chart.
    registerSample("04_kontur_schatten", {{1.5, "t1.5"}, {1.5, "t1.5_playing", true}, {-1, "end"}});
    // Bars with long labels, headline and source; double columns with back values and the series
    // legend: values counting up at 1.5 s, and the finished chart. The bars with outline and shadow
    // on white show what the shadows of the bar group and the text groups cost.
    registerSample("21_balken_texte", {{1.5, "t1.5"}, {-1, "end"}});
    registerSample("29c_doppelsaeulen", {{1.5, "t1.5"}, {-1, "end"}});
    registerSample("22_balken_kontur_weiss", {{1.5, "t1.5"}, {-1, "end"}});
    // The smoothed line with outline and shadow on white, and the bare area on transparent: the
    // drawing head halfway at 1.5 s, and the finished chart.
    registerSample("42_linie_kontur_weiss_glatt", {{1.5, "t1.5"}, {-1, "end"}});
    registerSample("48_flaeche_ohne_punkte_transparent", {{1.5, "t1.5"}, {-1, "end"}});
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

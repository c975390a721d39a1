// Cost of one line or area frame of the self-test samples at 1920 × 1080 in the middle of the build
// (1.5 s, export drawing without preview), against the frame set-up alone (clearing the bitmap and
// filling the background) of the same document, measured in the same run.
#include "export/self_test_cases.h"
#include "render/fonts.h"
#include "render/line_renderer.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <string>

using namespace kelvaron;

namespace {

// The reference: the frame protocol and nothing drawn on it.
class FrameOnly : public BaseRenderer, public FrameRenderer {
public:
    using BaseRenderer::BaseRenderer;
    void render(Bitmap& bitmap, int width, int height, double, bool preview) override {
        Canvas ctx(bitmap, width, height);
        beginFrame(ctx, width, height, preview);
        ctx.restore();
    }
};

const char* const sampleNames[] = {"42_linie_kontur_weiss_glatt", "48_flaeche_ohne_punkte_transparent"};

ChartConfig sampleConfig(const char* name) {
    static const bool fonts = [] {
        Fonts::registerBundled();
        return true;
    }();
    (void)fonts;
    auto sample = SelfTest::sample(name);
    if (!sample) std::abort();
    return sample->config;
}

void run(benchmark::State& state, FrameRenderer& renderer) {
    Bitmap bitmap(1920, 1080);
    renderer.render(bitmap, 1920, 1080, 1.5, false); // texts shaped once, as after the first frame
    for (auto _ : state) {
        renderer.render(bitmap, 1920, 1080, 1.5, false);
        benchmark::DoNotOptimize(bitmap.data());
        benchmark::ClobberMemory();
    }
}

void BM_LineFrame(benchmark::State& state) {
    const char* name = sampleNames[state.range(0)];
    const ChartConfig config = sampleConfig(name);
    const auto parsed = config.validate().parsed;
    if (!parsed) std::abort();
    LineRenderer renderer(config, CanvasFormat::landscape,
                          LineLayoutEngine::make(config, *parsed, CanvasFormat::landscape));
    run(state, renderer);
    state.SetLabel(name);
}

void BM_FrameSetUp(benchmark::State& state) {
    const char* name = sampleNames[state.range(0)];
    FrameOnly renderer(sampleConfig(name), CanvasFormat::landscape);
    run(state, renderer);
    state.SetLabel(std::string(name) + " (reference)");
}

} // namespace

BENCHMARK(BM_LineFrame)
    ->DenseRange(0, 1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();
BENCHMARK(BM_FrameSetUp)
    ->DenseRange(0, 1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

BENCHMARK_MAIN();

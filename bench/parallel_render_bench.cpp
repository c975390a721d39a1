// Frame cost of renderers drawing side by side in one process, as the exporter's workers do: each
// of 1, 2 and 4 threads draws the frames of the outlined, shadowed pie at 1920 × 1080 with a
// renderer of its own. Each iteration times one thread alone, then all threads at once, so that the
// per-frame ratio of parallel to single drawing comes from the same run.
#include "export/self_test_cases.h"
#include "model/validation.h"
#include "render/chart_factory.h"
#include "render/fonts.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace kelvaron;

namespace {

constexpr int kWidth = 1920, kHeight = 1080, kFramesPerRound = 12;

struct Worker {
    std::unique_ptr<FrameRenderer> renderer;
    Bitmap bitmap{kWidth, kHeight};
    int frame = 0;

    // Draws the next `count` frames of 60 frames per second through the first four seconds, as the
    // export does: hardly a frame repeats before the kept pictures of its time are gone.
    void draw(int count) {
        for (int i = 0; i < count; ++i, ++frame) {
            const double t = (frame % 240) / 60.0;
            renderer->render(bitmap, kWidth, kHeight, t, false);
            benchmark::DoNotOptimize(bitmap.data());
        }
    }
};

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

template <typename F> double millis(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void parallelFrames(benchmark::State& state) {
    const int threads = int(state.range(0));
    const auto sample = SelfTest::sample("04_kontur_schatten");
    if (!sample) {
        state.SkipWithError("no sample 04_kontur_schatten");
        return;
    }
    const Validation v = sample->config.validate();
    if (!v.parsed) {
        state.SkipWithError("the sample does not validate");
        return;
    }
    std::vector<Worker> workers(std::size_t(threads) + 1);
    for (Worker& w : workers) {
        w.renderer = ChartFactory::renderer(sample->config, *v.parsed, CanvasFormat::landscape);
        w.draw(24); // fonts, text caches and workspaces in their steady state
    }
    Worker& alone = workers.back();
    std::vector<double> single, parallel, ratio;
    for (auto _ : state) {
        const double one = millis([&] { alone.draw(kFramesPerRound); }) / kFramesPerRound;
        const double many =
            millis([&] {
                std::vector<std::thread> pool;
                for (int i = 0; i < threads; ++i)
                    pool.emplace_back([&w = workers[std::size_t(i)]] { w.draw(kFramesPerRound); });
                for (std::thread& t : pool) t.join();
            }) /
            kFramesPerRound;
        single.push_back(one), parallel.push_back(many), ratio.push_back(many / one);
    }
    state.counters["single_ms"] = median(single);
    state.counters["parallel_ms"] = median(parallel);
    state.counters["x_single"] = median(ratio);
}

} // namespace

int main(int argc, char** argv) {
    Fonts::registerBundled();
    benchmark::RegisterBenchmark("04_kontur_schatten/1920x1080/threads", parallelFrames)
        ->Arg(1)
        ->Arg(2)
        ->Arg(4)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(2.0)
        ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

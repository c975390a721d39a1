// Cost of the application model on the main thread, one thread: a preview frame at 1920 × 1080 of
// the heaviest self-test samples at 1.5 s, one edit (assigning a changed document: validation,
// layout, new renderer; and with the new renderer's first frame) and the model's start (six documents
// and the style list loaded, first rebuild). Each iteration also fills one 1920 × 1080 bitmap with an
// opaque rectangle, so that the load of a shared machine weighs on both alike; medians of the times
// and of the per-iteration ratios to the fill are reported. The edit with its first frame is also
// paired with a playing frame of the same document (edit_per_playing_frame). Settings live in a
// temporary folder, never the user's own.
#include "app/app_model.h"
#include "export/self_test_cases.h"
#include "render/canvas.h"
#include "render/fonts.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace kelvaron;

namespace {

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
    return v[v.size() / 2];
}

template <typename F> double timedMs(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    benchmark::ClobberMemory();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The reference of every benchmark: one opaque rectangle over a whole 1920 × 1080 bitmap.
class Fill {
public:
    Fill() : bitmap_(1920, 1080) {}
    double run() {
        return timedMs([&] {
            Canvas c(bitmap_, 1920, 1080);
            c.setFillColor({0.2, 0.3, 0.4, 1});
            c.fillRect({0, 0, 1920, 1080});
            benchmark::DoNotOptimize(bitmap_.data());
        });
    }

private:
    Bitmap bitmap_;
};

// Runs `measured` and the fill once per iteration and reports both medians and their ratio.
void measureAgainstFill(benchmark::State& state, const std::function<void()>& measured, const char* name) {
    Fill fill;
    std::vector<double> times, fills, ratios;
    for (auto _ : state) {
        const double t = timedMs(measured);
        const double f = fill.run();
        times.push_back(t), fills.push_back(f), ratios.push_back(t / f);
    }
    state.counters[std::string(name) + "_ms"] = median(times);
    state.counters["fill_ms"] = median(fills);
    state.counters["x_fill"] = median(ratios);
}

// A model whose open document is the sample, in a store of its own.
std::unique_ptr<AppModel> modelWith(const ChartConfig& config) {
    QSettings("Kelvaron", "Kelvaron").clear();
    auto model = std::make_unique<AppModel>(QStringList{"kelvaron"});
    model->open(config.kind);
    model->setConfig(config);
    return model;
}

// `playing`: the frames of 60 per second from 0.3 s before 1.5 s to 0.3 s after it in turn, as
// playback draws them; otherwise 1.5 s every time.
void previewFrame(benchmark::State& state, const std::string& name, bool playing) {
    const auto sample = SelfTest::sample(name);
    if (!sample) {
        state.SkipWithError(("no sample " + name).c_str());
        return;
    }
    auto model = modelWith(sample->config);
    if (!model->previewImage(1920, 1080, 1.5)) { // the first frame fills the text caches
        state.SkipWithError("no preview frame");
        return;
    }
    int frame = 0;
    measureAgainstFill(
        state,
        [&] {
            const double t = playing ? 1.2 + (frame++ % 37) / 60.0 : 1.5;
            benchmark::DoNotOptimize(model->previewImage(1920, 1080, t));
        },
        "preview");
    state.SetLabel(name + (playing ? " 1920x1080 playing around 1.5 s" : " 1920x1080 at 1.5 s"));
}

// A slider step: the document changes by one value and is assigned as a whole; with `drawFrame`,
// also the first preview frame of the new renderer, which starts with empty caches.
void edit(benchmark::State& state, const std::string& name, bool drawFrame) {
    const auto sample = SelfTest::sample(name);
    if (!sample) {
        state.SkipWithError(("no sample " + name).c_str());
        return;
    }
    auto model = modelWith(sample->config);
    int step = 0;
    measureAgainstFill(
        state,
        [&] {
            ChartConfig c = model->config();
            c.gapWidth = 2 + (step++ % 20) * 0.5;
            c.lineWidth = 4 + (step % 20) * 0.25;
            model->setConfig(std::move(c));
            if (drawFrame) benchmark::DoNotOptimize(model->previewImage(1920, 1080, 1.5));
        },
        drawFrame ? "edit_and_frame" : "edit");
    model->saveNow();
    state.SetLabel(name);
}

// The goal of an edit: its cost with the first frame against a playing frame of the same document,
// paired. One model takes a slider step and draws its first frame at 1.5 s (a slider dragged with
// the preview standing); a second model of the same document plays (60 frames per second from 1.2 s
// to 1.8 s in turn). Each iteration times one of each, so that the load of a shared machine weighs on
// both alike, and the median of the per-iteration ratios is reported. Two models, so that neither
// disturbs what the other keeps from frame to frame.
void editPerPlayingFrame(benchmark::State& state, const std::string& name) {
    const auto sample = SelfTest::sample(name);
    if (!sample) {
        state.SkipWithError(("no sample " + name).c_str());
        return;
    }
    auto edited = modelWith(sample->config);
    auto playing = modelWith(sample->config);
    benchmark::DoNotOptimize(edited->previewImage(1920, 1080, 1.5));
    benchmark::DoNotOptimize(playing->previewImage(1920, 1080, 1.5));
    int step = 0, frame = 0;
    std::vector<double> edits, frames, ratios;
    for (auto _ : state) {
        const double e = timedMs([&] {
            ChartConfig c = edited->config();
            c.gapWidth = 2 + (step++ % 20) * 0.5;
            c.lineWidth = 4 + (step % 20) * 0.25;
            edited->setConfig(std::move(c));
            benchmark::DoNotOptimize(edited->previewImage(1920, 1080, 1.5));
        });
        const double p = timedMs([&] {
            benchmark::DoNotOptimize(playing->previewImage(1920, 1080, 1.2 + (frame++ % 37) / 60.0));
        });
        edits.push_back(e), frames.push_back(p), ratios.push_back(e / p);
    }
    edited->saveNow();
    state.counters["edit_and_frame_ms"] = median(edits);
    state.counters["playing_ms"] = median(frames);
    state.counters["x_playing"] = median(ratios);
    state.SetLabel(name);
}

// The model's start on a store holding six edited documents and the style list.
void startup(benchmark::State& state) {
    QSettings("Kelvaron", "Kelvaron").clear();
    {
        AppModel seed({"kelvaron"});
        for (ChartKind kind : allChartKinds) {
            seed.open(kind);
            ChartConfig c = seed.config();
            c.headline = "Gespeichert";
            c.showHeadline = true;
            seed.setConfig(c);
            seed.saveCurrentStyle(std::string(words(kind).title));
        }
        seed.saveNow();
    }
    // QSettings keeps a parsed store file in a process-wide cache and reads it again only when the
    // file has changed; a new time stamp before every start makes each one read and parse the file,
    // as the program's single start does.
    const std::string file = QSettings("Kelvaron", "Kelvaron").fileName().toStdString();
    long stamp = 0;
    Fill fill;
    std::vector<double> times, fills, ratios;
    for (auto _ : state) {
        state.PauseTiming();
        const timespec stamps[2] = {{0, UTIME_OMIT}, {1'000'000'000 + ++stamp, 0}};
        ::utimensat(AT_FDCWD, file.c_str(), stamps, 0);
        state.ResumeTiming();
        const double t =
            timedMs([] { benchmark::DoNotOptimize(std::make_unique<AppModel>(QStringList{"kelvaron"})); });
        const double f = fill.run();
        times.push_back(t), fills.push_back(f), ratios.push_back(t / f);
    }
    state.counters["startup_ms"] = median(times);
    state.counters["fill_ms"] = median(fills);
    state.counters["x_fill"] = median(ratios);
}

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    Fonts::registerBundled();
    int qtArgc = 1;
    QCoreApplication app(qtArgc, argv);

    // The outline and shadow pie, and the smoothed line with outline and shadow on white.
    for (const char* name : {"04_kontur_schatten", "42_linie_kontur_weiss_glatt"}) {
        for (bool playing : {false, true})
            benchmark::RegisterBenchmark(
                (std::string("preview/") + name + (playing ? "/playing" : "/t1.5")).c_str(),
                [=](benchmark::State& s) { previewFrame(s, name, playing); })
                ->Unit(benchmark::kMillisecond)
                ->MinTime(1.5);
        benchmark::RegisterBenchmark((std::string("edit/") + name).c_str(),
                                     [=](benchmark::State& s) { edit(s, name, false); })
            ->Unit(benchmark::kMillisecond)
            ->MinTime(1.5);
        benchmark::RegisterBenchmark((std::string("edit_and_frame/") + name).c_str(),
                                     [=](benchmark::State& s) { edit(s, name, true); })
            ->Unit(benchmark::kMillisecond)
            ->MinTime(1.5);
        benchmark::RegisterBenchmark((std::string("edit_per_playing_frame/") + name).c_str(),
                                     [=](benchmark::State& s) { editPerPlayingFrame(s, name); })
            ->Unit(benchmark::kMillisecond)
            ->MinTime(1.5);
    }
    benchmark::RegisterBenchmark("startup", startup)->Unit(benchmark::kMillisecond)->MinTime(1.5);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Cost of editing in the settings form. One keystroke in a row's value field, from the key event to
// the form brought up to date (validation lines, sum, buttons), the new renderer built and the
// posted layout and paint events handled; and one step of a dragged slider with the preview frame
// drawn after it. The reference of the same run is an empty round trip through the event loop
// (post one call, process it), measured between the timed iterations so that the load of a shared
// machine weighs on both; the medians of the times and of the per-iteration ratios are reported.
// A slider step also has a reference of its own size: one opaque rectangle over a bitmap of the
// preview's size, drawn in every iteration (x_fill is the median ratio to it).
// Runs on the offscreen platform unless a display is set (xvfb-run -a build/bin/form_bench).
#include "app/app_model.h"
#include "export/self_test_cases.h"
#include "render/canvas.h"
#include "render/fonts.h"
#include "ui/settings/data_section.h"
#include "ui/settings/kind_sections.h"
#include "ui/settings/look_sections.h"
#include "ui/settings/segment_row.h"
#include "ui/settings/slider_row.h"
#include "ui/settings_view.h"
#include "ui/theme.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

using namespace kelvaron;

namespace {

using Clock = std::chrono::steady_clock;

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
    return v[v.size() / 2];
}

double percentile95(std::vector<double> v) {
    if (v.empty()) return 0;
    const size_t k = std::min(v.size() - 1, v.size() * 95 / 100);
    std::nth_element(v.begin(), v.begin() + long(k), v.end());
    return v[k];
}

double secondsOf(const std::function<void()>& f) {
    const auto start = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The reference: one queued call through the event loop.
void roundTrip() {
    QObject target;
    QMetaObject::invokeMethod(
        &target, [] {}, Qt::QueuedConnection);
    QCoreApplication::processEvents();
}

struct Form {
    std::unique_ptr<AppModel> model;
    std::unique_ptr<SettingsView> view;
};

// The form of the editor's left pane, shown, with `config` open.
Form makeForm(const ChartConfig& config) {
    Form f;
    f.model = std::make_unique<AppModel>(QStringList{QStringLiteral("form_bench")});
    f.model->open(config.kind);
    f.model->setConfig(config);
    f.view = std::make_unique<SettingsView>(*f.model);
    f.view->resize(420, 840);
    f.view->show();
    QApplication::setActiveWindow(f.view.get());
    if (!QTest::qWaitForWindowExposed(f.view.get(), 30000)) {
        std::fputs("form_bench: the form did not come on screen\n", stderr);
        std::exit(1);
    }
    QCoreApplication::processEvents();
    return f;
}

void sendKey(QWidget* w, int key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &release);
}

void report(benchmark::State& state, const std::vector<double>& times, const std::vector<double>& refs) {
    std::vector<double> ratios;
    for (size_t i = 0; i < times.size(); ++i) ratios.push_back(times[i] / std::max(refs[i], 1e-9));
    state.counters["median_ms"] = median(times) * 1000;
    state.counters["p95_ms"] = percentile95(times) * 1000;
    state.counters["roundtrip_us"] = median(refs) * 1e6;
    state.counters["ratio"] = median(ratios);
}

// Typing into the second row of a pie: a digit, then Backspace, in turn. The digit makes the sum
// miss 100, so the error lines, the red sum and the balance button change with every keystroke.
void Keystroke(benchmark::State& state) {
    Form f = makeForm(ChartConfig::defaults(ChartKind::pie));
    QLineEdit* field = f.view->dataSection()->rows()[1]->valueField();
    field->setFocus();
    field->end(false);
    std::vector<double> times, refs;
    bool digit = true;
    for (auto _ : state) {
        refs.push_back(secondsOf(roundTrip));
        times.push_back(secondsOf([&] {
            if (digit)
                sendKey(field, Qt::Key_5, QStringLiteral("5"));
            else
                sendKey(field, Qt::Key_Backspace, QString());
            QCoreApplication::processEvents();
        }));
        digit = !digit;
    }
    if (f.model->renderer() == nullptr || !field->hasFocus())
        state.SkipWithError("the keystroke lost the renderer or the focus");
    report(state, times, refs);
}

// One step of a dragged slider followed by the preview frame of the new document at the given
// size; the slider goes back and forth across its whole range.
void SliderStep(benchmark::State& state, const ChartConfig& config,
                const std::function<form::SliderRow*(SettingsView&)>& pick) {
    Form f = makeForm(config);
    QSlider* slider = pick(*f.view)->slider();
    const int width = int(state.range(0));
    const int height = width * 9 / 16;
    const double t = config.buildDuration * 0.8;
    slider->setSliderDown(true);
    int direction = 1;
    Bitmap plain(width, height);
    std::vector<double> times, refs, steps, again, fills, toFill;
    for (auto _ : state) {
        refs.push_back(secondsOf(roundTrip));
        fills.push_back(secondsOf([&] {
            Canvas c(plain, width, height);
            c.setFillColor({0.2, 0.3, 0.4, 1});
            c.fillRect({0, 0, double(width), double(height)});
            benchmark::DoNotOptimize(plain.data());
        }));
        double step = 0;
        times.push_back(secondsOf([&] {
            step = secondsOf([&] {
                if (slider->value() == slider->maximum())
                    direction = -1;
                else if (slider->value() == slider->minimum())
                    direction = 1;
                slider->triggerAction(direction > 0 ? QAbstractSlider::SliderSingleStepAdd
                                                    : QAbstractSlider::SliderSingleStepSub);
                QCoreApplication::processEvents();
            });
            benchmark::DoNotOptimize(f.model->previewImage(width, height, t));
        }));
        steps.push_back(step);
        toFill.push_back(times.back() / std::max(fills.back(), 1e-9));
        // The next frame of the same renderer, for comparison: what playback costs per frame.
        again.push_back(
            secondsOf([&] { benchmark::DoNotOptimize(f.model->previewImage(width, height, t + 1.0 / 60)); }));
    }
    slider->setSliderDown(false);
    report(state, times, refs);
    // The step alone: the document written, revalidated, the renderer built and the form updated.
    state.counters["step_ms"] = median(steps) * 1000;
    state.counters["next_frame_ms"] = median(again) * 1000;
    state.counters["fill_ms"] = median(fills) * 1000;
    state.counters["x_fill"] = median(toFill);
    // 60 frames per second leave 16.7 ms for each step with its frame.
    state.counters["budget_share"] = median(times) / (1.0 / 60.0);
}

void ShadowBlurSlider(benchmark::State& state) {
    const auto sample = SelfTest::sample("04_kontur_schatten");
    SliderStep(state, sample->config, [](SettingsView& v) { return v.shadowSection()->sliders()[1]; });
}

void LineWidthSlider(benchmark::State& state) {
    ChartConfig c = ChartConfig::defaults(ChartKind::area);
    c.shadow.enabled = true;
    SliderStep(state, c, [](SettingsView& v) { return v.lineSection()->lineWidth(); });
}

} // namespace

BENCHMARK(Keystroke)->Iterations(400)->Unit(benchmark::kMillisecond);
BENCHMARK(ShadowBlurSlider)->Arg(960)->Arg(1920)->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(LineWidthSlider)->Arg(960)->Arg(1920)->Iterations(200)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Fonts::registerBundled();
    QApplication app(argc, argv);
    Theme::install(app);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

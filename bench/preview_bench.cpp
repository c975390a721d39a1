// Frame rate of the live preview in the real window (run under Xvfb: xvfb-run -a -s "-screen 0
// 2560x1600x24" build/bin/preview_bench). The window shows the sample whose frames cost the most
// at 1920 × 1080 and a preview whose bitmap is 1920 pixels wide; for 10 s of playback, and again
// for 10 s of dragging the time slider, it counts the preview frames painted, the longest gap
// between two of them and the share of the main thread spent painting them. The reference of the
// same run is the clock: a preview that keeps up paints one frame per clock step (ratio 1.0), and
// for the drag, one per slider step.
#include "app/app_model.h"
#include "export/self_test_cases.h"
#include "model/validation.h"
#include "render/chart_factory.h"
#include "render/fonts.h"
#include "ui/content_view.h"
#include "ui/editor_view.h"
#include "ui/main_window.h"
#include "ui/preview_view.h"
#include "ui/theme.h"
#include "ui/transport_bar.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>

using namespace kelvaron;

namespace {

// Times every paint of one widget: the filter runs the widget's own paint inside the same event.
class PaintTimer : public QObject {
public:
    explicit PaintTimer(QWidget* widget) : widget_(widget) { widget->installEventFilter(this); }
    void reset() {
        paints_ = 0;
        busy_ = 0;
        longestGap_ = 0;
        last_.reset();
    }
    long long paints() const { return paints_; }
    double busySeconds() const { return busy_; }
    double longestGapSeconds() const { return longestGap_; }

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (object != widget_ || event->type() != QEvent::Paint || inside_) return false;
        inside_ = true;
        const auto start = std::chrono::steady_clock::now();
        static_cast<QObject*>(widget_)->event(event);
        const auto end = std::chrono::steady_clock::now();
        inside_ = false;
        busy_ += std::chrono::duration<double>(end - start).count();
        if (last_) longestGap_ = std::max(longestGap_, std::chrono::duration<double>(end - *last_).count());
        last_ = end;
        ++paints_;
        return true;
    }

private:
    QWidget* widget_;
    bool inside_ = false;
    long long paints_ = 0;
    double busy_ = 0;
    double longestGap_ = 0;
    std::optional<std::chrono::steady_clock::time_point> last_;
};

// The sample whose frames take longest to draw at 1920 × 1080 (mean over the timeline).
std::string heaviestSample() {
    std::string heaviest;
    double worst = -1;
    Bitmap bitmap(1920, 1080);
    for (const SelfTest::Sample& s : SelfTest::cases()) {
        const Validation v = s.config.validate();
        if (!v.parsed) continue;
        auto renderer = ChartFactory::renderer(s.config, *v.parsed, CanvasFormat::landscape);
        const double total = s.config.buildDuration + s.config.holdDuration;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 12; ++i) renderer->render(bitmap, 1920, 1080, total * i / 11, true);
        const double mean =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / 12;
        if (mean > worst) {
            worst = mean;
            heaviest = s.name;
        }
    }
    std::fprintf(stderr, "heaviest sample: %s (%.1f ms per 1920 × 1080 frame alone)\n", heaviest.c_str(),
                 worst * 1000);
    return heaviest;
}

struct Session {
    std::unique_ptr<AppModel> model;
    std::unique_ptr<MainWindow> window;
    PreviewView* preview = nullptr;
    TransportBar* transport = nullptr;
    std::unique_ptr<PaintTimer> timer;
};

Session& session() {
    static Session s = [] {
        Session made;
        const auto sample = SelfTest::sample(heaviestSample());
        made.model = std::make_unique<AppModel>(QStringList{QStringLiteral("preview_bench")});
        made.model->open(sample->config.kind);
        made.model->setFormat(CanvasFormat::landscape);
        made.model->setConfig(sample->config);
        made.window = std::make_unique<MainWindow>(*made.model);
        made.window->resize(2440, 1400);
        made.window->show();
        if (!QTest::qWaitForWindowExposed(made.window.get())) std::fputs("window not exposed\n", stderr);
        EditorView* editor = made.window->content()->editor();
        made.preview = editor->previewView();
        made.transport = editor->transportBar();
        made.timer = std::make_unique<PaintTimer>(made.preview);
        QTest::qWait(500);
        const PreviewSizing sizing = made.preview->sizing();
        std::fprintf(stderr, "preview bitmap %d × %d at %.2f pixels per point\n", sizing.pixelWidth,
                     sizing.pixelHeight, made.preview->devicePixelRatioF());
        return made;
    }();
    return s;
}

void report(benchmark::State& state, const PaintTimer& t, double seconds, long long steps) {
    state.counters["frames_per_s"] = double(t.paints()) / seconds;
    state.counters["frames_per_step"] = steps > 0 ? double(t.paints()) / double(steps) : 0;
    state.counters["longest_gap_ms"] = t.longestGapSeconds() * 1000;
    state.counters["paint_share"] = t.busySeconds() / seconds;
    state.counters["paint_ms_per_frame"] = t.paints() > 0 ? t.busySeconds() * 1000 / double(t.paints()) : 0;
}

void Playing(benchmark::State& state) {
    Session& s = session();
    Playback& clock = s.model->playback();
    clock.setLoop(true);
    for (auto _ : state) {
        long long steps = 0;
        auto counter = QObject::connect(&clock, &Playback::timeChanged, [&] { ++steps; });
        clock.restart();
        s.timer->reset();
        QElapsedTimer wall;
        wall.start();
        QTest::qWait(10000);
        const double seconds = wall.nsecsElapsed() / 1e9;
        QObject::disconnect(counter);
        state.SetIterationTime(seconds);
        report(state, *s.timer, seconds, steps);
    }
}

void DraggingTheSlider(benchmark::State& state) {
    Session& s = session();
    QSlider* slider = s.transport->slider();
    for (auto _ : state) {
        s.model->playback().restart();
        QTest::qWait(200);
        // Press on the handle, then move it back and forth at 60 steps per second for 10 s.
        const QPoint start(8, slider->height() / 2);
        QTest::mousePress(slider, Qt::LeftButton, {}, start);
        s.timer->reset();
        long long steps = 0;
        QElapsedTimer wall;
        wall.start();
        QTimer mover;
        mover.setTimerType(Qt::PreciseTimer);
        QObject::connect(&mover, &QTimer::timeout, [&] {
            ++steps;
            const int span = slider->width() - 16;
            const int phase = int(steps % 240);
            const int x = 8 + span * (phase < 120 ? phase : 240 - phase) / 120;
            QMouseEvent move(QEvent::MouseMove, QPointF(x, start.y()),
                             slider->mapToGlobal(QPointF(x, start.y())), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(slider, &move);
        });
        mover.start(16);
        QTest::qWait(10000);
        mover.stop();
        const double seconds = wall.nsecsElapsed() / 1e9;
        QTest::mouseRelease(slider, Qt::LeftButton, {}, start);
        state.SetIterationTime(seconds);
        report(state, *s.timer, seconds, steps);
    }
}

} // namespace

BENCHMARK(Playing)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(DraggingTheSlider)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    Fonts::registerBundled();
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::fputs("preview_bench needs a display: run it under xvfb-run.\n", stderr);
        return 1;
    }
    QApplication app(argc, argv);
    Theme::install(app);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    session() = Session{};
    return 0;
}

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
#include <QPainter>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>

using namespace kelvaron;

namespace {

// CPU time of the calling thread: unlike wall time, it does not count the waits of a loaded machine.
double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Times every paint of one widget: the filter runs the widget's own paint inside the same event.
class PaintTimer : public QObject {
public:
    explicit PaintTimer(QWidget* widget) : widget_(widget) { widget->installEventFilter(this); }
    void reset() {
        helperAtReset_ = static_cast<PreviewView*>(widget_)->framesFromHelper();
        paints_ = 0;
        busy_ = 0;
        busyCpu_ = 0;
        longestGap_ = 0;
        last_.reset();
    }
    long long paints() const { return paints_; }
    long long helperAtReset() const { return helperAtReset_; }
    double busySeconds() const { return busy_; }
    double busyCpuSeconds() const { return busyCpu_; }
    double longestGapSeconds() const { return longestGap_; }

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (object != widget_ || event->type() != QEvent::Paint || inside_) return false;
        inside_ = true;
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = threadCpuSeconds();
        static_cast<QObject*>(widget_)->event(event);
        const auto end = std::chrono::steady_clock::now();
        inside_ = false;
        busy_ += std::chrono::duration<double>(end - start).count();
        busyCpu_ += threadCpuSeconds() - cpuStart;
        if (last_) longestGap_ = std::max(longestGap_, std::chrono::duration<double>(end - *last_).count());
        last_ = end;
        ++paints_;
        return true;
    }

private:
    QWidget* widget_;
    bool inside_ = false;
    long long paints_ = 0;
    long long helperAtReset_ = 0;
    double busy_ = 0;
    double busyCpu_ = 0;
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
        const double total = s.config.totalDuration();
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
        // Big enough for a 1920-pixel bitmap at scale 1; PREVIEW_BENCH_WINDOW=WxH picks another size
        // (e.g. the default 1400x840 at QT_SCALE_FACTOR=2).
        QSize size(2440, 1400);
        const QStringList wanted = qEnvironmentVariable("PREVIEW_BENCH_WINDOW").split(QLatin1Char('x'));
        if (wanted.size() == 2) size = QSize(wanted[0].toInt(), wanted[1].toInt());
        made.window->resize(size);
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

// `cpu` is the main thread's CPU time over the run.
void report(benchmark::State& state, const PaintTimer& t, double seconds, double cpu, long long steps) {
    state.counters["frames_per_s"] = double(t.paints()) / seconds;
    state.counters["helper_share"] =
        t.paints() > 0
            ? double(session().preview->framesFromHelper() - t.helperAtReset()) / double(t.paints())
            : 0;
    state.counters["main_cpu_share"] = cpu / seconds;
    state.counters["main_cpu_ms_per_frame"] = t.paints() > 0 ? cpu * 1000 / double(t.paints()) : 0;
    state.counters["paint_cpu_ms_per_frame"] =
        t.paints() > 0 ? t.busyCpuSeconds() * 1000 / double(t.paints()) : 0;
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
        const double cpu0 = threadCpuSeconds();
        QTest::qWait(10000);
        const double seconds = wall.nsecsElapsed() / 1e9;
        const double cpu = threadCpuSeconds() - cpu0;
        QObject::disconnect(counter);
        state.SetIterationTime(seconds);
        report(state, *s.timer, seconds, cpu, steps);
    }
}

void DraggingTheSlider(benchmark::State& state) {
    Session& s = session();
    QSlider* slider = s.transport->slider();
    for (auto _ : state) {
        s.model->playback().seek(0);
        QTest::qWait(200);
        // Press on the handle, then move it back and forth at 60 steps per second for 10 s.
        QStyleOptionSlider option;
        option.initFrom(slider);
        option.orientation = Qt::Horizontal;
        option.minimum = slider->minimum();
        option.maximum = slider->maximum();
        option.sliderPosition = option.sliderValue = slider->value();
        option.subControls = QStyle::SC_All;
        const QRect handle =
            slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
        const QPoint start = handle.center();
        QTest::mousePress(slider, Qt::LeftButton, {}, start);
        if (!slider->isSliderDown()) std::fputs("the press missed the slider's handle\n", stderr);
        s.timer->reset();
        long long steps = 0;
        QElapsedTimer wall;
        wall.start();
        const double cpu0 = threadCpuSeconds();
        QTimer mover;
        mover.setTimerType(Qt::PreciseTimer);
        QObject::connect(&mover, &QTimer::timeout, [&] {
            ++steps;
            const int span = slider->width() - 16;
            const int phase = int(steps % 240);
            const int x = start.x() + span * (phase < 120 ? phase : 240 - phase) / 120;
            QMouseEvent move(QEvent::MouseMove, QPointF(x, start.y()),
                             slider->mapToGlobal(QPointF(x, start.y())), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(slider, &move);
        });
        mover.start(16);
        QTest::qWait(10000);
        mover.stop();
        const double seconds = wall.nsecsElapsed() / 1e9;
        const double cpu = threadCpuSeconds() - cpu0;
        QTest::mouseRelease(slider, Qt::LeftButton, {}, start);
        state.SetIterationTime(seconds);
        report(state, *s.timer, seconds, cpu, steps);
    }
}

// The parts of one preview paint, each alone: drawing the frame, and showing a drawn frame onto a
// window-sized surface as the preview does (the model's bitmap wrapped with alpha, or as opaque
// pixels; at a whole-pixel place, at a half-pixel place, and scaled down smoothly).
void FrameParts(benchmark::State& state) {
    Session& s = session();
    const int part = int(state.range(0));
    QImage surface(2440, 1300, QImage::Format_ARGB32_Premultiplied);
    surface.fill(Qt::gray);
    const auto drawn = s.model->previewImage(1920, 1080, s.model->playback().total());
    const QImage frame(drawn->data(), drawn->width(), drawn->height(), drawn->stride(),
                       part == 2 ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    double t = 0;
    for (auto _ : state) {
        if (part == 0) {
            t = std::fmod(t + 1 / 60.0, s.model->playback().total());
            benchmark::DoNotOptimize(s.model->previewImage(1920, 1080, t));
            continue;
        }
        QPainter p(&surface);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        if (part <= 2) p.drawImage(QPointF(100, 100), frame);
        if (part == 3) p.drawImage(QPointF(100.5, 100.5), frame);
        if (part == 4) p.drawImage(QRectF(100.5, 100.5, 1352, 760.5), frame);
    }
    static const char* names[] = {"render", "show_alpha", "show_opaque", "show_halfpixel", "show_scaled"};
    state.SetLabel(names[part]);
}

} // namespace

BENCHMARK(FrameParts)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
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

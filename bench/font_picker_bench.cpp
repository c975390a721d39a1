// Cost of the font list with 2,000 families: opening the popup (shown, laid out and its visible rows
// painted) and typing one search letter (the list filtered and repainted). The reference of the same
// run is an empty round trip through the event loop, measured between the timed iterations; the
// medians of the times and of the per-iteration ratios are reported. The families are the installed
// ones repeated under numbered names, so the rows are set in real faces as on a machine full of fonts.
// Runs on the offscreen platform unless a display is set (xvfb-run -a build/bin/font_picker_bench).
#include "app/app_model.h"
#include "render/fonts.h"
#include "ui/font_picker.h"
#include "ui/theme.h"

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

using namespace kelvaron;

namespace {

using Clock = std::chrono::steady_clock;

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
    return v[v.size() / 2];
}

double secondsOf(const std::function<void()>& f) {
    const auto start = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void roundTrip() {
    QTimer::singleShot(0, [] {});
    QCoreApplication::processEvents();
}

void report(benchmark::State& state, const std::vector<double>& times, const std::vector<double>& refs) {
    std::vector<double> ratios;
    for (size_t i = 0; i < times.size() && i < refs.size(); ++i)
        ratios.push_back(times[i] / std::max(refs[i], 1e-9));
    state.counters["median_ms"] = median(times) * 1000;
    state.counters["ref_ms"] = median(refs) * 1000;
    state.counters["ratio"] = median(ratios);
}

std::vector<FontFamily> manyFamilies(size_t count) {
    std::vector<FontFamily> installed;
    {
        std::lock_guard guard(Fonts::lock());
        installed = Fonts::loadCatalog();
    }
    std::vector<FontFamily> list;
    list.reserve(count);
    for (size_t i = 0; list.size() < count; ++i) {
        FontFamily f = installed[i % installed.size()];
        // Numbered shown names, real family names: every row is drawn in an installed face.
        if (i >= installed.size()) f.displayName += " " + std::to_string(i);
        list.push_back(std::move(f));
    }
    return list;
}

struct Picker {
    std::unique_ptr<AppModel> model;
    std::unique_ptr<FontPickerRow> row;
};

Picker makePicker() {
    Picker p;
    p.model = std::make_unique<AppModel>(QStringList{QStringLiteral("kelvaron")});
    p.model->open(ChartKind::bar);
    p.row = std::make_unique<FontPickerRow>(*p.model, 100);
    p.row->show();
    p.row->state().setFamilies(manyFamilies(2000));
    QCoreApplication::processEvents();
    return p;
}

void OpenPopup(benchmark::State& state) {
    Picker p = makePicker();
    std::vector<double> times, refs;
    for (auto _ : state) {
        refs.push_back(secondsOf(roundTrip));
        times.push_back(secondsOf([&] {
            p.row->state().setShowPicker(true);
            p.row->familyList()->listView()->viewport()->repaint();
            QCoreApplication::processEvents();
        }));
        p.row->state().setShowPicker(false);
        QCoreApplication::processEvents();
    }
    if (p.row->familyList()->familyModel()->rowCount() != 2000) state.SkipWithError("the list lost families");
    report(state, times, refs);
}

void TypeSearchLetter(benchmark::State& state) {
    Picker p = makePicker();
    p.row->state().setShowPicker(true);
    QCoreApplication::processEvents();
    QLineEdit* field = p.row->familyList()->searchField();
    std::vector<double> times, refs;
    bool letter = true;
    for (auto _ : state) {
        refs.push_back(secondsOf(roundTrip));
        times.push_back(secondsOf([&] {
            if (letter)
                QTest::keyClick(field, Qt::Key_S);
            else
                QTest::keyClick(field, Qt::Key_Backspace);
            p.row->familyList()->listView()->viewport()->repaint();
            QCoreApplication::processEvents();
        }));
        letter = !letter;
    }
    report(state, times, refs);
}

} // namespace

BENCHMARK(OpenPopup)->Iterations(100)->Unit(benchmark::kMillisecond);
BENCHMARK(TypeSearchLetter)->Iterations(200)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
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

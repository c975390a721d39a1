// The child processes of the application-model tests, started by the test program on itself
// (tests/app/main.cpp): a save loop for the kill test, a program that quits during an export, and
// programs that wait for a termination signal after an edit, during an export or while quitting.
#include "app/app_model.h"
#include "app/quit_on_signals.h"

#include <QCoreApplication>
#include <cstdio>
#include <filesystem>
#include <thread>

using namespace kelvaron;

namespace {

// Saves edited documents in a loop and reports each number after its save has been written.
int runSaveLoop() {
    AppModel model({"kelvaron"});
    for (int n = 1;; ++n) {
        ChartConfig c = model.config();
        c.headline = "Stand " + std::to_string(n);
        model.setConfig(c);
        // A save that outlasts its usual wait (a busy disk) goes on in the background; this loop
        // reports a number only once it is on disk.
        model.saveNow(std::chrono::seconds(60));
        std::printf("%d\n", n);
        std::fflush(stdout);
    }
}

// Leaves an edit pending, starts a long export and quits the event loop at its first progress, as
// closing the window does. Exits with 0 when the quit has ended the export, removed its file and
// left no export behind.
int runQuitWhileExporting() {
    const std::filesystem::path file = qEnvironmentVariable("KELVARON_APP_TEST_FILE").toStdString();
    AppModel model({"kelvaron"});
    ChartConfig c = model.config();
    c.headline = "Beim Beenden";
    c.holdDuration = 20;
    model.setConfig(c);
    model.setExportSettings(
        {ExportCodec::prores422HQ, ExportResolution::hd720, FrameRate::fps25, AlphaMode::straight});
    QObject::connect(&model, &AppModel::exportProgressChanged, [&] {
        if (model.exportProgress().value_or(0) > 0) QCoreApplication::quit();
    });
    model.startExport(file);
    QCoreApplication::exec();
    if (std::filesystem::exists(file)) {
        std::fputs("the partial file is still there\n", stderr);
        return 3;
    }
    return 0;
}

void say(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// Quits on a termination signal as the program does. "signal-after-edit" leaves an edit pending and
// says "edited"; "signal-during-export" says "exporting" at the export's first progress (to the file
// KELVARON_APP_TEST_FILE); "signal-while-quitting" says "ready" and, once a signal made it quit, takes
// its time, saying "quitting", so that a second signal arrives while it quits. Exits with the event
// loop's status.
int runUntilSignal(const QString& mode) {
    QuitOnSignals quitOnSignals([] { QCoreApplication::quit(); });
    AppModel model({"kelvaron"});
    // Lives as long as the event loop: the progress handler below reads it.
    bool told = false;
    if (mode == "signal-after-edit") {
        ChartConfig c = model.config();
        c.headline = "Vor dem Abmelden";
        model.setConfig(c);
        say("edited");
    } else if (mode == "signal-during-export") {
        ChartConfig c = model.config();
        c.holdDuration = 20;
        model.setConfig(c);
        model.setExportSettings(
            {ExportCodec::prores422HQ, ExportResolution::hd720, FrameRate::fps25, AlphaMode::straight});
        QObject::connect(&model, &AppModel::exportProgressChanged, [&] {
            if (model.exportProgress().value_or(0) > 0 && !told) told = true, say("exporting");
        });
        model.startExport(qEnvironmentVariable("KELVARON_APP_TEST_FILE").toStdString());
    } else {
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] {
            say("quitting");
            std::this_thread::sleep_for(std::chrono::seconds(60));
        });
        say("ready");
    }
    return QCoreApplication::exec();
}

} // namespace

int runTestChild(const QString& mode) {
    if (mode.startsWith("signal-")) return runUntilSignal(mode);
    if (mode == "save-loop") return runSaveLoop();
    if (mode == "quit-while-exporting") return runQuitWhileExporting();
    std::fprintf(stderr, "unknown child mode %s\n", qPrintable(mode));
    return 2;
}

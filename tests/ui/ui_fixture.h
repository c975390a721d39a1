// A fresh application model and main window for a window test, on settings that no earlier test left.
#pragma once

#include "app/app_model.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QSettings>
#include <QTest>
#include <memory>

namespace kelvaron::testing {

inline void clearSettings() {
    QSettings store(QStringLiteral("Kelvaron"), QStringLiteral("Kelvaron"));
    store.clear();
    store.sync();
}

struct WindowFixture {
    std::unique_ptr<AppModel> model;
    std::unique_ptr<MainWindow> window;

    explicit WindowFixture(QStringList arguments = {QStringLiteral("kelvaron")}) {
        clearSettings();
        model = std::make_unique<AppModel>(arguments);
        window = std::make_unique<MainWindow>(*model);
        window->show();
        settle();
    }
    ~WindowFixture() {
        window.reset();
        model.reset();
    }
    // Lets queued calls, layouts and paints run.
    static void settle() {
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }
};

} // namespace kelvaron::testing

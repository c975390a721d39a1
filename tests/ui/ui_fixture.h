// A fresh application model and main window for a window test, on settings that no earlier test left.
#pragma once

#include "app/app_model.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QSettings>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace kelvaron::testing {

inline void clearSettings() {
    QSettings store(QStringLiteral("Kelvaron"), QStringLiteral("Kelvaron"));
    store.clear();
    store.sync();
}

// Waits until every call and event queued before this one has been delivered, and what those queued
// in turn: queued calls run in the order they were queued, so a call queued behind them marks the
// point. No time is involved; the bound only ends a wait that would otherwise hang.
[[nodiscard]] inline bool drainQueue(int boundMs = 30000) {
    QObject marker;
    int rounds = 0;
    std::function<void()> mark = [&] {
        if (++rounds < 2) QMetaObject::invokeMethod(&marker, mark, Qt::QueuedConnection);
    };
    QMetaObject::invokeMethod(&marker, mark, Qt::QueuedConnection);
    return QTest::qWaitFor([&] { return rounds >= 2; }, boundMs);
}

struct WindowFixture {
    std::unique_ptr<AppModel> model;
    std::unique_ptr<MainWindow> window;

    explicit WindowFixture(QStringList arguments = {QStringLiteral("kelvaron")}) {
        clearSettings();
        model = std::make_unique<AppModel>(arguments);
        window = std::make_unique<MainWindow>(*model);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get(), 30000))
            ADD_FAILURE() << "the window did not come on screen";
        if (!drainQueue()) ADD_FAILURE() << "the window's queued calls did not run";
    }
    ~WindowFixture() {
        window.reset();
        model.reset();
    }
    // Lets queued calls, layouts and paints run (and deferred deletions happen); a failure of the
    // test when they did not within the bound.
    static void settle() {
        if (!drainQueue()) ADD_FAILURE() << "the queued calls did not run";
    }
};

} // namespace kelvaron::testing

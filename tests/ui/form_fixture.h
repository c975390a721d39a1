// The settings form on a fresh application model, with an empty store for every test.
#pragma once

#include "app/app_model.h"
#include "ui/settings_view.h"

#include <QSettings>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace kelvaron::testing {

class FormTest : public ::testing::Test {
protected:
    void SetUp() override {
        {
            QSettings store(QStringLiteral("Kelvaron"), QStringLiteral("Kelvaron"));
            store.clear();
            store.sync();
        }
        model = std::make_unique<AppModel>(QStringList{QStringLiteral("kelvaron")});
        view = std::make_unique<SettingsView>(*model);
        view->resize(420, 900);
    }
    void TearDown() override {
        view.reset();
        model.reset();
    }

    // Opens the default document of a kind, changed by `change`, as the model's document.
    void show(ChartKind kind, const std::function<void(ChartConfig&)>& change = {}) {
        ChartConfig c = ChartConfig::defaults(kind);
        if (change) change(c);
        model->setConfig(c);
    }
    // Whether the widget shows when the form does.
    bool visible(const QWidget* w) const { return w && w->isVisibleTo(view.get()); }

    std::unique_ptr<AppModel> model;
    std::unique_ptr<SettingsView> view;
};

} // namespace kelvaron::testing

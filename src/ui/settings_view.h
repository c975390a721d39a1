// SettingsView: the editor's left pane, the vertically scrolling settings form of the open chart.
#pragma once

#include <QWidget>

namespace kelvaron {

class AppModel;

class SettingsView : public QWidget {
    Q_OBJECT
public:
    explicit SettingsView(AppModel& model, QWidget* parent = nullptr);

private:
    AppModel& model_;
};

} // namespace kelvaron

// ExportSheet: the window-modal dialog in which the user chooses the video settings and exports.
#pragma once

#include <QDialog>

namespace kelvaron {

class AppModel;

class ExportSheet : public QDialog {
    Q_OBJECT
public:
    ExportSheet(AppModel& model, QWidget* parent);

private:
    AppModel& model_;
};

} // namespace kelvaron

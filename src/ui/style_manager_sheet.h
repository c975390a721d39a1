// StyleManagerSheet: the window-modal dialog that lists the style templates and manages them.
#pragma once

#include <QDialog>

namespace kelvaron {

class AppModel;

class StyleManagerSheet : public QDialog {
    Q_OBJECT
public:
    StyleManagerSheet(AppModel& model, QWidget* parent);

private:
    AppModel& model_;
};

} // namespace kelvaron

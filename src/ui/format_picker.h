// FormatPicker: the segmented choice of the canvas format (landscape 16:9, portrait 9:16), full with
// icons on the start page and compact in the editor's toolbar. It edits AppModel::format.
#pragma once

#include "model/chart_config.h"

#include <QWidget>

class QButtonGroup;
class QToolButton;

namespace kelvaron {

class AppModel;

class FormatPicker : public QWidget {
    Q_OBJECT
public:
    FormatPicker(AppModel& model, bool compact, QWidget* parent = nullptr);

    bool compact() const { return compact_; }
    // The option button of a format (for tests and the snapshot of the look).
    QToolButton* button(CanvasFormat format) const;

    // The option texts: "Querformat 16:9" / "Hochformat 9:16", compact "16:9" / "9:16".
    static QString label(CanvasFormat format, bool compact);

protected:
    void changeEvent(QEvent* event) override;

private:
    void showModelFormat();
    void showChosen();
    void updateIcons();

    AppModel& model_;
    bool compact_;
    QButtonGroup* group_;
};

} // namespace kelvaron

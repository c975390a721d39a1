// The section "Texte": headline, legend or category labels, values, unit and source line, with the
// font row at its top.
#pragma once

#include "ui/settings/bindings.h"
#include "ui/settings/form_section.h"

class QCheckBox;
class QLineEdit;
class QVBoxLayout;

namespace kelvaron::form {

class TextSection : public FormSection {
    Q_OBJECT
public:
    explicit TextSection(AppModel& model, QWidget* parent = nullptr);
    void refresh() override;

    // The place of the font row, the first row of the section. The row is a widget of its own
    // (it may hold several lines: the family, then one face per text role); it fills the width of
    // the section and can align its labels with labelColumnHint().
    void setFontRow(QWidget* row);
    QWidget* fontRow() const { return fontRow_; }

    QCheckBox* showHeadline() const { return showHeadline_; }
    QLineEdit* headline() const { return headline_; }
    QCheckBox* showLegend() const { return showLegend_; }
    ToneLabel* legendNote() const { return legendNote_; }
    QCheckBox* showLabels() const { return showLabels_; }
    QCheckBox* showValues() const { return showValues_; }
    QLineEdit* unit() const { return unit_; }
    QCheckBox* showSource() const { return showSource_; }
    QLineEdit* source() const { return source_; }

private:
    Bindings bind_;
    QWidget* fontSlot_ = nullptr;
    QVBoxLayout* fontSlotLayout_ = nullptr;
    QWidget* fontRow_ = nullptr;
    QCheckBox* showHeadline_ = nullptr;
    QLineEdit* headline_ = nullptr;
    QCheckBox* showLegend_ = nullptr;
    ToneLabel* legendNote_ = nullptr;
    QCheckBox* showLabels_ = nullptr;
    QCheckBox* showValues_ = nullptr;
    QLineEdit* unit_ = nullptr;
    QCheckBox* showSource_ = nullptr;
    QLineEdit* source_ = nullptr;
};

} // namespace kelvaron::form

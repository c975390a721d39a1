// The settings form of the editor: one vertically scrolling column of always-open sections that
// edit the open document. The sections are built once; every change the model publishes brings
// them up to date in place, so the field being typed in, a slider being dragged and the scroll
// position are never disturbed by the form itself.
#pragma once

#include <QWidget>
#include <vector>

class QToolButton;
class QScrollArea;
class QVBoxLayout;

namespace kelvaron {

class AppModel;

namespace form {
class AnimationSection;
class BackgroundSection;
class BarSection;
class DataSection;
class DonutSection;
class FormSection;
class LineSection;
class OutlineSection;
class PieSection;
class ShadowSection;
class TextSection;
} // namespace form

class SettingsView : public QWidget {
    Q_OBJECT
public:
    explicit SettingsView(AppModel& model, QWidget* parent = nullptr);

    // The first section of the form, above the data rows (the style section). The view keeps the
    // section's place; the section brings itself up to date from the model.
    void setStyleSection(QWidget* section);
    // The section "Texte", whose setFontRow() takes the font row.
    form::TextSection* textSection() const { return text_; }
    // The width of the label column shared by all sections, for rows added from outside.
    int labelColumnWidth() const { return labelColumnWidth_; }

    // Brings every section up to date with the model's document and validation.
    void refresh();

    QScrollArea* scrollArea() const { return scroll_; }
    form::DataSection* dataSection() const { return data_; }
    form::AnimationSection* animationSection() const { return animation_; }
    form::PieSection* pieSection() const { return pie_; }
    form::DonutSection* donutSection() const { return donut_; }
    form::BarSection* barSection() const { return bar_; }
    form::LineSection* lineSection() const { return line_; }
    form::OutlineSection* outlineSection() const { return outline_; }
    form::ShadowSection* shadowSection() const { return shadow_; }
    form::BackgroundSection* backgroundSection() const { return background_; }
    QToolButton* resetButton() const { return reset_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void alignLabelColumns();

    AppModel& model_;
    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* styleSlot_ = nullptr;
    QWidget* styleSection_ = nullptr;
    form::DataSection* data_ = nullptr;
    form::TextSection* text_ = nullptr;
    form::AnimationSection* animation_ = nullptr;
    form::PieSection* pie_ = nullptr;
    form::DonutSection* donut_ = nullptr;
    form::BarSection* bar_ = nullptr;
    form::LineSection* line_ = nullptr;
    form::OutlineSection* outline_ = nullptr;
    form::ShadowSection* shadow_ = nullptr;
    form::BackgroundSection* background_ = nullptr;
    QToolButton* reset_ = nullptr;
    std::vector<form::FormSection*> sections_;
    int labelColumnWidth_ = 0;
};

} // namespace kelvaron

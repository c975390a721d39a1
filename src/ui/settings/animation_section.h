// The section "Animation": how the chart builds up, build and hold durations and the clip length.
#pragma once

#include "ui/settings/bindings.h"
#include "ui/settings/form_section.h"

class QComboBox;

namespace kelvaron::form {

class SegmentedPicker;
class SliderRow;

// "5,0 s": build plus hold duration with one decimal and an ordinary space before the unit.
QString clipLengthText(const ChartConfig& config);

class AnimationSection : public FormSection {
    Q_OBJECT
public:
    explicit AnimationSection(AppModel& model, QWidget* parent = nullptr);
    void refresh() override;

    QComboBox* buildMode() const { return buildMode_; }
    SegmentedPicker* barBuild() const { return barBuild_; }
    SliderRow* buildDuration() const { return buildDuration_; }
    SliderRow* holdDuration() const { return holdDuration_; }
    QLabel* clipLength() const { return clipLength_; }

private:
    Bindings bind_;
    QComboBox* buildMode_ = nullptr;
    SegmentedPicker* barBuild_ = nullptr;
    SliderRow* buildDuration_ = nullptr;
    SliderRow* holdDuration_ = nullptr;
    QLabel* clipLength_ = nullptr;
};

} // namespace kelvaron::form

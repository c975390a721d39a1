// The look sections of every chart kind: "Kontur", "Schatten" and "Hintergrund".
#pragma once

#include "ui/settings/bindings.h"
#include "ui/settings/form_section.h"

// Three form sections share one shape: controls sit in raw pointers beside a Bindings member, and
// refresh() overrides the one from FormSection. The accessors are const but hand out the live
// widgets, so callers can change them. The pointers start as null and carry no ownership in their
// type.
class QCheckBox;

namespace kelvaron::form {

// These are used only as pointers here, so forward declarations are enough; Bindings is held by
// value and needs its full header.
class ColorWell;
class SegmentedPicker;
class SliderRow;

// "Auf der Torte", "Auf den Säulen", …: the switch of the shadow under the chart's shapes.
QString shadowShapesTitle(ChartKind kind);

class OutlineSection : public FormSection {
    Q_OBJECT
public:
    explicit OutlineSection(AppModel& model, QWidget* parent = nullptr);
    void refresh() override;
    QCheckBox* enabled() const { return enabled_; }
    ColorWell* color() const { return color_; }
    SliderRow* width() const { return width_; }

private:
    // As a member, it is destroyed before the widget base class deletes the remaining child
    // widgets.
    Bindings bind_;
    QCheckBox* enabled_ = nullptr;
    ColorWell* color_ = nullptr;
    SliderRow* width_ = nullptr;
};

class ShadowSection : public FormSection {
    Q_OBJECT
public:
    explicit ShadowSection(AppModel& model, QWidget* parent = nullptr);
    void refresh() override;
    QCheckBox* enabled() const { return enabled_; }
    QCheckBox* onShapes() const { return onShapes_; }
    QCheckBox* onTexts() const { return onTexts_; }
    ColorWell* color() const { return color_; }
    // Returns a reference to the member, not a copy, so it must not outlive the section.
    const std::vector<SliderRow*>& sliders() const { return sliders_; }

private:
    Bindings bind_;
    QCheckBox* enabled_ = nullptr;
    QCheckBox* onShapes_ = nullptr;
    QCheckBox* onTexts_ = nullptr;
    ColorWell* color_ = nullptr;
    std::vector<SliderRow*> sliders_;
};

class BackgroundSection : public FormSection {
    Q_OBJECT
public:
    explicit BackgroundSection(AppModel& model, QWidget* parent = nullptr);
    void refresh() override;
    SegmentedPicker* mode() const { return mode_; }
    ColorWell* color() const { return color_; }
    ToneLabel* lightNote() const { return lightNote_; }
    ToneLabel* transparentNote() const { return transparentNote_; }

private:
    Bindings bind_;
    SegmentedPicker* mode_ = nullptr;
    ColorWell* color_ = nullptr;
    ToneLabel* lightNote_ = nullptr;
    ToneLabel* transparentNote_ = nullptr;
};

} // namespace kelvaron::form

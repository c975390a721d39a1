// A numeric setting of the document edited with a slider and a number field side by side. The
// slider snaps to the row's step; a typed number is kept as typed, limited to the row's range.
#pragma once

#include "model/chart_config.h"

#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QSlider;

namespace kelvaron {

class AppModel;

namespace form {

class ToneLabel;

// What a slider row edits and how it shows it.
struct SliderArguments {
    QString title;
    double lower = 0; // range of the stored value
    double upper = 1;
    double step = 1;   // slider granularity in the stored unit
    QString unit;      // shown after the number, may be empty
    int decimals = 0;  // fraction digits of the number field
    double factor = 1; // the field shows value × factor (100 for fractions shown as percent)
};

// The value the slider writes for a raw slider value v: the nearest multiple of the step (halves
// away from zero), raised to the lower bound at or below it and lowered to the upper bound above it.
double snappedSliderValue(double v, const SliderArguments& args);
// The value a committed number t of the field writes: t ÷ factor, limited to the range the same way.
// It is not snapped: a number between two steps is kept.
double clampedFieldValue(double t, const SliderArguments& args);

class SliderRow : public QWidget {
    Q_OBJECT
public:
    using Getter = std::function<double(const ChartConfig&)>;
    using Setter = std::function<void(ChartConfig&, double)>;

    SliderRow(AppModel& model, SliderArguments args, Getter get, Setter set, QWidget* parent = nullptr);

    const QString& title() const { return args_.title; }
    const SliderArguments& arguments() const { return args_; }

    // Sets slider and field from the document. A slider being dragged and a field being typed in
    // are left alone.
    void refresh();

    // The text the number field shows for a stored value, in this row's locale.
    QString fieldText(double value) const;

    QSlider* slider() const { return slider_; }
    QLineEdit* field() const { return field_; }
    QLabel* unitLabel() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void sliderMoved(int position);
    void fieldCommitted();
    double storedValue() const;

    AppModel& model_;
    SliderArguments args_;
    Getter get_;
    Setter set_;
    int firstPosition_ = 0; // slider positions are multiples of the step: position p is p × step
    QSlider* slider_ = nullptr;
    QLineEdit* field_ = nullptr;
    ToneLabel* unit_ = nullptr;
};

} // namespace form
} // namespace kelvaron

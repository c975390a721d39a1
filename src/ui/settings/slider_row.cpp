// The slider row: snapping slider, clamping number field and unit.
#include "ui/settings/slider_row.h"

#include "ui/settings/config_edit.h"
#include "ui/settings/form_style.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QSignalBlocker>
#include <QSlider>
#include <cmath>

namespace kelvaron::form {

namespace {

double limited(double s, const SliderArguments& args) {
    if (s <= args.lower) return args.lower;
    if (s > args.upper) return args.upper;
    return s;
}

} // namespace

double snappedSliderValue(double v, const SliderArguments& args) {
    // std::round takes halves away from zero.
    return limited(args.step * std::round(v / args.step), args);
}

double clampedFieldValue(double t, const SliderArguments& args) {
    return limited(t / args.factor, args);
}

SliderRow::SliderRow(AppModel& model, SliderArguments args, Getter get, Setter set, QWidget* parent)
    : QWidget(parent), model_(model), args_(std::move(args)), get_(std::move(get)), set_(std::move(set)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    // The slider runs over whole steps: position p stands for the raw value p × step, which the
    // snapping setter then limits to the range (so a range end between two steps, as 1 with the
    // step 0.3, is reached by typing, not by the slider).
    const double eps = 1e-9;
    firstPosition_ = int(std::ceil(args_.lower / args_.step - eps));
    const int lastPosition = std::max(firstPosition_, int(std::floor(args_.upper / args_.step + eps)));
    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setRange(firstPosition_, lastPosition);
    slider_->setSingleStep(1);
    slider_->setPageStep(std::max(1, (lastPosition - firstPosition_) / 10));
    slider_->setTracking(true);
    slider_->setMinimumWidth(110);
    slider_->setAccessibleName(args_.title);
    layout->addWidget(slider_, 1);

    field_ = new QLineEdit(this);
    field_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    field_->setFixedWidth(52);
    field_->setFont(monospacedDigitsFont(field_->font()));
    field_->setAccessibleName(args_.title);
    layout->addWidget(field_);

    unit_ = new ToneLabel(args_.unit, this);
    unit_->setTone(TextTone::secondary);
    unit_->setFixedWidth(16);
    unit_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    layout->addWidget(unit_);

    connect(slider_, &QSlider::valueChanged, this, &SliderRow::sliderMoved);
    // A change that came from elsewhere while the slider was held shows once it is let go.
    connect(slider_, &QSlider::sliderReleased, this, &SliderRow::refresh);
    connect(field_, &QLineEdit::editingFinished, this, &SliderRow::fieldCommitted);
    refresh();
}

QLabel* SliderRow::unitLabel() const {
    return unit_;
}

double SliderRow::storedValue() const {
    return get_(model_.config());
}

QString SliderRow::fieldText(double value) const {
    QLocale loc = locale();
    loc.setNumberOptions(QLocale::OmitGroupSeparator);
    return loc.toString(value * args_.factor, 'f', args_.decimals);
}

void SliderRow::refresh() {
    const double value = storedValue();
    if (!slider_->isSliderDown()) {
        const int position =
            std::clamp(int(std::lround(value / args_.step)), slider_->minimum(), slider_->maximum());
        if (slider_->value() != position) {
            const QSignalBlocker blocker(slider_);
            slider_->setValue(position);
        }
    }
    // A field with an entry not yet committed keeps it.
    if (field_->hasFocus() && field_->isModified()) return;
    const QString text = fieldText(value);
    if (field_->text() != text) {
        field_->setText(text);
        field_->setModified(false);
    }
}

void SliderRow::sliderMoved(int position) {
    const double value = snappedSliderValue(position * args_.step, args_);
    editConfig(model_, [&](ChartConfig& c) { set_(c, value); });
}

void SliderRow::fieldCommitted() {
    QLocale loc = locale();
    loc.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double typed = loc.toDouble(field_->text().trimmed(), &ok);
    if (ok && std::isfinite(typed)) {
        const double value = clampedFieldValue(typed, args_);
        editConfig(model_, [&](ChartConfig& c) { set_(c, value); });
    }
    // Whatever was typed, the field then shows the stored value in its own format (a rejected
    // text goes back to the value, an accepted one is shown with the row's decimals).
    field_->setModified(false);
    const QString text = fieldText(storedValue());
    if (field_->text() != text) field_->setText(text);
}

void SliderRow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LocaleChange) {
        field_->setModified(false);
        field_->setText(fieldText(storedValue()));
    }
}

} // namespace kelvaron::form

// Bound controls of the form.
#include "ui/settings/bindings.h"

#include "ui/color_conversion.h"
#include "ui/settings/color_well.h"
#include "ui/settings/config_edit.h"
#include "ui/settings/segmented_picker.h"
#include "ui/settings/slider_row.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>

namespace kelvaron::form {

// Creates the form's input controls and ties each to a getter and a setter on ChartConfig. User
// input goes through editConfig, which assigns a changed copy of the document to the model; only
// the slider row is handed the model and both functions to do this itself. The way back is
// refresh(), which runs the function that each factory call adds to refreshers_. Those functions
// hold plain widget pointers, so the controls must stay alive for as long as refresh() can be
// called.
QCheckBox* Bindings::toggle(const QString& title, FieldGet<bool> get, FieldSet<bool> set) {
    auto* box = new QCheckBox(title, owner_);
    QObject::connect(box, &QCheckBox::clicked, owner_, [this, get, set, box](bool on) {
        // If the setter leaves the document equal, editConfig assigns nothing and no model change
        // follows that could correct the box, which Qt has already flipped by the time clicked
        // arrives.
        editConfig(model_, [&](ChartConfig& c) { set(c, on); });
        // Whatever the model made of the write, the box shows what the document now says.
        const QSignalBlocker blocker(box);
        box->setChecked(get(model_.config()));
    });
    refreshers_.push_back([box, get](const ChartConfig& c) {
        const bool on = get(c);
        if (box->isChecked() != on) {
            const QSignalBlocker blocker(box);
            box->setChecked(on);
        }
    });
    return box;
}

QLineEdit* Bindings::text(const QString& placeholder, FieldGet<std::string> get, FieldSet<std::string> set) {
    auto* field = new QLineEdit(owner_);
    field->setPlaceholderText(placeholder);
    // textEdited is emitted for user input but not for setText, so the refresher below needs no
    // signal blocker.
    QObject::connect(field, &QLineEdit::textEdited, owner_, [this, set](const QString& text) {
        editConfig(model_, [&](ChartConfig& c) { set(c, text.toStdString()); });
    });
    refreshers_.push_back([field, get](const ChartConfig& c) {
        // Only a different text is set: the same one would move the cursor of the field being typed in.
        const QString text = QString::fromStdString(get(c));
        if (field->text() != text) field->setText(text);
    });
    return field;
}

QComboBox* Bindings::popup(const QStringList& options, FieldGet<int> get, FieldSet<int> set) {
    auto* combo = new QComboBox(owner_);
    combo->addItems(options);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // activated reports user choices only, including picking the current entry again; editConfig
    // then finds the document equal and drops the write.
    QObject::connect(combo, &QComboBox::activated, owner_,
                     [this, set](int index) { editConfig(model_, [&](ChartConfig& c) { set(c, index); }); });
    refreshers_.push_back([combo, get](const ChartConfig& c) {
        const int index = get(c);
        if (combo->currentIndex() != index) {
            const QSignalBlocker blocker(combo);
            combo->setCurrentIndex(index);
        }
    });
    return combo;
}

SegmentedPicker* Bindings::segmented(const QStringList& options, FieldGet<int> get, FieldSet<int> set) {
    auto* picker = new SegmentedPicker(options, owner_);
    QObject::connect(picker, &SegmentedPicker::picked, owner_,
                     [this, set](int index) { editConfig(model_, [&](ChartConfig& c) { set(c, index); }); });
    refreshers_.push_back([picker, get](const ChartConfig& c) { picker->setCurrentIndex(get(c)); });
    return picker;
}

ColorWell* Bindings::color(FieldGet<RGBColor> get, FieldSet<RGBColor> set) {
    auto* well = new ColorWell(owner_);
    QObject::connect(well, &ColorWell::colorPicked, owner_, [this, set](const QColor& picked) {
        editConfig(model_, [&](ChartConfig& c) { set(c, rgbColor(picked)); });
    });
    // Needs neither a comparison nor a blocker: setColor returns early for the same colour and
    // does not emit colorPicked.
    refreshers_.push_back([well, get](const ChartConfig& c) { well->setColor(qColor(get(c))); });
    return well;
}

SliderRow* Bindings::slider(const SliderArguments& args, FieldGet<double> get, FieldSet<double> set) {
    // The row takes over get and set, so the refresher has no getter of its own and leaves the
    // reading to row->refresh().
    auto* row = new SliderRow(model_, args, std::move(get), std::move(set), owner_);
    refreshers_.push_back([row](const ChartConfig&) { row->refresh(); });
    return row;
}

// Runs the refreshers in the order the controls were created.
void Bindings::refresh() const {
    const ChartConfig& c = model_.config();
    for (const auto& r : refreshers_) r(c);
}

} // namespace kelvaron::form

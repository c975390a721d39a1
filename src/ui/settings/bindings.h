// The controls of the form bound to fields of the open document. A bound control reads its field
// on every refresh and, when the user changes it, writes the document through editConfig; setting
// it from the document never writes back.
#pragma once

#include "model/chart_config.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QWidget;

namespace kelvaron {

class AppModel;

namespace form {

class ColorWell;
class SegmentedPicker;
class SliderRow;
struct SliderArguments;

template <typename T> using FieldGet = std::function<T(const ChartConfig&)>;
template <typename T> using FieldSet = std::function<void(ChartConfig&, T)>;

class Bindings {
public:
    Bindings(AppModel& model, QWidget* owner) : model_(model), owner_(owner) {}

    // A switch with its title.
    QCheckBox* toggle(const QString& title, FieldGet<bool> get, FieldSet<bool> set);
    // A text field that writes its text unchanged on every edit.
    QLineEdit* text(const QString& placeholder, FieldGet<std::string> get, FieldSet<std::string> set);
    // A pop-up picker and a segmented picker over the cases of an enumeration, by index.
    QComboBox* popup(const QStringList& options, FieldGet<int> get, FieldSet<int> set);
    SegmentedPicker* segmented(const QStringList& options, FieldGet<int> get, FieldSet<int> set);
    // A colour well showing a colour of the document with full opacity and writing the picked one.
    ColorWell* color(FieldGet<RGBColor> get, FieldSet<RGBColor> set);
    SliderRow* slider(const SliderArguments& args, FieldGet<double> get, FieldSet<double> set);

    // Sets every bound control from the current document.
    void refresh() const;

private:
    AppModel& model_;
    QWidget* owner_;
    std::vector<std::function<void(const ChartConfig&)>> refreshers_;
};

// Field accessors for a plain member of the document.
template <typename T> FieldGet<T> getter(T ChartConfig::*field) {
    return [field](const ChartConfig& c) { return c.*field; };
}
template <typename T> FieldSet<T> setter(T ChartConfig::*field) {
    return [field](ChartConfig& c, T v) { c.*field = std::move(v); };
}
// For enumerations edited by the index of their case.
template <typename E> FieldGet<int> caseGetter(E ChartConfig::*field) {
    return [field](const ChartConfig& c) { return int(c.*field); };
}
template <typename E> FieldSet<int> caseSetter(E ChartConfig::*field) {
    return [field](ChartConfig& c, int v) { c.*field = E(v); };
}

} // namespace form
} // namespace kelvaron

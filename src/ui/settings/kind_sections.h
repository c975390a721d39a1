// The sections of the chart kinds, of which the form shows the one of the open document: "Torte",
// "Ring", "Balken" or "Säulen", "Linie" or "Fläche".
#pragma once

#include "ui/settings/bindings.h"
#include "ui/settings/form_section.h"

#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QToolButton;

namespace kelvaron::form {

class ColorWell;
class SegmentedPicker;
class SliderRow;

// The colour shown by the bar section's colour row: the bar colour, else the first row's own
// colour, else the first automatic colour for the row count (at least 2).
RGBColor displayedBarColor(const ChartConfig& config);

// The value side of a colour row: a "Standard" button while the document has its own colour in the
// field, and a colour well.
class ColorRow : public QWidget {
    Q_OBJECT
public:
    using Get = std::function<std::optional<RGBColor>(const ChartConfig&)>;
    using Set = std::function<void(ChartConfig&, std::optional<RGBColor>)>;
    using Shown = std::function<RGBColor(const ChartConfig&)>;
    ColorRow(AppModel& model, Get get, Set set, Shown shown, QWidget* parent = nullptr);
    void refresh();
    QToolButton* standardButton() const { return standard_; }
    ColorWell* well() const { return well_; }

private:
    AppModel& model_;
    Get get_;
    Set set_;
    Shown shown_;
    QToolButton* standard_ = nullptr;
    ColorWell* well_ = nullptr;
};

class PieSection : public FormSection {
    Q_OBJECT
public:
    explicit PieSection(AppModel& model, QWidget* parent = nullptr);
    void refresh() override;
    SliderRow* gapWidth() const { return gapWidth_; }

private:
    Bindings bind_;
    SliderRow* gapWidth_ = nullptr;
};

class DonutSection : public FormSection {
    Q_OBJECT
public:
    explicit DonutSection(AppModel& model, QWidget* parent = nullptr);
    void refresh() override;
    SliderRow* ringWidth() const { return ringWidth_; }
    SliderRow* gapWidth() const { return gapWidth_; }
    QComboBox* center() const { return center_; }
    QLineEdit* centerText() const { return centerText_; }
    ToneLabel* ringNote() const { return ringNote_; }

private:
    Bindings bind_;
    SliderRow* ringWidth_ = nullptr;
    SliderRow* gapWidth_ = nullptr;
    QComboBox* center_ = nullptr;
    QLineEdit* centerText_ = nullptr;
    ToneLabel* ringNote_ = nullptr;
};

class BarSection : public FormSection {
    Q_OBJECT
public:
    explicit BarSection(AppModel& model, QWidget* parent = nullptr);
    void refresh() override;
    SliderRow* barGap() const { return barGap_; }
    SliderRow* barCorner() const { return barCorner_; }
    QCheckBox* baseline() const { return baseline_; }
    SegmentedPicker* colorMode() const { return colorMode_; }
    ColorRow* colorRow() const { return colorRow_; }
    QCheckBox* doubleColumns() const { return doubleColumns_; }
    QLineEdit* frontName() const { return frontName_; }
    QLineEdit* backName() const { return backName_; }
    QCheckBox* backValues() const { return backValues_; }
    ToneLabel* doubleNote() const { return doubleNote_; }

private:
    Bindings bind_;
    SliderRow* barGap_ = nullptr;
    SliderRow* barCorner_ = nullptr;
    QCheckBox* baseline_ = nullptr;
    SegmentedPicker* colorMode_ = nullptr;
    ColorRow* colorRow_ = nullptr;
    QCheckBox* doubleColumns_ = nullptr;
    QLineEdit* frontName_ = nullptr;
    QLineEdit* backName_ = nullptr;
    QCheckBox* backValues_ = nullptr;
    ToneLabel* doubleNote_ = nullptr;
};

class LineSection : public FormSection {
    Q_OBJECT
public:
    explicit LineSection(AppModel& model, QWidget* parent = nullptr);
    void refresh() override;
    ColorRow* colorRow() const { return colorRow_; }
    SliderRow* lineWidth() const { return lineWidth_; }
    SliderRow* areaOpacity() const { return areaOpacity_; }
    QCheckBox* points() const { return points_; }
    QCheckBox* smooth() const { return smooth_; }
    QCheckBox* baseline() const { return baseline_; }

private:
    Bindings bind_;
    ColorRow* colorRow_ = nullptr;
    SliderRow* lineWidth_ = nullptr;
    SliderRow* areaOpacity_ = nullptr;
    QCheckBox* points_ = nullptr;
    QCheckBox* smooth_ = nullptr;
    QCheckBox* baseline_ = nullptr;
};

} // namespace kelvaron::form

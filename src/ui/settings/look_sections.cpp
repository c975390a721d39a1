// The sections "Kontur", "Schatten" and "Hintergrund".
#include "ui/settings/look_sections.h"

#include "app/app_model.h"
#include "ui/settings/color_well.h"
#include "ui/settings/form_style.h"
#include "ui/settings/segmented_picker.h"
#include "ui/settings/slider_row.h"

#include <QCheckBox>

namespace kelvaron::form {

// Ties the outline, shadow and background settings of the document to their controls. The
// constructors bind each control to its field and add the rows; refresh then updates the controls
// and shows the rows that matter for the current state. In the outline and shadow sections one
// switch decides over all other rows, while in the background section the chosen mode and the
// lightness of the background decide. Hidden rows keep their values in the document, so switching
// something off and on again loses nothing. The shadow section also takes the wording of two
// switches from the chart kind.
QString shadowShapesTitle(ChartKind kind) {
    switch (kind) {
    case ChartKind::pie:
        return QStringLiteral("Auf der Torte");
    case ChartKind::donut:
        return QStringLiteral("Auf dem Ring");
    case ChartKind::bar:
        return QStringLiteral("Auf den Balken");
    case ChartKind::column:
        return QStringLiteral("Auf den Säulen");
    case ChartKind::line:
        return QStringLiteral("Auf der Linie");
    case ChartKind::area:
        // The area kind leaves the switch and gets the final return, which also covers a value
        // outside the enum. With no default label, compilers can warn when a new kind is added
        // without a title.
        break;
    }
    return QStringLiteral("Auf der Fläche");
}

OutlineSection::OutlineSection(AppModel& model, QWidget* parent)
    : FormSection(model, QStringLiteral("Kontur"), parent), bind_(model, this) {
    // The outline fields lie one level below ChartConfig, where a single member pointer to
    // ChartConfig cannot reach, so small lambdas take the place of getter and setter.
    enabled_ = bind_.toggle(
        QStringLiteral("Kontur"), [](const ChartConfig& c) { return c.outline.enabled; },
        [](ChartConfig& c, bool v) { c.outline.enabled = v; });
    addWideRow(enabled_);
    color_ = bind_.color([](const ChartConfig& c) { return c.outline.color; },
                         [](ChartConfig& c, RGBColor v) { c.outline.color = v; });
    addLabelledRow(QStringLiteral("Farbe"), color_);
    width_ = bind_.slider(
        {QStringLiteral("Stärke"), 1, 20, 0.5, QString(), 1, 1},
        [](const ChartConfig& c) { return c.outline.width; },
        [](ChartConfig& c, double v) { c.outline.width = v; });
    addLabelledRow(width_->title(), width_);
    refresh();
}

void OutlineSection::refresh() {
    bind_.refresh();
    // The switch itself is never hidden, since it is the way to bring the other rows back.
    const bool on = model_.config().outline.enabled;
    setRowVisible(color_, on);
    setRowVisible(width_, on);
}

ShadowSection::ShadowSection(AppModel& model, QWidget* parent)
    : FormSection(model, QStringLiteral("Schatten"), parent), bind_(model, this) {
    enabled_ = bind_.toggle(
        QStringLiteral("Schatten"), [](const ChartConfig& c) { return c.shadow.enabled; },
        [](ChartConfig& c, bool v) { c.shadow.enabled = v; });
    addWideRow(enabled_);
    // The text depends on the chart kind, so it stays empty here and is set by refresh, which the
    // constructor calls before it returns. The same goes for the next switch.
    onShapes_ = bind_.toggle(
        QString(), [](const ChartConfig& c) { return c.shadow.onPie; },
        [](ChartConfig& c, bool v) { c.shadow.onPie = v; });
    addWideRow(onShapes_);
    onTexts_ = bind_.toggle(
        QString(), [](const ChartConfig& c) { return c.shadow.onLegend; },
        [](ChartConfig& c, bool v) { c.shadow.onLegend = v; });
    addWideRow(onTexts_);
    color_ = bind_.color([](const ChartConfig& c) { return c.shadow.color; },
                         [](ChartConfig& c, RGBColor v) { c.shadow.color = v; });
    addLabelledRow(QStringLiteral("Farbe"), color_);

    // Creates one slider for a numeric shadow field. The inner lambdas copy the member pointer,
    // because they are kept after this helper has returned and a reference to its parameter would
    // dangle. The helper itself captures by reference, which is fine as it is used just inside the
    // constructor.
    auto add = [&](SliderArguments args, double ShadowSettings::*field) {
        SliderRow* row = bind_.slider(
            args, [field](const ChartConfig& c) { return c.shadow.*field; },
            [field](ChartConfig& c, double v) { c.shadow.*field = v; });
        addLabelledRow(row->title(), row);
        // The list lets refresh show or hide all sliders in one loop, so a further slider needs
        // just one more call below.
        sliders_.push_back(row);
    };
    // The order of these calls is the order of the rows in the box.
    add({QStringLiteral("Deckkraft"), 0, 1, 0.01, QStringLiteral("%"), 0, 100}, &ShadowSettings::opacity);
    add({QStringLiteral("Weichheit"), 0, 100, 1, QString(), 0, 1}, &ShadowSettings::blur);
    add({QStringLiteral("Abstand"), 0, 80, 1, QString(), 0, 1}, &ShadowSettings::distance);
    add({QStringLiteral("Winkel"), 0, 360, 1, QStringLiteral("°"), 0, 1}, &ShadowSettings::angle);
    refresh();
}

void ShadowSection::refresh() {
    bind_.refresh();
    const ChartConfig& c = model_.config();
    // Both texts are set on every refresh, even while the rows are hidden, so they already fit the
    // chart kind when the shadow is switched on.
    onShapes_->setText(shadowShapesTitle(c.kind));
    onTexts_->setText(isCircular(c.kind) ? QStringLiteral("Auf Legende und Texten")
                                         : QStringLiteral("Auf den Texten"));
    const bool on = c.shadow.enabled;
    setRowVisible(onShapes_, on);
    setRowVisible(onTexts_, on);
    setRowVisible(color_, on);
    for (SliderRow* row : sliders_) setRowVisible(row, on);
}

BackgroundSection::BackgroundSection(AppModel& model, QWidget* parent)
    : FormSection(model, QStringLiteral("Hintergrund"), parent), bind_(model, this) {
    mode_ = bind_.segmented({QStringLiteral("Schwarz"), QStringLiteral("Weiß"), QStringLiteral("Eigene"),
                             QStringLiteral("Transparent")},
                            caseGetter(&ChartConfig::background),
                            caseSetter<BackgroundMode>(&ChartConfig::background));
    // The picker fills a wide row without a label, so screen readers need the name from here.
    mode_->setAccessibleName(QStringLiteral("Hintergrund"));
    addWideRow(mode_);
    color_ = bind_.color(getter(&ChartConfig::customBackground), setter(&ChartConfig::customBackground));
    addLabelledRow(QStringLiteral("Farbe"), color_);
    // Both notes are built once with fixed texts, and refresh just shows or hides them.
    lightNote_ = makeNoteLabel(
        QStringLiteral("Heller Hintergrund: Schrift wird dunkel, Weiß entfällt aus der Palette."), this);
    addWideRow(lightNote_);
    transparentNote_ =
        makeNoteLabel(QStringLiteral("Transparenz wird als ProRes 4444 mit Alpha-Kanal exportiert. "
                                     "Die Vorschau zeigt sie als Schachbrett."),
                      this);
    addWideRow(transparentNote_);
    refresh();
}

void BackgroundSection::refresh() {
    bind_.refresh();
    const ChartConfig& c = model_.config();
    // The custom colour stays in the document while another mode is active and is offered again
    // when the mode returns to custom.
    setRowVisible(color_, c.background == BackgroundMode::custom);
    // This asks the config whether the background is light instead of comparing the mode, so the
    // note is decided independently of the colour row. The transparent note and the colour row, by
    // contrast, exclude each other, as they test for different modes.
    setRowVisible(lightNote_, c.isLightBackground());
    setRowVisible(transparentNote_, c.background == BackgroundMode::transparent);
}

} // namespace kelvaron::form

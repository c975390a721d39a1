// The section "Animation".
#include "ui/settings/animation_section.h"

#include "app/app_model.h"
#include "model/decimal_text.h"
#include "ui/settings/form_style.h"
#include "ui/settings/segmented_picker.h"
#include "ui/settings/slider_row.h"

#include <QComboBox>
#include <QLabel>

namespace kelvaron::form {

QString clipLengthText(const ChartConfig& config) {
    return QString::fromStdString(decimalText(config.totalDuration(), 1)) + QStringLiteral(" s");
}

AnimationSection::AnimationSection(AppModel& model, QWidget* parent)
    : FormSection(model, QStringLiteral("Animation"), parent), bind_(model, this) {
    // The entries are matched to the enumeration by position alone: caseGetter casts the field to
    // an index and caseSetter casts it back, so their order must follow the cases of BuildMode.
    buildMode_ =
        bind_.popup({QStringLiteral("Kreis füllt sich"), QStringLiteral("Grundfläche")},
                    caseGetter(&ChartConfig::buildMode), caseSetter<BuildMode>(&ChartConfig::buildMode));
    addLabelledRow(QStringLiteral("Aufbau"), buildMode_);
    // Picking the second entry, index 1, stores BarBuildMode(1). This row carries the same label
    // as the one above; refresh() decides by chart kind which of them shows.
    barBuild_ =
        bind_.segmented({QStringLiteral("Nacheinander"), QStringLiteral("Gleichzeitig")},
                        caseGetter(&ChartConfig::barBuild), caseSetter<BarBuildMode>(&ChartConfig::barBuild));
    addLabelledRow(QStringLiteral("Aufbau"), barBuild_);

    buildDuration_ = bind_.slider({QStringLiteral("Aufbaudauer"), 0.5, 15, 0.1, QStringLiteral("s"), 1, 1},
                                  getter(&ChartConfig::buildDuration), setter(&ChartConfig::buildDuration));
    addLabelledRow(buildDuration_->title(), buildDuration_);
    holdDuration_ = bind_.slider({QStringLiteral("Standzeit"), 0, 30, 0.1, QStringLiteral("s"), 1, 1},
                                 getter(&ChartConfig::holdDuration), setter(&ChartConfig::holdDuration));
    addLabelledRow(holdDuration_->title(), holdDuration_);

    // A plain label outside bind_, since the length is derived and not edited; refresh() has to
    // set its text itself.
    clipLength_ = new QLabel(this);
    // Digits of equal width keep the right-aligned number from jittering while a duration slider
    // moves.
    clipLength_->setFont(monospacedDigitsFont(clipLength_->font()));
    clipLength_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    addLabelledRow(QStringLiteral("Cliplänge"), clipLength_);

    // Comes last because refresh() uses the rows and the label created above.
    refresh();
}

void AnimationSection::refresh() {
    bind_.refresh();
    const ChartConfig& c = model_.config();
    // Hiding a row leaves its field in the document untouched.
    setRowVisible(buildMode_, isCircular(c.kind));
    setRowVisible(barBuild_, isBars(c.kind));
    clipLength_->setText(clipLengthText(c));
}

} // namespace kelvaron::form

// The section "Texte".
#include "ui/settings/text_section.h"

#include "app/app_model.h"
#include "ui/settings/bindings.h"
#include "ui/settings/form_style.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace kelvaron::form {

// Builds the rows in the order they appear and ties the controls to fields of the document through
// bind_. All rows are created once, whatever the chart kind; refresh() then loads the values and
// shows only the rows that suit the kind and the switches. The font row comes from outside through
// setFontRow() and lands in a slot reserved at the top. The closing refresh() needs every row to
// exist already.
TextSection::TextSection(AppModel& model, QWidget* parent)
    : FormSection(model, QStringLiteral("Texte"), parent), bind_(model, this) {
    // An empty slot keeps the font row's place at the top until the row is set.
    fontSlot_ = new QWidget(this);
    fontSlotLayout_ = new QVBoxLayout(fontSlot_);
    fontSlotLayout_->setContentsMargins(0, 0, 0, 0);
    addWideRow(fontSlot_);
    setRowVisible(fontSlot_, false);

    showHeadline_ = bind_.toggle(QStringLiteral("Überschrift anzeigen"), getter(&ChartConfig::showHeadline),
                                 setter(&ChartConfig::showHeadline));
    addWideRow(showHeadline_);
    headline_ = bind_.text(QStringLiteral("Text der Überschrift"), getter(&ChartConfig::headline),
                           setter(&ChartConfig::headline));
    addLabelledRow(QStringLiteral("Überschrift"), headline_);

    showLegend_ = bind_.toggle(QStringLiteral("Legende anzeigen"), getter(&ChartConfig::showLegend),
                               setter(&ChartConfig::showLegend));
    addWideRow(showLegend_);
    legendNote_ = makeNoteLabel(QString(), this);
    addWideRow(legendNote_);

    showLabels_ = bind_.toggle(QStringLiteral("Bezeichnungen anzeigen"), getter(&ChartConfig::showLegend),
                               setter(&ChartConfig::showLegend));
    addWideRow(showLabels_);
    showValues_ = bind_.toggle(QStringLiteral("Werte anzeigen"), getter(&ChartConfig::showValues),
                               setter(&ChartConfig::showValues));
    addWideRow(showValues_);
    unit_ = bind_.text(QStringLiteral("z. B. %, Mio. € oder leer"), getter(&ChartConfig::unit),
                       setter(&ChartConfig::unit));
    addLabelledRow(QStringLiteral("Einheit"), unit_);

    showSource_ = bind_.toggle(QStringLiteral("Quelle anzeigen"), getter(&ChartConfig::showSource),
                               setter(&ChartConfig::showSource));
    addWideRow(showSource_);
    source_ = bind_.text(QStringLiteral("z. B. Quelle: Statistisches Bundesamt"),
                         getter(&ChartConfig::source), setter(&ChartConfig::source));
    addLabelledRow(QStringLiteral("Quelle"), source_);

    refresh();
}

// Null empties and hides the slot. The row passed in becomes a child of the slot, which then owns
// it. It must not be the row already set, because the old row is scheduled for deletion first.
void TextSection::setFontRow(QWidget* row) {
    if (fontRow_) fontRow_->deleteLater();
    fontRow_ = row;
    if (row) fontSlotLayout_->addWidget(row);
    setRowVisible(fontSlot_, row != nullptr);
}

void TextSection::refresh() {
    // Loads the controls from the document before the visibility of their rows is decided below.
    bind_.refresh();
    const ChartConfig& c = model_.config();
    const bool circular = isCircular(c.kind);
    // Only the row is hidden; the headline text stays in the document and returns with the switch.
    setRowVisible(headline_, c.showHeadline);
    // This toggle and showLabels_ both edit the showLegend field. Their rows have opposite
    // conditions, so just one of them is visible, and a choice made in one carries over when the
    // chart kind changes.
    setRowVisible(showLegend_, circular);
    // A pie with its legend off shows the note; a column chart does not, even though the same
    // field is off.
    setRowVisible(legendNote_, circular && !c.showLegend);
    if (circular)
        legendNote_->setText(c.kind == ChartKind::pie
                                 ? QStringLiteral("Ohne Legende steht die Torte mittig und ohne Werte.")
                                 : QStringLiteral("Ohne Legende steht der Ring mittig und ohne Werte."));
    setRowVisible(showLabels_, !circular);
    setRowVisible(showValues_, !circular);
    // Circular charts have no use for the unit: their data rows show "%" regardless of it.
    setRowVisible(unit_, !circular);
    setRowVisible(source_, c.showSource);
}

} // namespace kelvaron::form

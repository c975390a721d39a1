// The data row: its widgets, how they follow the document and what they write.
#include "ui/settings/segment_row.h"

#include "model/text_trim.h"
#include "ui/color_conversion.h"
#include "ui/settings/color_well.h"
#include "ui/settings/config_edit.h"
#include "ui/settings/form_style.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

namespace kelvaron::form {

namespace {

// Shows one segment of the document as a row of fields and writes the user's edits back. The row
// keeps only the segment's id and looks the segment up again for every read and write, so it stays
// correct when segments move. Edits in the fields and the colour well pass through editSegment(),
// while menu commands go straight to the model. In the other direction, refresh() copies the
// document into the widgets and ends with updateMenu().
QString qstr(const std::string& s) {
    return QString::fromStdString(s);
}

// Sets a field's text only when it differs: setting even the same text would move the cursor of
// the field being typed in to its end and drop its selection.
void setFieldText(QLineEdit* field, const std::string& text) {
    const QString q = qstr(text);
    if (field->text() != q) field->setText(q);
}

// Sets no validator: what is typed goes to the document as text, even if it is not a number.
QLineEdit* makeNumberField(QWidget* parent, const QString& placeholder) {
    auto* field = new QLineEdit(parent);
    field->setPlaceholderText(placeholder);
    field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    field->setFixedWidth(64);
    field->setFont(monospacedDigitsFont(field->font()));
    return field;
}

} // namespace

SegmentRow::SegmentRow(AppModel& model, std::string id, QWidget* parent)
    : QWidget(parent), model_(model), id_(std::move(id)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    well_ = new ColorWell(this);
    layout->addWidget(well_);

    value_ = makeNumberField(this, QStringLiteral("0"));
    value_->setAccessibleName(QStringLiteral("Wert"));
    layout->addWidget(value_);

    unit_ = new ToneLabel(QString(), this);
    unit_->setTone(TextTone::secondary);
    unit_->setMinimumWidth(14);
    // The unit column may grow from 14 to 60 pixels; refresh() reads this maximum to decide where
    // to cut the text.
    unit_->setMaximumWidth(60);
    unit_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    unit_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    layout->addWidget(unit_);

    back_ = makeNumberField(this, QStringLiteral("hinten"));
    back_->setToolTip(QStringLiteral("Wert der hinteren, blasseren Säule (z. B. Vorjahr); leer = keine"));
    back_->setAccessibleName(QStringLiteral("hinten"));
    layout->addWidget(back_);

    label_ = new QLineEdit(this);
    label_->setPlaceholderText(QStringLiteral("Bezeichnung"));
    label_->setAccessibleName(QStringLiteral("Bezeichnung"));
    layout->addWidget(label_, 1);

    menuButton_ = new QToolButton(this);
    menuButton_->setIcon(formIcon(FormIcon::menu));
    menuButton_->setAutoRaise(true);
    menuButton_->setToolTip(QString());
    menuButton_->setAccessibleName(QStringLiteral("Zeilenmenü"));
    menuButton_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The menu is a child of the button and is deleted with it. It is not set as the button's own
    // menu, so the click handler has to open it.
    menu_ = new QMenu(menuButton_);
    up_ = menu_->addAction(QStringLiteral("Nach oben"));
    down_ = menu_->addAction(QStringLiteral("Nach unten"));
    resetColor_ = menu_->addAction(QStringLiteral("Standardfarbe"));
    menu_->addSeparator();
    remove_ = menu_->addAction(QStringLiteral("Entfernen"));
    // The menu opens from a plain click without the drop-down arrow a tool-button menu would draw.
    connect(menuButton_, &QToolButton::clicked, this, [this] {
        // Other rows may have been added, moved or removed since the last update, so the actions
        // are set again just before they show.
        updateMenu();
        menu_->popup(menuButton_->mapToGlobal(QPoint(0, menuButton_->height())));
    });
    layout->addWidget(menuButton_);

    // Each action passes the row's id; the model checks the bounds again.
    connect(up_, &QAction::triggered, this, [this] { model_.moveSegment(id_, -1); });
    connect(down_, &QAction::triggered, this, [this] { model_.moveSegment(id_, 1); });
    connect(resetColor_, &QAction::triggered, this, [this] { model_.resetColor(id_); });
    connect(remove_, &QAction::triggered, this, [this] { model_.removeSegment(id_); });

    // textEdited fires for user input but not for setText(), so refresh() can fill the fields
    // without writing back to the document.
    connect(value_, &QLineEdit::textEdited, this, [this](const QString& text) {
        editSegment([&](SegmentInput& s) { s.value = text.toStdString(); });
    });
    connect(back_, &QLineEdit::textEdited, this, [this](const QString& text) {
        editSegment([&](SegmentInput& s) { s.value2 = text.toStdString(); });
    });
    connect(label_, &QLineEdit::textEdited, this, [this](const QString& text) {
        editSegment([&](SegmentInput& s) { s.label = text.toStdString(); });
    });
    // A picked colour is stored as an override, which is also what enables "Standardfarbe" in
    // updateMenu().
    connect(well_, &ColorWell::colorPicked, this, [this](const QColor& color) {
        editSegment([&](SegmentInput& s) { s.colorOverride = rgbColor(color); });
    });

    // Must come last: it touches all the widgets and, through updateMenu(), the menu actions.
    refresh();
}

// Finds the segment inside the edit, in the very config being changed, instead of keeping a
// pointer from an earlier lookup. If the id is gone, the change is skipped.
template <typename Change> void SegmentRow::editSegment(Change&& change) {
    editConfig(model_, [&](ChartConfig& c) {
        if (SegmentInput* s = findSegment(c, id_)) change(*s);
    });
}

// A result of 0 can mean the first row or a missing id, so a caller that must tell them apart has
// to check findSegment() first, as refresh() does.
int SegmentRow::index() const {
    const auto& segments = model_.config().segments;
    for (size_t i = 0; i < segments.size(); ++i)
        if (segments[i].id == id_) return int(i);
    return 0;
}

// Circular charts ignore the stored unit; elsewhere a unit of " € " gives "€".
QString SegmentRow::unitLabel() const {
    const ChartConfig& c = model_.config();
    if (isCircular(c.kind)) return QStringLiteral("%");
    return qstr(std::string(trimBlanks(c.unit)));
}

// Decides on both the colour well and the "Standardfarbe" entry, so the two appear and vanish
// together.
bool SegmentRow::hasColor() const {
    const ChartConfig& c = model_.config();
    return !isLine(c.kind) && !c.isSingleColorBars();
}

void SegmentRow::refresh() {
    const ChartConfig& c = model_.config();
    const SegmentInput* s = findSegment(c, id_);
    if (!s) return; // the row is on its way out

    const bool color = hasColor();
    well_->setVisible(color);
    if (color) {
        // The override may be empty, so the colour comes from the model. The segment was found
        // above, so index() is its real position here.
        well_->setColor(qColor(model_.effectiveColor(index())));
        well_->setToolTip(s->colorOverride ? QStringLiteral("Eigene Farbe")
                                           : QStringLiteral("Standardfarbe"));
    }
    setFieldText(value_, s->value);
    // A unit longer than its column is cut with an ellipsis and shown whole in the tooltip.
    const QString unit = unitLabel();
    // Measures against the maximum width, not the current one, so the cut does not depend on
    // whether the layout has run yet.
    const QString shown = unit_->fontMetrics().elidedText(unit, Qt::ElideRight, unit_->maximumWidth());
    unit_->setText(shown);
    unit_->setToolTip(shown == unit ? QString() : unit);
    // Hiding the field leaves value2 in the document, and the text is still updated below, so the
    // field is current when it shows again.
    back_->setVisible(c.kind == ChartKind::column && c.doubleColumns);
    setFieldText(back_, s->value2);
    setFieldText(label_, s->label);
    updateMenu();
}

void SegmentRow::updateMenu() {
    const ChartConfig& c = model_.config();
    const SegmentInput* s = findSegment(c, id_);
    const int i = index();
    const int count = int(c.segments.size());
    up_->setEnabled(i != 0);
    // With three segments the last has index 2, and 2 < 2 is false, so it cannot move down.
    down_->setEnabled(i < count - 1);
    resetColor_->setVisible(hasColor());
    resetColor_->setEnabled(s && s->colorOverride.has_value());
    // Keeps at least two segments as far as this menu goes: with three, one may be removed; with
    // two, the entry is disabled.
    remove_->setEnabled(count >= 3);
}

} // namespace kelvaron::form

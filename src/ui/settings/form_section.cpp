// The framed, always-open section of the settings form.
#include "ui/settings/form_section.h"

#include "ui/settings/form_style.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kelvaron::form {

// Stacks a header row, a framed box of rows and a footer, and gives derived sections the means to
// fill the box and update it in place. Both functions that add rows record the widget and its row
// in rowOf_, so a caller keeps just the field pointer and setRowVisible finds the row to show or
// hide. Labels are also collected, which lets an owner take the largest labelColumnHint of several
// sections and hand it back through setLabelColumnWidth. The constructor leaves refresh to the
// derived classes, because it is pure virtual here and their controls do not exist yet.
FormSection::FormSection(AppModel& model, const QString& header, QWidget* parent)
    : QWidget(parent), model_(model) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(4);

    headerRow_ = new QWidget(this);
    auto* headerLayout = new QHBoxLayout(headerRow_);
    headerLayout->setContentsMargins(6, 0, 4, 0);
    headerLayout->setSpacing(6);
    headerLabel_ = new QLabel(header, headerRow_);
    QFont headerFont = headerLabel_->font();
    headerFont.setBold(true);
    headerLabel_->setFont(headerFont);
    headerLayout->addWidget(headerLabel_);
    headerRow_->setVisible(!header.isEmpty());
    outer->addWidget(headerRow_);

    box_ = new QFrame(this);
    box_->setObjectName(QStringLiteral("formSectionBox"));
    box_->setFrameShape(QFrame::StyledPanel);
    box_->setFrameShadow(QFrame::Plain);
    box_->setAutoFillBackground(true);
    paintBox();
    boxLayout_ = new QVBoxLayout(box_);
    boxLayout_->setContentsMargins(10, 8, 10, 8);
    boxLayout_->setSpacing(6);
    rows_ = new QVBoxLayout;
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(6);
    boxLayout_->addLayout(rows_);
    outer->addWidget(box_);

    footer_ = makeNoteLabel(QString(), this);
    footer_->setContentsMargins(6, 0, 6, 0);
    footer_->setVisible(false);
    outer->addWidget(footer_);
}

QLabel* FormSection::addLabelledRow(const QString& title, QWidget* field) {
    auto* row = new QWidget(box_);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* label = new QLabel(title, row);
    label->setBuddy(field);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    layout->addWidget(label);
    // The row becomes the field's parent, so hiding or deleting the row takes the field along with
    // its label.
    field->setParent(row);
    if (field->sizePolicy().horizontalPolicy() == QSizePolicy::Fixed) {
        // A control of fixed size (a colour well) sits at the start of its column.
        layout->addWidget(field);
        // The stretch takes up the spare width; without it the layout would spread that width
        // around the fixed field.
        layout->addStretch(1);
    } else {
        layout->addWidget(field, 1);
    }
    rows_->addWidget(row);
    rowOf_.emplace_back(field, row);
    labels_.push_back(label);
    return label;
}

void FormSection::addWideRow(QWidget* widget) {
    widget->setParent(box_);
    rows_->addWidget(widget);
    // A wide widget is its own row, so rowOf returns the widget itself and setRowVisible needs no
    // special case.
    rowOf_.emplace_back(widget, widget);
}

// A linear search through the added rows; a widget that was never added gives null, which
// setRowVisible treats as nothing to do.
QWidget* FormSection::rowOf(QWidget* field) const {
    for (const auto& [f, row] : rowOf_)
        if (f == field) return row;
    return nullptr;
}

void FormSection::setRowVisible(QWidget* field, bool visible) {
    QWidget* row = rowOf(field);
    // isHidden is the row's own flag, whereas isVisible is also false while a parent is not shown.
    // The comparison is true when a change is needed: a hidden row (true) that should be visible
    // (true) is switched, a shown row (false) is left alone.
    if (row && row->isHidden() == visible) row->setVisible(visible);
}

// Labels of hidden rows count too, so the column does not jump when a row appears. A section
// without labelled rows gives 0.
int FormSection::labelColumnHint() const {
    int width = 0;
    for (QLabel* label : labels_) width = std::max(width, label->sizeHint().width());
    return width;
}

void FormSection::setLabelColumnWidth(int width) {
    // A label never gets less than its own text needs: with a width of 90, a label that needs 120
    // stays at 120 and its field starts further right.
    for (QLabel* label : labels_) label->setFixedWidth(std::max(width, label->sizeHint().width()));
}

void FormSection::paintBox() {
    // On a light palette the box is the field colour (white) on the grey window; on a dark one
    // fields are darker than the window, so the box is lifted a little above the window instead and
    // the fields stand out from it. Controls inside draw their frames against the box colour.
    const QPalette inherited = palette();
    // The colours start from the section's palette and not from the box's own, so repeated calls
    // do not lighten the box further each time. On a dark window with grey level 40 the box gets
    // 50 (125 %) and the buttons 59 (118 % of 50).
    QPalette p = inherited;
    const QColor box = isDarkPalette(inherited) ? inherited.color(QPalette::Window).lighter(125)
                                                : inherited.color(QPalette::Base);
    p.setColor(QPalette::Window, box);
    p.setColor(QPalette::Button,
               isDarkPalette(inherited) ? box.lighter(118) : inherited.color(QPalette::Button));
    box_->setPalette(p);
}

void FormSection::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Setting the box's palette notifies the box and not this section, so repainting from here
    // does not loop.
    if (event->type() == QEvent::PaletteChange) paintBox();
}

void FormSection::setHeaderText(const QString& text) {
    headerLabel_->setText(text);
    // The label is one item of the header layout. A count above 1 means a derived section has
    // added something of its own, and the row then stays even without text.
    headerRow_->setVisible(!text.isEmpty() || headerRow_->layout()->count() > 1);
}

void FormSection::setFooterText(const QString& text) {
    footer_->setText(text);
    footer_->setVisible(!text.isEmpty());
}

} // namespace kelvaron::form

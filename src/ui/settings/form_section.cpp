// The framed, always-open section of the settings form.
#include "ui/settings/form_section.h"

#include "ui/settings/form_style.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kelvaron::form {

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
    box_->setBackgroundRole(QPalette::Base);
    boxLayout_ = new QVBoxLayout(box_);
    boxLayout_->setContentsMargins(10, 8, 10, 8);
    boxLayout_->setSpacing(6);
    form_ = new QFormLayout;
    form_->setContentsMargins(0, 0, 0, 0);
    form_->setHorizontalSpacing(12);
    form_->setVerticalSpacing(6);
    form_->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form_->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    form_->setRowWrapPolicy(QFormLayout::DontWrapRows);
    boxLayout_->addLayout(form_);
    outer->addWidget(box_);

    footer_ = makeNoteLabel(QString(), this);
    footer_->setContentsMargins(6, 0, 6, 0);
    footer_->setVisible(false);
    outer->addWidget(footer_);
}

QLabel* FormSection::addLabelledRow(const QString& title, QWidget* field) {
    auto* label = new QLabel(title, box_);
    label->setBuddy(field);
    form_->addRow(label, field);
    return label;
}

void FormSection::addWideRow(QWidget* widget) { form_->addRow(widget); }

void FormSection::setRowVisible(QWidget* field, bool visible) {
    // Asking first keeps a refresh that changes nothing from touching the layout at all.
    int row = -1;
    QFormLayout::ItemRole role;
    form_->getWidgetPosition(field, &row, &role);
    if (row < 0)
        return;
    if (field->isHidden() == !visible)
        return;
    form_->setRowVisible(row, visible);
}

int FormSection::labelColumnHint() const {
    int width = 0;
    for (int row = 0; row < form_->rowCount(); ++row)
        if (QLayoutItem* item = form_->itemAt(row, QFormLayout::LabelRole))
            if (item->widget())
                width = std::max(width, item->widget()->sizeHint().width());
    return width;
}

void FormSection::setLabelColumnWidth(int width) {
    for (int row = 0; row < form_->rowCount(); ++row)
        if (QLayoutItem* item = form_->itemAt(row, QFormLayout::LabelRole))
            if (item->widget())
                item->widget()->setMinimumWidth(width);
}

void FormSection::setHeaderText(const QString& text) {
    headerLabel_->setText(text);
    headerRow_->setVisible(!text.isEmpty() || headerRow_->layout()->count() > 1);
}

void FormSection::setFooterText(const QString& text) {
    footer_->setText(text);
    footer_->setVisible(!text.isEmpty());
}

} // namespace kelvaron::form

// The segmented picker.
#include "ui/settings/segmented_picker.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QToolButton>

namespace kelvaron::form {

SegmentedPicker::SegmentedPicker(const QStringList& options, QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    group_ = new QButtonGroup(this);
    group_->setExclusive(true);
    for (int i = 0; i < options.size(); ++i) {
        auto* b = new QToolButton(this);
        b->setText(options[i]);
        b->setCheckable(true);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        group_->addButton(b, i);
        layout->addWidget(b, 1);
    }
    connect(group_, &QButtonGroup::idClicked, this, &SegmentedPicker::picked);
}

int SegmentedPicker::currentIndex() const {
    return group_->checkedId();
}

void SegmentedPicker::setCurrentIndex(int index) {
    QAbstractButton* b = group_->button(index);
    if (!b || b->isChecked()) return;
    const QSignalBlocker blocker(group_);
    b->setChecked(true);
}

QToolButton* SegmentedPicker::button(int index) const {
    return qobject_cast<QToolButton*>(group_->button(index));
}

int SegmentedPicker::count() const {
    return int(group_->buttons().size());
}

} // namespace kelvaron::form

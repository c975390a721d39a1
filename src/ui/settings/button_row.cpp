// The form's button rows: one line when there is room, two when there is not.
#include "ui/settings/button_row.h"

#include <QEvent>
#include <QHBoxLayout>

namespace kelvaron::form {

namespace {

constexpr int groupGap = 6;
constexpr int lineGap = 4;

QWidget* group(QWidget* parent, QHBoxLayout*& layout) {
    auto* w = new QWidget(parent);
    layout = new QHBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    return w;
}

} // namespace

ButtonRow::ButtonRow(QWidget* parent) : QWidget(parent) {
    leading_ = group(this, leadingLayout_);
    trailing_ = group(this, trailingLayout_);
    // Not Fixed vertically: a fixed height would be capped at the one-line height.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ButtonRow::addLeading(QWidget* widget) {
    leadingLayout_->addWidget(widget);
}

void ButtonRow::addTrailing(QWidget* widget) {
    trailingLayout_->addWidget(widget);
}

int ButtonRow::oneLineWidth() const {
    const int lead = leading_->sizeHint().width();
    const int trail = trailing_->sizeHint().width();
    return lead + trail + (lead > 0 && trail > 0 ? groupGap : 0);
}

bool ButtonRow::needsTwoLines(int width) const {
    // A trailing group without a shown button (no balance button for bars) takes no second line.
    return trailing_->sizeHint().width() > 0 && leading_->sizeHint().width() > 0 && width < oneLineWidth();
}

QSize ButtonRow::sizeHint() const {
    return {oneLineWidth(), heightForWidth(oneLineWidth())};
}

QSize ButtonRow::minimumSizeHint() const {
    const int width = std::max(leading_->minimumSizeHint().width(), trailing_->minimumSizeHint().width());
    return {width, heightForWidth(oneLineWidth())};
}

int ButtonRow::heightForWidth(int width) const {
    const int lead = leading_->sizeHint().height();
    const int trail = trailing_->sizeHint().height();
    if (needsTwoLines(width)) return lead + lineGap + trail;
    return std::max(lead, trail);
}

bool ButtonRow::event(QEvent* event) {
    // A button shown, hidden or renamed changes what the row needs.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        place();
    }
    return QWidget::event(event);
}

void ButtonRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void ButtonRow::place() {
    const QSize lead = leading_->sizeHint();
    const QSize trail = trailing_->sizeHint();
    const int w = width();
    if (needsTwoLines(w)) {
        leading_->setGeometry(0, 0, std::min(lead.width(), w), lead.height());
        const int tw = std::min(trail.width(), w);
        trailing_->setGeometry(w - tw, lead.height() + lineGap, tw, trail.height());
        return;
    }
    const int line = std::max(lead.height(), trail.height());
    leading_->setGeometry(0, (line - lead.height()) / 2, lead.width(), lead.height());
    trailing_->setGeometry(w - trail.width(), (line - trail.height()) / 2, trail.width(), trail.height());
}

} // namespace kelvaron::form

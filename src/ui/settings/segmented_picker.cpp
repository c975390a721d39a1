// The segmented picker.
#include "ui/settings/segmented_picker.h"

#include "ui/theme.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPainter>
#include <QSignalBlocker>
#include <QToolButton>

namespace kelvaron::form {

namespace {

// Presents a set of checkable buttons as one control and reports the user's choice by index. The
// picker paints the track and the separators, and each button paints its highlight and text on
// top. An exclusive button group holds the choice, with the index of an option as the id of its
// button. A click emits picked(), while setCurrentIndex() changes the choice silently.
constexpr double radius = 5;

// One segment: its text on the picker's background, the chosen one on a highlight of its own.
class SegmentButton : public QToolButton {
public:
    using QToolButton::QToolButton;
    // Leaves 9 pixels on either side of the text; the minimum below leaves 5, so each segment can
    // give up 8 pixels before the layout reaches its limit.
    QSize sizeHint() const override {
        const QFontMetrics m(font());
        return {m.horizontalAdvance(text()) + 18, m.height() + 10};
    }
    QSize minimumSizeHint() const override {
        const QFontMetrics m(font());
        return {m.horizontalAdvance(text()) + 10, m.height() + 10};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPalette& pal = palette();
        const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
        QColor ink = pal.color(QPalette::ButtonText);
        // Tested before hover and press, so the chosen segment keeps its highlight under the
        // mouse.
        if (isChecked()) {
            p.setPen(Qt::NoPen);
            p.setBrush(Theme::selectionFill(pal));
            p.drawRoundedRect(r, radius - 1.5, radius - 1.5);
            ink = pal.color(QPalette::HighlightedText);
        } else if (isDown() || underMouse()) {
            QColor hover = pal.color(QPalette::Highlight);
            hover.setAlphaF(isDown() ? 0.28f : 0.14f);
            p.setPen(Qt::NoPen);
            p.setBrush(hover);
            p.drawRoundedRect(r, radius - 1.5, radius - 1.5);
        }
        // Comes after the branches above so that it also replaces the highlighted text colour of a
        // chosen segment.
        if (!isEnabled()) ink = pal.color(QPalette::Disabled, QPalette::ButtonText);
        if (hasFocus()) {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(pal.color(QPalette::Highlight).lighter(130), 1.5));
            p.drawRoundedRect(r.adjusted(-0.5, -0.5, 0.5, 0.5), radius - 1, radius - 1);
        }
        p.setPen(ink);
        p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
    }
    // Hover is drawn by paintEvent() from underMouse(), so entering and leaving each ask for a
    // repaint.
    void enterEvent(QEnterEvent* e) override {
        QToolButton::enterEvent(e);
        update();
    }
    void leaveEvent(QEvent* e) override {
        QToolButton::leaveEvent(e);
        update();
    }
};

} // namespace

SegmentedPicker::SegmentedPicker(const QStringList& options, QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    group_ = new QButtonGroup(this);
    group_->setExclusive(true);
    for (int i = 0; i < options.size(); ++i) {
        auto* b = new SegmentButton(this);
        b->setText(options[i]);
        b->setCheckable(true);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The explicit id ties button and option together; without it the group would hand out
        // negative ids of its own.
        group_->addButton(b, i);
        layout->addWidget(b);
    }
    // The separators belong to the picker, not to the buttons, so it must repaint as well. A click
    // on the segment already chosen is also reported, so picked() does not imply a change.
    connect(group_, &QButtonGroup::idClicked, this, [this](int id) {
        update();
        emit picked(id);
    });
}

void SegmentedPicker::paintEvent(QPaintEvent*) {
    // One rounded track behind all segments, with thin separators between segments that are not
    // chosen, so the picker reads as one control.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    // The half pixel puts the one-pixel outline on whole pixels, inside the widget.
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(pal.color(QPalette::Mid), 1));
    p.setBrush(pal.color(QPalette::Button));
    p.drawRoundedRect(track, radius, radius);
    const QList<QAbstractButton*> buttons = group_->buttons();
    QColor line = pal.color(QPalette::Mid);
    p.setPen(QPen(line, 1));
    for (int i = 1; i < buttons.size(); ++i) {
        // With the middle one of three segments chosen no separator is drawn; with the first
        // chosen, just the one between the second and third.
        if (buttons[i]->isChecked() || buttons[i - 1]->isChecked()) continue;
        const double x = buttons[i]->geometry().left() + 0.5;
        p.drawLine(QPointF(x, track.top() + 5), QPointF(x, track.bottom() - 5));
    }
}

// Gives -1 while no segment is chosen.
int SegmentedPicker::currentIndex() const {
    return group_->checkedId();
}

void SegmentedPicker::setCurrentIndex(int index) {
    QAbstractButton* b = group_->button(index);
    // An index without a button is ignored and the current choice stays.
    if (!b || b->isChecked()) return;
    // Blocks the group's signals, so setting the choice from code is not announced as if the user
    // had made it.
    const QSignalBlocker blocker(group_);
    b->setChecked(true);
    update();
}

// Null for an index without a button.
QToolButton* SegmentedPicker::button(int index) const {
    return qobject_cast<QToolButton*>(group_->button(index));
}

int SegmentedPicker::count() const {
    return int(group_->buttons().size());
}

} // namespace kelvaron::form

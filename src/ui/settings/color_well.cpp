// The colour well and its dialog.
#include "ui/settings/color_well.h"

#include "ui/settings/form_style.h"

#include <QColorDialog>
#include <QPainter>
#include <QStyleOptionFocusRect>

namespace kelvaron::form {

ColorWell::ColorWell(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, &ColorWell::openDialog);
}

void ColorWell::setColor(const QColor& color) {
    if (color == color_) return;
    color_ = color;
    update();
}

QSize ColorWell::sizeHint() const {
    const int h = std::max(20, fontMetrics().height() + 6);
    return {h * 3 / 2 + 4, h};
}

void ColorWell::openDialog() {
    if (dialog_) return;
    // The dialog belongs to the window, not to the well: a row may go away while it is open (its
    // document replaced), and the dialog then simply has nobody to report to.
    auto* dialog = new QColorDialog(color_, window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setOption(QColorDialog::ShowAlphaChannel, false);
    dialog->setWindowModality(Qt::WindowModal);
    connect(dialog, &QColorDialog::colorSelected, this, [this](const QColor& c) {
        if (c.isValid()) emit colorPicked(c);
    });
    dialog_ = dialog;
    dialog->open();
}

void ColorWell::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    // The frames are drawn against the palette, so that a black or very dark colour still shows
    // its edge on a dark window, and a white one on a light window.
    const bool dark = isDarkPalette(pal);
    QColor frame = dark ? pal.color(QPalette::WindowText) : pal.color(QPalette::Mid);
    if (dark) frame.setAlphaF(0.4f);
    QRectF outer = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(isDown() ? pal.color(QPalette::Highlight) : frame, 1));
    p.setBrush(pal.color(QPalette::Button));
    p.drawRoundedRect(outer, 4, 4);
    const QRectF swatch = outer.adjusted(3, 3, -3, -3);
    p.setPen(QPen(dark ? QColor(255, 255, 255, 70) : QColor(0, 0, 0, 60), 1));
    p.setBrush(color_);
    p.drawRoundedRect(swatch, 2.5, 2.5);
    if (hasFocus()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(pal.color(QPalette::Highlight), 1.5));
        p.drawRoundedRect(outer.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }
}

} // namespace kelvaron::form

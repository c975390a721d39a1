// FormatPicker: the canvas-format choice as a row of two joined toggle buttons.
#include "ui/format_picker.h"

#include "app/app_model.h"
#include "ui/theme.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QPainter>
#include <QSignalBlocker>
#include <QToolButton>

namespace kelvaron {

namespace {

// An outline rectangle in the format's orientation, drawn in the text colour at 1×, 2× and 3× so that it
// stays crisp at any scale factor.
QIcon formatIcon(CanvasFormat format, const QColor& color) {
    QIcon icon;
    for (int scale : {1, 2, 3}) {
        QPixmap pixmap(16 * scale, 16 * scale);
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        QPen pen(color, 1.4);
        pen.setJoinStyle(Qt::RoundJoin);
        p.setPen(pen);
        const QRectF r = format == CanvasFormat::landscape ? QRectF(1.5, 4, 13, 8) : QRectF(4, 1.5, 8, 13);
        p.drawRoundedRect(r, 1.5, 1.5);
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

QString FormatPicker::label(CanvasFormat format, bool compact) {
    if (compact) return format == CanvasFormat::landscape ? QStringLiteral("16:9") : QStringLiteral("9:16");
    return format == CanvasFormat::landscape ? QStringLiteral("Querformat 16:9")
                                             : QStringLiteral("Hochformat 9:16");
}

FormatPicker::FormatPicker(AppModel& model, bool compact, QWidget* parent)
    : QWidget(parent), model_(model), compact_(compact), group_(new QButtonGroup(this)) {
    setToolTip(QStringLiteral("Bildformat für Vorschau und Export"));
    setAccessibleName(QStringLiteral("Format"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    group_->setExclusive(true);
    for (CanvasFormat format : allCanvasFormats) {
        auto* b = new QToolButton(this);
        b->setText(label(format, compact));
        b->setCheckable(true);
        b->setToolButtonStyle(compact ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextBesideIcon);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        b->setFocusPolicy(Qt::TabFocus);
        group_->addButton(b, int(format));
        row->addWidget(b);
    }
    updateIcons();
    connect(group_, &QButtonGroup::idClicked, this,
            [this](int id) { model_.setFormat(static_cast<CanvasFormat>(id)); });
    connect(&model_, &AppModel::formatChanged, this, &FormatPicker::showModelFormat);
    showModelFormat();
}

QToolButton* FormatPicker::button(CanvasFormat format) const {
    return static_cast<QToolButton*>(group_->button(int(format)));
}

void FormatPicker::showModelFormat() {
    const QSignalBlocker blocker(group_);
    if (QAbstractButton* b = group_->button(int(model_.format()))) b->setChecked(true);
    showChosen();
}

void FormatPicker::showChosen() {
    // Fusion draws a checked tool button only a shade darker; the chosen segment of a segmented
    // control takes the selection colour so that it reads at a glance, in light and dark palettes.
    for (CanvasFormat format : allCanvasFormats) {
        QToolButton* b = button(format);
        QPalette p = palette();
        if (b->isChecked()) {
            p.setColor(QPalette::Button, Theme::selectionFill(p));
            p.setColor(QPalette::ButtonText, p.color(QPalette::HighlightedText));
        }
        b->setPalette(p);
    }
    updateIcons();
}

void FormatPicker::updateIcons() {
    if (compact_) return;
    for (CanvasFormat format : allCanvasFormats) {
        QToolButton* b = button(format);
        b->setIcon(formatIcon(format, b->palette().color(QPalette::ButtonText)));
    }
}

void FormatPicker::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) showChosen();
    QWidget::changeEvent(event);
}

} // namespace kelvaron

// The error and note lines of the data section.
#include "ui/settings/message_line.h"

#include "ui/long_text.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

namespace kelvaron::form {

// Shows a message as a symbol beside a wrapping text, with the look of both fixed by the error
// flag at construction. setText() keeps the message as given, so text() returns it without the
// changes made for wrapping. updateIcon() measures the font of the text label, so the constructor
// sets that font first.
MessageLine::MessageLine(bool error, QWidget* parent) : QWidget(parent), error_(error) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    icon_ = new QLabel(this);
    icon_->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    layout->addWidget(icon_, 0, Qt::AlignTop);
    text_ = new ToneLabel(QString(), this);
    text_->setWordWrap(true);
    text_->setFont(calloutFont(text_->font()));
    text_->setTone(error ? TextTone::error : TextTone::secondary);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(text_, 1);
    updateIcon();
}

void MessageLine::setText(const QString& text) {
    // A message without a break point (a value of hundreds of digits) wraps anywhere.
    full_ = text;
    text_->setText(breakableAnywhere(text));
}
QString MessageLine::text() const {
    return full_;
}

void MessageLine::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The symbol is a finished pixmap with its colour painted in, so it has to be drawn again; the
    // text label adapts by itself.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) updateIcon();
}

void MessageLine::updateIcon() {
    // One line of text high, so the symbol sits level with the first line of a wrapped message.
    const int size = QFontMetrics(text_->font()).height();
    const QColor color = toneColor(error_ ? TextTone::error : TextTone::secondary, palette());
    icon_->setPixmap(
        symbolPixmap(error_ ? LineSymbol::warning : LineSymbol::info, size, color, devicePixelRatioF()));
    icon_->setFixedWidth(size);
}

} // namespace kelvaron::form

// Cutting and breaking long texts.
#include "ui/long_text.h"

#include <QPainter>
#include <QStyle>

namespace kelvaron {

namespace {
// Runs up to this length are left alone: they fit any pane and read better unbroken.
constexpr int longestUnbrokenRun = 24;
} // namespace

QString breakableAnywhere(const QString& text) {
    QString out;
    out.reserve(text.size() + text.size() / 4);
    int run = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const bool breaks = c.isSpace() || c == QLatin1Char('-') || c == QChar(0x200B);
        run = breaks ? 0 : run + 1;
        // Never between the halves of a surrogate pair.
        // Past the limit every character may end a line, so that the lines of a long run come out full.
        if (run > longestUnbrokenRun && !c.isLowSurrogate()) out += QChar(0x200B);
        out += c;
    }
    return out;
}

QString withoutMnemonics(const QString& text) {
    QString out = text;
    out.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return out;
}

QString wholeTextTip(const QString& whole, const QString& ownTip) {
    return ownTip.isEmpty() ? whole : whole + QLatin1Char('\n') + ownTip;
}

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : ToneLabel(text, parent) {
    setWordWrap(false);
    setTextFormat(Qt::PlainText);
}

int ElidedLabel::room() const {
    return contentsRect().width() - 2 * margin();
}

bool ElidedLabel::isElided() const {
    return fontMetrics().horizontalAdvance(text()) > room();
}

QSize ElidedLabel::minimumSizeHint() const {
    QSize hint = ToneLabel::minimumSizeHint();
    hint.setWidth(std::min(sizeHint().width(), fontMetrics().horizontalAdvance(QStringLiteral("……"))));
    return hint;
}

bool ElidedLabel::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip && isElided()) {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), wholeTextTip(text(), toolTip()),
                           this);
        return true;
    }
    return ToneLabel::event(event);
}

void ElidedLabel::paintEvent(QPaintEvent* event) {
    if (!isElided()) {
        ToneLabel::paintEvent(event);
        return;
    }
    QPainter p(this);
    const QRect r = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, r.width());
    style()->drawItemText(&p, r, int(alignment()), palette(), isEnabled(), shown, foregroundRole());
}

} // namespace kelvaron

// The shared looks of the settings form: fonts, tones, notes and icons.
#include "ui/settings/form_style.h"

#include "ui/theme.h"

#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

namespace kelvaron::form {

namespace {

// Derives the form's fonts, colours and symbols from the font, palette or size at hand, so they
// follow the look of the application. A QFont holds its size in points or in pixels and reports -1
// for the other, so the font helpers test both and keep the unit of the base. ToneLabel stores a
// tone instead of a colour and writes the matching colour into its own palette, again whenever the
// palette or its parent changes. Button icons come from the icon theme if it has them and are
// painted here otherwise.
QFont scaled(const QFont& base, double factor) {
    QFont f = base;
    if (base.pointSizeF() > 0)
        f.setPointSizeF(base.pointSizeF() * factor);
    else if (base.pixelSize() > 0)
        f.setPixelSize(std::max(1, int(base.pixelSize() * factor + 0.5)));
    return f;
}

} // namespace

// A base of 10 points gives 8.5 points; one of 13 pixels gives 11.05, rounded to 11.
QFont captionFont(const QFont& base) {
    return scaled(base, 0.85);
}
QFont calloutFont(const QFont& base) {
    return Theme::font(Theme::TextStyle::callout, base);
}

QFont monospacedDigitsFont(const QFont& base) {
    QFontMetricsF metrics(base);
    const double first = metrics.horizontalAdvance(QLatin1Char('0'));
    bool equal = true;
    for (char c = '1'; c <= '9' && equal; ++c)
        equal = std::abs(metrics.horizontalAdvance(QLatin1Char(c)) - first) < 0.01;
    if (equal) return base;
    // The system's fixed font comes with a size of its own, so the size of the base is copied over
    // in the unit the base uses.
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (base.pointSizeF() > 0)
        fixed.setPointSizeF(base.pointSizeF());
    else if (base.pixelSize() > 0)
        fixed.setPixelSize(base.pixelSize());
    return fixed;
}

bool isDarkPalette(const QPalette& palette) {
    return Theme::isDark(palette);
}

QColor secondaryColor(const QPalette& palette) {
    return Theme::secondaryText(palette);
}

QColor errorColor(const QPalette& palette) {
    return isDarkPalette(palette) ? QColor(0xFF, 0x6B, 0x61) : QColor(0xC9, 0x2A, 0x23);
}

QColor toneColor(TextTone tone, const QPalette& palette) {
    switch (tone) {
    case TextTone::secondary:
        return secondaryColor(palette);
    case TextTone::error:
        return errorColor(palette);
    case TextTone::normal:
        break;
    }
    return palette.color(QPalette::WindowText);
}

ToneLabel::ToneLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

// The tone starts as normal, so a label that never gets another one keeps its inherited palette
// untouched.
void ToneLabel::setTone(TextTone tone) {
    if (tone == tone_) return;
    tone_ = tone;
    applyTone();
}

void ToneLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    // A new parent counts as well, because the colours are worked out from the parent's palette.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange) applyTone();
}

// Starts from the parent's palette, not the label's own, which still carries the colours written
// here the last time.
void ToneLabel::applyTone() {
    // setPalette() below sends a palette change back to changeEvent(), which calls this method
    // again. The flag ends that loop.
    if (applying_) return;
    applying_ = true;
    // The inherited palette: the parent's, or the application's for a label without a parent.
    QPalette inherited = parentWidget() ? parentWidget()->palette() : QApplication::palette(this);
    // An empty palette removes the label's own colours, so it inherits again.
    if (tone_ == TextTone::normal) {
        setPalette(QPalette());
    } else {
        const QColor color = toneColor(tone_, inherited);
        // Disabled with its form (an export running), the text dims as the controls' texts do.
        QColor dimmed = color;
        // Half the opacity of the tone: an opaque colour ends at 0.5.
        dimmed.setAlphaF(color.alphaF() * 0.5f);
        for (auto role : {QPalette::WindowText, QPalette::Text}) {
            inherited.setColor(QPalette::Active, role, color);
            inherited.setColor(QPalette::Inactive, role, color);
            inherited.setColor(QPalette::Disabled, role, dimmed);
        }
        setPalette(inherited);
    }
    applying_ = false;
}

ToneLabel* makeNoteLabel(const QString& text, QWidget* parent) {
    auto* label = new ToneLabel(text, parent);
    label->setWordWrap(true);
    label->setFont(captionFont(label->font()));
    label->setTone(TextTone::secondary);
    return label;
}

namespace {

// The button symbols drawn here for machines without the icon theme, in the button text colour.
QIcon drawnIcon(FormIcon icon) {
    const int size = 16;
    const qreal dpr = 2;
    // The buffer is 32 by 32 pixels, but with the ratio set below all drawing uses coordinates
    // from 0 to 16.
    QPixmap pixmap(QSize(size, size) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = QApplication::palette().color(QPalette::ButtonText);
    if (icon == FormIcon::add) {
        p.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(8, 3), QPointF(8, 13));
        p.drawLine(QPointF(3, 8), QPointF(13, 8));
    } else {
        p.setPen(QPen(color, 1.2));
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        // Three dots 3.2 apart, the middle one at the centre of the ring.
        for (double x : {4.8, 8.0, 11.2}) p.drawEllipse(QPointF(x, 8), 1.1, 1.1);
    }
    return QIcon(pixmap);
}

} // namespace

QIcon formIcon(FormIcon icon) {
    const QString name = icon == FormIcon::add ? QStringLiteral("list-add") : QStringLiteral("overflow-menu");
    if (QIcon::hasThemeIcon(name)) return QIcon::fromTheme(name);
    return drawnIcon(icon);
}

QPixmap symbolPixmap(LineSymbol symbol, int size, const QColor& color, qreal devicePixelRatio) {
    // A size of 20 at a ratio of 1.5 gives 30 pixels a side. All shapes are fractions of the
    // logical size, so the symbol keeps its proportions at any size.
    QPixmap pixmap(QSize(size, size) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = size;
    if (symbol == LineSymbol::warning) {
        QPainterPath triangle;
        triangle.moveTo(s * 0.5, s * 0.08);
        triangle.lineTo(s * 0.96, s * 0.9);
        triangle.lineTo(s * 0.04, s * 0.9);
        triangle.closeSubpath();
        p.setPen(QPen(color, s * 0.08, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(color);
        p.drawPath(triangle);
        // The mark is cut out, so it shows whatever lies behind the line.
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.setPen(Qt::NoPen);
        // In clear mode the colour does not matter, but a solid brush is needed for the shapes to
        // cover anything.
        p.setBrush(Qt::black);
        p.drawRoundedRect(QRectF(s * 0.44, s * 0.33, s * 0.12, s * 0.32), s * 0.05, s * 0.05);
        p.drawEllipse(QPointF(s * 0.5, s * 0.76), s * 0.07, s * 0.07);
    } else {
        const double w = s * 0.09;
        p.setPen(QPen(color, w));
        p.setBrush(Qt::NoBrush);
        // The pen is centred on the outline, so the ring is set in by its width to avoid being
        // clipped. At size 20 the pen is 1.8 wide and the stroke's outer edge lies 0.9 inside the
        // pixmap.
        p.drawEllipse(QRectF(w, w, s - 2 * w, s - 2 * w));
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QPointF(s * 0.5, s * 0.31), s * 0.07, s * 0.07);
        p.drawRoundedRect(QRectF(s * 0.445, s * 0.44, s * 0.11, s * 0.32), s * 0.04, s * 0.04);
    }
    return pixmap;
}

} // namespace kelvaron::form

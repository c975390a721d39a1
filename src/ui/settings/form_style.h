// The few looks the settings form shares: caption and callout fonts, the dimmed and the red text
// colour, digits of equal width, note lines and the theme icons of its buttons and lines.
#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QString>

class QPalette;

namespace kelvaron::form {

// Small text under rows and in the header buttons; callout is the size of error and note lines.
QFont captionFont(const QFont& base);
QFont calloutFont(const QFont& base);
// The base font when its digits already share one advance (most interface fonts), else the
// system's fixed-pitch font at the same size, so that numbers in fields and sums do not jitter.
QFont monospacedDigitsFont(const QFont& base);

bool isDarkPalette(const QPalette& palette);
// Dimmed text, as every view of the window has it.
QColor secondaryColor(const QPalette& palette);
// The red of error texts, a shade lighter on a dark palette.
QColor errorColor(const QPalette& palette);

enum class TextTone { normal, secondary, error };
QColor toneColor(TextTone tone, const QPalette& palette);

// A label whose text colour follows a tone. The colour is worked out from the palette the label
// inherits, so it stays right when the application switches between a light and a dark palette.
class ToneLabel : public QLabel {
    Q_OBJECT
public:
    explicit ToneLabel(const QString& text = {}, QWidget* parent = nullptr);
    void setTone(TextTone tone);
    TextTone tone() const { return tone_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyTone();
    TextTone tone_ = TextTone::normal;
    bool applying_ = false;
};

// A word-wrapped note in the caption font and the dimmed colour.
ToneLabel* makeNoteLabel(const QString& text, QWidget* parent = nullptr);

// A theme icon of a button with a standard-icon fallback for machines without the icon theme.
enum class FormIcon { add, menu };
QIcon formIcon(FormIcon icon);

// The symbols of the error and note lines, drawn in one colour (the colour of their line's text):
// a filled triangle with an exclamation mark cut out of it, and an "i" in a ring.
enum class LineSymbol { warning, info };
QPixmap symbolPixmap(LineSymbol symbol, int size, const QColor& color, qreal devicePixelRatio);

} // namespace kelvaron::form

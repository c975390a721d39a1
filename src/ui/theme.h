// The window's look: the Fusion style, the system palette (or a dark one when the desktop asks for
// it), the Breeze icon theme matching the palette, Qt's own German texts, and the few text styles and
// colours that every view shares.
#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPalette>
#include <QString>

class QApplication;
class QWidget;

namespace kelvaron::Theme {

// Sets style, palette, icon theme and translator for the whole run. Call once, right after the
// QApplication exists and before any window is built.
void install(QApplication& app);

// Whether `gtkTheme` (the value of GTK_THEME, the desktop's usual way to ask programs for a dark
// variant, e.g. "Adwaita:dark") asks for a dark look.
bool asksForDark(const QString& gtkTheme);
// A complete dark palette for the Fusion style.
QPalette darkPalette();
// Whether a palette is dark (its window colour is).
bool isDark(const QPalette& palette);

// An icon of the installed theme by its freedesktop name, else the first fallback name that exists,
// else an empty icon.
QIcon icon(const QString& name, const QString& fallback = {});

// The text sizes of the views, relative to the application font (which is the body text).
enum class TextStyle { largeTitle, title2, title3, callout, body };
QFont font(TextStyle style, const QFont& base);
// The fill of a chosen segment or item under the palette's highlighted text: the highlight colour,
// darkened (or, for dark text, lightened) until the text on it reads at a contrast of at least 4.5:1
// with a margin for the shading of the style's gradient.
QColor selectionFill(const QPalette& palette);
// The WCAG contrast ratio of two opaque colours (1 to 21).
double contrastRatio(const QColor& a, const QColor& b);

// The text colour for secondary lines (captions, descriptions, hints) of a palette.
QColor secondaryText(const QPalette& palette);
// Gives a label the secondary text colour of the application palette.
void makeSecondary(QWidget& label);

} // namespace kelvaron::Theme

// Cutting and breaking long texts.
#include "ui/long_text.h"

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

} // namespace kelvaron

// The window's look: style, palette, icons, translator and the shared text styles.
#include "ui/theme.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QStyleFactory>
#include <QTranslator>
#include <QWidget>
#include <cmath>

namespace kelvaron::Theme {

bool asksForDark(const QString& gtkTheme) {
    return gtkTheme.trimmed().endsWith(QStringLiteral(":dark"), Qt::CaseInsensitive) ||
           gtkTheme.contains(QStringLiteral("-dark"), Qt::CaseInsensitive);
}

bool isDark(const QPalette& palette) {
    return palette.color(QPalette::Active, QPalette::Window).lightness() < 128;
}

QPalette darkPalette() {
    const QColor window(0x2d, 0x2f, 0x33);
    const QColor base(0x1f, 0x21, 0x24);
    const QColor text(0xe8, 0xe8, 0xea);
    const QColor button(0x3a, 0x3d, 0x42);
    const QColor highlight(0x3d, 0xae, 0xe9);
    const QColor disabledText(0x80, 0x82, 0x86);

    QPalette p;
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::ToolTipBase, QColor(0x31, 0x36, 0x3b));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor(0x9a, 0x9c, 0xa0));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, button);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Light, button.lighter(130));
    p.setColor(QPalette::Midlight, button.lighter(115));
    p.setColor(QPalette::Mid, button.darker(120));
    p.setColor(QPalette::Dark, button.darker(160));
    p.setColor(QPalette::Shadow, Qt::black);
    p.setColor(QPalette::Highlight, highlight);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, highlight);
    p.setColor(QPalette::LinkVisited, highlight.darker(120));
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabledText);
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0x4a, 0x4d, 0x52));
    p.setColor(QPalette::Disabled, QPalette::HighlightedText, disabledText);
    return p;
}

void install(QApplication& app) {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // The palette the desktop hands to Qt (through its platform theme) is kept as it is. Without a
    // platform theme Qt has only Fusion's light palette; GTK_THEME is then the one signal a desktop
    // gives for a dark variant.
    QPalette palette = QApplication::palette();
    if (!isDark(palette) && asksForDark(qEnvironmentVariable("GTK_THEME"))) palette = darkPalette();
    QApplication::setPalette(palette);

    // Neither the offscreen platform nor a bare X server finds an icon theme on its own.
    QStringList paths = QIcon::themeSearchPaths();
    if (!paths.contains(QStringLiteral("/usr/share/icons"))) paths << QStringLiteral("/usr/share/icons");
    QIcon::setThemeSearchPaths(paths);
    QIcon::setThemeName(isDark(palette) ? QStringLiteral("breeze-dark") : QStringLiteral("breeze"));
    QIcon::setFallbackThemeName(QStringLiteral("breeze"));

    // Qt's own buttons and dialogs ("Abbrechen", "Öffnen") in German, like every other text.
    auto* translator = new QTranslator(&app);
    if (translator->load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("qtbase"),
                         QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
}

QIcon icon(const QString& name, const QString& fallback) {
    if (QIcon::hasThemeIcon(name)) return QIcon::fromTheme(name);
    if (!fallback.isEmpty() && QIcon::hasThemeIcon(fallback)) return QIcon::fromTheme(fallback);
    return {};
}

QFont font(TextStyle style, const QFont& base) {
    // The ratios of the usual desktop type scale (large title 26, title 2 17, title 3 15, callout 12 at a
    // body of 13), applied to whatever size the desktop chose for its body text.
    QFont f = base;
    const double size = base.pointSizeF() > 0 ? base.pointSizeF() : 10.0;
    switch (style) {
    case TextStyle::largeTitle:
        f.setPointSizeF(size * 26.0 / 13.0);
        f.setWeight(QFont::Bold);
        break;
    case TextStyle::title2:
        f.setPointSizeF(size * 17.0 / 13.0);
        break;
    case TextStyle::title3:
        f.setPointSizeF(size * 15.0 / 13.0);
        break;
    case TextStyle::callout:
        f.setPointSizeF(size * 12.0 / 13.0);
        break;
    case TextStyle::body:
        break;
    }
    return f;
}

namespace {
double relativeLuminance(const QColor& c) {
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
} // namespace

double contrastRatio(const QColor& a, const QColor& b) {
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor selectionFill(const QPalette& palette) {
    QColor fill = palette.color(QPalette::Active, QPalette::Highlight);
    const QColor text = palette.color(QPalette::Active, QPalette::HighlightedText);
    const bool lightText = relativeLuminance(text) > 0.5;
    for (int i = 0; i < 60 && contrastRatio(fill, text) < 5.8; ++i)
        fill = lightText ? fill.darker(105) : fill.lighter(105);
    return fill;
}

QColor secondaryText(const QPalette& palette) {
    QColor c = palette.color(QPalette::Active, QPalette::WindowText);
    c.setAlphaF(0.62);
    return c;
}

void makeSecondary(QWidget& label) {
    // The palette is chosen once at start, before any view exists, so setting the colour once holds.
    QPalette p = label.palette();
    p.setColor(QPalette::WindowText, secondaryText(QApplication::palette()));
    label.setPalette(p);
}

} // namespace kelvaron::Theme

// The form at the narrowest width of the editor's left pane, for every kind with its typical
// settings switched on, on a light and a dark palette: no text is cut off, no field is too narrow
// for its placeholder. With KELVARON_FORM_SNAPSHOTS set to a folder, every case is also written
// there as a PNG to look at.
#include "form_fixture.h"
#include "ui/theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QStyle>
#include <QStyleFactory>

namespace kelvaron::testing {
namespace {

// The narrowest left pane the editor allows.
constexpr int paneWidth = 380;

// One state of the form to measure. The name goes into failure messages and, with the palette
// added, into the image's file name, so two scenarios with the same name would write to the same
// file; `change` is applied by show() to the default document of the kind.
struct Scenario {
    const char* name;
    ChartKind kind;
    std::function<void(ChartConfig&)> change;
};

std::vector<Scenario> scenarios() {
    return {
        {"pie_outline_shadow", ChartKind::pie,
         [](ChartConfig& c) {
             c.showHeadline = true;
             c.headline = "Marktanteile 2026";
             c.outline.enabled = true;
             c.shadow.enabled = true;
             // Not a number, so the message about a bad value takes part in the layout.
             c.segments[2].value = "abc";
         }},
        {"donut_centre_text", ChartKind::donut,
         [](ChartConfig& c) {
             c.donutCenter = DonutCenter::custom;
             c.centerText = "Umsatz";
             c.ringWidth = 0.84;
             c.showLegend = false;
             c.background = BackgroundMode::transparent;
         }},
        {"bar_single_colour_white", ChartKind::bar,
         [](ChartConfig& c) {
             c.barColorMode = BarColorMode::single;
             c.barColor = RGBColor::fromHex("#1E6F6A");
             c.background = BackgroundMode::white;
             c.showSource = true;
             c.source = "Quelle: Statistisches Bundesamt";
         }},
        {"column_double", ChartKind::column,
         [](ChartConfig& c) {
             c.doubleColumns = true;
             c.frontSeriesName = "2026";
             c.backSeriesName = "2025";
             c.showValues = false;
             for (SegmentInput& s : c.segments) s.value2 = "20";
         }},
        {"line_custom_background", ChartKind::line,
         [](ChartConfig& c) {
             c.background = BackgroundMode::custom;
             c.customBackground = RGBColor::fromHex("#F0F0F0");
             c.lineColor = RGBColor::fromHex("#EF8A6B");
             c.shadow.enabled = true;
         }},
        {"area_ten_points", ChartKind::area,
         [](ChartConfig& c) {
             while (c.segments.size() < 10) c.segments.push_back(SegmentInput::make("10", "Teil"));
             c.unit = "Mio. €";
             c.outline.enabled = true;
         }},
    };
}

// Texts and placeholders that do not fit their widget, named for the failure message.
QStringList cutTexts(QWidget* root) {
    // Walks the widgets below root, nested ones included. Each is tried as label, button and field
    // in turn; one that matches nothing is passed over, and an empty list means that everything
    // checked fits.
    QStringList cut;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        // Asks whether the widget would show along with root, so parts of the form that are
        // switched off are left out of the check.
        if (!w->isVisibleTo(root)) continue;
        // Labels that wrap are left out, as they grow in height when the width runs short.
        if (auto* label = qobject_cast<QLabel*>(w); label && !label->wordWrap() && !label->text().isEmpty()) {
            if (label->width() < label->sizeHint().width())
                cut << QStringLiteral("label „%1“").arg(label->text());
        } else if (auto* button = qobject_cast<QAbstractButton*>(w); button && !button->text().isEmpty()) {
            if (button->width() < button->minimumSizeHint().width())
                cut << QStringLiteral("button „%1“").arg(button->text());
        } else if (auto* field = qobject_cast<QLineEdit*>(w); field && !field->placeholderText().isEmpty()) {
            // Eight pixels are added for the room around the text: a placeholder 100 wide needs a
            // field of at least 108.
            const int needed = field->fontMetrics().horizontalAdvance(field->placeholderText()) + 8;
            if (field->width() < needed)
                cut << QStringLiteral("placeholder „%1“").arg(field->placeholderText());
        }
    }
    return cut;
}

TEST_F(FormTest, EveryKindFitsTheNarrowestPaneOnBothPalettes) {
    const QByteArray folder = qgetenv("KELVARON_FORM_SNAPSHOTS");
    if (!folder.isEmpty()) QDir().mkpath(QString::fromLocal8Bit(folder));
    // Kept by name and not by pointer, because setStyle deletes the style it replaces.
    const QString previousStyle = QApplication::style()->name();
    const QPalette previousPalette = QApplication::palette();
    const QString previousTheme = QIcon::themeName();
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QIcon::setThemeSearchPaths(QIcon::themeSearchPaths() << QStringLiteral("/usr/share/icons"));
    for (const bool dark : {false, true}) {
        // The light palette comes from the style just set, so setStyle has to run before this
        // loop.
        QApplication::setPalette(dark ? Theme::darkPalette() : QApplication::style()->standardPalette());
        QIcon::setThemeName(dark ? QStringLiteral("breeze-dark") : QStringLiteral("breeze"));
        for (const Scenario& s : scenarios()) {
            show(s.kind, s.change);
            // Tall enough to lay out every section at once, as wide as the narrowest pane.
            QWidget* content = view->scrollArea()->widget();
            view->resize(paneWidth, 600);
            view->show();
            QApplication::processEvents();
            // A widget without height for width returns -1, and its size hint is used instead. The
            // first resize has to come before this, because the content's width decides how far
            // texts wrap.
            const int height = content->heightForWidth(content->width()) > 0
                                   ? content->heightForWidth(content->width())
                                   : content->sizeHint().height();
            view->resize(paneWidth, height + 4);
            QApplication::processEvents();
            const std::string name = std::string(s.name) + (dark ? "_dark" : "_light");
            EXPECT_EQ(cutTexts(view.get()), QStringList()) << name;
            // Catches what cutTexts does not look at: content that cannot shrink to the pane and
            // would reach past its edge.
            EXPECT_LE(content->minimumSizeHint().width(), paneWidth) << name;
            if (!folder.isEmpty())
                view->grab().save(QString::fromLocal8Bit(folder) + "/" + QString::fromStdString(name) +
                                  ".png");
            view->hide();
        }
    }
    // These belong to the application and not to the view; without this, tests that run later in
    // the same process would get the dark palette, Fusion and the dark icons.
    QApplication::setPalette(previousPalette);
    QApplication::setStyle(previousStyle);
    QIcon::setThemeName(previousTheme);
}

} // namespace
} // namespace kelvaron::testing

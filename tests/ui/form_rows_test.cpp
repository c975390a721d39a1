// The rows of the form: data rows with their colour well and menu, slider rows with their snapping
// slider and clamping number field, the colour rows and the conversion of picked colours.
#include "form_fixture.h"
#include "ui/color_conversion.h"
#include "ui/settings/animation_section.h"
#include "ui/settings/color_well.h"
#include "ui/settings/data_section.h"
#include "ui/settings/form_style.h"
#include "ui/settings/kind_sections.h"
#include "ui/settings/look_sections.h"
#include "ui/settings/segment_row.h"
#include "ui/settings/slider_row.h"

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QLineEdit>
#include <QMenu>
#include <QSlider>
#include <QTest>
#include <QToolButton>

namespace kelvaron::testing {
namespace {

using form::SegmentRow;
using form::SliderArguments;
using form::SliderRow;

// Fetches the list anew on each call, in the order of the document. The tests call it again after
// a row was moved or removed instead of keeping an old copy.
std::vector<SegmentRow*> rows(SettingsView& v) {
    return v.dataSection()->rows();
}

// Confirms the colour dialog a well has just opened with the given colour.
void pickInDialog(form::ColorWell* well, const QColor& color) {
    // The click has to return with the dialog still open, as the lines below operate it; a dialog
    // run with exec() would block here.
    well->click();
    QColorDialog* dialog = well->dialog();
    // Ends this helper only; the calling test goes on and fails at its own checks.
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->testOption(QColorDialog::ShowAlphaChannel));
    dialog->setCurrentColor(color);
    dialog->accept();
}

// Pie and donut show a percent sign whatever the document's unit is; the other kinds here show the
// unit with the blanks around it removed, so "  Mio. €\t" becomes "Mio. €". A text wider than 60
// pixels is cut.
TEST_F(FormTest, UnitColumnOfTheRows) {
    struct Case {
        ChartKind kind;
        std::string unit;
        QString shown;
    };
    const std::vector<Case> cases = {
        {ChartKind::pie, "Mio. €", "%"},
        {ChartKind::donut, "", "%"},
        {ChartKind::bar, "  Mio. €\t", "Mio. €"},
        {ChartKind::line, "", ""},
        {ChartKind::column, "Tausend Tonnen pro Jahr", "Tausend Tonnen pro Jahr"}, // cut below
    };
    for (const Case& c : cases) {
        show(c.kind, [&](ChartConfig& d) { d.unit = c.unit; });
        for (SegmentRow* row : rows(*view)) {
            const QString text = row->unitText()->text();
            // Measured in the label's own font, as the same text can fit with one font and not
            // with another; exactly 60 pixels still counts as fitting.
            if (row->unitText()->fontMetrics().horizontalAdvance(c.shown) <= 60) {
                EXPECT_EQ(text, c.shown) << rawValue(c.kind);
            } else {
                EXPECT_TRUE(text.endsWith(QChar(0x2026))) << text.toStdString();
                EXPECT_LE(row->unitText()->fontMetrics().horizontalAdvance(text), 60);
                EXPECT_EQ(row->unitText()->toolTip(), c.shown);
            }
        }
        // Holds for an empty unit too, as in the line case: the column keeps its place.
        EXPECT_GE(rows(*view).front()->unitText()->minimumWidth(), 14);
    }
}

// The entry "Standardfarbe" and the colour well appear and vanish together, as a row in a chart of
// one colour has none of its own to reset. The default documents have several rows, so the first
// and the last row differ and each lacks one direction.
TEST_F(FormTest, RowMenuEntries) {
    struct Case {
        const char* name;
        ChartKind kind;
        std::function<void(ChartConfig&)> change;
        bool colourEntry;
    };
    const std::vector<Case> cases = {
        {"pie", ChartKind::pie, {}, true},
        {"multi-colour bars", ChartKind::bar, {}, true},
        {"single-colour bars", ChartKind::bar, [](ChartConfig& c) { c.barColorMode = BarColorMode::single; },
         false},
        {"line", ChartKind::line, {}, false},
        {"area", ChartKind::area, {}, false},
    };
    for (const Case& c : cases) {
        show(c.kind, c.change);
        const auto& r = rows(*view);
        // The view is not shown in this test; visible() asks whether the well would show along
        // with it.
        EXPECT_EQ(visible(r.front()->colorWell()), c.colourEntry) << c.name;
        QStringList entries;
        // actions() also returns hidden entries, so they are filtered by visibility; a separator
        // is written as a dash to check its place in the order.
        for (QAction* a : r.front()->menu()->actions())
            if (a->isVisible()) entries << (a->isSeparator() ? QStringLiteral("—") : a->text());
        const QStringList expected =
            c.colourEntry ? QStringList{"Nach oben", "Nach unten", "Standardfarbe", "—", "Entfernen"}
                          : QStringList{"Nach oben", "Nach unten", "—", "Entfernen"};
        EXPECT_EQ(entries, expected) << c.name;
        EXPECT_FALSE(r.front()->moveUpAction()->isEnabled()) << c.name;
        EXPECT_TRUE(r.front()->moveDownAction()->isEnabled()) << c.name;
        EXPECT_TRUE(r.back()->moveUpAction()->isEnabled()) << c.name;
        EXPECT_FALSE(r.back()->moveDownAction()->isEnabled()) << c.name;
    }
}

// A pie starts with three rows and two are the minimum, so removing one switches off the remove
// entry in the others. With rows A, B, C: removing A leaves B, C, and moving C up gives C, B.
TEST_F(FormTest, RemoveNeedsThreeRowsAndMovesFollowTheRows) {
    show(ChartKind::pie);
    for (SegmentRow* row : rows(*view)) EXPECT_TRUE(row->removeAction()->isEnabled());
    // Copied before the removal, which shifts the third segment to index 1.
    const std::string lastId = model->config().segments[2].id;
    rows(*view).front()->removeAction()->trigger();
    ASSERT_EQ(rows(*view).size(), 2u);
    for (SegmentRow* row : rows(*view)) EXPECT_FALSE(row->removeAction()->isEnabled());

    // Moving keeps each row's widget with its element.
    SegmentRow* last = rows(*view).back();
    last->moveUpAction()->trigger();
    EXPECT_EQ(model->config().segments[0].id, lastId);
    EXPECT_EQ(rows(*view).front(), last);
    EXPECT_FALSE(last->moveUpAction()->isEnabled());
    EXPECT_TRUE(rows(*view).back()->moveUpAction()->isEnabled()) << "the former first row is now last";

    // A stored document of one row: neither move is possible.
    show(ChartKind::bar, [](ChartConfig& c) { c.segments.resize(1); });
    EXPECT_FALSE(rows(*view).front()->moveUpAction()->isEnabled());
    EXPECT_FALSE(rows(*view).front()->moveDownAction()->isEnabled());
}

// The colour of a row is an optional override in its segment: picking sets it, resetting takes it
// away again instead of writing the default colour, and the tooltip and the reset entry follow
// whether it is there.
TEST_F(FormTest, PickingARowColourAndResettingIt) {
    show(ChartKind::pie);
    SegmentRow* row = rows(*view)[1];
    EXPECT_EQ(row->colorWell()->toolTip(), QStringLiteral("Standardfarbe"));
    EXPECT_EQ(row->colorWell()->color(), qColor(model->effectiveColor(1)));
    EXPECT_FALSE(row->resetColorAction()->isEnabled());

    pickInDialog(row->colorWell(), QColor(0x33, 0x66, 0x99));
    const SegmentInput& s = model->config().segments[1];
    ASSERT_TRUE(s.colorOverride.has_value());
    EXPECT_EQ(s.colorOverride->hex(), "#336699");
    EXPECT_EQ(row->colorWell()->toolTip(), QStringLiteral("Eigene Farbe"));
    EXPECT_EQ(row->colorWell()->color(), QColor(0x33, 0x66, 0x99));
    EXPECT_TRUE(row->resetColorAction()->isEnabled());

    row->resetColorAction()->trigger();
    EXPECT_FALSE(model->config().segments[1].colorOverride.has_value());
    EXPECT_FALSE(row->resetColorAction()->isEnabled());
    EXPECT_EQ(row->colorWell()->toolTip(), QStringLiteral("Standardfarbe"));
}

// Picked colours may come as RGB, HSV or CMYK; the result is red, green and blue from 0 to 1.
// Values beyond that are limited, so 1.4, -0.2, 0.5 becomes 1, 0, 0.5, and an invalid colour gives
// black.
TEST(ColorConversion, PickedColoursBecomeSRGBComponents) {
    struct Case {
        const char* name;
        QColor picked;
        RGBColor expected;
    };
    const std::vector<Case> cases = {
        {"rgb", QColor(0x1C, 0x3A, 0x3E), RGBColor::fromHex("#1C3A3E")},
        {"hsv red", QColor::fromHsvF(0, 1, 1), {1, 0, 0}},
        {"cmyk black", QColor::fromCmykF(0, 0, 0, 1), {0, 0, 0}},
        {"extended range is limited", QColor::fromRgbF(1.4f, -0.2f, 0.5f), {1, 0, 0.5}},
        {"invalid is black", QColor(), {0, 0, 0}},
    };
    for (const Case& c : cases) {
        const RGBColor got = rgbColor(c.picked);
        // QColor keeps RGB, HSV and CMYK components in 16 bits, in steps of about 0.000015, so a
        // strict comparison could fail on rounding alone.
        EXPECT_NEAR(got.r, c.expected.r, 1e-4) << c.name;
        EXPECT_NEAR(got.g, c.expected.g, 1e-4) << c.name;
        EXPECT_NEAR(got.b, c.expected.b, 1e-4) << c.name;
    }
    EXPECT_EQ(qColor(RGBColor::fromHex("#EF8A6B")).alphaF(), 1.0f);
}

// The same input goes through both setters but means different things: the slider takes it as a
// document value and snaps it to a step, the field takes it as the number shown, divides it by the
// factor and keeps what lies between steps. Both stay within the bounds. For percent, 12.5 is
// beyond 1 for the slider and gives 1, while the field gives 12.5 / 100 = 0.125.
TEST(SliderSetters, SnapAndClamp) {
    // The values are title, lower and upper bound, step, unit, decimals and factor; the factor
    // turns a document value into the number shown.
    const SliderArguments build{"Aufbaudauer", 0.5, 15, 0.1, "s", 1, 1};
    // The step does not divide the range: the right end lies at 3 * 0.3 = 0.9, since the next
    // step, 1.2, would be above 1.
    const SliderArguments odd{"x", 0, 1, 0.3, "%", 0, 100};
    const SliderArguments percent{"Deckkraft", 0, 1, 0.01, "%", 0, 100};
    struct Case {
        const char* name;
        const SliderArguments* args;
        double in;
        double slider; // what the slider writes for the raw value
        double field;  // what the number field writes for the typed number
    };
    const std::vector<Case> cases = {
        {"between steps", &build, 3.14159, 31 * 0.1, 3.14159},
        {"right end", &build, 15, 15, 15},
        {"beyond the right end", &build, 40, 15, 15},
        {"at the lower bound", &build, 0.5, 0.5, 0.5},
        {"below the lower bound", &build, 0.2, 0.5, 0.5},
        {"odd step right end", &odd, 1.0, 3 * 0.3, 0.01},
        {"percent 100", &percent, 100, 1, 1},
        {"percent 250", &percent, 250, 1, 1},
        {"percent -5", &percent, -5, 0, 0},
        {"percent 12.5", &percent, 12.5, 1, 0.125},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(form::snappedSliderValue(c.in, *c.args), c.slider) << c.name;
        EXPECT_DOUBLE_EQ(form::clampedFieldValue(c.in, *c.args), c.field) << c.name;
    }
}

class GermanFormTest : public FormTest {
protected:
    void SetUp() override {
        // Comes before the base class creates the form, because widgets take the default locale
        // when they are constructed.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        FormTest::SetUp();
    }
    void TearDown() override {
        FormTest::TearDown();
        QLocale::setDefault(QLocale::c());
    }
    // Stands for typing and leaving the field: setText() alone does not emit editingFinished, so
    // the signal is emitted by hand and no focus is needed.
    static void commit(SliderRow* row, const QString& text) {
        row->field()->setText(text);
        emit row->field()->editingFinished();
    }
};

TEST_F(GermanFormTest, NumberFieldsShowAndReadTheDecimalComma) {
    show(ChartKind::pie, [](ChartConfig& c) {
        c.outline.enabled = true;
        c.shadow.enabled = true;
        c.shadow.opacity = 0.35;
    });
    SliderRow* width = view->outlineSection()->width();
    EXPECT_EQ(width->field()->text(), QStringLiteral("6,0"));
    width->setLocale(QLocale::c());
    EXPECT_EQ(width->field()->text(), QStringLiteral("6.0")) << "the field follows a change of locale";
    width->setLocale(QLocale(QLocale::German, QLocale::Germany));
    SliderRow* opacity = view->shadowSection()->sliders()[0];
    SliderRow* angle = view->shadowSection()->sliders()[3];
    EXPECT_EQ(opacity->field()->text(), QStringLiteral("35"));
    EXPECT_EQ(opacity->unitLabel()->text(), QStringLiteral("%"));
    EXPECT_EQ(angle->field()->text(), QStringLiteral("90"));
    EXPECT_EQ(angle->unitLabel()->text(), QStringLiteral("°"));

    struct Case {
        QString typed;
        double stored;
        QString shown;
    };
    const std::vector<Case> cases = {
        {"250", 1, "100"}, {"-5", 0, "0"},        {"12,5", 0.125, opacity->fieldText(0.125)},
        {"50", 0.5, "50"}, {"Unsinn", 0.5, "50"}, // not a number: the field goes back to the value
    };
    // The cases run on one form and build on each other: "Unsinn" leaves the 0.5 that "50" has
    // stored before it. "250" is 250 / 100 = 2.5 and is limited to 1, shown as "100".
    for (const Case& c : cases) {
        commit(opacity, c.typed);
        EXPECT_DOUBLE_EQ(model->config().shadow.opacity, c.stored) << c.typed.toStdString();
        EXPECT_EQ(opacity->field()->text(), c.shown) << c.typed.toStdString();
    }
    EXPECT_FALSE(opacity->field()->text().contains(QLatin1Char(','))) << "no fraction digits";

    // The slider's step is 0.5, so 7.25 lies between its positions 7.0 and 7.5; the document keeps
    // it, and only the text is rounded. As it lies halfway between 7,2 and 7,3, the checks below
    // accept either.
    commit(width, QStringLiteral("7,25"));
    EXPECT_DOUBLE_EQ(model->config().outline.width, 7.25) << "a typed value between steps is kept";
    EXPECT_TRUE(width->field()->text().startsWith(QStringLiteral("7,")));
    EXPECT_EQ(width->field()->text().size(), 3) << "shown with its one decimal";
}

TEST_F(GermanFormTest, SliderRowsHaveTheirArguments) {
    struct Case {
        ChartKind kind;
        // Takes the view so that the row is looked up after show() has opened the kind it belongs
        // to.
        std::function<SliderRow*(SettingsView&)> row;
        SliderArguments expected;
    };
    const std::vector<Case> cases = {
        {ChartKind::pie,
         [](SettingsView& v) { return v.animationSection()->buildDuration(); },
         {"Aufbaudauer", 0.5, 15, 0.1, "s", 1, 1}},
        {ChartKind::pie,
         [](SettingsView& v) { return v.animationSection()->holdDuration(); },
         {"Standzeit", 0, 30, 0.1, "s", 1, 1}},
        {ChartKind::pie,
         [](SettingsView& v) { return v.pieSection()->gapWidth(); },
         {"Trennfugen", 0, 20, 1, "", 0, 1}},
        {ChartKind::donut,
         [](SettingsView& v) { return v.donutSection()->ringWidth(); },
         {"Ringstärke", 0.15, 0.85, 0.01, "%", 0, 100}},
        {ChartKind::bar,
         [](SettingsView& v) { return v.barSection()->barGap(); },
         {"Abstand", 0, 0.8, 0.01, "%", 0, 100}},
        {ChartKind::bar,
         [](SettingsView& v) { return v.barSection()->barCorner(); },
         {"Ecken", 0, 40, 1, "", 0, 1}},
        {ChartKind::line,
         [](SettingsView& v) { return v.lineSection()->lineWidth(); },
         {"Linienstärke", 1, 40, 0.5, "", 1, 1}},
        {ChartKind::area,
         [](SettingsView& v) { return v.lineSection()->areaOpacity(); },
         {"Deckkraft", 0, 1, 0.01, "%", 0, 100}},
        {ChartKind::pie,
         [](SettingsView& v) { return v.outlineSection()->width(); },
         {"Stärke", 1, 20, 0.5, "", 1, 1}},
        {ChartKind::pie,
         [](SettingsView& v) { return v.shadowSection()->sliders()[1]; },
         {"Weichheit", 0, 100, 1, "", 0, 1}},
        {ChartKind::pie,
         [](SettingsView& v) { return v.shadowSection()->sliders()[2]; },
         {"Abstand", 0, 80, 1, "", 0, 1}},
        {ChartKind::pie,
         [](SettingsView& v) { return v.shadowSection()->sliders()[3]; },
         {"Winkel", 0, 360, 1, "°", 0, 1}},
    };
    for (const Case& c : cases) {
        show(c.kind);
        const SliderArguments& a = c.row(*view)->arguments();
        const std::string name = c.expected.title.toStdString();
        EXPECT_EQ(a.title, c.expected.title);
        EXPECT_EQ(a.lower, c.expected.lower) << name;
        EXPECT_EQ(a.upper, c.expected.upper) << name;
        EXPECT_EQ(a.step, c.expected.step) << name;
        EXPECT_EQ(a.unit, c.expected.unit) << name;
        EXPECT_EQ(a.decimals, c.expected.decimals) << name;
        EXPECT_EQ(a.factor, c.expected.factor) << name;
    }
    // The ring width shows whole percent, the slider moving in steps of 0.01.
    show(ChartKind::donut);
    SliderRow* ring = view->donutSection()->ringWidth();
    EXPECT_EQ(ring->field()->text(), QStringLiteral("45"));
    // Moves the slider in code, without a drag; its last position stands for the upper bound 0.85,
    // shown times 100 as 85.
    ring->slider()->setValue(ring->slider()->maximum());
    EXPECT_DOUBLE_EQ(model->config().ringWidth, 0.85);
    EXPECT_EQ(ring->field()->text(), QStringLiteral("85"));
}

TEST_F(FormTest, ColourRowsShowTheColourInUse) {
    // Bars in one colour: the first row's own colour, else the first automatic colour for the count.
    show(ChartKind::bar, [](ChartConfig& c) { c.barColorMode = BarColorMode::single; });
    // Fetched once and used after the next show() too, which relies on the form keeping its colour
    // row when the document changes.
    form::ColorRow* bar = view->barSection()->colorRow();
    EXPECT_EQ(bar->well()->color(), qColor(model->config().baseColor(0, 4)));
    EXPECT_FALSE(visible(bar->standardButton()));
    show(ChartKind::bar, [](ChartConfig& c) {
        c.barColorMode = BarColorMode::single;
        c.segments[0].colorOverride = RGBColor::fromHex("#123456");
    });
    EXPECT_EQ(bar->well()->color(), QColor(0x12, 0x34, 0x56));
    ChartConfig empty = model->config();
    empty.segments.clear();
    // Without rows the count passed is 2 and not 0. This is checked on a copy, so the model's
    // document keeps its rows for the steps below.
    EXPECT_EQ(form::displayedBarColor(empty), empty.baseColor(0, 2));

    // The picked colour is written to the document's barColor and wins over the first row's own
    // #123456; the button back to the standard colour shows only while barColor is set.
    pickInDialog(bar->well(), QColor(0xAA, 0x22, 0x00));
    ASSERT_TRUE(model->config().barColor.has_value());
    EXPECT_EQ(model->config().barColor->hex(), "#AA2200");
    EXPECT_TRUE(visible(bar->standardButton()));
    EXPECT_TRUE(visible(view->dataSection()->resetColorsButton()));
    bar->standardButton()->click();
    EXPECT_FALSE(model->config().barColor.has_value());
    EXPECT_FALSE(visible(bar->standardButton()));

    // An area on black without palette or line colour: the automatic series colour.
    show(ChartKind::area);
    EXPECT_EQ(view->lineSection()->colorRow()->well()->color(), qColor(RGBColor::fromHex("#EF8A6B")));

    // Outline colour: picked components written, shown with full opacity.
    show(ChartKind::pie, [](ChartConfig& c) { c.outline.enabled = true; });
    pickInDialog(view->outlineSection()->color(), QColor(0x0A, 0x22, 0x26));
    EXPECT_EQ(model->config().outline.color.hex(), "#0A2226");
    // QColor's comparison includes alpha, and a colour built from three components is opaque, so
    // this also checks the full opacity.
    EXPECT_EQ(view->outlineSection()->color()->color(), QColor(0x0A, 0x22, 0x26));
}

} // namespace
} // namespace kelvaron::testing

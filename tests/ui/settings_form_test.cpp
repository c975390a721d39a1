// The settings form as a whole: which rows show for which document, the words of the kinds, the
// data section's buttons, sum and lines, the reset, and following the model's changes.
#include "form_fixture.h"
#include "support/threshold_color.h"
#include "ui/settings/animation_section.h"
#include "ui/settings/color_well.h"
#include "ui/settings/data_section.h"
#include "ui/settings/form_style.h"
#include "ui/settings/kind_sections.h"
#include "ui/settings/look_sections.h"
#include "ui/settings/segment_row.h"
#include "ui/settings/segmented_picker.h"
#include "ui/settings/slider_row.h"
#include "ui/settings/text_section.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QToolButton>

namespace kelvaron::testing {
namespace {

using form::TextTone;

// One line of the table below: a document, the widget to look for and whether it must be visible.
// The widget is a lookup function and not a pointer because it has to run after the document is
// shown; the data rows, for instance, belong to the document open at that moment. The name is
// printed only when the expectation fails.
struct VisibilityCase {
    const char* name;
    ChartKind kind;
    std::function<void(ChartConfig&)> change;
    std::function<QWidget*(SettingsView&)> widget;
    bool shown;
};

// Calling front() on an empty list is undefined, so this lookup needs a document with at least one
// segment. The cases that use it change no segments and so keep the rows their kind starts with.
QWidget* firstBackField(SettingsView& v) {
    return v.dataSection()->rows().front()->backValueField();
}
// Needs a first row as well. In a bar chart the wells stand in the rows while the bars are
// multi-coloured; with a single colour they give way to the one colour row of the bar section.
// Line rows show none.
QWidget* firstWell(SettingsView& v) {
    return v.dataSection()->rows().front()->colorWell();
}

// A rule that hides a row needs a case that shows it too, otherwise a widget that never appears
// would pass. Hence pairs such as outline off and on, or ring width 0.8 and 0.81. A new condition
// in the form wants a case on either side of it.
TEST_F(FormTest, RowsShowForTheirKindsAndSettings) {
    // Leaves the document as its kind starts out, so the cases using it pin the defaults as well:
    // a bar chart begins in multi colour, a line chart without a source, a pie without an outline.
    auto none = [](ChartConfig&) {};
    const std::vector<VisibilityCase> cases = {
        // Animation: a pop-up build picker for circles, a segmented one for bars, none for lines.
        {"pie build popup", ChartKind::pie, none,
         [](SettingsView& v) { return v.animationSection()->buildMode(); }, true},
        {"pie no bar build", ChartKind::pie, none,
         [](SettingsView& v) { return v.animationSection()->barBuild(); }, false},
        {"column bar build", ChartKind::column, none,
         [](SettingsView& v) { return v.animationSection()->barBuild(); }, true},
        {"column no popup", ChartKind::column, none,
         [](SettingsView& v) { return v.animationSection()->buildMode(); }, false},
        {"line no popup", ChartKind::line, none,
         [](SettingsView& v) { return v.animationSection()->buildMode(); }, false},
        {"line no bar build", ChartKind::line, none,
         [](SettingsView& v) { return v.animationSection()->barBuild(); }, false},
        // One section of the kind.
        {"pie section", ChartKind::pie, none, [](SettingsView& v) { return v.pieSection(); }, true},
        {"pie no ring section", ChartKind::pie, none, [](SettingsView& v) { return v.donutSection(); },
         false},
        {"donut section", ChartKind::donut, none, [](SettingsView& v) { return v.donutSection(); }, true},
        {"column bar section", ChartKind::column, none, [](SettingsView& v) { return v.barSection(); }, true},
        {"area line section", ChartKind::area, none, [](SettingsView& v) { return v.lineSection(); }, true},
        {"area no bar section", ChartKind::area, none, [](SettingsView& v) { return v.barSection(); }, false},
        // Texte.
        {"headline off hides field", ChartKind::pie, [](ChartConfig& c) { c.showHeadline = false; },
         [](SettingsView& v) { return v.textSection()->headline(); }, false},
        {"headline on shows field", ChartKind::pie, [](ChartConfig& c) { c.showHeadline = true; },
         [](SettingsView& v) { return v.textSection()->headline(); }, true},
        {"pie legend switch", ChartKind::pie, none,
         [](SettingsView& v) { return v.textSection()->showLegend(); }, true},
        {"pie no label switch", ChartKind::pie, none,
         [](SettingsView& v) { return v.textSection()->showLabels(); }, false},
        {"pie no unit", ChartKind::pie, none, [](SettingsView& v) { return v.textSection()->unit(); }, false},
        {"pie legend note with legend", ChartKind::pie, none,
         [](SettingsView& v) { return v.textSection()->legendNote(); }, false},
        {"donut legend note without legend", ChartKind::donut, [](ChartConfig& c) { c.showLegend = false; },
         [](SettingsView& v) { return v.textSection()->legendNote(); }, true},
        {"column never the legend note", ChartKind::column, [](ChartConfig& c) { c.showLegend = false; },
         [](SettingsView& v) { return v.textSection()->legendNote(); }, false},
        {"column label switch", ChartKind::column, none,
         [](SettingsView& v) { return v.textSection()->showLabels(); }, true},
        {"column values switch", ChartKind::column, none,
         [](SettingsView& v) { return v.textSection()->showValues(); }, true},
        {"column unit", ChartKind::column, none, [](SettingsView& v) { return v.textSection()->unit(); },
         true},
        {"column no legend switch", ChartKind::column, none,
         [](SettingsView& v) { return v.textSection()->showLegend(); }, false},
        {"source off", ChartKind::line, none, [](SettingsView& v) { return v.textSection()->source(); },
         false},
        {"source on", ChartKind::line, [](ChartConfig& c) { c.showSource = true; },
         [](SettingsView& v) { return v.textSection()->source(); }, true},
        // Ring: centre text only for an own text, the note only with a centre text on a very wide ring.
        {"donut centre text own", ChartKind::donut,
         [](ChartConfig& c) { c.donutCenter = DonutCenter::custom; },
         [](SettingsView& v) { return v.donutSection()->centerText(); }, true},
        {"donut centre text first", ChartKind::donut,
         [](ChartConfig& c) { c.donutCenter = DonutCenter::first; },
         [](SettingsView& v) { return v.donutSection()->centerText(); }, false},
        {"ring 0.8 no note", ChartKind::donut, [](ChartConfig& c) { c.ringWidth = 0.8; },
         [](SettingsView& v) { return v.donutSection()->ringNote(); }, false},
        {"ring 0.81 note", ChartKind::donut, [](ChartConfig& c) { c.ringWidth = 0.81; },
         [](SettingsView& v) { return v.donutSection()->ringNote(); }, true},
        {"ring 0.85 without centre no note", ChartKind::donut,
         [](ChartConfig& c) {
             // 0.85 lies beyond the border that the two cases before pin between 0.8 and 0.81, so
             // the width alone would bring up the note. Only the missing centre text can hide it
             // here.
             c.ringWidth = 0.85;
             c.donutCenter = DonutCenter::none;
         },
         [](SettingsView& v) { return v.donutSection()->ringNote(); }, false},
        // Bars and columns.
        {"multi colour no colour row", ChartKind::bar, none,
         [](SettingsView& v) { return v.barSection()->colorRow(); }, false},
        {"single colour row", ChartKind::bar, [](ChartConfig& c) { c.barColorMode = BarColorMode::single; },
         [](SettingsView& v) { return v.barSection()->colorRow(); }, true},
        {"single colour rows without wells", ChartKind::bar,
         [](ChartConfig& c) { c.barColorMode = BarColorMode::single; }, firstWell, false},
        {"multi colour rows with wells", ChartKind::bar, none, firstWell, true},
        {"line rows without wells", ChartKind::line, none, firstWell, false},
        {"bar never double columns", ChartKind::bar, [](ChartConfig& c) { c.doubleColumns = true; },
         [](SettingsView& v) { return v.barSection()->doubleColumns(); }, false},
        {"bar never back values", ChartKind::bar, [](ChartConfig& c) { c.doubleColumns = true; },
         firstBackField, false},
        {"column double switch", ChartKind::column, none,
         [](SettingsView& v) { return v.barSection()->doubleColumns(); }, true},
        {"column single no series names", ChartKind::column, none,
         [](SettingsView& v) { return v.barSection()->frontName(); }, false},
        {"column double series names", ChartKind::column, [](ChartConfig& c) { c.doubleColumns = true; },
         [](SettingsView& v) { return v.barSection()->backName(); }, true},
        {"column double note", ChartKind::column, [](ChartConfig& c) { c.doubleColumns = true; },
         [](SettingsView& v) { return v.barSection()->doubleNote(); }, true},
        {"column double back field", ChartKind::column, [](ChartConfig& c) { c.doubleColumns = true; },
         firstBackField, true},
        {"column single no back field", ChartKind::column, none, firstBackField, false},
        // Lines and areas.
        {"area opacity", ChartKind::area, none,
         [](SettingsView& v) { return v.lineSection()->areaOpacity(); }, true},
        {"line no opacity", ChartKind::line, none,
         [](SettingsView& v) { return v.lineSection()->areaOpacity(); }, false},
        // Outline and shadow rows only while switched on.
        {"outline off", ChartKind::pie, none, [](SettingsView& v) { return v.outlineSection()->width(); },
         false},
        {"outline on width", ChartKind::pie, [](ChartConfig& c) { c.outline.enabled = true; },
         [](SettingsView& v) { return v.outlineSection()->width(); }, true},
        {"outline on colour", ChartKind::pie, [](ChartConfig& c) { c.outline.enabled = true; },
         [](SettingsView& v) { return v.outlineSection()->color(); }, true},
        {"shadow off", ChartKind::bar, none, [](SettingsView& v) { return v.shadowSection()->onShapes(); },
         false},
        {"shadow on angle", ChartKind::bar, [](ChartConfig& c) { c.shadow.enabled = true; },
         [](SettingsView& v) { return v.shadowSection()->sliders().back(); }, true},
        // Background: colour only for an own colour, the light note by luminance, the alpha note.
        {"black no light note", ChartKind::pie, none,
         [](SettingsView& v) { return v.backgroundSection()->lightNote(); }, false},
        {"white light note", ChartKind::pie, [](ChartConfig& c) { c.background = BackgroundMode::white; },
         [](SettingsView& v) { return v.backgroundSection()->lightNote(); }, true},
        {"white no colour", ChartKind::pie, [](ChartConfig& c) { c.background = BackgroundMode::white; },
         [](SettingsView& v) { return v.backgroundSection()->color(); }, false},
        {"dark own colour well", ChartKind::pie,
         [](ChartConfig& c) {
             // The mode and the own colour are separate fields, so both are set. The same pair
             // serves the next case, where the colour must be dark enough to keep the light note
             // away.
             c.background = BackgroundMode::custom;
             c.customBackground = RGBColor::fromHex("#1C3A3E");
         },
         [](SettingsView& v) { return v.backgroundSection()->color(); }, true},
        {"dark own colour no note", ChartKind::pie,
         [](ChartConfig& c) {
             c.background = BackgroundMode::custom;
             c.customBackground = RGBColor::fromHex("#1C3A3E");
         },
         [](SettingsView& v) { return v.backgroundSection()->lightNote(); }, false},
        {"light own colour note", ChartKind::pie,
         [](ChartConfig& c) {
             // F0 is 240 of 255 in each channel, a grey close to white and well above the
             // luminance limit of 0.35. Together with the dark colour it shows that the note
             // depends on the colour and not on the custom mode as such.
             c.background = BackgroundMode::custom;
             c.customBackground = RGBColor::fromHex("#F0F0F0");
         },
         [](SettingsView& v) { return v.backgroundSection()->lightNote(); }, true},
        {"transparent note", ChartKind::pie,
         [](ChartConfig& c) { c.background = BackgroundMode::transparent; },
         [](SettingsView& v) { return v.backgroundSection()->transparentNote(); }, true},
        {"transparent no light note", ChartKind::pie,
         [](ChartConfig& c) { c.background = BackgroundMode::transparent; },
         [](SettingsView& v) { return v.backgroundSection()->lightNote(); }, false},
        {"black no alpha note", ChartKind::pie, none,
         [](SettingsView& v) { return v.backgroundSection()->transparentNote(); }, false},
    };
    // The cases share one form, so each also checks that nothing stays visible from the case
    // before: the ring note of a donut, for example, must not survive into a document with a
    // narrower ring.
    for (const VisibilityCase& c : cases) {
        show(c.kind, c.change);
        // The lookup runs only now, after show, so that it finds the widgets of this document.
        // EXPECT lets the remaining cases run after a failure.
        EXPECT_EQ(visible(c.widget(*view)), c.shown) << c.name;
    }
}

// The note needs a luminance strictly above 0.35. One colour exactly on the limit and one slightly
// above it tell "greater than" from "at least", which the clearly dark and light colours in the
// table cannot.
TEST_F(FormTest, LuminanceExactlyAtTheThresholdIsNotLight) {
    const RGBColor atThreshold = luminanceThresholdColor;
    // Compared exactly on purpose. If rounding put the colour a hair below the limit, the hidden
    // note would prove nothing about the limit itself; a hair above, and the note would rightly be
    // shown.
    ASSERT_EQ(atThreshold.luminance(), 0.35);
    show(ChartKind::pie, [&](ChartConfig& c) {
        c.background = BackgroundMode::custom;
        c.customBackground = atThreshold;
    });
    EXPECT_FALSE(visible(view->backgroundSection()->lightNote()));
    RGBColor lighter = atThreshold;
    // Only green changes; red and blue stay as they are. The assertion that follows makes sure the
    // change really crosses the limit before the note is judged.
    lighter.g = 0.34;
    ASSERT_GT(lighter.luminance(), 0.35);
    show(ChartKind::pie, [&](ChartConfig& c) {
        c.background = BackgroundMode::custom;
        c.customBackground = lighter;
    });
    EXPECT_TRUE(visible(view->backgroundSection()->lightNote()));
}

// The rows of the section "Texte" that only the kinds with axes have.
TEST_F(FormTest, LabelValueAndUnitRowsForBarColumnLineAndArea) {
    // Goes through the list of kinds instead of naming them, so a kind added to that list is
    // checked here without further work.
    for (ChartKind kind : allChartKinds) {
        show(kind);
        // One flag decides four rows: unit, labels and values show for kinds with axes, and the
        // legend switch is their exact opposite. For a pie the flag is false, so only the legend
        // switch may be visible.
        const bool axes = !isCircular(kind);
        EXPECT_EQ(visible(view->textSection()->unit()), axes) << rawValue(kind);
        EXPECT_EQ(visible(view->textSection()->showLabels()), axes) << rawValue(kind);
        EXPECT_EQ(visible(view->textSection()->showValues()), axes) << rawValue(kind);
        EXPECT_EQ(visible(view->textSection()->showLegend()), !axes) << rawValue(kind);
    }
}

TEST_F(FormTest, WordsOfEveryKind) {
    // The expected texts are written out in full, so a change of wording in the form has to be
    // repeated here. Headers carry the row count of the fresh document: 3 for the circles, 4 for
    // the other kinds.
    struct Case {
        ChartKind kind;
        QString header, add, footer, kindHeader, shapes, texts;
    };
    const std::vector<Case> cases = {
        {ChartKind::pie, "Segmente (3 von 10)", "Segment hinzufügen",
         "Reihenfolge = im Uhrzeigersinn ab 12 Uhr. Werte in Prozent, Komma erlaubt (z. B. 27,1).", "Torte",
         "Auf der Torte", "Auf Legende und Texten"},
        {ChartKind::donut, "Segmente (3 von 10)", "Segment hinzufügen",
         "Reihenfolge = im Uhrzeigersinn ab 12 Uhr. Werte in Prozent, Komma erlaubt (z. B. 27,1).", "Ring",
         "Auf dem Ring", "Auf Legende und Texten"},
        {ChartKind::bar, "Balken (4 von 10)", "Balken hinzufügen",
         "Reihenfolge = von oben nach unten. Komma erlaubt (z. B. 27,1). Der größte Wert füllt die volle "
         "Breite.",
         "Balken", "Auf den Balken", "Auf den Texten"},
        {ChartKind::column, "Säulen (4 von 10)", "Säule hinzufügen",
         "Reihenfolge = von links nach rechts. Komma erlaubt (z. B. 27,1). Der größte Wert füllt die volle "
         "Höhe.",
         "Säulen", "Auf den Säulen", "Auf den Texten"},
        {ChartKind::line, "Punkte (4 von 10)", "Punkt hinzufügen",
         "Reihenfolge = von links nach rechts. Komma erlaubt (z. B. 27,1). Der größte Wert erreicht die "
         "volle Höhe.",
         "Linie", "Auf der Linie", "Auf den Texten"},
        {ChartKind::area, "Punkte (4 von 10)", "Punkt hinzufügen",
         "Reihenfolge = von links nach rechts. Komma erlaubt (z. B. 27,1). Der größte Wert erreicht die "
         "volle Höhe.",
         "Fläche", "Auf der Fläche", "Auf den Texten"},
    };
    for (const Case& c : cases) {
        // Opened through the model's own operation, as the start page and the menu do.
        model->open(c.kind);
        const char* kind = rawValue(c.kind).data();
        form::DataSection* data = view->dataSection();
        EXPECT_EQ(data->headerLabel()->text(), c.header) << kind;
        EXPECT_EQ(data->addButton()->text(), c.add) << kind;
        EXPECT_EQ(data->footerLabel()->text(), c.footer) << kind;
        // The header is only text; this makes sure that the form really holds one row per stored
        // segment after each change of kind.
        EXPECT_EQ(int(data->rows().size()), int(model->config().segments.size())) << kind;
        // Picks the section that belongs to the kind: pie and donut have one each, bar and column
        // share the bar section, line and area the line section. The casts are needed because a
        // conditional expression finds no common type for pointers to two sibling classes; with
        // one side cast to the base class, the other converts by itself.
        form::FormSection* kindSection =
            isCircular(c.kind)
                ? (c.kind == ChartKind::pie ? static_cast<form::FormSection*>(view->pieSection())
                                            : view->donutSection())
            : isBars(c.kind) ? static_cast<form::FormSection*>(view->barSection())
                             : view->lineSection();
        EXPECT_TRUE(visible(kindSection)) << kind;
        EXPECT_EQ(kindSection->headerLabel()->text(), c.kindHeader) << kind;
        EXPECT_EQ(view->shadowSection()->onShapes()->text(), c.shapes) << kind;
        EXPECT_EQ(view->shadowSection()->onTexts()->text(), c.texts) << kind;
        // A sum and a rest make sense only where the values are shares of 100 percent, so both
        // belong to the circular kinds. Bars and lines are scaled to their largest value instead.
        EXPECT_EQ(visible(data->balanceButton()), isCircular(c.kind)) << kind;
        EXPECT_EQ(visible(data->sumRow()), isCircular(c.kind)) << kind;
    }
}

TEST_F(FormTest, SectionsInTheirOrder) {
    // The headers of the shown sections from top to bottom; the reset section has none.
    auto headers = [&] {
        // Reads the order from the layout and not from the view's accessors, since the layout
        // decides what stands above what. An item without a widget, such as a stretch, gives a
        // null pointer; qobject_cast passes that on and the item is skipped. Hidden sections are
        // left out, so only the section of the current kind appears.
        QStringList out;
        QLayout* column = view->scrollArea()->widget()->layout();
        for (int i = 0; i < column->count(); ++i)
            if (auto* s = qobject_cast<form::FormSection*>(column->itemAt(i)->widget()); s && visible(s))
                out << s->headerLabel()->text();
        return out;
    };
    show(ChartKind::pie);
    // The whole list is compared, so a missing, additional or swapped section fails. The empty
    // string at the end is the reset section, which is a FormSection with an empty header text and
    // therefore still counted.
    EXPECT_EQ(headers(), (QStringList{"Segmente (3 von 10)", "Texte", "Animation", "Torte", "Kontur",
                                      "Schatten", "Hintergrund", ""}));
    // Switches the kind in the form already shown: the pie section has to leave the list and the
    // area section has to take the same place, between animation and outline.
    model->open(ChartKind::area);
    EXPECT_EQ(headers(), (QStringList{"Punkte (4 von 10)", "Texte", "Animation", "Fläche", "Kontur",
                                      "Schatten", "Hintergrund", ""}));
}

// A document may hold more rows than the form lets one add. None are cut off: the header counts
// what is stored, each row stays available for removal, and only adding is blocked while the error
// lines report the state.
TEST_F(FormTest, HeaderCountsStoredRowsBeyondTheMaximum) {
    // Starts from the four default bars and appends eight, two beyond the maximum of ten.
    show(ChartKind::bar, [](ChartConfig& c) {
        while (c.segments.size() < 12) c.segments.push_back(SegmentInput::make("1", "x"));
    });
    EXPECT_EQ(view->dataSection()->headerLabel()->text(), QStringLiteral("Balken (12 von 10)"));
    EXPECT_EQ(view->dataSection()->rows().size(), 12u);
    EXPECT_FALSE(view->dataSection()->addButton()->isEnabled());
    EXPECT_FALSE(view->dataSection()->errorTexts().isEmpty());
}

// The button is enabled only while there is a rest to hand out, and it changes the last segment
// alone.
TEST_F(FormTest, BalanceButtonFollowsTheRest) {
    show(ChartKind::pie);
    form::DataSection* data = view->dataSection();
    EXPECT_EQ(data->balanceButton()->toolTip(),
              QStringLiteral("Setzt das letzte Segment auf den Rest bis 100 %"));
    EXPECT_FALSE(data->balanceButton()->isEnabled()) << "60, 30, 10 already sum to 100";
    // The character before the percent sign is U+202F, the narrow no-break space. An ordinary
    // space looks much the same on screen but fails the comparison.
    EXPECT_EQ(data->sumValue()->text(), QStringLiteral("100\u202F%"));
    EXPECT_EQ(data->sumValue()->tone(), TextTone::secondary);
    EXPECT_TRUE(data->errorTexts().isEmpty());
    EXPECT_TRUE(data->noteTexts().isEmpty());

    ChartConfig c = model->config();
    // 60 + 30 + 5 = 95, so the sum turns to the error tone and a rest of 5 is open. The click sets
    // the last value to 100 - 90 = 10, after which nothing is left and the button is disabled
    // again.
    c.segments[2].value = "5";
    model->setConfig(c);
    // ASSERT, because click() does nothing on a disabled button and the checks after it would then
    // fail for a misleading reason.
    ASSERT_TRUE(data->balanceButton()->isEnabled());
    EXPECT_EQ(data->sumValue()->tone(), TextTone::error) << "95 is no whole pie";
    data->balanceButton()->click();
    EXPECT_EQ(model->config().segments[2].value, "10");
    EXPECT_FALSE(data->balanceButton()->isEnabled());
    // The new value has to travel back from the model into the row's text field, not merely into
    // the document.
    EXPECT_EQ(data->rows()[2]->valueField()->text(), QStringLiteral("10"));
}

TEST_F(FormTest, UnreadableValueShowsDashInRedAndTheErrors) {
    // With one value unreadable there is no sum, and so no rest to balance either. The row stays
    // visible with a dash, so the form does not jump while someone is typing.
    show(ChartKind::pie, [](ChartConfig& c) { c.segments[0].value = "abc"; });
    form::DataSection* data = view->dataSection();
    EXPECT_FALSE(data->balanceButton()->isEnabled());
    EXPECT_TRUE(visible(data->sumRow()));
    EXPECT_EQ(data->sumValue()->text(), QStringLiteral("–"));
    EXPECT_EQ(data->sumValue()->tone(), TextTone::error);
    // The expected lines come from the model's validation, so this test checks that the form
    // repeats them in full and in order, whatever their wording. The list must not be empty, or
    // two empty lists would count as a match.
    QStringList expected;
    for (const std::string& e : model->validation().errors) expected << QString::fromStdString(e);
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(data->errorTexts(), expected);

    // Mended, the lines go and the sum comes back.
    ChartConfig c = model->config();
    c.segments[0].value = "60";
    model->setConfig(c);
    EXPECT_TRUE(data->errorTexts().isEmpty());
    EXPECT_EQ(data->sumValue()->text(), QStringLiteral("100\u202F%"));
}

TEST_F(FormTest, SumKeepsItsDecimals) {
    // 33,3 + 33,3 + 33,4 gives 100,0: values with one decimal lead to a sum with one decimal,
    // while the whole numbers of the pie above give plain 100. The values are text with a decimal
    // comma, as typed.
    show(ChartKind::donut, [](ChartConfig& c) {
        c.segments[0].value = "33,3";
        c.segments[1].value = "33,3";
        c.segments[2].value = "33,4";
    });
    EXPECT_EQ(view->dataSection()->sumValue()->text(), QStringLiteral("100,0\u202F%"));
}

TEST_F(FormTest, AddButtonStopsAtTenRows) {
    show(ChartKind::line);
    form::DataSection* data = view->dataSection();
    // A line chart starts with four points, so this clicks six times. The assertion inside also
    // ends the loop: a button disabled too early would ignore the clicks, the count would never
    // reach ten and the loop would not stop.
    while (model->config().segments.size() < 10) {
        ASSERT_TRUE(data->addButton()->isEnabled());
        data->addButton()->click();
    }
    EXPECT_EQ(data->rows().size(), 10u);
    // The label of a new row carries its position, here the tenth.
    EXPECT_EQ(model->config().segments.back().label, "Teil 10");
    EXPECT_FALSE(data->addButton()->isEnabled());
    // Removes a row from the middle. At nine rows the limit is no longer reached, so the button
    // has to come back without the form being opened again.
    data->rows()[3]->removeAction()->trigger();
    EXPECT_EQ(model->config().segments.size(), 9u);
    EXPECT_TRUE(data->addButton()->isEnabled());
}

TEST_F(FormTest, StandardColoursShowWhileTheDocumentHasOwnColours) {
    // Each case sets a single source of own colours: one row's override, the bar colour, the line
    // colour or the palette scheme. Any one of them must be enough to bring up the button, and the
    // button must be able to clear it.
    struct Case {
        const char* name;
        ChartKind kind;
        std::function<void(ChartConfig&)> change;
    };
    const std::vector<Case> cases = {
        {"row colour", ChartKind::pie,
         [](ChartConfig& c) {
             c.segments[1].colorOverride = RGBColor{1, 0, 0};
         }},
        {"bar colour", ChartKind::bar,
         [](ChartConfig& c) {
             c.barColor = RGBColor{0, 1, 0};
         }},
        {"line colour", ChartKind::line,
         [](ChartConfig& c) {
             c.lineColor = RGBColor{0, 0, 1};
         }},
        {"scheme", ChartKind::donut, [](ChartConfig& c) { c.paletteScheme = "valmo"; }},
    };
    for (const Case& c : cases) {
        show(c.kind);
        // Fetched once and used across the second show, so the same button has to appear with the
        // own colour and disappear after the click. The first check proves that the untouched
        // document does not offer it.
        QToolButton* button = view->dataSection()->resetColorsButton();
        EXPECT_FALSE(visible(button)) << c.name;
        show(c.kind, c.change);
        ASSERT_TRUE(visible(button)) << c.name;
        button->click();
        // Asks the document as well as the form: a button that merely hid itself would leave the
        // colours in place.
        EXPECT_FALSE(model->config().hasCustomColors()) << c.name;
        EXPECT_FALSE(visible(button)) << c.name;
    }
}

TEST_F(FormTest, HiddenRowsKeepTheirFields) {
    // Prepares a value behind each of two switches, so that switching off can be told from
    // deleting.
    show(ChartKind::column, [](ChartConfig& c) {
        c.showHeadline = true;
        c.headline = "Umsatz";
        c.doubleColumns = true;
        c.segments[0].value2 = "17";
    });
    QCheckBox* headline = view->textSection()->showHeadline();
    headline->click();
    EXPECT_FALSE(visible(view->textSection()->headline()));
    EXPECT_EQ(model->config().headline, "Umsatz");
    // The second click shows the field again, and it must still hold the old text. Clearing the
    // headline on hiding would lose the user's input here.
    headline->click();
    EXPECT_EQ(view->textSection()->headline()->text(), QStringLiteral("Umsatz"));

    view->barSection()->doubleColumns()->click();
    EXPECT_FALSE(model->config().doubleColumns);
    EXPECT_FALSE(visible(view->dataSection()->rows().front()->backValueField()));
    // The back value outlives the switch in the document, although its field is hidden.
    EXPECT_EQ(model->config().segments[0].value2, "17");
}

// The switch for the back values depends on the one for values in another section. Switching
// values off disables it but must change neither its check mark nor the stored setting, so that
// the earlier choice returns when values are switched on again.
TEST_F(FormTest, BackValuesSwitchFollowsTheValuesSwitch) {
    show(ChartKind::column, [](ChartConfig& c) {
        c.doubleColumns = true;
        c.showBackValues = true;
    });
    QCheckBox* back = view->barSection()->backValues();
    EXPECT_TRUE(back->isEnabled());
    view->textSection()->showValues()->click();
    EXPECT_FALSE(model->config().showValues);
    EXPECT_FALSE(back->isEnabled());
    EXPECT_TRUE(back->isChecked()) << "disabled, it keeps its state";
    EXPECT_TRUE(model->config().showBackValues);
}

TEST_F(FormTest, ControlsWriteTheirFields) {
    show(ChartKind::donut);
    view->donutSection()->center()->setCurrentIndex(2);
    // QComboBox emits activated only when a user picks an entry, not on setCurrentIndex. The
    // signal is therefore sent by hand after the index is set, as a real choice would do.
    emit view->donutSection()->center()->activated(2);
    EXPECT_EQ(model->config().donutCenter, DonutCenter::custom);
    EXPECT_TRUE(visible(view->donutSection()->centerText()));

    // Choosing transparency reaches beyond the chart: the model also moves the export to a codec
    // with an alpha channel. The check on the export settings makes sure the form goes through the
    // model, where that rule lives.
    view->backgroundSection()->mode()->button(3)->click();
    EXPECT_EQ(model->config().background, BackgroundMode::transparent);
    EXPECT_EQ(model->exportSettings().codec, ExportCodec::prores4444) << "the model's transparency rule";

    view->shadowSection()->enabled()->click();
    EXPECT_TRUE(model->config().shadow.enabled);
    view->shadowSection()->onTexts()->click();
    // The switch labelled for texts writes onLegend. It starts switched on, so one click has to
    // turn the field off.
    EXPECT_FALSE(model->config().shadow.onLegend);

    show(ChartKind::bar);
    view->animationSection()->barBuild()->button(1)->click();
    EXPECT_EQ(model->config().barBuild, BarBuildMode::together);
}

TEST_F(FormTest, ResetActsAtOnce) {
    // Changes a look setting and the number of rows, leaving three of four points, so the reset
    // has to restore both.
    show(ChartKind::area, [](ChartConfig& c) {
        c.lineWidth = 30;
        c.segments.pop_back();
    });
    ExportSettings s = model->exportSettings();
    s.codec = ExportCodec::h264;
    model->setExportSettings(s);
    // Nothing has to be confirmed: the checks run directly after the click. The kind stays, while
    // the document returns to the defaults of that kind and the export settings to a
    // default-constructed value.
    view->resetButton()->click();
    EXPECT_EQ(model->config().kind, ChartKind::area);
    EXPECT_EQ(model->config().lineWidth, ChartConfig::defaults(ChartKind::area).lineWidth);
    EXPECT_EQ(model->config().segments.size(), 4u);
    EXPECT_EQ(model->exportSettings(), ExportSettings());
    EXPECT_EQ(view->dataSection()->rows().size(), 4u);
}

// The clip is as long as build and hold together: 15 + 30 gives 45,0 s. The text has a decimal
// comma and one decimal even for whole seconds.
TEST_F(FormTest, ClipLengthFollowsBothDurations) {
    show(ChartKind::pie);
    EXPECT_EQ(view->animationSection()->clipLength()->text(), QStringLiteral("5,0 s"));
    show(ChartKind::pie, [](ChartConfig& c) {
        c.buildDuration = 15;
        c.holdDuration = 30;
    });
    EXPECT_EQ(view->animationSection()->clipLength()->text(), QStringLiteral("45,0 s"));
}

} // namespace
} // namespace kelvaron::testing

// The style section, the style manager and its rows, and the style prompts answered as a user would.
#include "app/app_model.h"
#include "modal_answer.h"
#include "model/palette.h"
#include "model/style_file.h"
#include "render/fonts.h"
#include "support/threshold_color.h"
#include "ui/settings/form_style.h"
#include "ui/settings_view.h"
#include "ui/style_manager_sheet.h"
#include "ui/style_prompts.h"
#include "ui/style_row.h"
#include "ui/style_section.h"

#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolButton>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>

namespace kelvaron {
namespace {

using testing::answerNextModal;
using testing::buttonNamed;
using testing::typeAndPress;

// Each test gets its own model with an open pie chart. The sections, sheets and forms under test
// are built on *model as locals of the test body, so they are destroyed before TearDown() resets
// the model.
class StyleViews : public ::testing::Test {
protected:
    void SetUp() override {
        {
            // The inner block ends the QSettings object before the model is built, and sync()
            // writes the clearing out, so styles or a default left by an earlier test cannot reach
            // this one.
            QSettings store(QStringLiteral("Kelvaron"), QStringLiteral("Kelvaron"));
            store.clear();
            store.sync();
        }
        model = std::make_unique<AppModel>(QStringList{QStringLiteral("kelvaron")});
        model->open(ChartKind::pie);
    }
    void TearDown() override { model.reset(); }

    // Starts from the pie defaults, the same chart kind SetUp() opens, then applies the optional
    // change; an empty std::function tests false and is skipped. Keep the returned style when a
    // test needs its id, since the checks on the applied and default style compare ids, not names.
    ChartStyle styleNamed(const std::string& name, const std::function<void(ChartStyle&)>& change = {}) {
        ChartStyle s(name, ChartConfig::defaults(ChartKind::pie));
        if (change) change(s);
        return s;
    }
    // Reads the actions afresh on each call, so a test can change the model and call it again to
    // see whether the menu followed.
    QStringList menuTitles(StyleSection& section) {
        QStringList titles;
        for (QAction* a : section.applyMenu()->actions()) titles << a->text();
        return titles;
    }
    std::unique_ptr<AppModel> model;
};

TEST_F(StyleViews, SummaryLineNamesFontBackgroundAndLookParts) {
    // The display name is used when the font is known, otherwise the raw family name. The third
    // case below expects the same fallback for a family that does not exist.
    const std::string family =
        Fonts::family("Source Sans Pro") ? Fonts::family("Source Sans Pro")->displayName : "Source Sans Pro";
    struct Case {
        std::function<void(ChartStyle&)> change;
        std::string expected;
    };
    // "Standardfarben" is expected where own colours, outline and shadow are all absent. The
    // second case sets all three and expects only "Kontur" and "Schatten", so own colours add no
    // part of their own to the line.
    const Case cases[] = {
        {[](ChartStyle& s) { s.background = BackgroundMode::black; },
         family + " · Hintergrund schwarz · Standardfarben"},
        {[](ChartStyle& s) {
             s.background = BackgroundMode::white;
             s.outline.enabled = true;
             s.shadow.enabled = true;
             s.colors = std::vector<RGBColor>{{1, 0, 0}};
         },
         family + " · Hintergrund weiß · Kontur · Schatten"},
        {[](ChartStyle& s) {
             s.fontFamily = "Nirgendwo Grotesk";
             s.background = BackgroundMode::transparent;
         },
         "Nirgendwo Grotesk · Hintergrund transparent · Standardfarben"},
        {[](ChartStyle& s) { s.background = BackgroundMode::custom; },
         family + " · Hintergrund eigene · Standardfarben"},
    };
    for (const Case& c : cases) {
        ChartStyle s = styleNamed("x");
        // Pins the three parts that decide the end of the line before the case makes its change,
        // so the result does not hang on the pie defaults. The font family is not pinned: all
        // cases but the third rely on the default being Source Sans Pro.
        s.colors.reset();
        s.outline.enabled = false;
        s.shadow.enabled = false;
        c.change(s);
        EXPECT_EQ(StyleRow::summary(s), c.expected);
    }
}

TEST_F(StyleViews, SwatchesShowAtMostFiveOwnColoursElseFourOfTheScheme) {
    ChartStyle seven = styleNamed("sieben", [](ChartStyle& s) {
        // Seven distinct reds make the cut visible: the last swatch must be 0.5, the fifth entry,
        // so the first five are kept in their order.
        s.colors = std::vector<RGBColor>{{0.1, 0, 0}, {0.2, 0, 0}, {0.3, 0, 0}, {0.4, 0, 0},
                                         {0.5, 0, 0}, {0.6, 0, 0}, {0.7, 0, 0}};
    });
    const auto bars = StyleSwatches::colors(seven);
    ASSERT_EQ(bars.size(), 5u);
    EXPECT_EQ(bars.back(), (RGBColor{0.5, 0, 0}));

    // Luminance 0.5 counts as light: the light-background colours of the scheme.
    ChartStyle custom = styleNamed("eigen", [](ChartStyle& s) {
        // Without own colours the swatches come from the scheme, and the background then decides
        // between its light and dark variant.
        s.colors.reset();
        s.scheme = "valmo";
        s.background = BackgroundMode::custom;
        s.customBackground = {0.735, 0.735, 0.735};
    });
    // Checks the premise first. For a grey the luminance is the linearised channel value: by the
    // sRGB formula ((0.735 + 0.055) / 1.055)^2.4 is about 0.499.
    ASSERT_NEAR(custom.customBackground.luminance(), 0.5, 0.01);
    EXPECT_EQ(StyleSwatches::colors(custom), Palette::colors(4, true, std::string_view("valmo")));
    // Shows that the two variants of this scheme differ; if they were equal, the check above would
    // pass whichever one was picked.
    EXPECT_NE(StyleSwatches::colors(custom), Palette::colors(4, false, std::string_view("valmo")));
    // rgb() compares 8-bit channels, so tiny rounding differences in the floating-point values do
    // not count.
    EXPECT_EQ(StyleSwatches::tileColor(custom).rgb(), QColor::fromRgbF(0.735f, 0.735f, 0.735f).rgb());
    // Exactly at luminance 0.35 the background still counts as dark.
    custom.customBackground = testing::luminanceThresholdColor;
    EXPECT_EQ(StyleSwatches::colors(custom), Palette::colors(4, false, std::string_view("valmo")));

    ChartStyle clear = styleNamed("klar", [](ChartStyle& s) { s.background = BackgroundMode::transparent; });
    const QColor tile = StyleSwatches::tileColor(clear);
    // QColor keeps alpha as an integer, so 0.35 comes back slightly rounded and needs a tolerance.
    EXPECT_NEAR(tile.alphaF(), 0.35, 0.01);
    EXPECT_EQ(tile.red(), tile.green());
    EXPECT_EQ(StyleSwatches::tileColor(
                  styleNamed("w", [](ChartStyle& s) { s.background = BackgroundMode::white; })),
              QColor(Qt::white));
}

TEST_F(StyleViews, ApplyMenuFollowsStylesDefaultAndAppliedStyle) {
    model->setStyles({});
    StyleSection section(*model);
    EXPECT_FALSE(section.applyButton()->isEnabled());
    EXPECT_EQ(section.applyButton()->text(), QString("Vorlage wählen"));

    const ChartStyle a = styleNamed("Alpha"), b = styleNamed("Beta");
    // The section already exists at this point, so its button and menu have to follow the model's
    // change rather than a state read once at construction.
    model->setStyles({a, b});
    EXPECT_TRUE(section.applyButton()->isEnabled());
    EXPECT_EQ(menuTitles(section), (QStringList{"Alpha", "Beta"}));
    model->setDefaultStyleID(b.id);
    EXPECT_EQ(menuTitles(section), (QStringList{"Alpha", "Beta (Standard)"}));

    // Entries stand in the order of the styles, so index 1 is Beta. Its title carries the suffix "
    // (Standard)" here, yet the button must show the bare name of the applied style.
    section.applyMenu()->actions().at(1)->trigger();
    EXPECT_EQ(model->appliedStyleID(), b.id);
    EXPECT_EQ(section.applyButton()->text(), QString("Beta"));
    model->setDefaultStyleID(std::nullopt);
    EXPECT_EQ(menuTitles(section), (QStringList{"Alpha", "Beta"}));
}

TEST_F(StyleViews, SaveLookPromptSavesTheTrimmedNameAndIgnoresBlanksAndCancel) {
    model->setStyles({});
    // Set once the handler has run. The handler must be registered before saveLook(), because the
    // modal prompt holds up the call until something answers it.
    bool answered = false;
    // The proposed name unchanged.
    answerNextModal(
        [](QWidget* w) {
            EXPECT_EQ(w->findChild<QLineEdit*>()->text(), QString("Neue Vorlage"));
            EXPECT_NE(buttonNamed(w, "Abbrechen"), nullptr);
            buttonNamed(w, "Speichern")->click();
        },
        &answered);
    StylePrompts::saveLook(*model, nullptr);
    ASSERT_TRUE(answered);
    ASSERT_EQ(model->styles().size(), 1u);
    EXPECT_EQ(model->styles()[0].name, "Neue Vorlage");

    // Trimming comes before the check for duplicates: the typed text becomes "Neue Vorlage", which
    // is already taken, so the style is stored as "Neue Vorlage (2)".
    answerNextModal(typeAndPress(QString("  Neue Vorlage \n"), "Speichern"));
    StylePrompts::saveLook(*model, nullptr);
    ASSERT_EQ(model->styles().size(), 2u);
    EXPECT_EQ(model->styles()[1].name, "Neue Vorlage (2)");

    // Two ways to save nothing: a name that is empty after trimming, even though "Speichern" is
    // pressed, and a usable name followed by "Abbrechen". The count of 2 afterwards covers both.
    answerNextModal(typeAndPress(QString(" \t "), "Speichern"));
    StylePrompts::saveLook(*model, nullptr);
    answerNextModal(typeAndPress(QString("Anders"), "Abbrechen"));
    StylePrompts::saveLook(*model, nullptr);
    EXPECT_EQ(model->styles().size(), 2u);
}

TEST_F(StyleViews, ManagerRowsActionsAndGuards) {
    model->setStyles({});
    StyleManagerSheet sheet(*model, nullptr);
    // The sheet is never shown here, so isVisible() would be false for every child. isVisibleTo()
    // asks whether the child would appear if the sheet did.
    EXPECT_TRUE(sheet.emptyLabel()->isVisibleTo(&sheet));
    EXPECT_FALSE(sheet.listArea()->isVisibleTo(&sheet));

    const ChartStyle a = styleNamed("Alpha");
    model->setStyles({a});
    ASSERT_EQ(sheet.rows().size(), 1u);
    EXPECT_FALSE(sheet.emptyLabel()->isVisibleTo(&sheet));
    // A single row is first and last at once, so it can move neither way.
    EXPECT_FALSE(sheet.rows()[0]->moveUpAction()->isEnabled());
    EXPECT_FALSE(sheet.rows()[0]->moveDownAction()->isEnabled());

    const ChartStyle b = styleNamed("Beta"), c = styleNamed("Gamma");
    model->setStyles({a, b, c});
    ASSERT_EQ(sheet.rows().size(), 3u);
    EXPECT_FALSE(sheet.rows()[0]->moveUpAction()->isEnabled());
    EXPECT_TRUE(sheet.rows()[0]->moveDownAction()->isEnabled());
    EXPECT_TRUE(sheet.rows()[1]->moveUpAction()->isEnabled());
    EXPECT_FALSE(sheet.rows()[2]->moveDownAction()->isEnabled());

    // The badge and the first entry follow the default style.
    sheet.rows()[0]->defaultAction()->trigger();
    EXPECT_EQ(model->defaultStyleID(), a.id);
    ASSERT_EQ(sheet.rows().size(), 3u);
    EXPECT_NE(sheet.rows()[0]->badge(), nullptr);
    EXPECT_EQ(sheet.rows()[0]->defaultAction()->text(), QString("Nicht mehr Standard"));
    // The action works as a toggle for its own row: on Beta it takes the default over from Alpha,
    // and a second trigger on Beta leaves no default at all. Rows are fetched again through rows()
    // at each step instead of being held, as the sheet may replace them when the model changes.
    sheet.rows()[1]->defaultAction()->trigger();
    EXPECT_EQ(model->defaultStyleID(), b.id);
    EXPECT_EQ(sheet.rows()[0]->badge(), nullptr);
    EXPECT_NE(sheet.rows()[1]->badge(), nullptr);
    sheet.rows()[1]->defaultAction()->trigger();
    EXPECT_EQ(model->defaultStyleID(), std::nullopt);
    EXPECT_EQ(sheet.rows()[1]->badge(), nullptr);

    // Moves Gamma from index 2 to 1, giving Alpha, Gamma, Beta. The deletion at the end builds on
    // this order: once the first style is gone, Gamma stands at index 0.
    sheet.rows()[2]->moveUpAction()->trigger();
    QApplication::processEvents();
    ASSERT_EQ(model->styles().size(), 3u);
    EXPECT_EQ(model->styles()[1].name, "Gamma");
    EXPECT_EQ(sheet.rows()[1]->style().name, "Gamma");

    // Rename: the prompt shows the current name; delete asks first and "Abbrechen" keeps the style.
    answerNextModal([](QWidget* w) {
        EXPECT_EQ(w->findChild<QLineEdit*>()->text(), QString("Alpha"));
        // typeAndPress() returns a handler; it is called at once with the same dialog, after the
        // check of the current name.
        typeAndPress(QString("Erste"), "Umbenennen")(w);
    });
    sheet.rows()[0]->renameAction()->trigger();
    EXPECT_EQ(model->styles()[0].name, "Erste");

    answerNextModal([](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), QString("Vorlage „Erste“ löschen?"));
        EXPECT_EQ(box->informativeText(), QString("Diagramme, die sie verwenden, behalten ihren Look."));
        buttonNamed(w, "Abbrechen")->click();
    });
    sheet.rows()[0]->deleteAction()->trigger();
    EXPECT_EQ(model->styles().size(), 3u);
    answerNextModal([](QWidget* w) { buttonNamed(w, "Löschen")->click(); });
    sheet.rows()[0]->deleteAction()->trigger();
    ASSERT_EQ(model->styles().size(), 2u);
    EXPECT_EQ(model->styles()[0].name, "Gamma");
    QApplication::processEvents(); // the replaced rows go
}

TEST_F(StyleViews, ManagerRowAppliesItsOwnStyle) {
    const ChartStyle a = styleNamed("Alpha");
    const ChartStyle b = styleNamed("Beta", [](ChartStyle& s) { s.background = BackgroundMode::white; });
    // White is the mark that shows the style arrived, so the chart must not have it beforehand.
    ASSERT_NE(model->config().background, BackgroundMode::white);
    model->setStyles({a, b});
    StyleManagerSheet sheet(*model, nullptr);
    ASSERT_EQ(sheet.rows().size(), 2u);
    sheet.rows()[1]->applyButton()->click();
    EXPECT_EQ(model->appliedStyleID(), b.id);
    EXPECT_EQ(model->config().background, BackgroundMode::white);
}

TEST_F(StyleViews, MessageShowsInTheManagerWhileItIsOpenElseInTheSection) {
    SettingsView form(*model);
    auto* section = form.findChild<StyleSection*>();
    ASSERT_NE(section, nullptr);
    // The sheet exists during the whole test; the model's showStyles flag, not the presence of the
    // sheet, decides where the message appears.
    StyleManagerSheet sheet(*model, nullptr);

    model->setShowStyles(true);
    model->setStyleMessage(std::string("Vorlage „X“ gespeichert."));
    EXPECT_FALSE(section->messageLabel()->isVisibleTo(section));
    EXPECT_TRUE(sheet.messageLabel()->isVisibleTo(&sheet));
    EXPECT_EQ(sheet.messageLabel()->text(), QString("Vorlage „X“ gespeichert."));

    // Only the flag changes; the message stays set in the model and moves over to the section.
    model->setShowStyles(false);
    EXPECT_TRUE(section->messageLabel()->isVisibleTo(section));
    EXPECT_EQ(section->messageLabel()->text(), QString("Vorlage „X“ gespeichert."));
    model->setStyleMessage(std::nullopt);
    EXPECT_FALSE(section->messageLabel()->isVisibleTo(section));
}

TEST_F(StyleViews, ExportProposesTheStyleFileNameAndImportTakesTheChosenFiles) {
    QTemporaryDir dir;
    const ChartStyle a = styleNamed("Mein Look");
    model->setStyles({a});

    const QString proposed = QString::fromStdString(StyleCodec::fileName(a));
    answerNextModal([&](QWidget* w) {
        auto* d = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(QFileInfo(d->selectedFiles().value(0)).fileName(), proposed);
        // Points the dialog at the temporary directory, which is removed with dir, so the test
        // leaves no exported file behind.
        d->setDirectory(dir.path());
        d->selectFile(proposed);
        // QFileDialog declares accept() as protected, while it is public in QDialog. The call is
        // virtual, so the file dialog's own version still runs.
        static_cast<QDialog*>(d)->accept();
    });
    StylePrompts::exportStyle(*model, a, nullptr);
    const QString written = dir.filePath(proposed);
    ASSERT_TRUE(QFileInfo::exists(written)) << model->styleMessage().value_or("");

    // One good file and one that is no style: the good one comes in, the bad one is reported.
    { std::ofstream(dir.filePath("kaputt.json").toStdString()) << "{\"format\": 3}"; }
    // Empties the list so that the one style counted afterwards can only come from the import.
    model->setStyles({});
    answerNextModal([&](QWidget* w) {
        auto* d = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(d, nullptr);
        d->setDirectory(dir.path());
        // QFileDialog reads several names from one string when each is in double quotes and they
        // are separated by spaces.
        d->selectFile(QStringLiteral("\"%1\" \"kaputt.json\"").arg(proposed));
        static_cast<QDialog*>(d)->accept();
    });
    StylePrompts::importFiles(*model, nullptr);
    ASSERT_EQ(model->styles().size(), 1u);
    EXPECT_EQ(model->styles()[0].name, "Mein Look");
    EXPECT_NE(model->styleMessage().value_or("").find("kaputt.json"), std::string::npos);

    // A cancelled dialog changes nothing.
    answerNextModal([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    StylePrompts::importFiles(*model, nullptr);
    EXPECT_EQ(model->styles().size(), 1u);
}

} // namespace
} // namespace kelvaron

// The start page: its caption and footnote, its cards, and the format picker shared with the editor.
#include "ui/content_view.h"
#include "ui/editor_view.h"
#include "ui/format_picker.h"
#include "ui/kind_card.h"
#include "ui/overview_view.h"
#include "ui_fixture.h"

#include <QLabel>
#include <QToolButton>
#include <gtest/gtest.h>

namespace kelvaron {
namespace {

using testing::WindowFixture;

// Builds a style on the pie defaults and then replaces its id, so the footnote can be tested with
// known ids. Only id and name matter to these tests.
ChartStyle named(std::string id, std::string name) {
    ChartStyle s(std::move(name), ChartConfig::defaults(ChartKind::pie));
    s.id = std::move(id);
    return s;
}

TEST(OverviewView, FootnoteNamesTheDefaultStyleOnlyWhenItExists) {
    const QString first = "Jede Diagrammart merkt sich ihre eigenen Werte und Einstellungen.";
    const std::vector<ChartStyle> styles{named("A", "Petrol"), named("B", "Nachtblau")};
    // "B" is the second entry, so this passes only if the style is found by its id and not by its
    // position. The three calls below find no match and leave just the first line.
    EXPECT_EQ(OverviewView::footnote(styles, "B"),
              QStringList({first, "Neue Diagramme starten mit der Vorlage „Nachtblau“."}));
    EXPECT_EQ(OverviewView::footnote(styles, std::nullopt), QStringList{first});
    EXPECT_EQ(OverviewView::footnote(styles, "C"), QStringList{first}); // no longer in the list
    EXPECT_EQ(OverviewView::footnote({}, "A"), QStringList{first});

    // On the page, the second line follows the model's styles and default at once.
    WindowFixture f;
    OverviewView* page = f.window->content()->overview();
    ASSERT_FALSE(f.model->styles().empty());
    // This has to be a copy: deleteStyle() below takes the style out of the model, while its id
    // and name are still needed here.
    const ChartStyle style = f.model->styles().front();
    f.model->setDefaultStyleID(style.id);
    EXPECT_FALSE(page->footnoteLine(1)->isHidden());
    EXPECT_EQ(page->footnoteLine(1)->text(),
              "Neue Diagramme starten mit der Vorlage „" + QString::fromStdString(style.name) + "“.");
    // Deletes the style that is the current default; the second line must disappear without a
    // separate call to clear the default.
    f.model->deleteStyle(style.id);
    EXPECT_TRUE(page->footnoteLine(1)->isHidden());
    EXPECT_EQ(page->footnoteLine(0)->text(), first);
}

// The choice travels through the model: a click in the page's picker sets the format there, and
// the caption and the editor's picker take it from the model.
TEST(OverviewView, FormatChoiceChangesTheCaptionAndTheEditorsPicker) {
    WindowFixture f;
    OverviewView* page = f.window->content()->overview();
    // Fixes the starting format, so the later click on portrait is a real change.
    f.model->setFormat(CanvasFormat::landscape);
    EXPECT_EQ(page->captionLabel()->text(),
              QString("Querformat für Video und Präsentation, Export z. B. 1920 × 1080."));
    auto* picker = page->findChild<FormatPicker*>();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->button(CanvasFormat::portrait)->text(), QString("Hochformat 9:16"));
    picker->button(CanvasFormat::portrait)->click();
    EXPECT_EQ(f.model->format(), CanvasFormat::portrait);
    EXPECT_EQ(page->captionLabel()->text(),
              QString("Hochformat für Reels und Stories, Export z. B. 1080 × 1920."));

    // The editor is opened after the change, so its picker must show the current format from the
    // start. Its labels are the short ones, such as 16:9.
    f.model->open(ChartKind::area);
    FormatPicker* compact = f.window->content()->editor()->formatPicker();
    EXPECT_TRUE(compact->button(CanvasFormat::portrait)->isChecked());
    EXPECT_EQ(compact->button(CanvasFormat::landscape)->text(), QString("16:9"));
}

TEST(OverviewView, EachCardOpensItsKind) {
    for (ChartKind kind : allChartKinds) {
        // A fresh window for each kind, because a click on a card leaves the start page.
        WindowFixture f;
        KindCard* card = f.window->content()->overview()->card(kind);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->toolTip(), KindCard::title(kind) + " erstellen");
        QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
        EXPECT_EQ(f.model->screen(), kind);
    }
    // The rounded corner outside the card takes no click.
    WindowFixture f;
    KindCard* card = f.window->content()->overview()->card(ChartKind::pie);
    // The point (1, 1) is within the widget's rectangle, so the event does reach the card, which
    // must itself ignore it.
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(f.model->screen(), std::nullopt);
}

} // namespace
} // namespace kelvaron

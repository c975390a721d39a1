// The window's title and menu commands: which are enabled where, what they do.
#include "ui/about_dialog.h"
#include "ui/content_view.h"
#include "ui/editor_view.h"
#include "ui/export_sheet.h"
#include "ui/overview_view.h"
#include "ui/style_manager_sheet.h"
#include "ui_fixture.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QSettings>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <gtest/gtest.h>

namespace kelvaron {
namespace {

using testing::WindowFixture;

// With a kind the title reads name, dash, kind, middle dot, label; with nullopt the kind and its
// dot drop out, leaving "Kelvaron — Version 2". The static function is checked on fixed strings
// first, then the live window against appName() and versionLabel(), so a new version label does
// not break the test.
TEST(MainWindow, TitleNamesTheOpenKindAndTheVersionLabel) {
    EXPECT_EQ(MainWindow::title("Kelvaron", ChartKind::pie, "Entwicklungsversion"),
              QString("Kelvaron — Tortendiagramm · Entwicklungsversion"));
    EXPECT_EQ(MainWindow::title("Kelvaron", std::nullopt, "Version 2"), QString("Kelvaron — Version 2"));

    WindowFixture f;
    const QString name = MainWindow::appName();
    const QString label = MainWindow::versionLabel();
    EXPECT_EQ(f.window->windowTitle(), name + " — " + label);
    f.model->open(ChartKind::column);
    EXPECT_EQ(f.window->windowTitle(), name + " — Säulendiagramm · " + label);
    f.window->overviewAction()->trigger();
    EXPECT_EQ(f.window->windowTitle(), name + " — " + label);
    EXPECT_EQ(f.window->size().width(), 1400);
    // The height of 840 is asserted for the content alone; for the window itself only the width
    // counts.
    EXPECT_EQ(f.window->content()->size(), QSize(1400, 840));
    EXPECT_EQ(f.window->content()->minimumSize(), QSize(1040, 640));
}

// One window goes through the start page, an editor with a valid document, a row that does not
// parse and a wrong sum. Each stage builds on the state the one before it left behind.
TEST(MainWindow, MenuEnablingFollowsTheScreenAndTheRows) {
    WindowFixture f;
    MainWindow& w = *f.window;
    ASSERT_FALSE(f.model->styles().empty()); // the built-in styles are seeded
    // Each style has its own action. Together with the check above, this keeps the loops over
    // styleActions() from passing on an empty list.
    ASSERT_EQ(w.styleActions().size(), f.model->styles().size());

    // Start page.
    EXPECT_FALSE(w.exportAction()->isEnabled());
    EXPECT_FALSE(w.overviewAction()->isEnabled());
    EXPECT_FALSE(w.saveLookAction()->isEnabled());
    EXPECT_FALSE(w.manageStylesAction()->isEnabled());
    for (QAction* a : w.styleActions()) EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    EXPECT_TRUE(w.importStylesAction()->isEnabled());
    for (ChartKind k : allChartKinds) EXPECT_TRUE(w.kindAction(k)->isEnabled());
    for (CanvasFormat fmt : allCanvasFormats) EXPECT_TRUE(w.formatAction(fmt)->isEnabled());
    EXPECT_TRUE(w.playPauseAction()->isEnabled());
    EXPECT_TRUE(w.restartAction()->isEnabled());
    EXPECT_TRUE(w.aboutAction()->isEnabled());

    // A kind chosen from the menu opens the editor; everything is enabled there.
    w.kindAction(ChartKind::bar)->trigger();
    EXPECT_EQ(f.model->screen(), ChartKind::bar);
    ASSERT_NE(w.content()->editor(), nullptr);
    EXPECT_EQ(w.content()->currentWidget(), w.content()->editor());
    EXPECT_TRUE(w.exportAction()->isEnabled());
    EXPECT_TRUE(w.overviewAction()->isEnabled());
    EXPECT_TRUE(w.saveLookAction()->isEnabled());
    EXPECT_TRUE(w.manageStylesAction()->isEnabled());
    for (QAction* a : w.styleActions()) EXPECT_TRUE(a->isEnabled());

    // A row that does not read as a number is an error: no export, neither from the menu nor the
    // toolbar; fixing the row enables both again.
    ChartConfig broken = f.model->config();
    // The original text is kept so that the repair below puts back a value known to be valid,
    // whatever the default is.
    const std::string typed = broken.segments[0].value;
    broken.segments[0].value = "zwölf";
    f.model->setConfig(broken);
    // Confirms that the document really is in error, so the disabled export below can be put down
    // to validation. The editor is still open at this point.
    ASSERT_FALSE(f.model->validation().errors.empty());
    EXPECT_FALSE(w.exportAction()->isEnabled());
    EXPECT_FALSE(w.content()->editor()->exportButton()->isEnabled());
    ChartConfig fixed = f.model->config();
    fixed.segments[0].value = typed;
    f.model->setConfig(fixed);
    EXPECT_TRUE(w.exportAction()->isEnabled());
    EXPECT_TRUE(w.content()->editor()->exportButton()->isEnabled());

    // A pie whose rows add up to 95: the rows parse (the preview draws them) but the sum is an
    // error, and an error blocks the export as well.
    w.kindAction(ChartKind::pie)->trigger();
    ChartConfig short95 = f.model->config();
    // Guards the index below. The first two rows bring 90, so 5 in the third gives 95 instead of
    // 100.
    ASSERT_EQ(short95.segments.size(), 3u);
    short95.segments[2].value = "5";
    f.model->setConfig(short95);
    // A parsed result and errors can exist side by side. Export therefore has to follow the error
    // list; testing only whether `parsed` is set would let this pie through.
    ASSERT_TRUE(f.model->validation().parsed.has_value());
    ASSERT_FALSE(f.model->validation().errors.empty());
    EXPECT_FALSE(w.exportAction()->isEnabled());
    EXPECT_FALSE(w.content()->editor()->exportButton()->isEnabled());
}

// Checks both directions: the menu item sets the model's format, and a format set on the model
// moves the check mark. The starting format is read from the model, so no particular default is
// assumed.
TEST(MainWindow, FormatItemsFollowAndSetTheFormat) {
    WindowFixture f;
    EXPECT_TRUE(f.window->formatAction(f.model->format())->isChecked());
    f.window->formatAction(CanvasFormat::portrait)->trigger();
    EXPECT_EQ(f.model->format(), CanvasFormat::portrait);
    f.model->setFormat(CanvasFormat::landscape);
    EXPECT_TRUE(f.window->formatAction(CanvasFormat::landscape)->isChecked());
    // Portrait was chosen through the menu above, so a change made in the model must also take the
    // mark off the old item.
    EXPECT_FALSE(f.window->formatAction(CanvasFormat::portrait)->isChecked());
}

TEST(MainWindow, OverviewClosesTheExportSheetAndReturnsToTheStartPage) {
    WindowFixture f;
    f.model->open(ChartKind::pie);
    f.window->exportAction()->trigger();
    WindowFixture::settle();
    EditorView* editor = f.window->content()->editor();
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(editor->exportSheet(), nullptr);
    EXPECT_TRUE(editor->exportSheet()->isVisible());
    EXPECT_EQ(editor->exportSheet()->windowModality(), Qt::WindowModal);

    f.window->overviewAction()->trigger();
    // No settle() comes before these checks: flag, screen and current widget must be right as soon
    // as trigger() returns.
    EXPECT_FALSE(f.model->showExport());
    EXPECT_EQ(f.model->screen(), std::nullopt);
    EXPECT_EQ(f.window->content()->currentWidget(), static_cast<QWidget*>(f.window->content()->overview()));
    // The editor goes with its screen, so the `editor` pointer taken above must not be
    // dereferenced from here on.
    EXPECT_EQ(f.window->content()->editor(), nullptr);
}

// The export sheet is closed from the widget side and must clear its flag; the style manager is
// closed through its flag and must take the widget down. In both cases the accessor returns null
// afterwards.
TEST(MainWindow, SheetsFollowTheirFlagsAndClosingOneClearsIt) {
    WindowFixture f;
    // Set on the start page, the flag takes effect once the editor shows.
    f.model->setShowExport(true);
    f.model->open(ChartKind::line);
    WindowFixture::settle();
    EditorView* editor = f.window->content()->editor();
    ASSERT_NE(editor->exportSheet(), nullptr);
    editor->exportSheet()->reject(); // the user closes it
    WindowFixture::settle();
    EXPECT_FALSE(f.model->showExport());
    EXPECT_EQ(editor->exportSheet(), nullptr);

    // This works only because a kind is open: a disabled QAction ignores trigger(), and the start
    // page disables this one.
    f.window->manageStylesAction()->trigger();
    WindowFixture::settle();
    ASSERT_NE(editor->styleManagerSheet(), nullptr);
    EXPECT_TRUE(editor->styleManagerSheet()->isVisible());
    f.model->setShowStyles(false);
    WindowFixture::settle();
    EXPECT_EQ(editor->styleManagerSheet(), nullptr);
}

TEST(MainWindow, StyleMenuListsTheStylesAfterItsThreeItems) {
    WindowFixture f;
    // Removes the built-in styles, leaving the fixed items without a trailing separator. One saved
    // style then adds a separator and its own item: 3 + 1 + 1 = 5.
    f.model->setStyles({});
    EXPECT_EQ(f.window->stylesMenu()->actions().size(), 3);
    f.model->open(ChartKind::donut);
    f.model->saveCurrentStyle("Mein Look");
    const QList<QAction*> items = f.window->stylesMenu()->actions();
    ASSERT_EQ(items.size(), 5);
    EXPECT_TRUE(items[3]->isSeparator());
    EXPECT_EQ(items[4]->text(), QString("Mein Look"));
    EXPECT_TRUE(items[4]->isEnabled());
}

TEST(MainWindow, PlaybackItemsDriveTheClock) {
    WindowFixture f;
    Playback& clock = f.model->playback();
    ASSERT_TRUE(clock.isPlaying()); // the model starts the animation
    f.window->playPauseAction()->trigger();
    EXPECT_FALSE(clock.isPlaying());
    // The clock is paused here, so it would stay at 1.5 if restarting did not set it back.
    clock.seek(1.5);
    f.window->restartAction()->trigger();
    EXPECT_TRUE(clock.isPlaying());
    // Less than 1.5 rather than exactly 0, because the clock is running again and may already have
    // moved on.
    EXPECT_LT(clock.time(), 1.5);
}

TEST(MainWindow, AboutDialogShowsNameVersionBuildAndCredits) {
    WindowFixture f;
    EXPECT_EQ(f.window->aboutAction()->text(), "Über " + MainWindow::appName());
    f.window->aboutAction()->trigger();
    auto* about = f.window->findChild<AboutDialog*>();
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->isVisible());
    QStringList texts;
    for (QLabel* label : about->findChildren<QLabel*>()) texts << label->text();
    // Compares the whole list, so an additional label anywhere in the dialog, or a different
    // order, fails the test.
    EXPECT_EQ(texts,
              QStringList({MainWindow::appName(), MainWindow::versionLabel(), AboutDialog::buildText(),
                           "Animierte Torten-, Ring-, Balken-, Säulen-, Linien- und Flächendiagramme für "
                           "Resolve, Premiere und Standalone-Clips."}));
    EXPECT_TRUE(AboutDialog::buildText().startsWith("Build "));
    // A second time shows the same dialog, not another one.
    f.window->aboutAction()->trigger();
    EXPECT_EQ(f.window->findChildren<AboutDialog*>().size(), 1);
}

// A store that cannot be written is said in a line under the content, which goes once a save
// succeeds again.
TEST(MainWindow, AMessageLineSaysWhatTheSettingsStoreCouldNotDo) {
    testing::clearSettings();
    const std::string lock =
        QSettings(QStringLiteral("Kelvaron"), QStringLiteral("Kelvaron")).fileName().toStdString() + ".lock";
    // A directory occupying the lock file's path keeps the lock from being taken, so saving fails.
    // It has to be there before the fixture starts the model, which writes at once.
    std::filesystem::create_directories(lock);
    {
        WindowFixture f; // a first start writes the built-in styles, and cannot
        QLabel* line = f.window->storeMessageLine();
        ASSERT_NE(line, nullptr);
        EXPECT_TRUE(line->isVisible());
        EXPECT_TRUE(line->text().startsWith("Einstellungen können nicht gespeichert werden: "))
            << line->text().toStdString();
        EXPECT_TRUE(line->text().contains(QString::fromStdString(lock))) << line->text().toStdString();

        // Frees the path so that the next save can take its lock; the headline change gives that
        // save something new to write.
        std::filesystem::remove(lock);
        ChartConfig c = f.model->config();
        c.headline = "Wieder gespeichert";
        f.model->setConfig(c);
        f.model->saveNow();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !line->isVisible(); }, 10000));
    }
    // Does nothing when the directory is already gone, as it is after the removal above.
    std::filesystem::remove_all(lock);
}

} // namespace
} // namespace kelvaron

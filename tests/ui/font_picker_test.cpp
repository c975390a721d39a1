// The font picker: the family list's search and count line, the face pickers of the text roles, the
// warning for a family that is not installed, the popup and the loading of font files.
#include "app/app_model.h"
#include "modal_answer.h"
#include "render/fonts.h"
#include "ui/font_picker.h"
#include "ui/settings/form_style.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSettings>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>

namespace kelvaron {
namespace {

namespace fs = std::filesystem;

// Without a bundled fonts directory this returns the bare file name, so a caller's exists check
// fails in plain words and no empty optional is dereferenced.
fs::path bundledFont(const char* file) {
    const auto dir = Fonts::bundledFontsDirectory();
    return dir ? *dir / file : fs::path(file);
}

// Options of a combo box as shown, separators as "—".
QStringList options(const QComboBox* box) {
    // Qt marks a combo box separator only by the word "separator" in the accessible description
    // role, and its text is empty. Swapping in a dash keeps separators visible in the compared
    // lists and leaves each entry at its real index.
    QStringList list;
    for (int i = 0; i < box->count(); ++i) {
        const bool separator = box->itemData(i, Qt::AccessibleDescriptionRole).toString() == "separator";
        list << (separator ? QStringLiteral("—") : box->itemText(i));
    }
    return list;
}

// Fixture for the tests below: each one gets a newly built model with a bar chart open, after the
// stored settings have been emptied. Rows and lists are locals of the test bodies and hold
// references to this model.
class FontPicker : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Fonts::registerBundled(); }
    void SetUp() override {
        {
            // The inner block ends the settings object before the model is built, and sync writes
            // the emptied store out first, so values left by an earlier test are gone by then.
            QSettings store(QStringLiteral("Kelvaron"), QStringLiteral("Kelvaron"));
            store.clear();
            store.sync();
        }
        // arguments() is virtual and is called here, not in a constructor, so a derived fixture's
        // override takes effect.
        model = std::make_unique<AppModel>(arguments());
        model->open(ChartKind::bar);
    }
    // Runs after the test body has returned, so widgets that refer to the model are already
    // destroyed.
    void TearDown() override { model.reset(); }
    virtual QStringList arguments() const { return {QStringLiteral("kelvaron")}; }
    // Replaces the whole configuration through the model, as widgets learn of the change from
    // there. Face choices are dropped too, because a face name belongs to the family it was picked
    // from.
    void setFamily(const std::string& name) {
        ChartConfig c = model->config();
        c.fontFamily = name;
        c.fontStyles = {};
        model->setConfig(c);
    }
    std::unique_ptr<AppModel> model;
};

TEST_F(FontPicker, SearchIsTrimmedAndCaseInsensitive) {
    // The last family has two different names. "anzeige" occurs only in the second one, so finding
    // row 3 proves that this name is searched as well.
    const std::vector<FontFamily> families = {
        {"Source Sans Pro", "Source Sans Pro", {}},
        {"DejaVu Serif", "DejaVu Serif", {}},
        {"Noto Sans Mono", "Noto Sans Mono", {}},
        {"Grotesk", "Grotesk Anzeige", {}},
    };
    struct Case {
        QString search;
        std::vector<int> rows;
    };
    // Expected rows are indices into the family list, in its order. " sans " is trimmed to "sans"
    // and hits Source Sans Pro (0) and Noto Sans Mono (2); a blank inside the text, as in "sans
    // pro", has to match.
    const Case cases[] = {
        {"", {0, 1, 2, 3}},
        {" \t ", {0, 1, 2, 3}},
        {" sans ", {0, 2}},
        {"SERIF", {1}},
        {"anzeige", {3}},
        {"grotesk", {3}},
        {"\nsans", {}}, // line breaks are not trimmed
        {"Fraktur", {}},
        // A blank or tab outside the name: found only once trimmed ("Source Sans Pro" has no blank
        // before "Source" and none after "Pro"; "DejaVu Serif" no tab before "Serif").
        {" source", {0}},
        {"pro ", {0}},
        {"\tserif", {1}},
        {"serif\t", {1}},
        {" \tmono\t ", {2}},
        {"sans pro", {0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(filteredFamilies(families, c.search), c.rows) << c.search.toStdString();

    FontPickerState state;
    state.setFamilies(families);
    // The list works without a model: one callback supplies the current family, the other receives
    // a choice, which this test never makes.
    FontFamilyList list(
        state, [] { return std::string("Source Sans Pro"); }, [](const std::string&) {});
    EXPECT_EQ(list.countText(), QString("4 von 4 Schriften"));
    // The search is set on the shared state, not on the list, so the label check below also proves
    // that the list follows the state by itself.
    state.setSearch(" sans ");
    EXPECT_EQ(list.countText(), QString("2 von 4 Schriften"));
    EXPECT_EQ(list.countLabel()->text(), QString("2 von 4 Schriften"));
}

TEST_F(FontPicker, FacePickersListAutomaticThenUprightThenItalicFaces) {
    // With no faces there is nothing to name, so the automatic entry shows a dash in place of a
    // face.
    const FontFamily none{"Leer", "Leer", {}};
    EXPECT_EQ(StylePickerRow::automaticTitle(TextRole::headline, none), QString("Automatisch (–)"));

    const FontFamily italicOnly{
        "Schräg", "Schräg", {{"S-It", "Italic", 0, 0, true}, {"S-BoldIt", "Bold Italic", 0.4, 0, true}}};
    const FontFamily uprightOnly{
        "Gerade", "Gerade", {{"G-Reg", "Regular", 0, 0, false}, {"G-Bold", "Bold", 0.4, 0, false}}};
    const FontFamily mixed{
        "Beides", "Beides", {{"B-Reg", "Regular", 0, 0, false}, {"B-It", "Italic", 0, 0, true}}};
    StylePickerRow row(*model, TextRole::numbers);
    EXPECT_EQ(row.label()->text(), QString("Schnitt Zahlen"));
    row.setFamily(italicOnly);
    // The group of upright faces is empty here but its separators stay, hence two in a row. The
    // family with only upright faces gets no separator at its end.
    EXPECT_EQ(options(row.picker()),
              (QStringList{"Automatisch (Bold Italic)", "—", "—", "Italic", "Bold Italic"}));
    row.setFamily(uprightOnly);
    EXPECT_EQ(options(row.picker()), (QStringList{"Automatisch (Bold)", "—", "Regular", "Bold"}));
    row.setFamily(mixed);
    // This family has no bold face, so the automatic choice for numbers is Regular, while the two
    // families above resolve to their bold face.
    EXPECT_EQ(options(row.picker()), (QStringList{"Automatisch (Regular)", "—", "Regular", "—", "Italic"}));

    // Choosing writes the role's face name; the automatic option writes none.
    row.picker()->setCurrentIndex(4);
    // Qt emits activated only for a user's choice, not for setCurrentIndex, so the test sends it
    // itself. Index 4 is Italic: automatic 0, separator 1, Regular 2, separator 3.
    emit row.picker()->activated(4);
    EXPECT_EQ(model->config().fontStyles.numbers, std::optional<std::string>("Italic"));
    emit row.picker()->activated(0);
    EXPECT_EQ(model->config().fontStyles.numbers, std::nullopt);
}

TEST_F(FontPicker, RowShowsFacesResetAndTheWarningByFamily) {
    ASSERT_TRUE(Fonts::family("Source Sans Pro")) << "the bundled fonts are needed";
    FontPickerRow row(*model, 100);
    row.show();
    setFamily("Source Sans Pro");
    // isVisibleTo asks whether the child would show along with the row, so it tests the child's
    // own hidden state and not that of the window.
    EXPECT_FALSE(row.warningLabel()->isVisibleTo(&row));
    ASSERT_EQ(row.stylePickers().size(), 4u);
    const QStringList roleLabels = {"Schnitt Überschrift", "Schnitt Zahlen", "Schnitt Bezeichnungen",
                                    "Schnitt Quelle"};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(row.stylePickers()[i]->isVisibleTo(&row));
        EXPECT_EQ(row.stylePickers()[i]->label()->text(), roleLabels[int(i)]);
    }
    EXPECT_EQ(row.stylePickers()[0]->picker()->itemText(0), QString("Automatisch (Semibold)"));
    EXPECT_EQ(row.fontButton()->font().family(), QString("Source Sans Pro"));

    // The reset button shows only while a face is chosen, and puts all four back to automatic.
    EXPECT_FALSE(row.resetButton()->isVisibleTo(&row));
    QComboBox* headline = row.stylePickers()[0]->picker();
    const int bold = headline->findText("Bold");
    // findText gives -1 for a missing entry and 0 would be the automatic one, so only a position
    // above 0 is a real face.
    ASSERT_GT(bold, 0);
    emit headline->activated(bold);
    EXPECT_EQ(model->config().fontStyles.headline, std::optional<std::string>("Bold"));
    EXPECT_TRUE(row.resetButton()->isVisibleTo(&row));
    row.resetButton()->click();
    EXPECT_EQ(model->config().fontStyles, FontStyles{});
    EXPECT_FALSE(row.resetButton()->isVisibleTo(&row));

    setFamily("Nirgendwo Grotesk");
    EXPECT_EQ(row.fontButton()->text(), QString("Nirgendwo Grotesk"));
    // A family that is not installed cannot be previewed, so the button falls back to the row's
    // own font while its text still names the family.
    EXPECT_EQ(row.fontButton()->font(), row.font());
    EXPECT_TRUE(row.warningLabel()->isVisibleTo(&row));
    EXPECT_EQ(row.warningLabel()->text(), QString("„Nirgendwo Grotesk“ ist auf diesem Computer nicht "
                                                  "installiert. Es wird Source Sans Pro verwendet."));
    for (StylePickerRow* p : row.stylePickers()) EXPECT_FALSE(p->isVisibleTo(&row));
    EXPECT_FALSE(row.resetButton()->isVisibleTo(&row));
    EXPECT_EQ(model->config().fontFamily, "Nirgendwo Grotesk"); // kept as stored
}

TEST_F(FontPicker, ButtonOpensTheListAndChoosingAFamilyClosesIt) {
    setFamily("Nirgendwo Grotesk");
    FontPickerRow row(*model, 100);
    row.show();
    row.fontButton()->click();
    ASSERT_NE(row.familyList(), nullptr);
    EXPECT_TRUE(row.state().showPicker());
    EXPECT_TRUE(row.familyList()->isVisible());
    ASSERT_FALSE(row.state().families().empty()); // loaded on the first opening
    FontFamilyList& list = *row.familyList();
    // Rows count within the filtered list. The search is still empty here, so the family is found
    // if it is installed at all.
    const int source = list.familyModel()->rowOf("Source Sans Pro");
    ASSERT_GE(source, 0);
    list.chooseRow(source);
    EXPECT_EQ(model->config().fontFamily, "Source Sans Pro");
    EXPECT_FALSE(row.state().showPicker());
    EXPECT_FALSE(list.isVisible());

    // Search text stays between openings; the families are not loaded again.
    row.state().setSearch("sans");
    // The same button toggles: this click opens the list again and the next one closes it. The
    // list object outlives closing, which keeps the reference valid.
    row.fontButton()->click();
    EXPECT_TRUE(list.isVisible());
    EXPECT_EQ(list.searchField()->text(), QString("sans"));
    row.fontButton()->click();
    EXPECT_FALSE(list.isVisible());
}

TEST_F(FontPicker, TheKeyboardSearchesAndChoosesAFamily) {
    setFamily("Nirgendwo Grotesk");
    FontPickerRow row(*model, 100);
    row.show();
    row.fontButton()->click();
    FontFamilyList& list = *row.familyList();
    QTest::keyClicks(list.searchField(), "source");
    // Return in the search field takes the family found, so the test first makes sure that exactly
    // one is left.
    ASSERT_EQ(list.familyModel()->rowCount(), 1);
    QTest::keyClick(list.searchField(), Qt::Key_Return);
    EXPECT_EQ(model->config().fontFamily, "Source Sans Pro") << "Return takes the family found";
    EXPECT_FALSE(list.isVisible());

    setFamily("Nirgendwo Grotesk");
    // The search text survives closing. Left at "source", the list would have a single row and no
    // row 1 to select.
    row.state().setSearch(QString());
    row.fontButton()->click();
    ASSERT_GT(list.familyModel()->rowCount(), 1);
    list.listView()->setFocus();
    list.listView()->setCurrentIndex(list.familyModel()->index(1));
    // Copied before the key press, so the expected name does not depend on what choosing does to
    // the list. Row 1 rather than 0 tells the selected row apart from the first one.
    const std::string second = list.familyModel()->family(1).name;
    QTest::keyClick(list.listView(), Qt::Key_Return);
    EXPECT_EQ(model->config().fontFamily, second) << "Return on a row of the list takes that row";
}

TEST_F(FontPicker, ImportTakesTheGoodFilesAndReportsEveryBadOne) {
    QTemporaryDir dir;
    const fs::path good = bundledFont("SourceSansPro-It.otf");
    ASSERT_TRUE(fs::exists(good));
    const fs::path empty = fs::path(dir.path().toStdString()) / "leer.ttf";
    const fs::path truncated = fs::path(dir.path().toStdString()) / "halb.otf";
    const fs::path folder = fs::path(dir.path().toStdString()) / "ordner.ttf";
    const fs::path device = fs::path(dir.path().toStdString()) / "geraet.otf";
    std::ofstream(empty.string()).flush();
    {
        // The first 1000 bytes of a real font: the file begins correctly but its data is cut off,
        // unlike the empty file, which has no content at all.
        std::ifstream in(good.string(), std::ios::binary);
        std::string head(1000, '\0');
        in.read(head.data(), 1000);
        std::ofstream(truncated.string(), std::ios::binary) << head;
    }
    fs::create_directory(folder);
    // The link has a font's file name and can be opened, but it leads to a device that yields no
    // data.
    fs::create_symlink("/dev/null", device);

    setFamily("Nirgendwo Grotesk");
    FontPickerRow row(*model, 100);
    row.show();
    row.fontButton()->click();
    FontFamilyList& list = *row.familyList();

    // Only failures: family and search unchanged, one line per file, nothing copied.
    row.state().setSearch("grot");
    list.importFiles({QString::fromStdString(empty.string()), QString::fromStdString(truncated.string()),
                      QString::fromStdString(folder.string()), QString::fromStdString(device.string())});
    EXPECT_EQ(model->config().fontFamily, "Nirgendwo Grotesk");
    EXPECT_EQ(row.state().search(), QString("grot"));
    // With no message, value_or and split give one empty entry, so the size check fails and prints
    // the text before errors[0] is compared.
    const QStringList errors = row.state().importMessage().value_or("").split('\n');
    ASSERT_EQ(errors.size(), 4) << row.state().importMessage().value_or("").toStdString();
    EXPECT_EQ(errors[0], QString("„leer.ttf“ enthält keine lesbare Schrift."));
    for (const fs::path& bad : {empty, truncated, folder, device})
        EXPECT_FALSE(fs::exists(Fonts::userFontsDirectory() / bad.filename())) << bad;

    // A good file, then a bad one, through the open dialog: the document takes the loaded family.
    testing::answerNextModal([&](QWidget* w) {
        auto* d = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->fileMode(), QFileDialog::ExistingFiles);
        d->setDirectory(QString::fromStdString(good.parent_path().string()));
        // Several files are passed as quoted names in one string, the form in which the dialog's
        // name field takes a multiple selection.
        d->selectFile(
            QStringLiteral("\"%1\" \"%2\"")
                .arg(QString::fromStdString(good.string()), QString::fromStdString(empty.string())));
        // accept is protected in QFileDialog but public in QDialog, hence the cast. The call is
        // virtual, so the file dialog's own version still runs.
        static_cast<QDialog*>(d)->accept();
    });
    list.loadButton()->click();
    EXPECT_EQ(model->config().fontFamily, "Source Sans Pro");
    // One loaded font is enough to change the family and clear the search "grot", whereas the
    // import with only failures left both alone.
    EXPECT_EQ(row.state().search(), QString());
    EXPECT_EQ(row.state().importMessage(),
              std::optional<QString>("Geladen: Source Sans Pro\n„leer.ttf“ enthält keine lesbare Schrift."));
    EXPECT_TRUE(fs::exists(Fonts::userFontsDirectory() / good.filename()));
    EXPECT_TRUE(list.messageLabel()->isVisibleTo(&list));
    EXPECT_TRUE(row.state().showPicker()); // the list stays open for its result line

    // A cancelled dialog changes nothing.
    const auto before = row.state().importMessage();
    testing::answerNextModal([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    list.loadButton()->click();
    EXPECT_EQ(row.state().importMessage(), before);
}

// Same setup, but the model is started with the option that makes the row open its list unasked.
class FontPickerShowFonts : public FontPicker {
    QStringList arguments() const override {
        return {QStringLiteral("kelvaron"), QStringLiteral("--show-fonts")};
    }
};

TEST_F(FontPickerShowFonts, OpensTheListAfterEachAppearanceOfTheRow) {
    FontPickerRow row(*model, 100);
    row.show();
    // Showing the row does not open the list at once; that happens later in the event loop, so the
    // test has to wait for it.
    EXPECT_FALSE(row.state().showPicker());
    EXPECT_TRUE(QTest::qWaitFor([&] { return row.state().showPicker(); }, 10000));
    // Closed by hand first, as the second wait would otherwise succeed at once on the state left
    // by the first opening.
    row.state().setShowPicker(false);
    row.hide();
    row.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return row.state().showPicker(); }, 10000));
}

} // namespace
} // namespace kelvaron

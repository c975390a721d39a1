// The model's document and style operations: row limits, moves and colours, balancing, reset, and
// the style list with unique names, files written and read, and the messages the user sees.
#include "app/app_model.h"
#include "app_test_support.h"
#include "model/style_file.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace kelvaron;
using namespace kelvaron::testing;

namespace {

// Replaces the rows and keeps kind, look and durations. The labels R0, R1, … record the original
// positions, so a test can tell from the labels which row was moved or removed.
ChartConfig withValues(ChartConfig c, const std::vector<std::string>& values) {
    c.segments.clear();
    for (size_t i = 0; i < values.size(); ++i)
        c.segments.push_back(SegmentInput::make(values[i], "R" + std::to_string(i)));
    return c;
}

std::vector<std::string> labels(const ChartConfig& c) {
    std::vector<std::string> out;
    for (const auto& row : c.segments) out.push_back(row.label);
    return out;
}

// The names come in list order, so comparing them checks the order of the styles as well.
std::vector<std::string> names(const AppModel& m) {
    std::vector<std::string> out;
    for (const auto& s : m.styles()) out.push_back(s.name);
    return out;
}

// The folder lies beside the configuration folder and is not emptied between tests. A test that
// needs a path to be free removes it first, and an empty name gives the folder itself.
std::filesystem::path scratch(const std::string& name) {
    auto dir = configHome().parent_path() / "scratch";
    std::filesystem::create_directories(dir);
    return dir / name;
}

// A model without the seeded built-in styles, so the style list holds only what a test adds.
struct EmptyStyleList {
    FreshStores stores;
    // Must exist before the model, which looks at this list when it seeds its styles. The member
    // `stores` is constructed before this body runs, so the entry is written into the fresh
    // stores.
    EmptyStyleList() { setStored("kelvaron.styles.builtin.v1", QStringList{"valmo"}); }
};

} // namespace

TEST(Operations, RowsStayBetweenTwoAndTen) {
    FreshStores stores;
    AppModel model({"kelvaron"});
    // Nine rows, so the first addSegment reaches the limit of ten and the second one meets it.
    model.setConfig(withValues(model.config(), {"1", "2", "3", "4", "5", "6", "7", "8", "9"}));
    // Created after setConfig, so that it counts just the signals of the operation under test.
    QSignalSpy config(&model, &AppModel::configChanged);
    model.addSegment();
    ASSERT_EQ(model.config().segments.size(), 10u);
    const SegmentInput& added = model.config().segments.back();
    EXPECT_EQ(added.value, "10");
    EXPECT_EQ(added.label, "Teil 10");
    EXPECT_EQ(added.colorOverride, std::nullopt);
    EXPECT_EQ(added.value2, "");
    EXPECT_EQ(config.count(), 1); // one assignment per operation
    model.addSegment();
    EXPECT_EQ(model.config().segments.size(), 10u);

    model.setConfig(withValues(model.config(), {"1", "2"}));
    model.removeSegment(model.config().segments[0].id);
    EXPECT_EQ(model.config().segments.size(), 2u);
    // With three rows a removal is allowed again. Taking the middle one shows that the row is
    // found by its id: R0 and R2 remain, in their order.
    model.setConfig(withValues(model.config(), {"1", "2", "3"}));
    model.removeSegment(model.config().segments[1].id);
    EXPECT_EQ(labels(model.config()), (std::vector<std::string>{"R0", "R2"}));
    model.removeSegment("00000000-0000-4000-8000-000000000000");
    EXPECT_EQ(model.config().segments.size(), 2u);
}

TEST(Operations, MovingARowSwapsItWithinTheList) {
    struct Case {
        int row;
        int by;
        std::vector<std::string> result;
    };
    // The move is an exchange with the row `by` places away, not a shift: row 0 by 2 gives R2 R1
    // R0, where a shift would give R1 R2 R0. A target outside the list changes nothing and is not
    // pulled back to the edge: row 1 by 5 would be place 6 of 0 to 3.
    const Case cases[] = {
        {0, -1, {"R0", "R1", "R2", "R3"}}, {3, 1, {"R0", "R1", "R2", "R3"}}, {0, 2, {"R2", "R1", "R0", "R3"}},
        {2, -1, {"R0", "R2", "R1", "R3"}}, {1, 5, {"R0", "R1", "R2", "R3"}},
    };
    for (const Case& k : cases) {
        FreshStores stores;
        AppModel model({"kelvaron"});
        model.setConfig(withValues(model.config(), {"1", "2", "3", "4"}));
        model.moveSegment(model.config().segments[size_t(k.row)].id, k.by);
        EXPECT_EQ(labels(model.config()), k.result) << k.row << " by " << k.by;
    }
}

TEST(Operations, RowColoursFallBackToTheDefaultAndResetClearsThem) {
    FreshStores stores;
    AppModel model({"kelvaron", "--open", "bar"});
    ChartConfig c = model.config();
    const RGBColor red{1, 0, 0};
    // Every source of own colours except an own palette is set, and two rows are coloured, so that
    // resetting one row can be told apart from resetting all.
    c.segments[1].colorOverride = red;
    c.segments[2].colorOverride = red;
    c.barColor = red;
    c.lineColor = red;
    c.paletteScheme = "valmo";
    model.setConfig(c);
    EXPECT_EQ(model.effectiveColor(1), red);
    EXPECT_EQ(model.effectiveColor(0), model.defaultColor(0));
    const int count = int(model.config().segments.size());
    // The index just past the last row gives white instead of reading outside the list.
    EXPECT_EQ(model.effectiveColor(count), (RGBColor{1, 1, 1}));

    model.resetColor(model.config().segments[1].id);
    // resetColor clears the one row with this id. The other row's red stays until resetAllColors,
    // which also clears the colours that belong to the chart and not to a row.
    EXPECT_EQ(model.config().segments[1].colorOverride, std::nullopt);
    EXPECT_EQ(model.config().segments[2].colorOverride, red);
    model.resetAllColors();
    EXPECT_FALSE(model.config().hasCustomColors());
    EXPECT_EQ(model.config().segments[2].colorOverride, std::nullopt);
    EXPECT_EQ(model.config().barColor, std::nullopt);
    EXPECT_EQ(model.config().lineColor, std::nullopt);
    EXPECT_EQ(model.config().paletteScheme, std::nullopt);
    EXPECT_EQ(model.config().palette, std::nullopt);
}

TEST(Operations, BalancingTheLastRowMakesTheRowsSumTo100) {
    struct Case {
        std::vector<std::string> values;
        std::optional<std::string> balanced;
    };
    // The balanced value is 100 minus the sum of the rows before the last, written with a decimal
    // comma: 33,3 + 33,3 = 66,6 leaves 33,4. The last row's own value counts only for the question
    // whether anything would change. A single row has nothing before it and gets the full 100.
    const Case cases[] = {
        {{"33,3", "33,3", "30"}, "33,4"},
        {{"60", "30", "15"}, "10"},
        {{"60", "45", "15"}, std::nullopt}, // the rest is negative
        {{"60", "40", "5"}, std::nullopt},  // the rest is zero
        {{"60", "x", "10"}, std::nullopt},  // a row before the last does not parse
        {{"12,5", "37,25", "1"}, "50,25"},
        {{"12,5", "37,25", "50,25"}, std::nullopt}, // already balanced
        {{"7"}, "100"},
        {{"100"}, std::nullopt},
        {{"1", "2", "x"}, "97"}, // the last row itself need not parse
    };
    for (const Case& k : cases) {
        FreshStores stores;
        AppModel model({"kelvaron"});
        model.setConfig(withValues(model.config(), k.values));
        EXPECT_EQ(model.balancedLastValue(), k.balanced) << k.values.front() << " …";
        model.balanceLast();
        // Without a balanced value balanceLast must leave the row as it was, so the expectation
        // falls back to the original text.
        EXPECT_EQ(model.config().segments.back().value, k.balanced.value_or(k.values.back()));
    }
}

TEST(Operations, OpeningAKindSwitchesTheDocumentAndOpeningTheOpenOneOnlyRestarts) {
    FreshStores stores;
    AppModel model({"kelvaron"});
    QSignalSpy config(&model, &AppModel::configChanged);
    // Moves the playback away from the start, so that the restart can be seen as a time of 0.
    model.playback().seek(1.0);
    model.open(ChartKind::pie);
    // The fresh model already has the pie chart open, so opening it again assigns no document. A
    // signal here would mean that it had been replaced.
    EXPECT_EQ(config.count(), 0);
    EXPECT_EQ(model.screen(), ChartKind::pie);
    EXPECT_TRUE(model.playback().isPlaying());
    EXPECT_EQ(model.playback().time(), 0);

    model.open(ChartKind::line);
    EXPECT_EQ(model.config().kind, ChartKind::line);
    // The document of each kind is kept in stored(), and the open one must match its entry there.
    EXPECT_EQ(model.config(), model.stored().at(ChartKind::line));
    EXPECT_EQ(model.screen(), ChartKind::line);
    EXPECT_TRUE(model.isSavePending()); // the opened document is written again
}

TEST(Operations, ResetAllKeepsTheKindAndTakesTheDefaultStyleAndDefaultExportSettings) {
    FreshStores stores;
    AppModel model({"kelvaron", "--open", "column"});
    ChartConfig look = model.config();
    // Becomes part of the style saved below, and differs both from the white set later and from
    // the default, so the check after the reset can tell where the background came from.
    look.background = BackgroundMode::transparent;
    model.setConfig(look);
    model.saveCurrentStyle("Durchsichtig");
    // Saving a style also makes it the applied one, so its id can be taken from there.
    model.setDefaultStyleID(model.appliedStyleID());

    ChartConfig edited = model.config();
    edited.background = BackgroundMode::white;
    edited.headline = "Weg damit";
    // Background, headline, rows and export settings now all differ from what the reset should
    // give, so none of the checks can pass by leaving things alone.
    model.setConfig(withValues(edited, {"1", "2"}));
    ExportSettings settings{ExportCodec::hevc, ExportResolution::hd720, FrameRate::fps60,
                            AlphaMode::premultiplied};
    model.setExportSettings(settings);

    model.resetAll();
    ChartConfig expected = ChartConfig::defaults(ChartKind::column);
    EXPECT_EQ(model.config().kind, ChartKind::column);
    // Rows and headline come from the defaults of the kind, while the look comes from the default
    // style. A style carries no content, so it cannot bring back the old headline.
    EXPECT_EQ(model.config().segments.size(), expected.segments.size());
    EXPECT_EQ(model.config().headline, expected.headline);
    EXPECT_EQ(model.config().background, BackgroundMode::transparent); // the default style's look
    // The settings are reset after the document, so the transparency rule does not hold here; the
    // export's start switches the codec.
    EXPECT_EQ(model.exportSettings(), ExportSettings{});
    EXPECT_TRUE(model.playback().isPlaying());
}

TEST(Operations, SavedStylesGetUniqueNamesAndMessages) {
    EmptyStyleList empty;
    AppModel model({"kelvaron"});
    // The suffix starts at (2) and is added only when the exact name is taken. A name of nothing
    // but white space, or an empty one, becomes "Vorlage" and then follows the same rule, hence
    // "Vorlage (2)" for the second.
    model.saveCurrentStyle("Blau");
    model.saveCurrentStyle("Blau");
    model.saveCurrentStyle("  \n");
    model.saveCurrentStyle("");
    model.saveCurrentStyle("blau");  // case counts
    model.saveCurrentStyle(" Blau"); // a non-blank name is used as typed
    EXPECT_EQ(names(model),
              (std::vector<std::string>{"Blau", "Blau (2)", "Vorlage", "Vorlage (2)", "blau", " Blau"}));
    EXPECT_EQ(model.styleMessage(), "Vorlage „ Blau“ gespeichert.");
    EXPECT_EQ(model.appliedStyleID(), model.styles().back().id);
    EXPECT_EQ(model.appliedStyle(), model.styles().back());
    // The list is in the store right after the last save, with no call of saveStyles in between.
    auto stored = StyleFile::decodeList(storedData("kelvaron.styles.v1").value_or(""));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->size(), 6u);
}

// One long sequence on the same two styles: each step starts from the state the one before has
// left, so the order of the blocks matters.
TEST(Operations, ApplyingUpdatingRenamingMovingAndDeletingStyles) {
    EmptyStyleList empty;
    AppModel model({"kelvaron"});
    ChartConfig c = model.config();
    c.background = BackgroundMode::white;
    c.segments[0].colorOverride = RGBColor{1, 0, 0};
    model.setConfig(c);
    model.saveCurrentStyle("A");
    model.saveCurrentStyle("B");
    // Copies of the ids, because the places in the list change with the moves and the deletion
    // below.
    const std::string a = model.styles()[0].id, b = model.styles()[1].id;

    // Apply: the look comes over, own row colours go, the message is cleared.
    ChartConfig plain = model.config();
    // Changes the document away from the saved look, so that applying the style has a visible
    // effect.
    plain.background = BackgroundMode::black;
    model.setConfig(plain);
    model.playback().seek(2);
    model.applyStyle(model.styles()[0]);
    EXPECT_EQ(model.config().background, BackgroundMode::white);
    EXPECT_EQ(model.config().segments[0].colorOverride, std::nullopt);
    EXPECT_EQ(model.appliedStyleID(), a);
    EXPECT_EQ(model.styleMessage(), std::nullopt);
    EXPECT_EQ(model.playback().time(), 0);

    // Update keeps id, name and place.
    c = model.config();
    c.lineWidth = 3;
    model.setConfig(c);
    // The applied style is A at this point. Updating B takes over the document's look, including
    // the new line width, and makes B the applied one.
    model.updateStyle(b);
    EXPECT_EQ(model.styles()[1].id, b);
    EXPECT_EQ(model.styles()[1].lineWidth, 3);
    EXPECT_EQ(model.styleMessage(), "Vorlage „B“ aktualisiert.");
    EXPECT_EQ(model.appliedStyleID(), b);

    // Rename: trimmed, unique, its own name kept, blank ignored; the message stays.
    struct Rename {
        std::string to;
        std::string name;
    };
    // All four renames hit the same style, one after another. "A" is its own name and gets no
    // suffix; " B " is trimmed and then meets the other style, so it becomes "B (2)"; blank text
    // leaves that name; "C" is free.
    for (const Rename& r :
         {Rename{"A", "A"}, Rename{" B ", "B (2)"}, Rename{"  ", "B (2)"}, Rename{"\tC\n", "C"}}) {
        model.renameStyle(a, r.to);
        EXPECT_EQ(model.styles()[0].name, r.name) << r.to;
    }
    EXPECT_EQ(model.styleMessage(), "Vorlage „B“ aktualisiert.");

    // The style moves from place 0 to 1. The same call again would lead to place 2 of a list of
    // two and changes nothing.
    model.moveStyle(a, 1);
    EXPECT_EQ(names(model), (std::vector<std::string>{"B", "C"}));
    model.moveStyle(a, 1);
    EXPECT_EQ(names(model), (std::vector<std::string>{"B", "C"}));

    model.setDefaultStyleID(b);
    // Writes the default's id to the store now, so that its removal by deleteStyle can be seen
    // there.
    model.saveStyles();
    EXPECT_TRUE(storedValue("kelvaron.styles.default.v1").isValid());
    // B is both the default and the applied style, so deleting it has to clear both references and
    // the stored entry; otherwise they would point to a style that no longer exists.
    model.deleteStyle(b);
    EXPECT_EQ(names(model), (std::vector<std::string>{"C"}));
    EXPECT_EQ(model.defaultStyleID(), std::nullopt);
    EXPECT_EQ(model.appliedStyleID(), std::nullopt);
    EXPECT_FALSE(storedValue("kelvaron.styles.default.v1").isValid());
    EXPECT_EQ(model.config().lineWidth, 3); // the document keeps its look

    // Unknown ids change nothing.
    const auto before = model.styles();
    const std::string unknown = "00000000-0000-4000-8000-000000000000";
    model.updateStyle(unknown);
    model.renameStyle(unknown, "X");
    model.moveStyle(unknown, 1);
    // For an unknown id no file may be created either, not even an empty one.
    model.exportStyle(unknown, scratch("nie.json"));
    EXPECT_EQ(model.styles(), before);
    EXPECT_FALSE(std::filesystem::exists(scratch("nie.json")));
}

TEST(Operations, StyleFilesAreWrittenWholeAndReadBackUnderUniqueNames) {
    EmptyStyleList empty;
    AppModel model({"kelvaron"});
    model.saveCurrentStyle("Nacht");
    const std::string id = model.styles()[0].id;

    const auto file = scratch("Nacht.json");
    // The target exists already, so the export has to replace its contents completely.
    writeFile(file, "old contents");
    model.exportStyle(id, file);
    EXPECT_EQ(model.styleMessage(), "Exportiert: Nacht.json");
    const std::string written = readText(file);
    EXPECT_EQ(written, StyleCodec::encode(model.styles()[0]));
    // Looks for a helper file whose name starts with a dot and the target's name; such a file
    // would mean that writing beside the target was not finished or not tidied up.
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path()))
        EXPECT_EQ(entry.path().filename().string().rfind(".Nacht.json", 0), std::string::npos)
            << "left aside";
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_NE(st.st_mode & S_IRGRP, 0u); // an ordinary document, not a private temporary file

    const auto copy = scratch("Kopie.json");
    std::filesystem::copy_file(file, copy, std::filesystem::copy_options::overwrite_existing);
    // The name comes from the contents of the file and not from its file name, so both files bring
    // "Nacht". Each gets the next free number, the second one counting the style imported just
    // before it.
    model.importStyles({file, copy});
    EXPECT_EQ(names(model), (std::vector<std::string>{"Nacht", "Nacht (2)", "Nacht (3)"}));
    EXPECT_EQ(model.styleMessage(), "Importiert: Nacht (2), Nacht (3)");
    EXPECT_NE(model.styles()[1].id, id); // imported styles get new ids
    EXPECT_EQ(StyleFile::decodeList(storedData("kelvaron.styles.v1").value_or(""))->size(), 3u);

    model.importStyles({});
    // An import of no files sets an empty message, which is not the same as no message, and so
    // replaces the previous one.
    EXPECT_EQ(model.styleMessage(), "");

    // Writing into a folder that does not exist reports in German and leaves nothing behind.
    model.exportStyle(id, scratch("fehlt") / "x.json");
    ASSERT_TRUE(model.styleMessage());
    EXPECT_EQ(
        model.styleMessage()->rfind("Export fehlgeschlagen: „x.json“ konnte nicht geschrieben werden", 0), 0u)
        << *model.styleMessage();
    // The path names the scratch folder itself. Just the prefix is checked, since the cause is
    // worded differently here than for a missing folder.
    model.exportStyle(id, scratch("")); // a folder
    EXPECT_EQ(model.styleMessage()->rfind("Export fehlgeschlagen: ", 0), 0u);
}

TEST(Operations, ImportReportsEveryBadFileOnItsOwnLineAndNeverHangs) {
    EmptyStyleList empty;
    AppModel model({"kelvaron"});
    model.saveCurrentStyle("Gut");
    const auto good = scratch("gut.json");
    model.exportStyle(model.styles()[0].id, good);

    const auto huge = scratch("riesig.json");
    // resize_file needs an existing file, so an empty one is written first. The file then claims
    // 104,857,600 bytes, far over the limit of 1 MB, without taking up that space on disk.
    writeFile(huge, "");
    std::filesystem::resize_file(huge, 100u << 20); // 100 MB, sparse
    const auto binary = scratch("binaer.json");
    // The length is given because the data holds zero bytes; without it the string would end at
    // the first one, after 8 of the 16 bytes.
    writeFile(binary, std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    const auto latin1 = scratch("latin1.json");
    // The byte FC is "ü" in Latin-1 but not valid UTF-8. The rest is well-formed JSON, so the
    // encoding is what makes this file unreadable.
    writeFile(latin1, "{\"format\":\"kelvaron-style\",\"version\":1,\"name\":\"Gr\xfcn\"}");
    const auto pipe = scratch("rohr.json");
    // mkfifo fails if the path exists, so anything left from an earlier run goes first.
    std::filesystem::remove(pipe);
    // Opening a pipe for reading normally blocks until somebody writes to it, and nobody does
    // here. An import that simply opened each path would stop at this one for good.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const auto missing = scratch("fehlt.json");
    const auto folder = scratch("ordner.json");
    std::filesystem::create_directories(folder);
    const auto loop = scratch("schleife.json"); // a link that leads back to itself
    std::filesystem::remove(loop);
    // The link's target is its own bare file name, which is resolved in the link's folder and so
    // leads back to the link.
    std::filesystem::create_symlink(loop.filename(), loop);

    // The good file stands second, between bad ones, so the import has to go on after a failure
    // both before and after it.
    model.importStyles({huge, good, binary, latin1, pipe, missing, folder, loop});
    ASSERT_TRUE(model.styleMessage());
    // The imported names share the first line; the failures follow, one line each, in the order in
    // which the files were passed.
    const std::string expected =
        "Importiert: Gut (2)\n"
        "„riesig.json“ ist mit über 1 MB zu groß für eine Kelvaron-Vorlage.\n"
        "„binaer.json“ ist keine Kelvaron-Vorlage.\n"
        "„latin1.json“ ist keine Kelvaron-Vorlage.\n"
        "„rohr.json“ ist keine Kelvaron-Vorlage.\n"
        "„fehlt.json“ konnte nicht gelesen werden: Datei oder Ordner nicht gefunden.\n"
        "„ordner.json“ konnte nicht gelesen werden: am Ziel liegt ein Ordner.\n"
        "„schleife.json“ konnte nicht gelesen werden: zu viele symbolische Links im Pfad.";
    EXPECT_EQ(*model.styleMessage(), expected);
    // None of the seven bad files has left a style behind, not even the Latin-1 one, which has a
    // name.
    EXPECT_EQ(names(model), (std::vector<std::string>{"Gut", "Gut (2)"}));
    // The scratch folder outlives this test, so the oversized file, the pipe and the circular link
    // are taken away for whatever uses the folder next.
    std::filesystem::remove(huge);
    std::filesystem::remove(pipe);
    std::filesystem::remove(loop);
}

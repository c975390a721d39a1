// Tests of the font service: weights and widths, the choice of a face, the catalogue, resolution,
// the default font, folder registration and the import of font files.
#include "render/fonts.h"
#include "support/test_fonts.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

namespace kelvaron {
namespace {

using testing::scratchDirectory;
using testing::useTestFonts;
using testing::writeRenamedFont;

// Covers the font service from pure rules to real files. The first tests feed hand-made faces and
// records to the weight scale, the scoring and the catalogue assembly, so they need no registered
// font. The later ones run on a fixture that sets up the test fonts, then follow a file through
// registration, catalogue lookup, resolution and import. Registrations, the catalogue and
// XDG_DATA_HOME belong to the whole process, so a test that changes registrations directly calls
// invalidateCatalog before looking again, and one that unregisters files or moves the data folder
// puts them back.
std::optional<std::string> chosenStyle(FontWeight w, const std::vector<FontFace>& faces) {
    auto f = Fonts::face(w, faces);
    // An empty result means no face was chosen, which stays distinct from a chosen face whose
    // style name is empty.
    return f ? std::optional(f->styleName) : std::nullopt;
}

FontFace upright(std::string style, double weight, double width = 0) {
    // Braced initializers are evaluated from left to right, so the PostScript name is built from
    // the style before the style is moved away.
    return {"PS-" + style, std::move(style), weight, width, false};
}

TEST(FontWeightTest, RawValuesAreExactlyTheCaseNames) {
    for (FontWeight w : {FontWeight::regular, FontWeight::semibold, FontWeight::bold})
        EXPECT_EQ(fromRawValue<FontWeight>(rawValue(w)), w);
    // Parsing neither folds case nor trims: "Bold" and "bold " with its trailing space give
    // nothing, just like an unknown name.
    for (const char* bad : {"Bold", "", "medium", "bold "})
        EXPECT_EQ(fromRawValue<FontWeight>(bad), std::nullopt);
}

TEST(FontTraitsTest, WeightClassesMapToTheDesignScale) {
    struct Case {
        double openType, trait;
    };
    // Values between two classes are interpolated: 450 lies halfway between 400 (0.0) and 500
    // (0.23) and gives 0.115. Beyond the ends the scale stops, so 50 counts as 100 and 1000 as
    // 900.
    for (Case c : std::initializer_list<Case>{{100, -0.8},
                                              {200, -0.6},
                                              {300, -0.4},
                                              {400, 0.0},
                                              {450, 0.115},
                                              {500, 0.23},
                                              {600, 0.3},
                                              {700, 0.4},
                                              {800, 0.56},
                                              {900, 0.62},
                                              {50, -0.8},
                                              {1000, 0.62}}) {
        // weightTrait takes fontconfig's own weight scale, so the OpenType class is converted
        // first: 450 becomes 90, midway between regular (80) and medium (100). The tolerance
        // absorbs rounding in the two conversions.
        EXPECT_NEAR(FontLibrary::weightTrait(FcWeightFromOpenTypeDouble(c.openType)), c.trait, 1e-9)
            << "weight class " << c.openType;
    }
    // The expected traits follow the distance from the normal width 100, divided by 100: 75 gives
    // (75 - 100) / 100 = -0.25.
    EXPECT_DOUBLE_EQ(FontLibrary::widthTrait(100), 0);
    EXPECT_DOUBLE_EQ(FontLibrary::widthTrait(75), -0.25);
    EXPECT_DOUBLE_EQ(FontLibrary::widthTrait(0), -1);
    // The same sum would give 3 here, so this pins the upper limit of 1.
    EXPECT_DOUBLE_EQ(FontLibrary::widthTrait(400), 1);
}

// The lowest score wins. In the scores noted below, a weight distance of 0.4 counts 4.0, and the
// exact match named "Bold" falls to -0.5 because its name matches as well.
TEST(FontFaceChoiceTest, ScoresWeightKeywordsAndWidth) {
    std::vector<FontFace> rsb{upright("Regular", 0), upright("Semibold", 0.3), upright("Bold", 0.4)};
    EXPECT_EQ(chosenStyle(FontWeight::bold, rsb), "Bold"); // scores 4.0, 1.6, −0.5
    EXPECT_EQ(chosenStyle(FontWeight::semibold, rsb), "Semibold");
    EXPECT_EQ(chosenStyle(FontWeight::regular, rsb), "Regular");
    std::vector<FontFace> rs{upright("Regular", 0), upright("Semibold", 0.3)};
    EXPECT_EQ(chosenStyle(FontWeight::bold, rs), "Semibold"); // 1.0 + 0.6 beats 4.0

    // Equal scores: the earlier face of the list wins (the catalogue lists Book before Regular).
    EXPECT_EQ(chosenStyle(FontWeight::regular, {upright("Book", 0), upright("Regular", 0)}), "Book");
    // A condensed face and a wide face lose against a normal one of a slightly worse weight.
    EXPECT_EQ(chosenStyle(FontWeight::bold, {upright("Bold Condensed", 0.4), upright("Heavy", 0.45)}),
              "Heavy");
    // "Regular" fits in weight and name, so its width of 0.25 alone makes it lose to a face that
    // is 0.08 too heavy.
    EXPECT_EQ(chosenStyle(FontWeight::regular, {upright("Regular", 0, 0.25), upright("Medium", 0.08)}),
              "Medium");
    // "Bold" is no keyword of semibold; "Demi" is.
    EXPECT_EQ(chosenStyle(FontWeight::semibold, {upright("Bold", 0.35), upright("Demi", 0.38)}), "Demi");

    // Upright faces win whatever their score; a family of italics still gives a face.
    std::vector<FontFace> mixed{{"I", "Bold Italic", 0.4, 0, true}, upright("Light", -0.4)};
    // The italic has exactly the wanted weight of 0.4 and the upright face is 0.8 away from it,
    // yet the upright one is taken.
    EXPECT_EQ(chosenStyle(FontWeight::bold, mixed), "Light");
    // With no upright face in the list, the weight decides among the italics.
    std::vector<FontFace> italics{{"I", "Italic", 0, 0, true}, {"BI", "Bold Italic", 0.4, 0, true}};
    EXPECT_EQ(chosenStyle(FontWeight::regular, italics), "Italic");
    EXPECT_EQ(chosenStyle(FontWeight::bold, italics), "Bold Italic");
    EXPECT_EQ(Fonts::face(FontWeight::regular, {}), std::nullopt);
}

TEST(FontCatalogTest, AssemblesSortsAndFiltersFaces) {
    using R = FontLibrary::FaceRecord;
    // Records are grouped by their first name. The two Zeta records differ in display name but
    // must end up in one family, shown as "Zeta lokal" and not as "anders".
    std::vector<R> records{
        {"Font 10", "Font 10", "F10", "Regular", 0, 0, false, "/a", 0},
        {"font 9", "font 9", "F9-Bold", "Bold", 0.4, 0, false, "/b", 0},
        {"font 9", "font 9", "F9-It", "Oblique", 0, 0, false, "/b", 1},
        {"font 9", "font 9", "F9-Slanted", "Slanted", 0, 0, true, "/b", 2},
        {"font 9", "font 9", "F9-Book", "Book", 0, 0, false, "/b", 3},
        {"font 9", "font 9", "F9-Book", "Book", 0, 0, false, "/c", 0}, // the same face in a second file
        {"font 9", "font 9", "F9-Buch", "Buch", 0, 0, false, "/b", 4},
        {".Hidden", ".Hidden", "Hidden", "Regular", 0, 0, false, "/d", 0},
        {"Visible", "Visible", ".VisibleUI", "Regular", 0, 0, false, "/e", 0},
        {"Ohne Name", "Ohne Name", "", "Regular", 0, 0, false, "/f", 0},
        {"Ähnlich", "Ähnlich", "AE", "Regular", 0, 0, false, "/g", 0},
        {"Zeta", "Zeta lokal", "Z", "", 0, 0, false, "/h", 0},
        {"Zeta", "anders", "Z-B", "Bold", 0.4, 0, false, "/h", 1},
    };
    auto catalog = Fonts::catalogFrom(records);
    std::vector<std::string> names;
    for (const auto& f : catalog) names.push_back(f.displayName);
    // Case-insensitive, digits by value, accents after their base letter; hidden and unnamed left out.
    EXPECT_EQ(names, (std::vector<std::string>{"Ähnlich", "font 9", "Font 10", "Zeta lokal"}));

    // The index relies on the order just checked, where 9 sorts before 10 although "1" comes
    // before "9" as a character.
    const FontFamily& nine = catalog[1];
    std::vector<std::string> styles;
    for (const auto& f : nine.faces) styles.push_back(f.styleName);
    // Six records leave five faces, because the second F9-Book is dropped. Upright faces come
    // first, by weight and then by style name, so Book and Buch at 0 precede Bold at 0.4; the
    // slanted ones follow.
    EXPECT_EQ(styles, (std::vector<std::string>{"Book", "Buch", "Bold", "Oblique", "Slanted"}));
    EXPECT_TRUE(nine.faces[3].italic); // by its style name
    EXPECT_TRUE(nine.faces[4].italic); // by its slant
    EXPECT_EQ(catalog[3].name, "Zeta");
    EXPECT_EQ(catalog[3].faces[0].styleName, ""); // a face without style name keeps an empty one
}

// Base of the tests that need real font files. GoogleTest builds a new object and calls SetUp
// before each test, so useTestFonts runs again every time and not once for the group.
class FontServiceTest : public ::testing::Test {
protected:
    void SetUp() override { useTestFonts(); }
};

TEST_F(FontServiceTest, BundledSourceSansProIsCatalogued) {
    auto ssp = Fonts::family("Source Sans Pro");
    ASSERT_TRUE(ssp);
    EXPECT_EQ(ssp->displayName, "Source Sans Pro");
    EXPECT_FALSE(Fonts::family("source sans pro")) << "names are compared exactly";
    EXPECT_FALSE(Fonts::family("Source Sans Pro Semibold")) << "legacy names are no families";

    // Within this test the name hides the helper function upright.
    std::vector<std::pair<std::string, double>> upright;
    // Once set, this stays set, so one pass proves the order: an upright face after any italic one
    // fails.
    bool italicSeen = false;
    for (const auto& f : ssp->faces) {
        if (f.italic)
            italicSeen = true;
        else {
            EXPECT_FALSE(italicSeen) << "upright faces come first";
            upright.emplace_back(f.styleName, f.weight);
        }
    }
    // Comparing the whole list catches a missing, additional or misplaced weight, which separate
    // lookups would not.
    EXPECT_EQ(upright, (std::vector<std::pair<std::string, double>>{{"ExtraLight", -0.6},
                                                                    {"Light", -0.4},
                                                                    {"Regular", 0},
                                                                    {"Semibold", 0.3},
                                                                    {"Bold", 0.4},
                                                                    {"Black", 0.62}}));
    EXPECT_EQ(Fonts::face(FontWeight::regular, ssp->faces)->postScriptName, "SourceSansPro-Regular");
    EXPECT_EQ(Fonts::face(FontWeight::semibold, ssp->faces)->postScriptName, "SourceSansPro-Semibold");
    EXPECT_EQ(Fonts::face(FontWeight::bold, ssp->faces)->postScriptName, "SourceSansPro-Bold");

    // loadCatalog is called directly here, so the service's lock is held until the test ends,
    // while names and faces are read. The lookups above are called without it.
    std::lock_guard guard(Fonts::lock());
    for (const auto& f : Fonts::loadCatalog()) {
        // Index 0 is valid even for an empty std::string and then yields a null character.
        EXPECT_NE(f.name[0], '.');
        for (const auto& face : f.faces) EXPECT_NE(face.postScriptName[0], '.');
    }
}

TEST_F(FontServiceTest, ResolvesFamilyWeightAndFaceName) {
    struct Case {
        FontWeight weight;
        // Empty when the caller asks for no particular face, so that the weight alone decides.
        std::optional<std::string> style;
        const char* postScriptName;
    };
    // A style name that matches exactly overrules the weight: regular with "Bold Italic" gives the
    // bold italic. A name that matches nothing is ignored and causes no failure.
    for (const Case& c : std::initializer_list<Case>{
             {FontWeight::regular, std::nullopt, "SourceSansPro-Regular"},
             {FontWeight::semibold, std::nullopt, "SourceSansPro-Semibold"},
             {FontWeight::bold, std::nullopt, "SourceSansPro-Bold"},
             {FontWeight::regular, "Bold Italic", "SourceSansPro-BoldIt"},
             {FontWeight::bold, "Light", "SourceSansPro-Light"},
             {FontWeight::semibold, "Fett", "SourceSansPro-Semibold"}, // unknown face: the weight decides
             {FontWeight::regular, "bold", "SourceSansPro-Regular"},   // face names are exact
         }) {
        auto font = Fonts::resolvedFont(c.weight, 31.5, "Source Sans Pro", c.style);
        ASSERT_TRUE(font);
        EXPECT_EQ(font->postScriptName(), c.postScriptName) << c.style.value_or("(none)");
        // 31.5 has an exact binary form, so comparing for equality is sound.
        EXPECT_EQ(font->size(), 31.5);
        EXPECT_FALSE(font->tabularDigits());
    }
    // An unknown family gives no font at all; unlike defaultFont, resolvedFont puts no substitute
    // in its place.
    EXPECT_FALSE(Fonts::resolvedFont(FontWeight::regular, 20, "Keine Solche Schrift"));
    EXPECT_FALSE(Fonts::resolvedFont(FontWeight::regular, 20, ""));
    // A cached resolution is the same typeface at any size.
    auto a = Fonts::resolvedFont(FontWeight::bold, 10, "Source Sans Pro");
    auto b = Fonts::resolvedFont(FontWeight::bold, 80, "Source Sans Pro");
    EXPECT_EQ(a->typeface(), b->typeface());
    // The size belongs to the Font, so sharing a typeface must not carry over the 10 of the
    // earlier request.
    EXPECT_EQ(b->size(), 80);
}

TEST_F(FontServiceTest, DefaultFontIsSourceSansByWeight) {
    // Without the family, defaultFont would return its fallback, and the names below could not
    // match.
    EXPECT_TRUE(Fonts::isSourceSansAvailable());
    EXPECT_EQ(Fonts::defaultFont(FontWeight::regular, 12).postScriptName(), "SourceSansPro-Regular");
    EXPECT_EQ(Fonts::defaultFont(FontWeight::semibold, 12).postScriptName(), "SourceSansPro-Semibold");
    Font bold = Fonts::defaultFont(FontWeight::bold, 44);
    EXPECT_EQ(bold.postScriptName(), "SourceSansPro-Bold");
    EXPECT_EQ(bold.size(), 44);
}

TEST_F(FontServiceTest, DefaultFontFallsBackToTheRegularInterfaceFont) {
    // Take the bundled files away for a moment, as on a machine without them.
    std::vector<std::filesystem::path> bundled;
    for (const auto& e : std::filesystem::directory_iterator(*Fonts::bundledFontsDirectory())) {
        // Remembers just the files that are registered now, so that exactly this set can be put
        // back.
        if (FontLibrary::isRegistered(e.path())) bundled.push_back(e.path());
    }
    // Stops before anything is changed, since with nothing to take away the test would prove
    // nothing.
    ASSERT_FALSE(bundled.empty());
    for (const auto& f : bundled) FontLibrary::unregisterFile(f);
    // The catalogue is kept between lookups, so it has to be dropped before the missing files
    // show.
    Fonts::invalidateCatalog();
    if (Fonts::isSourceSansAvailable()) {
        // GTEST_SKIP leaves the test at once, so the files must be registered again before it.
        for (const auto& f : bundled) FontLibrary::registerFile(f);
        GTEST_SKIP() << "Source Sans Pro is installed on this machine";
    }
    // Both results are taken while the files are away and judged after they are back. ASSERT_TRUE
    // returns on failure and would otherwise leave later tests without the bundled fonts.
    Font interface = Fonts::defaultFont(FontWeight::bold, 20);
    auto expected = FontLibrary::systemInterfaceFace();
    for (const auto& f : bundled) FontLibrary::registerFile(f);
    Fonts::invalidateCatalog();

    ASSERT_TRUE(expected);
    EXPECT_EQ(interface.typeface(), expected);
    EXPECT_EQ(interface.size(), 20);
    // Bold was requested, so a class below 600 shows that the weight had no influence.
    EXPECT_LT(interface.typeface()->weightClass(), 600) << "the fallback is regular whatever the weight";
    EXPECT_TRUE(Fonts::family("Source Sans Pro").has_value());
    // The same request as above now gives the bundled bold, so the fallback was not remembered
    // past the invalidation.
    EXPECT_EQ(Fonts::defaultFont(FontWeight::bold, 20).postScriptName(), "SourceSansPro-Bold");
}

TEST_F(FontServiceTest, UserFolderRegistersFontExtensionsInAnyCaseOnly) {
    auto dir = Fonts::userFontsDirectory();
    // The invented names are as long as those they replace, 15 characters like "Source Sans Pro"
    // and 13 like "SourceSansPro", even in the dotted pair below.
    writeRenamedFont("SourceSansPro-Regular.otf", dir / "Gross.OTF", "Kelvaron Test U", "KelvaronTestU");
    // The content is a readable font, so its absence from the catalogue can come only from the
    // extension.
    writeRenamedFont("SourceSansPro-Regular.otf", dir / "Web.woff", "Kelvaron Test W", "KelvaronTestW");
    writeRenamedFont("SourceSansPro-Regular.otf", dir / "Punkt.otf", ".Kelvaron TestP", ".KelvaronTstP");
    testing::writeFile(dir / "Kaputt.ttf", "keine Schrift");
    // A folder may carry a font extension too; registration has to pass over it.
    std::filesystem::create_directories(dir / "Ordner.ttf");
    // This call also takes in the user folder, so the files must be in place before it.
    Fonts::registerBundled();
    Fonts::invalidateCatalog();

    auto upper = Fonts::family("Kelvaron Test U");
    ASSERT_TRUE(upper);
    EXPECT_EQ(upper->faces.at(0).postScriptName, "KelvaronTestU-Regular");
    EXPECT_FALSE(Fonts::family("Kelvaron Test W"));
    EXPECT_FALSE(Fonts::family(".Kelvaron TestP")) << "hidden families never appear";
    EXPECT_FALSE(FontLibrary::isRegistered(dir / "Kaputt.ttf"));
}

TEST_F(FontServiceTest, FoldersThatCannotBeListedRegisterNothing) {
    const char* before = std::getenv("XDG_DATA_HOME");
    // Copied right away, because setenv may invalidate the pointer that getenv returned.
    std::string saved = before ? before : "";
    auto file = scratchDirectory() / "eine-datei";
    testing::writeFile(file, "x");
    // Two ways to fail: a data folder that does not exist, and a plain file standing where the
    // folder should be.
    for (auto data : {scratchDirectory() / "fehlt", file}) {
        setenv("XDG_DATA_HOME", data.c_str(), 1);
        EXPECT_NO_THROW(Fonts::registerBundled());
    }
    setenv("XDG_DATA_HOME", saved.c_str(), 1);
    // The failed listings must not cost the fonts that were registered before.
    EXPECT_TRUE(Fonts::family("Source Sans Pro"));
}

class FontImportTest : public FontServiceTest {
protected:
    // Builds the path without creating anything. The folder is separate from the user fonts
    // folder, so a file found there must have been copied by the import.
    std::filesystem::path source(const std::string& name) { return scratchDirectory() / "quelle" / name; }
    bool inUserFolder(const std::string& name) {
        return std::filesystem::exists(Fonts::userFontsDirectory() / name);
    }
};

TEST_F(FontImportTest, FilesWithoutReadableFontAreRefusedAndNotCopied) {
    std::string regular = testing::readFile(testing::bundledFontFile("SourceSansPro-Regular.otf"));
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The two cut files begin like a genuine font, so looking at the first bytes would not be
    // enough to refuse them.
    for (const Case& c : {Case{"Notiz.ttf", "Das ist keine Schrift, nur Text.\n"}, Case{"Leer.otf", ""},
                          Case{"Halb.otf", regular.substr(0, regular.size() / 2)},
                          Case{"Kopf.otf", regular.substr(0, 200)}}) {
        testing::writeFile(source(c.name), c.bytes);
        try {
            Fonts::importFont(source(c.name));
            // Records the failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << c.name << " was imported";
        } catch (const Fonts::ImportError& e) {
            EXPECT_EQ(e.kind(), Fonts::ImportError::Kind::noFonts);
            EXPECT_EQ(e.fileName(), c.name);
            EXPECT_EQ(std::string(e.what()), "„" + std::string(c.name) + "“ enthält keine lesbare Schrift.");
        }
        EXPECT_FALSE(inUserFolder(c.name)) << c.name;
    }
    // A source that does not exist ends in the same error type as an unreadable one.
    EXPECT_THROW(Fonts::importFont(source("Gibt es nicht.otf")), Fonts::ImportError);
}

TEST_F(FontImportTest, CopiesRegistersAndReplacesAnOlderFileOfTheSameName) {
    writeRenamedFont("SourceSansPro-Bold.otf", source("Tausch.otf"), "Kelvaron Test A", "KelvaronTestA");
    EXPECT_EQ(Fonts::importFont(source("Tausch.otf")), std::vector<std::string>{"Kelvaron Test A"});
    ASSERT_TRUE(inUserFolder("Tausch.otf"));
    auto a = Fonts::family("Kelvaron Test A");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->faces.at(0).styleName, "Bold");
    // The family has just a bold face, so a regular request gets that one. It also puts this
    // family through resolution before its file is replaced.
    auto resolved = Fonts::resolvedFont(FontWeight::regular, 20, "Kelvaron Test A");
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->postScriptName(), "KelvaronTestA-Bold");

    // A second file of that name from elsewhere replaces the first: its family goes, the new one comes.
    auto other = scratchDirectory() / "anderswo" / "Tausch.otf";
    writeRenamedFont("SourceSansPro-Light.otf", other, "Kelvaron Test B", "KelvaronTestB");
    EXPECT_EQ(Fonts::importFont(other), std::vector<std::string>{"Kelvaron Test B"});
    EXPECT_EQ(testing::readFile(Fonts::userFontsDirectory() / "Tausch.otf"), testing::readFile(other));
    EXPECT_FALSE(Fonts::family("Kelvaron Test A"));
    // This family and weight were resolved above, so a resolution remembered from then must not
    // outlive the file.
    EXPECT_FALSE(Fonts::resolvedFont(FontWeight::regular, 20, "Kelvaron Test A"));
    EXPECT_TRUE(Fonts::family("Kelvaron Test B"));
    // The font resolved before the replacement still draws from its own copy of the old file.
    EXPECT_EQ(resolved->typeface()->postScriptName(), "KelvaronTestA-Bold");
    // Reading an outline needs the font data itself, not just a name held in memory.
    EXPECT_GT(resolved->typeface()->glyphOutline(10).points().size(), 0u);

    // Importing the file from the user fonts folder itself copies nothing and keeps the family.
    auto inPlace = Fonts::userFontsDirectory() / "Tausch.otf";
    // Source and destination are the same file here, so the import must not empty or remove it;
    // the next check compares its bytes.
    EXPECT_EQ(Fonts::importFont(inPlace), std::vector<std::string>{"Kelvaron Test B"});
    EXPECT_EQ(testing::readFile(inPlace), testing::readFile(other));
    EXPECT_TRUE(Fonts::family("Kelvaron Test B"));
    // A leftover working copy would show by this marker in its name.
    for (const auto& e : std::filesystem::directory_iterator(Fonts::userFontsDirectory()))
        EXPECT_EQ(e.path().filename().string().find(".kelvaron-import"), std::string::npos);
}

TEST_F(FontImportTest, FileSystemFailuresAreReportedInGerman) {
    writeRenamedFont("SourceSansPro-Regular.otf", source("Ordner.otf"), "Kelvaron Test O", "KelvaronTestO");
    // A folder in the way of the destination: the copy cannot be put in place.
    std::filesystem::create_directories(Fonts::userFontsDirectory() / "Ordner.otf" / "drin");
    // The subfolder "drin" keeps the obstacle from being empty, so a plain remove cannot clear it
    // away either.
    try {
        Fonts::importFont(source("Ordner.otf"));
        ADD_FAILURE() << "imported over a folder";
    } catch (const Fonts::FileError& e) {
        // rfind with position 0 tests for a prefix, leaving the rest of the message open.
        EXPECT_EQ(std::string(e.what()).rfind("„Ordner.otf“ konnte nicht in den Schriftordner", 0), 0u)
            << e.what();
    }
    EXPECT_FALSE(Fonts::family("Kelvaron Test O"));
    // Working copies must be gone after a failed import as well.
    for (const auto& e : std::filesystem::directory_iterator(Fonts::userFontsDirectory()))
        EXPECT_EQ(e.path().filename().string().find(".kelvaron-import"), std::string::npos);

    // A data folder below a plain file: the fonts folder cannot be made.
    const char* before = std::getenv("XDG_DATA_HOME");
    std::string saved = before ? before : "";
    auto file = scratchDirectory() / "datei-statt-ordner";
    testing::writeFile(file, "x");
    setenv("XDG_DATA_HOME", file.c_str(), 1);
    // EXPECT_THROW checks only the type, so the inner handler examines message and code and then
    // rethrows for the outer check.
    EXPECT_THROW(
        {
            try {
                Fonts::importFont(source("Ordner.otf"));
            } catch (const Fonts::FileError& e) {
                EXPECT_EQ(std::string(e.what()).rfind("Der Schriftordner „", 0), 0u) << e.what();
                // The code is true when it holds a nonzero error, so the cause reported by the
                // system must travel with the message.
                EXPECT_TRUE(e.code());
                throw;
            }
        },
        Fonts::FileError);
    setenv("XDG_DATA_HOME", saved.c_str(), 1);
}

} // namespace
} // namespace kelvaron

// The fonts of a document: the font of each text role and the cleaning of face names.
#include "model/chart_config.h"
#include "render/fonts.h"
#include "render/text_shaper.h"
#include "support/test_fonts.h"

#include <gtest/gtest.h>

namespace kelvaron {
namespace {

// Asks a chart configuration for the font of a text role and compares the PostScript name, size
// and digit setting that come back. The cases go from the default family with no face names,
// through named faces and an imported family, to a family that does not exist, where the role
// defaults return. The last test covers the cleaning step, which edits the stored face names in
// place. Each test starts from a fresh configuration, after the fixture has set up the test fonts.
class DocumentFontsTest : public ::testing::Test {
protected:
    void SetUp() override { testing::useTestFonts(); }

    // A family of three faces (renamed copies of the bundled ones) that no machine has.
    static void importTestFamily() {
        // The static initializer runs once per process, so further calls neither rewrite the files
        // nor import the faces again.
        static const bool done = [] {
            for (const char* face : {"Regular", "Semibold", "Bold"}) {
                auto file =
                    testing::scratchDirectory() / "familie" / ("Dokument-" + std::string(face) + ".otf");
                // The new PostScript prefix lets a test tell an imported face from the bundled one
                // it was copied from.
                testing::writeRenamedFont("SourceSansPro-" + std::string(face) + ".otf", file,
                                          "Kelvaron Test D", "KelvaronTestD");
                Fonts::importFont(file);
            }
            return true;
        }();
        (void)done;
    }
};

TEST_F(DocumentFontsTest, DefaultFamilyTakesTheDefaultFontOfEachRole) {
    ChartConfig config;
    // The table below holds for this family only, so another default ends the test here.
    ASSERT_EQ(config.fontFamily, "Source Sans Pro");
    struct Case {
        TextRole role;
        const char* postScriptName;
        bool tabular;
    };
    for (const Case& c : {Case{TextRole::headline, "SourceSansPro-Semibold", false},
                          Case{TextRole::numbers, "SourceSansPro-Bold", true},
                          Case{TextRole::labels, "SourceSansPro-Regular", false},
                          Case{TextRole::source, "SourceSansPro-Regular", false}}) {
        Font font = config.font(c.role, 52);
        EXPECT_EQ(font.postScriptName(), c.postScriptName) << rawValue(c.role);
        EXPECT_EQ(font.size(), 52);
        EXPECT_EQ(font.tabularDigits(), c.tabular) << rawValue(c.role);
    }
}

TEST_F(DocumentFontsTest, FaceNamesResolveInTheDocumentsFamily) {
    importTestFamily();
    ChartConfig config;
    config.fontStyles.headline = "Light"; // the default family with a face name goes through resolution
    config.fontStyles.source = "Kursiv";  // a face the family lacks: its weight decides
    EXPECT_EQ(config.font(TextRole::headline, 40).postScriptName(), "SourceSansPro-Light");
    EXPECT_EQ(config.font(TextRole::source, 40).postScriptName(), "SourceSansPro-Regular");

    config.fontFamily = "Kelvaron Test D";
    // Clears "Light" and "Kursiv", so that the new family is first asked for its role defaults.
    config.fontStyles = {};
    EXPECT_EQ(config.font(TextRole::headline, 40).postScriptName(), "KelvaronTestD-Semibold");
    EXPECT_EQ(config.font(TextRole::labels, 40).postScriptName(), "KelvaronTestD-Regular");
    Font numbers = config.font(TextRole::numbers, 40);
    EXPECT_EQ(numbers.postScriptName(), "KelvaronTestD-Bold");
    EXPECT_TRUE(numbers.tabularDigits());
    config.fontStyles.numbers = "Regular";
    EXPECT_EQ(config.font(TextRole::numbers, 40).postScriptName(), "KelvaronTestD-Regular");
    // Tabular digits belong to the numbers role, not to its Bold default: they stay on with
    // Regular.
    EXPECT_TRUE(config.font(TextRole::numbers, 40).tabularDigits());
}

TEST_F(DocumentFontsTest, UnknownFamilyFallsBackToTheDefaultFonts) {
    ChartConfig config;
    config.fontFamily = "Gibt Es Nicht";
    config.fontStyles.headline = "Bold";
    // The requested "Bold" is dropped along with the unknown family; the role's own Semibold is
    // used.
    EXPECT_EQ(config.font(TextRole::headline, 30).postScriptName(), "SourceSansPro-Semibold");
    Font numbers = config.font(TextRole::numbers, 30);
    EXPECT_EQ(numbers.postScriptName(), "SourceSansPro-Bold");
    EXPECT_TRUE(numbers.tabularDigits()) << "tabular digits also in the default font";
    // Measures shaped text, so the setting must really reach the glyph advances and not just be
    // reported by the font.
    EXPECT_NEAR(TextShaper::width("1111", numbers), TextShaper::width("0000", numbers), 1e-9);
}

TEST_F(DocumentFontsTest, SanitizeKeepsOnlyFaceNamesTheFamilyHas) {
    ChartConfig config;
    // Names must match exactly: "bold" fails on case and "Semibold " on its trailing blank, which
    // leaves only the first entry.
    config.fontStyles = {"Bold", "bold", "Semibold ", std::nullopt};
    config.sanitizeFontStyles();
    EXPECT_EQ(config.fontStyles, (FontStyles{"Bold", std::nullopt, std::nullopt, std::nullopt}));

    config.fontStyles = {"Bold", "Regular", "Italic", "Black"};
    config.sanitizeFontStyles();
    EXPECT_EQ(config.fontStyles, (FontStyles{"Bold", "Regular", "Italic", "Black"}));

    config.fontFamily = "Gibt Es Nicht";
    // The four names kept above are still set here; a family without faces clears them all.
    config.sanitizeFontStyles();
    EXPECT_EQ(config.fontStyles, FontStyles{});
}

} // namespace
} // namespace kelvaron

// The self-test's sample list: names in order, conditional font samples, documents that validate.
#include "export/self_test_cases.h"
#include "model/validation.h"
#include "support/test_fonts.h"

#include <gtest/gtest.h>

using namespace kelvaron;

// The whole list is pinned, so adding, renaming or moving a sample means editing the expected
// names as well. The numeric prefix is part of the name and not a position: 15_schnitte_sourcesans
// directly follows 09_mittelpunkt_3prozent and sits at index 9.
TEST(SelfTestCases, NamesInOrderWithoutTheOptionalFamilies) {
    // Has to run before cases(), because which font samples are in the list depends on the
    // installed families.
    kelvaron::testing::useTestFonts();
    std::vector<std::string> names;
    for (const auto& s : SelfTest::cases()) names.push_back(s.name);
    // None of Georgia, Helvetica Neue, Avenir Next or Futura is installed on the test machines.
    const std::vector<std::string> expected = {"01_standard",
                                               "02_zehn_segmente",
                                               "03_weiss",
                                               "04_kontur_schatten",
                                               "05_grundflaeche",
                                               "06_ohne_legende",
                                               "07_transparent",
                                               "08_mittelpunkt",
                                               "09_mittelpunkt_3prozent",
                                               "15_schnitte_sourcesans",
                                               "20_balken_standard",
                                               "21_balken_texte",
                                               "22_balken_kontur_weiss",
                                               "23_balken_zehn",
                                               "25_saeulen_standard",
                                               "26_saeulen_texte",
                                               "27_saeulen_kontur_weiss",
                                               "28_saeulen_zehn",
                                               "29a_saeulen_einfarbig",
                                               "29b_balken_einfarbig_eigen",
                                               "29c_doppelsaeulen",
                                               "29d_doppelsaeulen_weiss_einfarbig",
                                               "29e_doppelsaeulen_transparent",
                                               "30_ring_standard",
                                               "31_ring_zehn",
                                               "32_ring_kontur_weiss",
                                               "33_ring_ohne_legende",
                                               "40_linie_standard",
                                               "41_linie_texte",
                                               "42_linie_kontur_weiss_glatt",
                                               "43_linie_ohne_punkte_transparent",
                                               "45_flaeche_standard",
                                               "46_flaeche_texte",
                                               "47_flaeche_kontur_weiss_glatt",
                                               "48_flaeche_ohne_punkte_transparent",
                                               "50_vorlage_auf_linie",
                                               "51_vorlage_auf_saeulen"};
    // Vector equality compares the length and then each name at its position, so a swapped pair
    // fails just like a missing or extra sample.
    EXPECT_EQ(names, expected);
}

TEST(SelfTestCases, EverySampleHasRowsToDraw) {
    kelvaron::testing::useTestFonts();
    for (const auto& s : SelfTest::cases()) {
        // parsed is an optional, and a value in it means the sample's rows were accepted. EXPECT
        // lets the loop carry on after a failure, and the streamed name tells which sample was
        // rejected.
        Validation v = s.config.validate();
        EXPECT_TRUE(v.parsed.has_value()) << s.name;
    }
    auto doubled = SelfTest::sample("29d_doppelsaeulen_weiss_einfarbig");
    ASSERT_TRUE(doubled);
    // The Validation is a temporary that dies at the end of this statement, so the rows are taken
    // by value; a reference bound here would dangle.
    auto parsed = *doubled->config.validate().parsed;
    // A back value is optional per row: in this sample row 0 has one and row 2 has none, so both
    // cases occur in one chart. The indexing needs at least three rows.
    EXPECT_TRUE(parsed[0].back.has_value());
    EXPECT_FALSE(parsed[2].back.has_value());
    // An unknown name gives a result that tests false, which callers can check before
    // dereferencing.
    EXPECT_FALSE(SelfTest::sample("99_nichts"));
}

// The two template samples are checked for the pie's styling first, then for the content that must
// stay their own: kind, headline and rows.
TEST(SelfTestCases, StyleTransferSamplesCarryThePieLook) {
    kelvaron::testing::useTestFonts();
    auto pie = SelfTest::sample("04_kontur_schatten");
    auto line = SelfTest::sample("50_vorlage_auf_linie");
    auto columns = SelfTest::sample("51_vorlage_auf_saeulen");
    ASSERT_TRUE(pie && line && columns);
    // Looping over pointers checks both configs in place with the same expectations, without
    // copying them.
    for (const ChartConfig* c : {&line->config, &columns->config}) {
        EXPECT_TRUE(c->outline.enabled);
        EXPECT_TRUE(c->shadow.enabled);
        EXPECT_EQ(c->background, BackgroundMode::custom);
        EXPECT_EQ(c->customBackground.hex(), "#3A4A5E");
        EXPECT_EQ(c->fontFamily, "Source Sans Pro");
        // The pie's first row had its own colour, so the rows' colours became the palette.
        ASSERT_TRUE(c->palette.has_value());
        // front() on an empty palette is undefined behaviour, so this is an ASSERT. It leaves the
        // whole test, so a failure on the line chart means the columns are not checked.
        ASSERT_FALSE(c->palette->empty());
        EXPECT_EQ(c->palette->front().hex(), "#E8B04A");
        // One palette colour per pie row, independent of how many rows the target chart has.
        EXPECT_EQ(c->palette->size(), pie->config.segments.size());
        // The transferred colours live in the palette alone; no row of the target may carry an
        // override of its own.
        for (const auto& row : c->segments) EXPECT_FALSE(row.colorOverride.has_value());
    }
    EXPECT_EQ(line->config.kind, ChartKind::line);
    EXPECT_EQ(line->config.headline, "Vorlage aus der Torte");
    EXPECT_EQ(line->config.segments.size(), 7u);
    // Texts of the column defaults are left as they are.
    EXPECT_EQ(columns->config.kind, ChartKind::column);
    // Compared with the defaults instead of literals, so rewording the default headline or
    // changing its row count does not break this test.
    EXPECT_EQ(columns->config.headline, ChartConfig::defaults(ChartKind::column).headline);
    EXPECT_EQ(columns->config.segments.size(), ChartConfig::defaults(ChartKind::column).segments.size());
}

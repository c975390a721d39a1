// Tests of text shaping: typographic widths in Source Sans Pro, the outline frame (y down, baseline
// 0), spaces, tabular digits, control characters, fallback fonts and right-to-left text.
#include "render/fonts.h"
#include "render/text_shaper.h"
#include "support/test_fonts.h"

#include <gtest/gtest.h>

namespace kelvaron {
namespace {

// Text is shaped in Source Sans Pro and the results are checked at two levels: shape() gives a
// width, an outline and its bounds, line() gives the runs of glyphs with their fonts and
// positions. Exact widths are compared where the font's own advances fix them; elsewhere two
// shaped texts are compared with each other, so that no outline coordinates need to be written
// down. The later tests cover characters that need special care, from control characters to
// fallback fonts and right-to-left script.
class TextShaperTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::useTestFonts();
        // A fatal failure here keeps the test body from running. With another font the fixed
        // widths below would fail for a reason that has nothing to do with shaping.
        ASSERT_TRUE(Fonts::isSourceSansAvailable());
    }
    Font regular(double size = 40) { return Fonts::defaultFont(FontWeight::regular, size); }
};

TEST_F(TextShaperTest, EmptyTextAndNullFontGiveNothing) {
    // Either missing part, the text or the font, gives an empty shape instead of an error.
    for (const TextShape& s : {TextShaper::shape("", regular()), TextShaper::shape("Hallo", Font())}) {
        EXPECT_EQ(s.width, 0);
        EXPECT_TRUE(s.path.isEmpty());
        EXPECT_EQ(s.bounds, Rect{});
        EXPECT_TRUE(s.bounds.isEmpty());
    }
    EXPECT_TRUE(TextShaper::line("", regular()).runs.empty());
}

// "Hallo" is 2208 units wide: 88.32 at size 40 and 28.704 at size 13. "A" and "V" alone add up to
// 42.40, but "AV" is 41.84, since kerning pulls the pair together by 14 units.
TEST_F(TextShaperTest, TypographicWidthsOfSourceSansPro) {
    struct Case {
        const char* text;
        FontWeight weight;
        double size;
        double width;
    };
    // Sums of the advances in font units (with kerning) × size / 1000: the same on every machine.
    for (const Case& c : std::initializer_list<Case>{{"Hallo", FontWeight::regular, 40, 88.32},
                                                     {"AV", FontWeight::regular, 40, 41.84}, // kerned
                                                     {"A", FontWeight::regular, 40, 21.76},
                                                     {"V", FontWeight::regular, 40, 20.64},
                                                     {" ", FontWeight::regular, 40, 8.0},
                                                     {"Ärger über Öl", FontWeight::regular, 40, 219.12},
                                                     {"1234567", FontWeight::regular, 40, 139.16},
                                                     {"Hallo", FontWeight::regular, 13, 28.704}}) {
        // The narrow tolerance rules out advances rounded to whole pixels; layouts depend on
        // widths that scale exactly with the size.
        EXPECT_NEAR(TextShaper::width(c.text, Fonts::defaultFont(c.weight, c.size)), c.width, 1e-9) << c.text;
    }
    // The width of the shape is the line's width.
    EXPECT_EQ(TextShaper::shape("Umsatz 2024", regular()).width, TextShaper::width("Umsatz 2024", regular()));
}

TEST_F(TextShaperTest, OutlinesAreYDownOnTheBaseline) {
    Font font = regular();
    TextShape h = TextShaper::shape("H", font);
    EXPECT_NEAR(h.bounds.maxY(), 0, 1e-9);                // the H stands on the baseline
    // Upwards is negative y, hence the minus sign. The tolerance leaves room for the small
    // difference between the drawn letter and the font's stated cap height.
    EXPECT_NEAR(-h.bounds.minY(), font.capHeight(), 0.5); // and rises to the cap height above it
    EXPECT_GT(h.bounds.minX(), 0);                        // its left side bearing
    EXPECT_LT(h.bounds.maxX(), h.width);                  // and its right one
    TextShape g = TextShaper::shape("g", font);
    EXPECT_GT(g.bounds.maxY(), 5) << "a descender reaches below the baseline";

    // The same text at twice the size is the same outline scaled by two.
    TextShape small = TextShaper::shape("Öl 12", regular(20)),
              large = TextShaper::shape("Öl 12", regular(40));
    EXPECT_NEAR(large.width, 2 * small.width, 1e-9);
    // Must hold before the loop, which uses the same index for both point lists.
    ASSERT_EQ(small.path.points().size(), large.path.points().size());
    for (std::size_t i = 0; i < small.path.points().size(); ++i) {
        EXPECT_NEAR(large.path.points()[i].x, 2 * small.path.points()[i].x, 1e-6);
        EXPECT_NEAR(large.path.points()[i].y, 2 * small.path.points()[i].y, 1e-6);
    }
}

TEST_F(TextShaperTest, SpacesAddWidthButNoOutline) {
    Font font = regular();
    TextShape space = TextShaper::shape(" ", font);
    EXPECT_GT(space.width, 0);
    EXPECT_TRUE(space.path.isEmpty());
    EXPECT_TRUE(space.bounds.isEmpty());
    TextShape apart = TextShaper::shape("a b", font), together = TextShaper::shape("ab", font);
    // The blank adds its own advance and nothing else, so this letter pair must have no kerning of
    // its own.
    EXPECT_NEAR(apart.width, together.width + space.width, 1e-9);
    // The same drawing steps in the same order; only the coordinates of the "b" move, by the width
    // of the blank.
    EXPECT_EQ(apart.path.verbs(), together.path.verbs());
    EXPECT_NEAR(apart.bounds.maxX(), together.bounds.maxX() + space.width, 1e-9);
}

TEST_F(TextShaperTest, NumbersFontHasDigitsOfOneWidth) {
    Font numbers = Fonts::defaultFont(FontWeight::bold, 40).withTabularDigits();
    EXPECT_TRUE(numbers.tabularDigits());
    double zero = TextShaper::width("0", numbers);
    for (const char* d : {"1", "2", "3", "4", "5", "6", "7", "8", "9"})
        EXPECT_NEAR(TextShaper::width(d, numbers), zero, 1e-9) << d;
    // Seven digits are exactly seven times as wide as one, so no kerning applies between them and
    // columns of numbers line up.
    EXPECT_NEAR(TextShaper::width("1234567", numbers), 7 * zero, 1e-9);
    // The run must carry the tabular setting along, or drawing it would pick digits other than
    // those measured.
    EXPECT_EQ(TextShaper::line("12", numbers).runs.at(0).font, numbers);
}

TEST_F(TextShaperTest, ControlCharactersTakeNoRoomAndTabsActAsBlanks) {
    Font font = regular();
    TextShape plain = TextShaper::shape("ab", font);
    // The literal with \x01 is split in two because a hex escape takes in every hex digit that
    // follows, and "b" is one. The last case has breaks at both ends as well as between the
    // letters.
    for (const char* t : {"a\nb", "a\r\nb", "a\u2028b",
                          "a\x01"
                          "b",
                          "\na\nb\n"}) {
        TextShape s = TextShaper::shape(t, font);
        EXPECT_NEAR(s.width, plain.width, 1e-9) << "case " << int(t[1]);
        EXPECT_EQ(s.path, plain.path);
    }
    // Compares the whole shape, so a tab is as wide as one blank and does not jump to a tab stop.
    EXPECT_EQ(TextShaper::shape("a\tb", font), TextShaper::shape("a b", font));
}

TEST_F(TextShaperTest, CharactersTheFontLacksComeFromAFallbackFont) {
    Font font = regular();
    TextLine mixed = TextShaper::line("A\u2603B", font); // a snowman, which Source Sans Pro lacks
    // The line splits wherever the font changes: "A", the snowman, "B". The outer runs must return
    // to the requested font.
    ASSERT_EQ(mixed.runs.size(), 3u);
    EXPECT_EQ(mixed.runs[0].font, font);
    EXPECT_EQ(mixed.runs[2].font, font);
    const Font& fallback = mixed.runs[1].font;
    EXPECT_NE(fallback.typeface(), font.typeface());
    // The fallback takes over the requested size, so the borrowed character matches its
    // surroundings.
    EXPECT_EQ(fallback.size(), 40);
    ASSERT_EQ(mixed.runs[1].glyphs.size(), 1u);
    // Glyph 0 is by convention the box a font shows for characters it lacks.
    EXPECT_NE(mixed.runs[1].glyphs[0], 0u) << "a real glyph, not the missing-glyph box";
    EXPECT_FALSE(fallback.typeface()->glyphOutline(mixed.runs[1].glyphs[0]).isEmpty());

    // Runs follow each other on the line; the width is the sum of all advances.
    double x = 0;
    for (const GlyphRun& run : mixed.runs) {
        // Positions count from the start of the line, not of the run, so each run begins where the
        // widths before it end.
        EXPECT_NEAR(run.positions.at(0).x, x, 1e-9);
        x += run.width;
    }
    EXPECT_NEAR(mixed.width, x, 1e-9);
    // Measured one by one the characters give the same total, as nothing is kerned across a change
    // of font.
    EXPECT_NEAR(mixed.width,
                TextShaper::width("A", font) + TextShaper::width("\u2603", font) +
                    TextShaper::width("B", font),
                1e-9);

    // Invalid UTF-8 draws replacement characters instead of failing.
    TextLine broken = TextShaper::line("a\xff\xfe", font);
    std::size_t glyphs = 0;
    for (const GlyphRun& run : broken.runs) glyphs += run.glyphs.size();
    // One for the "a" and one for each of the two invalid bytes.
    EXPECT_EQ(glyphs, 3u);
}

TEST_F(TextShaperTest, RightToLeftTextIsSetInVisualOrder) {
    Font font = regular();
    // The glyph number of a single character, used to recognise it in longer lines without fixing
    // numbers that belong to one font.
    auto glyphOf = [&](const char* text) { return TextShaper::line(text, font).runs.at(0).glyphs.at(0); };
    std::uint32_t alef = glyphOf("\u05D0"), bet = glyphOf("\u05D1");
    TextLine hebrew = TextShaper::line("\u05D0\u05D1", font); // alef, then bet: bet stands on the left
    ASSERT_EQ(hebrew.runs.size(), 1u);
    // Glyphs are listed from left to right as they appear, so the letter read first comes last.
    EXPECT_EQ(hebrew.runs[0].glyphs, (std::vector<std::uint32_t>{bet, alef}));

    TextLine mixed = TextShaper::line("ab \u05D0\u05D1 cd", font);
    // The glyphs are joined across runs, because only their order matters here and not how the
    // line was divided.
    std::vector<std::uint32_t> order;
    for (const GlyphRun& run : mixed.runs)
        for (std::uint32_t g : run.glyphs) order.push_back(g);
    ASSERT_EQ(order.size(), 8u);
    // The line keeps its left-to-right order and only the Hebrew word is reversed: a, b, blank,
    // bet, alef, blank, c, d puts bet at index 3 and alef at 4.
    EXPECT_EQ(order[3], bet);
    EXPECT_EQ(order[4], alef);
}

} // namespace
} // namespace kelvaron

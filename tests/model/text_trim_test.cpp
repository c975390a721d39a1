// Trimming of typed texts and the cut to user-perceived characters.
#include "model/text_trim.h"

#include <gtest/gtest.h>
#include <string>

using namespace kelvaron;

// Checks trimBlanks, trimBlanksAndLineBreaks and firstCharacters on literal UTF-8 texts. The two
// trims run on the same inputs, so a table row shows where they part: at a line break the first
// stops and the second goes on. firstCharacters is tested with characters made of several code
// points.
TEST(TextTrim, BlanksKeepLineBreaksButNamesLoseThem) {
    struct Case {
        std::string text, blanks, blanksAndLineBreaks;
    };
    // The trims work inwards from both ends. In " \n\t " the first takes the blank and the tab but
    // stops at the line break, so "\n" is left.
    const Case cases[] = {
        {" \t12,5\u00A0\u202F", "12,5", "12,5"},
        {"\n 12 \r\n", "\n 12 \r\n", "12"},
        {"\u2028\u0085Blau\u3000", "\u2028\u0085Blau", "Blau"},
        {" a b ", "a b", "a b"},
        {" \n\t ", "\n", ""},
        {"\xFF ", "\xFF", "\xFF"}, // ill-formed bytes end the trimming and are kept
    };
    for (const Case& c : cases) {
        EXPECT_EQ(trimBlanks(c.text), c.blanks) << c.text;
        EXPECT_EQ(trimBlanksAndLineBreaks(c.text), c.blanksAndLineBreaks) << c.text;
    }
}

TEST(TextTrim, FirstCharactersCountsGraphemeClusters) {
    const std::string flagDE = "🇩🇪", family = "👩‍👩‍👧", eAcute = "e\u0301",
                      hangul = "\u1100\u1161\u11A8";
    struct Case {
        std::string text;
        size_t count;
        std::string expected;
    };
    // Each constant above is one character, though built of several code points. A carriage return
    // with its line feed counts as one too, so two characters of "a\r\nb" are "a\r\n". A count
    // beyond the end returns the whole text.
    const Case cases[] = {
        {"abc", 0, ""},
        {"abc", 2, "ab"},
        {"abc", 3, "abc"},
        {"abc", 80, "abc"},
        {eAcute + eAcute + "x", 1, eAcute},
        {family + flagDE + flagDE, 2, family + flagDE},
        {flagDE + "🇫", 1, flagDE}, // a lone regional indicator after a pair is a character of its own
        {hangul + hangul, 1, hangul},
        {"a\r\nb", 2, "a\r\n"},
        {"Grüße", 4, "Grüß"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(firstCharacters(c.text, c.count), c.expected) << c.text << " " << c.count;
}
namespace kelvaron {
namespace {

TEST(TextTrim, BlanksKeepLineBreaksWhiteSpaceTrimTakesThem) {
    struct Case {
        std::string_view text, blanks, whitespace;
    };
    // U+2028, U+2029 and U+0085 count as line breaks, U+00A0, U+202F and U+3000 as blanks. The
    // double blank inside "Nord  Süd" stays.
    const Case cases[] = {
        {"  12,5 \t", "12,5", "12,5"},
        {"\u202F\u00A0%\u3000", "%", "%"},
        {"\n Umsatz \n", "\n Umsatz \n", "Umsatz"},
        {"\r\n\u2028Titel\u2029\u0085", "\r\n\u2028Titel\u2029\u0085", "Titel"},
        {" Nord  Süd ", "Nord  Süd", "Nord  Süd"},
        {" \t\n ", "\n", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(trimBlanks(c.text), c.blanks) << c.text;
        EXPECT_EQ(trimBlanksAndLineBreaks(c.text), c.whitespace) << c.text;
    }
    // Invalid UTF-8 ends the trimming where it stands.
    EXPECT_EQ(trimBlanksAndLineBreaks(" \xff "), "\xff");
}

} // namespace
} // namespace kelvaron

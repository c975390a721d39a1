// Trimming of typed texts: blanks only for numbers and units, all white space with line breaks for
// headline, source and centre texts.
#include "model/text_trim.h"

#include <gtest/gtest.h>

namespace kelvaron {
namespace {

TEST(TextTrim, BlanksKeepLineBreaksWhiteSpaceTrimTakesThem) {
    struct Case {
        std::string_view text, blanks, whitespace;
    };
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
        EXPECT_EQ(trimWhitespace(c.text), c.whitespace) << c.text;
    }
    // Invalid UTF-8 ends the trimming where it stands.
    EXPECT_EQ(trimWhitespace(" \xff "), "\xff");
}

} // namespace
} // namespace kelvaron

// The list form of the self-test report's error and note lines.
#include "export/self_test.h"

#include <gtest/gtest.h>

using namespace kelvaron;

TEST(SelfTestReport, ListsInBracketsWithQuotedEscapedTexts) {
    struct Case {
        std::vector<std::string> texts;
        std::string shown;
    };
    const Case cases[] = {
        {{}, "[]"},
        {{""}, "[\"\"]"},
        {{"Zeile 2: „12,5,3“ ist keine Zahl.", "Mindestens zwei Zeilen nötig."},
         "[\"Zeile 2: „12,5,3“ ist keine Zahl.\", \"Mindestens zwei Zeilen nötig.\"]"},
        {{"sagt \"ja\"", "C:\\Pfad"}, "[\"sagt \\\"ja\\\"\", \"C:\\\\Pfad\"]"},
        {{"a\nb\tc\rd"}, "[\"a\\nb\\tc\\rd\"]"},
        {{std::string("nul\0l", 5)}, "[\"nul\\0l\"]"},
        // Invisible characters are named; a narrow no-break space and other visible text stay.
        {{"x\u200By\u2028z\x1b"}, "[\"x\\u{200B}y\\u{2028}z\\u{1B}\"]"},
        {{"12\u202F%"}, "[\"12\u202F%\"]"},
        // Broken UTF-8 shows as the replacement character's escape, one per bad sequence.
        {{"a\xff\xfe"
          "b\xc3"},
         "[\"a\\u{FFFD}\\u{FFFD}b\\u{FFFD}\"]"},
    };
    for (const Case& c : cases) EXPECT_EQ(SelfTest::debugList(c.texts), c.shown);
}

// Typed numbers and the validation of whole documents, message by message.
#include "model/chart_config.h"
#include "model/decimal_text.h"
#include "model/validation.h"

#include <gtest/gtest.h>

using namespace kelvaron;

namespace {
// Being a std::string, it lets the expected messages below be joined with +, which two plain
// literals cannot be.
const std::string N = "\u202F"; // narrow no-break space

// Builds a document of the given kind whose rows hold the texts exactly as a user would type them,
// valid or not. Rows are labelled "Zeile 1", "Zeile 2" and so on. Settings other than the rows
// keep the defaults of the kind.
ChartConfig document(ChartKind kind, std::vector<std::string> values, std::vector<std::string> backs = {}) {
    ChartConfig c = ChartConfig::defaults(kind);
    // The defaults bring rows of their own; left in place, they would come first and shift the row
    // numbers in the expected messages.
    c.segments.clear();
    for (size_t i = 0; i < values.size(); ++i) {
        c.segments.push_back(SegmentInput::make(values[i], "Zeile " + std::to_string(i + 1)));
        // `backs` may be shorter than `values`: a row without an entry keeps the value2 that
        // SegmentInput::make gave it.
        if (i < backs.size()) c.segments.back().value2 = backs[i];
    }
    return c;
}

using Texts = std::vector<std::string>;
} // namespace

TEST(NumberFormat, Parse) {
    // An empty `expected` means that the text must be refused.
    struct Case {
        const char* text;
        std::optional<ParsedNumber> expected;
    };
    // Decimals are counted from the text and not from the value, so "12.50" gives 12.5 with 2
    // decimals and the display "12,50". The display drops outer blanks and turns a point into a
    // comma, but keeps leading and trailing zeros, as "007" and "0,000" show.
    const Case cases[] = {
        {" 12.5 ", ParsedNumber{12.5, 1, "12,5"}},
        {"3", ParsedNumber{3, 0, "3"}},
        {"0,000", ParsedNumber{0, 3, "0,000"}},
        {"1,50", ParsedNumber{1.5, 2, "1,50"}},
        {"007", ParsedNumber{7, 0, "007"}},
        {"12.50", ParsedNumber{12.5, 2, "12,50"}},
        {"\t42\t", ParsedNumber{42, 0, "42"}},
        {"\u00A05\u202F", ParsedNumber{5, 0, "5"}}, // Unicode blanks count as blanks
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"1,", std::nullopt},
        {",5", std::nullopt},
        {"-1", std::nullopt},
        {"+5", std::nullopt},
        {"1.000,50", std::nullopt},
        {"1,2,3", std::nullopt},
        {"1 000", std::nullopt},
        {"1e3", std::nullopt},
        {"abc", std::nullopt},
        {"0x10", std::nullopt},
        {"5\n", std::nullopt},          // line breaks are not trimmed
        {"\u0661\u0662", std::nullopt}, // Arabic-Indic digits
        {"\uFF11", std::nullopt},       // full-width digit
        {"inf", std::nullopt},
        {"nan", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = NumberFormat::parse(c.text);
        // This has to stop the test on a mismatch, because the lines below dereference both
        // optionals.
        ASSERT_EQ(parsed.has_value(), c.expected.has_value());
        // Past the assertion both sides are filled or both are empty, so one check covers the two.
        if (!parsed) continue;
        // Exact comparison works here because every accepted value in the table, such as 12.5 or
        // 1.5, has an exact binary form.
        EXPECT_EQ(parsed->value, c.expected->value);
        EXPECT_EQ(parsed->decimals, c.expected->decimals);
        EXPECT_EQ(parsed->display, c.expected->display);
    }

    // Beyond the range of a double: too small reads as 0 with its decimals, too large is no number.
    const std::string tiny = "0," + std::string(400, '0') + "1";
    // The text stands for 10 to the power of -401, far below the smallest positive double, and has
    // 400 zeros plus the 1 as its 401 decimals.
    const auto zero = NumberFormat::parse(tiny);
    ASSERT_TRUE(zero);
    EXPECT_EQ(*zero, (ParsedNumber{0, 401, tiny}));
    // A 1 with 400 zeros exceeds the largest double, about 1.8e308, and must be refused instead of
    // becoming infinity.
    EXPECT_EQ(NumberFormat::parse("1" + std::string(400, '0')), std::nullopt);
    // Length alone is no reason to refuse: 401 leading zeros leave the value at 1.5.
    EXPECT_EQ(NumberFormat::parse("0" + std::string(400, '0') + "1,5")->value, 1.5);
}

TEST(DecimalText, FixedDecimalsWithComma) {
    EXPECT_EQ(decimalText(99.9, 1), "99,9");
    EXPECT_EQ(decimalText(100, 0), "100");
    EXPECT_EQ(decimalText(95, 0), "95");
    EXPECT_EQ(decimalText(0.5, 3), "0,500");
    // 1234567.25 is stored exactly, so this is a true tie, and the even digit 2 is expected
    // instead of 3.
    EXPECT_EQ(decimalText(1234567.25, 1), "1234567,2"); // nearest, ties to the binary value's side
    EXPECT_EQ(decimalText(2.675, 2), "2,67");           // 2.675 is 2.67499999… as a double
    // The double nearest to 99.95 lies slightly above it, so it rounds up, and the carry runs
    // through to a third digit before the comma.
    EXPECT_EQ(decimalText(99.95, 1), "100,0");
    // A negative number of decimals counts as none.
    EXPECT_EQ(decimalText(3, -1), "3");
}

// One document per case with its expected errors, notes and outcome.
TEST(Validation, Documents) {
    // `parsed` only says whether rows come back at all. It is independent of `errors`: a pie
    // summing to 95 reports an error and still returns its rows.
    struct Case {
        const char* name;
        ChartConfig config;
        Texts errors;
        Texts notes;
        bool parsed;
        double sum;
        int sumDecimals;
    };
    // Two faults at once, a bad second row and one row too many. Both must be reported, the row's
    // error before the one about the count.
    ChartConfig elevenColumns =
        document(ChartKind::column, {"1", "x", "3", "4", "5", "6", "7", "8", "9", "10", "11"});
    ChartConfig onePie = document(ChartKind::pie, {"2"});
    // Pies and donuts must add up to 100. A sum off by at most 1, such as 99,9 or 101, gives a
    // note, while 95 gives an error. The other kinds take any sum but need one value above 0.
    // `sumDecimals` is the largest count among the rows, so "60,25", "30" and "5,5" give 2. Where
    // the rows are rejected, the expected sum is 0.
    const Case cases[] = {
        {"pie adds up", document(ChartKind::pie, {"60", "30", "10"}), {}, {}, true, 100, 0},
        {"pie rounding",
         document(ChartKind::pie, {"33,3", "33,3", "33,3"}),
         {},
         {"Rundungsdifferenz: Summe 99,9" + N +
          "%. Die Winkel werden anteilig berechnet, die Werte wie eingegeben angezeigt."},
         true,
         99.9,
         1},
        {"pie exactly one off is rounding",
         document(ChartKind::pie, {"50", "51"}),
         {},
         {"Rundungsdifferenz: Summe 101" + N +
          "%. Die Winkel werden anteilig berechnet, die Werte wie eingegeben angezeigt."},
         true,
         101,
         0},
        {"pie sum wrong",
         document(ChartKind::pie, {"60", "30", "5"}),
         {"Die Summe ergibt 95" + N + "% statt 100" + N + "%."},
         {},
         true,
         95,
         0},
        {"pie sum with decimals",
         document(ChartKind::pie, {"60,25", "30", "5,5"}),
         {"Die Summe ergibt 95,75" + N + "% statt 100" + N + "%."},
         {},
         true,
         95.75,
         2},
        {"donut small first value",
         document(ChartKind::donut, {"2", "98"}),
         {},
         {"Segment 1 (2" + N + "%) ist im Kreis kaum sichtbar."},
         true,
         100,
         0},
        {"donut zero first value",
         document(ChartKind::donut, {"0", "100"}),
         {"Segment 1: Der Wert muss größer als 0 sein."},
         {},
         false,
         0,
         0},
        {"pie small values and rounding: notes in order",
         document(ChartKind::pie, {"2,5", "96", "1"}),
         {},
         {"Segment 1 (2,5" + N + "%) ist im Kreis kaum sichtbar.",
          "Segment 3 (1" + N + "%) ist im Kreis kaum sichtbar.",
          "Rundungsdifferenz: Summe 99,5" + N +
              "%. Die Winkel werden anteilig berechnet, die Werte wie eingegeben angezeigt."},
         true,
         99.5,
         1},
        {"bar all zero",
         document(ChartKind::bar, {"0", "0"}),
         {"Mindestens ein Wert muss größer als 0 sein."},
         {},
         false,
         0,
         0},
        {"bar zero decimals kept",
         document(ChartKind::bar, {"0,00", "0"}),
         {"Mindestens ein Wert muss größer als 0 sein."},
         {},
         false,
         0,
         2},
        {"bar one positive", document(ChartKind::bar, {"0", "4"}), {}, {}, true, 4, 0},
        {"bar sum is free", document(ChartKind::area, {"1000", "2,5"}), {}, {}, true, 1002.5, 1},
        {"column one row",
         document(ChartKind::column, {"5"}),
         {"Mindestens 2 Säulen nötig."},
         {},
         false,
         0,
         0},
        {"column eleven rows",
         elevenColumns,
         {"Säule 2: „x“ ist keine gültige Zahl.", "Höchstens 10 Säulen möglich."},
         {},
         false,
         0,
         0},
        {"pie no rows", document(ChartKind::pie, {}), {"Mindestens 2 Segmente nötig."}, {}, false, 0, 0},
        {"pie one small row",
         onePie,
         {"Mindestens 2 Segmente nötig."},
         {"Segment 1 (2" + N + "%) ist im Kreis kaum sichtbar."},
         false,
         0,
         0},
        {"bar no rows", document(ChartKind::bar, {}), {"Mindestens 2 Balken nötig."}, {}, false, 0, 0},
        {"line eleven rows",
         document(ChartKind::line, Texts(11, "1")),
         {"Höchstens 10 Punkte möglich."},
         {},
         false,
         0,
         0},
        {"line bad rows quoted as typed",
         document(ChartKind::line, {"abc", " x ", "3"}),
         {"Punkt 1: „abc“ ist keine gültige Zahl.", "Punkt 2: „ x “ ist keine gültige Zahl."},
         {},
         false,
         0,
         0},
        {"pie bad and zero rows, all checked",
         document(ChartKind::pie, {"", "0", "100", "1,"}),
         {"Segment 1: „“ ist keine gültige Zahl.", "Segment 2: Der Wert muss größer als 0 sein.",
          "Segment 4: „1,“ ist keine gültige Zahl."},
         {},
         false,
         0,
         0},
        {"double columns back errors",
         [] {
             // The blank second back value counts as absent, so only the "x" in row 3 is an error.
             ChartConfig c = document(ChartKind::column, {"1", "2", "3"}, {"7,5", "  ", "x"});
             // document() leaves this switch alone, and without it the back values would not be
             // looked at, as the last case shows.
             c.doubleColumns = true;
             return c;
         }(),
         {"Säule 3, hinten: „x“ ist keine gültige Zahl."},
         {},
         false,
         0,
         0},
        {"bar ignores value2",
         [] {
             // Neither back value is a number, so an error would appear if bars read them despite
             // the switch.
             ChartConfig c = document(ChartKind::bar, {"1", "2"}, {"x", "y"});
             c.doubleColumns = true;
             return c;
         }(),
         {},
         {},
         true,
         3,
         0},
        {"columns without doubleColumns ignore value2",
         document(ChartKind::column, {"1", "2"}, {"x", "y"}),
         {},
         {},
         true,
         3,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Validation v = c.config.validate();
        // Whole lists are compared, so a missing, additional or reordered message fails the case.
        EXPECT_EQ(v.errors, c.errors);
        EXPECT_EQ(v.notes, c.notes);
        EXPECT_EQ(v.parsed.has_value(), c.parsed);
        // Allows for the rounding of binary addition, as in 33.3 + 33.3 + 33.3.
        EXPECT_DOUBLE_EQ(v.sum, c.sum);
        EXPECT_EQ(v.sumDecimals, c.sumDecimals);
    }
}

TEST(Validation, ParsedRowsCarryDisplayLabelAndBack) {
    // The three back texts cover a number, a blank and an empty string; the last two must both
    // come back as no value.
    ChartConfig c = document(ChartKind::column, {"12.50", "3", "0"}, {"7,5", " ", ""});
    c.doubleColumns = true;
    // The outer blanks must survive into the parsed row, unlike those around a number.
    c.segments[1].label = "  Mitte  ";
    const Validation v = c.validate();
    // The rows are indexed below, so the test must end here if there are none or too few.
    ASSERT_TRUE(v.parsed);
    ASSERT_EQ(v.parsed->size(), 3u);
    EXPECT_EQ((*v.parsed)[0], (ParsedSegment{12.5, 2, "12,50", "Zeile 1", ParsedNumber{7.5, 1, "7,5"}}));
    EXPECT_EQ((*v.parsed)[1], (ParsedSegment{3, 0, "3", "  Mitte  ", std::nullopt}));
    // A zero is allowed in a column chart as long as another row is positive.
    EXPECT_EQ((*v.parsed)[2], (ParsedSegment{0, 0, "0", "Zeile 3", std::nullopt}));
    // 12.5 + 3 + 0 gives 15.5; with the back value 7.5 it would be 23.
    EXPECT_DOUBLE_EQ(v.sum, 15.5); // back values are not summed
    // Taken from the text "12.50", although 15.5 itself needs just one decimal.
    EXPECT_EQ(v.sumDecimals, 2);

    // The default documents of every kind validate cleanly.
    for (ChartKind kind : allChartKinds) {
        const Validation d = ChartConfig::defaults(kind).validate();
        // Notes count as well, so a default pie must add up without a rounding remark.
        EXPECT_TRUE(d.errors.empty() && d.notes.empty() && d.parsed) << rawValue(kind);
    }
}

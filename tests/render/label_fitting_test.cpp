// Label line fitting in Source Sans Pro: shrinking on one line, two lines balanced by characters,
// three lines balanced by width, and the floors of min and 16.
#include "render/label_fitting.h"
#include "render/text_shaper.h"
#include "support/test_fonts.h"

#include <gtest/gtest.h>

namespace kelvaron {
namespace {

using BarLayoutEngine::fitLines;
using Lines = std::vector<std::string>;

class LabelFittingTest : public ::testing::Test {
protected:
    void SetUp() override { testing::useTestFonts(); }
    double width(const std::string& text, double size) const {
        return TextShaper::width(text, config.font(TextRole::labels, size));
    }
    double widest(const Lines& lines, double size) const {
        double w = 0;
        for (const auto& l : lines) w = std::max(w, width(l, size));
        return w;
    }
    ChartConfig config;
};

TEST_F(LabelFittingTest, OneLineShrinksInStepsOfTwoDownToMin) {
    const std::string text = "Nordamerika";
    auto fits = fitLines(text, TextRole::labels, 40, 30, 1000, true, true, config);
    EXPECT_EQ(fits, (BarLayoutEngine::FittedLines{{text}, 40, width(text, 40)}));

    // Room for size 37: 40 and 38 are too wide, 36 fits.
    auto shrunk = fitLines(text, TextRole::labels, 40, 30, width(text, 37), true, true, config);
    EXPECT_EQ(shrunk.lines, Lines{text});
    EXPECT_EQ(shrunk.size, 36);
    EXPECT_EQ(shrunk.width, width(text, 36));

    // A single word that never fits stops at min (the last step is cut to it) and stays too wide.
    auto stuck = fitLines(text, TextRole::labels, 41, 30, 50, true, true, config);
    EXPECT_EQ(stuck.lines, Lines{text});
    EXPECT_EQ(stuck.size, 30);
    EXPECT_GT(stuck.width, 50);

    auto empty = fitLines("", TextRole::labels, 44, 22, 100, true, true, config);
    EXPECT_EQ(empty, (BarLayoutEngine::FittedLines{{""}, 44, 0}));
}

TEST_F(LabelFittingTest, OneLineResultKeepsTheTextAsItIs) {
    const std::string text = "Nord \t Amerika\nSüd";
    // Fits, breaking not allowed, or only one word: the text comes back unchanged.
    EXPECT_EQ(fitLines(text, TextRole::labels, 40, 30, 2000, true, true, config).lines, Lines{text});
    EXPECT_EQ(fitLines(text, TextRole::labels, 40, 30, 60, false, true, config).lines, Lines{text});
    EXPECT_EQ(fitLines("  Einwort \n", TextRole::labels, 40, 30, 10, true, true, config).lines,
              Lines{"  Einwort \n"});
    // Broken, the white space collapses to single blanks.
    auto broken = fitLines(text, TextRole::labels, 40, 30, 150, true, false, config);
    EXPECT_EQ(broken.lines, (Lines{"Nord", "Amerika Süd"})); // 4 against 11 characters beats 12 against 3
}

TEST_F(LabelFittingTest, TwoLinesBalanceUserPerceivedCharacters) {
    struct Case {
        std::string text;
        Lines lines;
    };
    const std::string e = "e\u0301"; // é as e and a combining accent: one character, two code points
    for (const Case& c : std::initializer_list<Case>{
             {"aaaaaa bb ccccccc dddddd", {"aaaaaa bb", "ccccccc dddddd"}}, // differences 11, 5, 11
             {"abc def ghi", {"abc", "def ghi"}},                           // 4 and 4: the earlier split
             {e + e + e + " a abcdef", {e + e + e + " a", "abcdef"}},       // by code points a tie
         }) {
        auto fit = fitLines(c.text, TextRole::labels, 40, 30, width(c.text, 30) - 1, true, false, config);
        EXPECT_EQ(fit.lines, c.lines) << c.text;
        EXPECT_EQ(fit.size, 30) << "both lines fit at the one-line size";
        EXPECT_EQ(fit.width, widest(c.lines, 30));
    }
}

TEST_F(LabelFittingTest, TwoLinesShrinkInStepsOfOneDownTo16) {
    const std::string text = "Donaudampfschifffahrt Kapitänsmütze";
    // Just too wide at 30 for the longer line: one step of 1.
    const double room = width("Donaudampfschifffahrt", 29.5);
    auto fit = fitLines(text, TextRole::labels, 40, 30, room, true, true, config);
    EXPECT_EQ(fit.lines, (Lines{"Donaudampfschifffahrt", "Kapitänsmütze"}));
    EXPECT_EQ(fit.size, 29);
    EXPECT_EQ(fit.width, width("Donaudampfschifffahrt", 29));

    // Never below 16, whatever min is; the result is then wider than the room.
    auto floor = fitLines(text, TextRole::labels, 40, 30, 40, true, true, config);
    EXPECT_EQ(floor.size, 16);
    EXPECT_GT(floor.width, 40);
    EXPECT_EQ(floor.lines.size(), 2u) << "two words never make three lines";
    // Starting at 16 or below, the size stays where it is.
    auto small = fitLines(text, TextRole::labels, 14, 14, 40, true, true, config);
    EXPECT_EQ(small.size, 14);
    EXPECT_EQ(small.lines.size(), 2u);
}

TEST_F(LabelFittingTest, ThreeLinesOnlyWhenTheyAllowALargerSize) {
    const std::string text = "Umsatz aus dem Verkauf von Ersatzteilen";
    // So narrow that two lines must shrink while three balanced lines fit at 30.
    const double room = width("dem Verkauf von", 30) + 0.5;
    auto two = fitLines(text, TextRole::labels, 40, 30, room, true, false, config);
    ASSERT_EQ(two.lines.size(), 2u);
    ASSERT_LT(two.size, 30);

    auto three = fitLines(text, TextRole::labels, 40, 30, room, true, true, config);
    ASSERT_EQ(three.lines.size(), 3u);
    EXPECT_GT(three.size, two.size);
    EXPECT_EQ(three.size, 30);
    EXPECT_EQ(three.width, widest(three.lines, 30));
    EXPECT_LE(three.width, room);
    std::string rejoined = three.lines[0] + " " + three.lines[1] + " " + three.lines[2];
    EXPECT_EQ(rejoined, text);

    // When the balanced two lines fit at the one-line size, three are never tried.
    auto roomy = fitLines(text, TextRole::labels, 40, 30, widest(two.lines, 30), true, true, config);
    EXPECT_EQ(roomy.lines, two.lines);
    EXPECT_EQ(roomy.size, 30);
}

TEST_F(LabelFittingTest, TiesGoToTheFirstThreeLineSplitAndToTwoLines) {
    // Five equal words: the balanced two lines are "Rad Rad" / "Rad Rad Rad". Three lines are
    // narrowest with "Rad Rad" as the widest, which the splits after words 1 and 3, 2 and 3, and
    // 2 and 4 all give: the first of them wins.
    const std::string text = "Rad Rad Rad Rad Rad";
    const double room = width("Rad Rad", 30) + 0.5;
    auto three = fitLines(text, TextRole::labels, 40, 30, room, true, true, config);
    EXPECT_EQ(three.lines, (Lines{"Rad", "Rad Rad", "Rad Rad"}));
    EXPECT_EQ(three.size, 30);

    // So narrow that two and three lines both end at the floor 16: at equal sizes two lines win.
    auto floor = fitLines(text, TextRole::labels, 40, 30, 1, true, true, config);
    EXPECT_EQ(floor.lines, (Lines{"Rad Rad", "Rad Rad Rad"}));
    EXPECT_EQ(floor.size, 16);
}

TEST_F(LabelFittingTest, AwkwardSizesEndWithoutHanging) {
    const double inf = std::numeric_limits<double>::infinity(),
                 nan = std::numeric_limits<double>::quiet_NaN();
    for (double base : {inf, nan, -5.0, 0.0}) {
        auto fit = fitLines("Ein längerer Text hier", TextRole::labels, base, 30, 50, true, true, config);
        EXPECT_GE(fit.lines.size(), 1u);
    }
    // Nothing compares with a room that is not a number: no size step is taken.
    auto nanRoom = fitLines("Zwei Worte", TextRole::labels, 40, 30, nan, true, true, config);
    EXPECT_EQ(nanRoom.size, 40);
}

} // namespace
} // namespace kelvaron

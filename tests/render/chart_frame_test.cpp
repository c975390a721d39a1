// The chart frame in Source Sans Pro: chart area, headline and source placement in both formats,
// blank texts, the shrink-to-width fit and the portrait headline on two lines.
#include "model/text_trim.h"
#include "render/chart_frame.h"
#include "render/label_fitting.h"
#include "render/text_shaper.h"
#include "support/test_fonts.h"

#include <gtest/gtest.h>

namespace kelvaron {
namespace {

// The tests fill one ChartConfig and compare what ChartFrame::make derives from it with literal
// design units, or with values worked out from measured text. GoogleTest builds a new fixture for
// each test, so changes to the config stay inside one test, while steps within a test build on
// each other. The width helper measures with the font that the config gives for a role and size,
// which lets limits be set from real text widths instead of fixed numbers.
class ChartFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::useTestFonts();
        config.kind = ChartKind::bar;
    }
    double width(const std::string& text, TextRole role, double size) const {
        return TextShaper::width(text, config.font(role, size));
    }
    ChartConfig config;
};

TEST_F(ChartFrameTest, DesignCanvasOfEachFormat) {
    EXPECT_EQ(designSize(CanvasFormat::landscape), (Size{1600, 900}));
    EXPECT_EQ(designSize(CanvasFormat::portrait), (Size{900, 1600}));
}

TEST_F(ChartFrameTest, AreaEdgesFollowTheTextsPresent) {
    struct Case {
        CanvasFormat format;
        bool headline, source;
        double left, right, top, bottom;
    };
    // In landscape a headline moves the top from 90 to 190 and a source lifts the bottom from 820
    // to 790; in portrait the source lifts it from 1430 to 1370. Portrait with a headline isn't
    // listed because its top depends on the fitted size and line count, which the last test
    // covers.
    const Case cases[] = {
        {CanvasFormat::landscape, false, false, 100, 1500, 90, 820},
        {CanvasFormat::landscape, true, false, 100, 1500, 190, 820},
        {CanvasFormat::landscape, false, true, 100, 1500, 90, 790},
        {CanvasFormat::landscape, true, true, 100, 1500, 190, 790},
        {CanvasFormat::portrait, false, false, 70, 830, 170, 1430},
        {CanvasFormat::portrait, false, true, 70, 830, 170, 1370},
    };
    for (const Case& c : cases) {
        // Both texts are non-blank in every case, so only the two flags decide what is present.
        config.showHeadline = c.headline;
        config.headline = "Umsatz";
        config.showSource = c.source;
        config.source = "Quelle: Amt";
        const ChartFrame f = ChartFrame::make(config, c.format);
        SCOPED_TRACE(::testing::Message() << int(c.format) << c.headline << c.source);
        EXPECT_EQ(f.left, c.left);
        EXPECT_EQ(f.right, c.right);
        EXPECT_EQ(f.top, c.top);
        EXPECT_EQ(f.bottom, c.bottom);
        EXPECT_EQ(f.headline.has_value(), c.headline);
        EXPECT_EQ(f.source.has_value(), c.source);
    }
}

TEST_F(ChartFrameTest, BlankOrHiddenTextsAreAbsentAndShownTextsAreTrimmed) {
    config.showHeadline = true;
    // Both flags are on, so absence can only come from trimming; U+2028, the Unicode line
    // separator, has to count as whitespace too.
    config.headline = " \t\n \u2028 ";
    config.showSource = true;
    config.source = "\n";
    EXPECT_EQ(presentHeadline(config), std::nullopt);
    EXPECT_EQ(ChartFrame::make(config, CanvasFormat::landscape).top, 90);
    EXPECT_EQ(ChartFrame::make(config, CanvasFormat::portrait).top, 170);
    EXPECT_EQ(ChartFrame::make(config, CanvasFormat::portrait).bottom, 1430);

    // Only the ends are trimmed; the space inside the text stays.
    config.headline = "\n  Umsatz 2024 \t\n";
    config.source = " Quelle ";
    EXPECT_EQ(presentHeadline(config), "Umsatz 2024");
    EXPECT_EQ(presentSource(config), "Quelle");
    config.showHeadline = false;
    EXPECT_EQ(presentHeadline(config), std::nullopt);
}

TEST_F(ChartFrameTest, LandscapePlacement) {
    config.showHeadline = true;
    config.headline = "Umsatz";
    config.showSource = true;
    config.source = "Quelle: Statistisches Amt";
    const ChartFrame f = ChartFrame::make(config, CanvasFormat::landscape);
    // Fields not set here keep their defaults, so the comparison also fails if a second line
    // appears. The rule runs 32 below the baseline across the full chart area, 100 to 1500.
    HeadlineLayout h;
    h.text = "Umsatz";
    h.size = 52;
    h.x = 100;
    h.baseline = 100;
    h.lineY = 132;
    h.lineX1 = 100;
    h.lineX2 = 1500;
    EXPECT_EQ(f.headline, h);
    // The extra parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ(f.source, (SourceLayout{"Quelle: Statistisches Amt", 28, 100, 850, false}));
}

TEST_F(ChartFrameTest, ShrinkToWidthStepsByTwoAndEndsAtTheFloorUnmeasured) {
    const std::string text = "Entwicklung der Marktanteile";
    // 45 lies between two steps of the series 52, 50, 48 and so on, so the limit falls clearly
    // between 46 and 44 and no tried size sits exactly on it.
    const double at45 = width(text, TextRole::headline, 45);
    // 52 … 46 are too wide, 44 fits.
    EXPECT_EQ(fitToWidth(config, text, TextRole::headline, 52, 36, at45), 44);
    // A text exactly as wide as the limit counts as fitting, so the starting size is kept.
    EXPECT_EQ(fitToWidth(config, text, TextRole::headline, 52, 36, width(text, TextRole::headline, 52)), 52);
    // Nothing above the floor fits: the floor, and an odd floor gives the first size below it.
    EXPECT_EQ(fitToWidth(config, text, TextRole::headline, 52, 36, 10), 36);
    EXPECT_EQ(fitToWidth(config, text, TextRole::headline, 52, 37, 10), 36);

    // A landscape headline still too wide at 38 is set at 36 and runs past the right edge.
    std::string longText;
    while (width(longText, TextRole::headline, 38) <= 1400) longText += "Marktanteile ";
    config.showHeadline = true;
    config.headline = longText;
    const ChartFrame f = ChartFrame::make(config, CanvasFormat::landscape);
    ASSERT_TRUE(f.headline);
    EXPECT_EQ(f.headline->size, 36);
    // The loop leaves a trailing space on the text, which the frame must drop.
    EXPECT_EQ(f.headline->text, std::string(trimWhitespace(longText)));
    EXPECT_FALSE(f.headline->text2);
    // 100 is the headline's x and 1500 the right edge of the chart area, so this proves the
    // overflow is real.
    EXPECT_GT(100 + width(f.headline->text, TextRole::headline, 36), 1500);
}

TEST_F(ChartFrameTest, PortraitHeadlineOnOneOrTwoLines) {
    config.showHeadline = true;
    config.headline = "Umsatz";
    ChartFrame one = ChartFrame::make(config, CanvasFormat::portrait);
    ASSERT_TRUE(one.headline);
    EXPECT_EQ(one.headline->size, 60);
    EXPECT_EQ(one.headline->x, 70);
    EXPECT_EQ(one.headline->baseline, 200);
    EXPECT_EQ(one.headline->lineX1, 70);
    EXPECT_EQ(one.headline->lineX2, 830);
    EXPECT_DOUBLE_EQ(one.headline->lineY, 236); // 200 + max(36, 32)
    // The chart area starts 64 below the rule: 236 + 64 = 300.
    EXPECT_DOUBLE_EQ(one.top, 300);
    EXPECT_FALSE(one.headline->text2);

    config.headline = "Entwicklung der Marktanteile im deutschen Einzelhandel seit dem Jahr 2010";
    // The expected lines and size come from fitting the same text between 60 and 40 in a width of
    // 760, which is 830 − 70, so no font-dependent size is written down.
    const auto fit = BarLayoutEngine::fitLines(trimWhitespace(config.headline), TextRole::headline, 60, 40,
                                               760, true, false, config);
    // Guards the access to the second line below and makes sure the text really needs two.
    ASSERT_EQ(fit.lines.size(), 2u);
    ChartFrame two = ChartFrame::make(config, CanvasFormat::portrait);
    ASSERT_TRUE(two.headline);
    const double s = fit.size;
    EXPECT_EQ(two.headline->size, s);
    EXPECT_EQ(two.headline->text, fit.lines[0]);
    EXPECT_EQ(two.headline->text2, fit.lines[1]);
    EXPECT_DOUBLE_EQ(two.headline->baseline2, 200 + 1.15 * s);
    // The rule now hangs from the second baseline. For a size of 50 that baseline is 257.5, and
    // 0.6 × 50 = 30 is raised to 32, giving 289.5 and a top of 353.5. The factor only wins above a
    // size of about 53.
    EXPECT_DOUBLE_EQ(two.headline->lineY, 200 + 1.15 * s + std::max(0.6 * s, 32.0));
    EXPECT_DOUBLE_EQ(two.top, two.headline->lineY + 64);

    config.showSource = true;
    config.source = "Quelle";
    // The two-line headline is still set, so this also shows that it doesn't move the source,
    // which sits 70 below the area's bottom of 1370.
    EXPECT_EQ(ChartFrame::make(config, CanvasFormat::portrait).source,
              (SourceLayout{"Quelle", 30, 70, 1440, false}));
}

} // namespace
} // namespace kelvaron

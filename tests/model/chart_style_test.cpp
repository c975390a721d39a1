// Style templates: what a capture takes from a document (row colours included), what laying a style
// over a document changes and keeps, and the built-in styles.
#include "model/chart_config_json.h"
#include "model/chart_style.h"
#include "model/palette.h"
#include "support/test_fonts.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

using namespace kelvaron;

namespace {
// The components are exactly 0 or 1, so they survive the way to hex text and back unchanged and
// can be compared exactly.
const RGBColor red{1, 0, 0};
const RGBColor green{0, 1, 0};
const RGBColor blue{0, 0, 1};

// Keeps an absent list apart from an empty one: no colours stays an empty optional and does not
// turn into an empty vector. Comparing hex text also makes a failed check readable.
std::optional<std::vector<std::string>> hexes(const std::optional<std::vector<RGBColor>>& colors) {
    if (!colors) return std::nullopt;
    std::vector<std::string> out;
    for (const RGBColor& c : *colors) out.push_back(c.hex());
    return out;
}

// A document whose every look field differs from the default document.
ChartConfig distinctLook(ChartKind kind) {
    // Kind and rows come from the defaults, and the rows have no own colours. A capture of this
    // document therefore takes the palette as it stands.
    ChartConfig c = ChartConfig::defaults(kind);
    c.palette = std::vector<RGBColor>{red, green};
    c.paletteScheme = "valmo";
    c.lineColor = blue;
    // No font has this name, so the faces set below survive a capture but not an apply, which
    // drops faces the family lacks.
    c.fontFamily = "Keine Schrift dieses Namens";
    c.fontStyles.headline = "Bold";
    c.fontStyles.labels = "Light Italic";
    c.outline = {true, {0.2, 0.4, 0.6}, 3};
    c.shadow = {true, false, false, {0.1, 0.1, 0.1}, 0.25, 40, 20, 135};
    c.background = BackgroundMode::custom;
    c.customBackground = {0.9, 0.8, 0.7};
    c.gapWidth = 2;
    c.ringWidth = 0.7;
    c.barGap = 0.1;
    c.barCorner = 12;
    c.showBaseline = false;
    c.barColorMode = BarColorMode::single;
    c.barColor = green;
    c.lineWidth = 3;
    c.showPoints = false;
    c.smoothLine = true;
    c.areaOpacity = 0.8;
    return c;
}

// The document with its 20 look fields set to fixed values and its row colours cleared: what laying
// a style over it must leave unchanged.
ChartConfig contentOf(ChartConfig c) {
    // Row colours count as look, because applying a style clears them. Left in place, they would
    // make the comparison of before and after fail.
    for (SegmentInput& row : c.segments) row.colorOverride.reset();
    c.palette.reset();
    c.paletteScheme.reset();
    c.lineColor.reset();
    c.fontFamily.clear();
    c.fontStyles = {};
    c.outline = {};
    c.shadow = {};
    // The values are arbitrary. They only have to be the same on both sides of a comparison, so
    // that look fields cannot cause a difference. A new look field has to be reset here too, or
    // the apply test would take it for content that changed.
    c.background = BackgroundMode::black;
    c.customBackground = {};
    c.gapWidth = c.ringWidth = c.barGap = c.barCorner = c.lineWidth = c.areaOpacity = 0;
    c.showBaseline = c.showPoints = c.smoothLine = false;
    c.barColorMode = BarColorMode::multi;
    c.barColor.reset();
    return c;
}

// A document whose content fields (everything but the look) all differ from the defaults.
ChartConfig distinctContent(ChartKind kind) {
    ChartConfig c = ChartConfig::defaults(kind);
    // These are not content: they are there so that the apply test can show that existing row
    // colours are cleared.
    c.segments[0].colorOverride = red;
    c.segments[1].colorOverride = blue;
    c.segments[1].value2 = "4";
    c.showHeadline = true;
    c.headline = "Umfrage";
    c.showLegend = false;
    c.showSource = true;
    c.source = "Quelle";
    c.buildMode = BuildMode::base;
    c.buildDuration = 4;
    c.holdDuration = 1;
    c.unit = "€";
    c.showValues = false;
    c.barBuild = BarBuildMode::together;
    c.doubleColumns = true;
    c.showBackValues = true;
    c.frontSeriesName = "vorn";
    c.backSeriesName = "hinten";
    c.donutCenter = DonutCenter::custom;
    c.centerText = "Mitte";
    return c;
}
} // namespace

TEST(ChartStyle, CaptureTakesRowColoursOnlyFromItemCharts) {
    struct Case {
        const char* what;
        ChartKind kind;
        BackgroundMode background;
        std::optional<std::vector<RGBColor>> palette;
        // An empty entry leaves that row without an own colour. The list may be shorter than the
        // document's rows but never longer, since it is used to index them.
        std::vector<std::optional<RGBColor>> overrides; // per row, from the first
        std::optional<std::vector<std::string>> expected;
    };
    // As soon as one row of an item chart has its own colour, the capture writes out one colour
    // per row. The three-row pie on black would show #FFFFFF, #EF8A6B, #1E6F6A; the second row's
    // red replaces the middle one. Without row colours the palette is taken as it is, so the
    // column's single blue is not stretched to four entries. Line and area ignore row colours.
    const Case cases[] = {
        {"pie, second row own colour",
         ChartKind::pie,
         BackgroundMode::black,
         std::nullopt,
         {{}, red},
         std::vector<std::string>{"#FFFFFF", "#FF0000", "#1E6F6A"}},
        {"bar on white: automatic colours without white",
         ChartKind::bar,
         BackgroundMode::white,
         std::nullopt,
         {green},
         std::vector<std::string>{"#00FF00", "#EF8A6B", "#3BA99C", "#1E6F6A"}},
        {"donut: own palette repeats for rows without own colour",
         ChartKind::donut,
         BackgroundMode::black,
         std::vector<RGBColor>{red, green},
         {{}, {}, blue},
         std::vector<std::string>{"#FF0000", "#00FF00", "#0000FF"}},
        {"column without own row colours keeps the palette",
         ChartKind::column,
         BackgroundMode::black,
         std::vector<RGBColor>{blue},
         {},
         std::vector<std::string>{"#0000FF"}},
        {"pie without anything own", ChartKind::pie, BackgroundMode::black, std::nullopt, {}, std::nullopt},
        {"line with own row colours takes the palette",
         ChartKind::line,
         BackgroundMode::black,
         std::vector<RGBColor>{green},
         {red, red},
         std::vector<std::string>{"#00FF00"}},
        {"area with own row colours and no palette",
         ChartKind::area,
         BackgroundMode::black,
         std::nullopt,
         {red},
         std::nullopt},
    };
    for (const Case& c : cases) {
        ChartConfig doc = ChartConfig::defaults(c.kind);
        doc.background = c.background;
        doc.palette = c.palette;
        // Rows beyond the end of the list keep their automatic colour, as the last three of the
        // bar case do.
        for (size_t i = 0; i < c.overrides.size(); ++i) doc.segments[i].colorOverride = c.overrides[i];
        EXPECT_EQ(hexes(ChartStyle("X", doc).colors), c.expected) << c.what;
    }
}

TEST(ChartStyle, CaptureCopiesEveryLookFieldUnderAFreshId) {
    // Since no row has an own colour, even this item chart must hand over its palette unchanged,
    // which the comparison of colors below relies on.
    const ChartConfig doc = distinctLook(ChartKind::column);
    const ChartStyle s("  Mein Look  ", doc);
    EXPECT_EQ(s.name, "  Mein Look  "); // used as given; unique names are the caller's business
    EXPECT_TRUE(ChartConfigJSON::isUUIDText(s.id));
    // The id uses upper-case hex digits only, like the row ids of a document.
    EXPECT_EQ(s.id.find_first_of("abcdef"), std::string::npos);
    EXPECT_EQ(s.colors, doc.palette);
    EXPECT_EQ(s.scheme, doc.paletteScheme);
    EXPECT_EQ(s.lineColor, doc.lineColor);
    EXPECT_EQ(s.fontFamily, doc.fontFamily);
    EXPECT_EQ(s.fontStyles, doc.fontStyles);
    EXPECT_EQ(s.outline, doc.outline);
    EXPECT_EQ(s.shadow, doc.shadow);
    EXPECT_EQ(s.background, doc.background);
    EXPECT_EQ(s.customBackground, doc.customBackground);
    EXPECT_EQ(s.gapWidth, doc.gapWidth);
    EXPECT_EQ(s.ringWidth, doc.ringWidth);
    EXPECT_EQ(s.barGap, doc.barGap);
    EXPECT_EQ(s.barCorner, doc.barCorner);
    EXPECT_EQ(s.showBaseline, doc.showBaseline);
    EXPECT_EQ(s.barColorMode, doc.barColorMode);
    EXPECT_EQ(s.barColor, doc.barColor);
    EXPECT_EQ(s.lineWidth, doc.lineWidth);
    EXPECT_EQ(s.showPoints, doc.showPoints);
    EXPECT_EQ(s.smoothLine, doc.smoothLine);
    EXPECT_EQ(s.areaOpacity, doc.areaOpacity);

    ChartStyle again("  Mein Look  ", doc);
    EXPECT_NE(again.id, s.id);
    EXPECT_NE(again, s); // equality includes the id
    // With the ids made equal the two captures match, so nothing but the id varies between
    // captures of the same document.
    again.id = s.id;
    EXPECT_EQ(again, s);
}

TEST(ChartStyle, ApplyLaysTheLookOverEveryKindAndKeepsTheContent) {
    for (ChartKind source : allChartKinds) {
        ChartConfig look = distinctLook(source);
        // The family of this look does not exist, so apply would empty the faces and the capture
        // at the end could not equal the style.
        look.fontStyles = {}; // face names are checked on their own below
        const ChartStyle style("Look", look);
        for (ChartKind target : allChartKinds) {
            const ChartConfig before = distinctContent(target);
            // The copy keeps the row ids, so the content comparison also proves that apply neither
            // replaces nor reorders rows.
            ChartConfig after = before;
            style.apply(after);
            const std::string what = std::string(rawValue(source)) + " over " + std::string(rawValue(target));

            // The kind is part of the content: a style taken from a pie and laid over a line chart
            // leaves it a line chart.
            EXPECT_EQ(contentOf(after), contentOf(before)) << what;
            // The target had two own row colours. Had they stayed, they would hide the colours of
            // the style.
            for (const SegmentInput& row : after.segments) EXPECT_FALSE(row.colorOverride) << what;
            // Captured again, the document gives back the style it was given.
            ChartStyle captured(style.name, after);
            // Every capture gets its own id, so it has to be aligned before the styles can be
            // compared. The colours match for item charts too, because with the row colours gone
            // the capture takes the palette directly.
            captured.id = style.id;
            EXPECT_EQ(captured, style) << what;
        }
    }
}

TEST(ChartStyle, ApplyMakesFacesTheFamilyLacksAutomatic) {
    // Which faces survive depends on the fonts available, so the test fonts have to be in place
    // before the first apply.
    kelvaron::testing::useTestFonts();
    struct Case {
        const char* family;
        FontStyles faces, expected;
    };
    // Face names must match exactly: "bold" fails on its case and "Semibold " on its trailing
    // space, while "Bold" and "Italic" stay. An unknown family loses all four faces, even
    // "Regular", but its name is still written to the document.
    const Case cases[] = {
        {"Source Sans Pro",
         {"Bold", "bold", "Semibold ", "Italic"},
         {"Bold", std::nullopt, std::nullopt, "Italic"}},
        {"Keine Schrift dieses Namens", {"Bold", "Black", "Regular", "Italic"}, {}},
    };
    for (const Case& c : cases) {
        ChartConfig look = ChartConfig::defaults(ChartKind::pie);
        look.fontFamily = c.family;
        look.fontStyles = c.faces;
        const ChartStyle style("Look", look);
        EXPECT_EQ(style.fontStyles, c.faces); // the style keeps them; only the document is cleaned
        ChartConfig doc = ChartConfig::defaults(ChartKind::bar);
        style.apply(doc);
        EXPECT_EQ(doc.fontFamily, c.family);
        EXPECT_EQ(doc.fontStyles, c.expected) << c.family;
    }
}

TEST(ChartStyle, RowColoursOfABarChartBecomeTheLineChartsPalette) {
    ChartConfig bars = ChartConfig::defaults(ChartKind::bar);
    bars.segments[0].colorOverride = red;
    const ChartStyle style("Balken", bars);
    ChartConfig line = ChartConfig::defaults(ChartKind::line);
    style.apply(line);
    // The four-row list on black begins with white; the red of the first row takes that place and
    // the other three colours stay automatic.
    EXPECT_EQ(hexes(line.palette), (std::vector<std::string>{"#FF0000", "#F7C6B4", "#EF8A6B", "#1E6F6A"}));
    // A line chart without a line colour draws its series in the first palette entry, so the
    // colour of the first bar becomes the colour of the line.
    EXPECT_EQ(line.seriesColor(), red);
}

TEST(ChartStyle, BuiltInIsValmoOnTheDefaultLook) {
    const auto styles = ChartStyle::builtIn();
    ASSERT_EQ(styles.size(), 1u);
    const ChartStyle& valmo = styles[0];
    EXPECT_EQ(valmo.name, "valmo");
    EXPECT_EQ(valmo.scheme, "valmo");
    // The style names a scheme and carries no list, so the colours are still chosen by the number
    // of items in the document it is laid over.
    EXPECT_EQ(valmo.colors, std::nullopt);
    EXPECT_EQ(valmo.outline.color.hex(), "#081428");
    EXPECT_EQ(valmo.customBackground.hex(), "#1E2A3A");

    // Every other field is that of the default document.
    ChartStyle expected("valmo", ChartConfig());
    // Only the id, the scheme and two colours are taken over. Any other departure from the default
    // look makes the comparison below fail.
    expected.id = valmo.id;
    expected.scheme = "valmo";
    expected.outline.color = valmo.outline.color;
    expected.customBackground = valmo.customBackground;
    EXPECT_EQ(valmo, expected);
    // The style brings its outline and background colours along without switching them on.
    EXPECT_FALSE(valmo.outline.enabled);
    EXPECT_EQ(valmo.background, BackgroundMode::black);

    EXPECT_NE(ChartStyle::builtIn()[0].id, valmo.id); // made anew on every call
}

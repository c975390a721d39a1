// The chart document's value types: raw values, words, default documents, equality, value text and
// the colour flags.
#include "model/chart_config.h"

#include <gtest/gtest.h>
#include <set>

using namespace kelvaron;

namespace {
// U+202F is the narrow no-break space. valueText puts it between number and unit, so the expected
// texts below need this character and not a plain space.
const std::string kNarrow = "\u202F";

// Drops the row ids on purpose: they are made fresh for each document, so comparing whole rows
// against fixed expectations would fail.
std::vector<std::pair<std::string, std::string>> valuesAndLabels(const ChartConfig& c) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& s : c.segments) out.emplace_back(s.value, s.label);
    return out;
}
} // namespace

TEST(ChartKind, RawValuesGroupsAndWords) {
    struct Case {
        ChartKind kind;
        const char* raw;
        bool circular, bars, line;
        const char* title;
        const char* singular;
        const char* plural;
        const char* section;
        const char* fileWord;
    };
    // The rows stand in the order of allChartKinds, because the loop pairs both lists by index.
    const Case cases[] = {
        {ChartKind::pie, "pie", true, false, false, "Tortendiagramm", "Segment", "Segmente", "Torte",
         "Torte"},
        {ChartKind::donut, "donut", true, false, false, "Ringdiagramm", "Segment", "Segmente", "Ring",
         "Ring"},
        {ChartKind::bar, "bar", false, true, false, "Balkendiagramm", "Balken", "Balken", "Balken", "Balken"},
        {ChartKind::column, "column", false, true, false, "Säulendiagramm", "Säule", "Säulen", "Säulen",
         "Saeulen"},
        {ChartKind::line, "line", false, false, true, "Liniendiagramm", "Punkt", "Punkte", "Linie", "Linie"},
        {ChartKind::area, "area", false, false, true, "Flächendiagramm", "Punkt", "Punkte", "Fläche",
         "Flaeche"},
    };
    // Stops the test before the loop indexes allChartKinds by table position. A kind added to that
    // list without a row here fails at this point.
    ASSERT_EQ(std::size(cases), allChartKinds.size());
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(allChartKinds[i], c.kind);
        EXPECT_EQ(rawValue(c.kind), c.raw);
        EXPECT_EQ(fromRawValue<ChartKind>(c.raw), c.kind);
        EXPECT_EQ(isCircular(c.kind), c.circular);
        EXPECT_EQ(isBars(c.kind), c.bars);
        EXPECT_EQ(isLine(c.kind), c.line);
        const ChartKindWords& w = words(c.kind);
        EXPECT_EQ(w.title, c.title);
        EXPECT_EQ(w.itemSingular, c.singular);
        EXPECT_EQ(w.itemPlural, c.plural);
        EXPECT_EQ(w.section, c.section);
        // The file word spells umlauts in ASCII, so "Säulen" becomes "Saeulen" and "Fläche"
        // becomes "Flaeche". For the other kinds it equals the section word.
        EXPECT_EQ(w.fileWord, c.fileWord);
    }
    // The reverse lookup is exact: no case folding, no trimming.
    for (const char* text : {"Pie", "pie ", "", "pyramid"})
        EXPECT_EQ(fromRawValue<ChartKind>(text), std::nullopt);
}

TEST(SmallEnumerations, RawValuesRoundTrip) {
    EXPECT_EQ(rawValue(CanvasFormat::landscape), "landscape");
    EXPECT_EQ(rawValue(CanvasFormat::portrait), "portrait");
    EXPECT_EQ(fromRawValue<CanvasFormat>("portrait"), CanvasFormat::portrait);
    EXPECT_EQ(rawValue(BuildMode::base), "base");
    EXPECT_EQ(fromRawValue<BuildMode>("fill"), BuildMode::fill);
    EXPECT_EQ(rawValue(BackgroundMode::transparent), "transparent");
    EXPECT_EQ(fromRawValue<BackgroundMode>("custom"), BackgroundMode::custom);
    // An unknown word gives an empty optional, not a default mode, so the caller has to decide
    // what to fall back to.
    EXPECT_EQ(fromRawValue<BackgroundMode>("grey"), std::nullopt);
    EXPECT_EQ(rawValue(BarBuildMode::together), "together");
    EXPECT_EQ(fromRawValue<BarBuildMode>("staggered"), BarBuildMode::staggered);
    EXPECT_EQ(rawValue(BarColorMode::single), "single");
    EXPECT_EQ(fromRawValue<BarColorMode>("multi"), BarColorMode::multi);
    EXPECT_EQ(rawValue(DonutCenter::none), "none");
    EXPECT_EQ(fromRawValue<DonutCenter>("custom"), DonutCenter::custom);
    EXPECT_EQ(rawValue(TextRole::numbers), "numbers");
    EXPECT_EQ(fromRawValue<TextRole>("source"), TextRole::source);
    // The aspect is width divided by height: about 1.78 for landscape and 0.5625 for portrait.
    // Swapping the two sides would exchange the results.
    EXPECT_DOUBLE_EQ(aspect(CanvasFormat::landscape), 1600.0 / 900.0);
    EXPECT_DOUBLE_EQ(aspect(CanvasFormat::portrait), 900.0 / 1600.0);
}

TEST(ChartConfig, DefaultDocument) {
    const ChartConfig c;
    EXPECT_EQ(c.kind, ChartKind::pie);
    // Values are kept as text, not as numbers, so the comparison is on the exact characters.
    EXPECT_EQ(valuesAndLabels(c), (std::vector<std::pair<std::string, std::string>>{
                                      {"60", "Teil 1"}, {"30", "Teil 2"}, {"10", "Teil 3"}}));
    for (const auto& s : c.segments) {
        EXPECT_EQ(s.colorOverride, std::nullopt);
        EXPECT_EQ(s.value2, "");
    }
    EXPECT_EQ(c.customBackground.hex(), "#1C3A3E");
    EXPECT_EQ(c.outline, (OutlineSettings{false, RGBColor::fromHex("#0A2226"), 6.0}));
    // The braces fill the fields by position. Reordering the members of the struct would silently
    // change what this line expects.
    EXPECT_EQ(c.shadow, (ShadowSettings{false, true, true, {0, 0, 0}, 0.5, 24, 10, 90}));
    EXPECT_EQ(c.fontStyles, FontStyles{});
    EXPECT_EQ(c.fontFamily, "Source Sans Pro");
    EXPECT_EQ(c.unit, "%");
    EXPECT_DOUBLE_EQ(c.buildDuration, 2.7);
    EXPECT_DOUBLE_EQ(c.holdDuration, 2.3);
    EXPECT_EQ(c.donutCenter, DonutCenter::first);
    // Tests whether the optionals hold anything, not what they hold: an empty palette list would
    // already count as set and fail here.
    EXPECT_FALSE(c.palette || c.paletteScheme || c.barColor || c.lineColor);
}

TEST(ChartConfig, RowIdsAreFreshUpperCaseUUIDs) {
    std::set<std::string> ids;
    for (int i = 0; i < 20; ++i) {
        for (const auto& s : ChartConfig().segments) {
            // A UUID text has 32 hex digits and 4 hyphens, 36 characters in all. The hyphens sit
            // at the indexes 8, 13, 18 and 23 tested below.
            ASSERT_EQ(s.id.size(), 36u);
            for (size_t k = 0; k < s.id.size(); ++k) {
                const char ch = s.id[k];
                if (k == 8 || k == 13 || k == 18 || k == 23)
                    EXPECT_EQ(ch, '-');
                else
                    EXPECT_TRUE((ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F')) << s.id;
            }
            ids.insert(s.id);
        }
    }
    // Twenty default documents with three rows each make 60 ids. The set drops duplicates, so one
    // repeated id would leave fewer.
    EXPECT_EQ(ids.size(), 60u);
    // Two separately made default documents differ only in their row ids.
    ChartConfig a, b;
    // Row ids take part in equality, so two documents that look alike still compare unequal.
    EXPECT_NE(a, b);
    // Taking over the ids removes the only difference. A field that got a varying default would
    // keep the documents unequal on the next check.
    for (size_t i = 0; i < a.segments.size(); ++i) b.segments[i].id = a.segments[i].id;
    EXPECT_EQ(a, b);
    // The default angle is 90, so one changed number inside a nested settings struct must be
    // enough to break equality.
    b.shadow.angle = 91;
    EXPECT_NE(a, b);
}

TEST(ChartConfig, DefaultsPerKind) {
    const std::vector<std::pair<std::string, std::string>> four{
        {"42", "Teil 1"}, {"35", "Teil 2"}, {"23", "Teil 3"}, {"12", "Teil 4"}};
    for (ChartKind kind : allChartKinds) {
        SCOPED_TRACE(std::string(rawValue(kind)));
        const ChartConfig c = ChartConfig::defaults(kind);
        EXPECT_EQ(c.kind, kind);
        // Circular kinds keep the three rows of the default document; the other kinds get four
        // rows with values of their own.
        if (isCircular(kind))
            EXPECT_EQ(c.segments.size(), 3u);
        else
            EXPECT_EQ(valuesAndLabels(c), four);
        // Everything but kind and rows is the default document.
        ChartConfig expected;
        expected.kind = kind;
        // Copies the row ids along with the rows. Without them the comparison would fail on the
        // fresh ids alone.
        expected.segments = c.segments;
        EXPECT_EQ(c, expected);
    }
}

TEST(ChartConfig, ValueText) {
    struct Case {
        ChartKind kind;
        const char* unit;
        std::string expected;
    };
    // Spaces and tabs are trimmed from both ends of the unit, and a unit that is then empty adds
    // neither a gap nor a sign. Circular kinds ignore the unit and show a percent sign: pie with
    // "€" still gives "12,5", the narrow space and "%".
    const Case cases[] = {
        {ChartKind::bar, " € ", "12,5" + kNarrow + "€"},
        {ChartKind::bar, "\t€\t", "12,5" + kNarrow + "€"},
        {ChartKind::line, "  ", "12,5"},
        {ChartKind::column, "", "12,5"},
        {ChartKind::area, "Mio.\n", "12,5" + kNarrow + "Mio.\n"}, // line breaks stay
        {ChartKind::pie, "€", "12,5" + kNarrow + "%"},
        {ChartKind::donut, "", "12,5" + kNarrow + "%"},
    };
    for (const Case& c : cases) {
        ChartConfig config = ChartConfig::defaults(c.kind);
        config.unit = c.unit;
        EXPECT_EQ(config.valueText("12,5"), c.expected) << rawValue(c.kind) << " unit '" << c.unit << "'";
    }
}

TEST(ChartConfig, SingleColorBarsAndCustomColors) {
    for (ChartKind kind : allChartKinds) {
        ChartConfig c = ChartConfig::defaults(kind);
        c.barColorMode = BarColorMode::single;
        // The single-colour mode can be stored in a document of any kind, but it counts only for
        // bar and column. For a pie the answer stays false.
        EXPECT_EQ(c.isSingleColorBars(), isBars(kind)) << rawValue(kind);
        c.barColorMode = BarColorMode::multi;
        EXPECT_FALSE(c.isSingleColorBars());
    }

    EXPECT_FALSE(ChartConfig().hasCustomColors());
    // Each setter changes one field of a fresh document, so a check that forgets that field fails
    // under the setter's index. The first one sets an empty list: it counts as a custom colour
    // even though baseColor then falls back to the scheme.
    const std::vector<void (*)(ChartConfig&)> setters{
        [](ChartConfig& c) { c.palette = std::vector<RGBColor>{}; },
        [](ChartConfig& c) { c.paletteScheme = "valmo"; },
        [](ChartConfig& c) {
            c.lineColor = RGBColor{1, 0, 0};
        },
        [](ChartConfig& c) {
            c.barColor = RGBColor{1, 0, 0};
        },
        [](ChartConfig& c) {
            // Index 2 is the last of the three default rows, so the search for row colours has to
            // run through to the end.
            c.segments[2].colorOverride = RGBColor{0, 1, 0};
        },
    };
    for (size_t i = 0; i < setters.size(); ++i) {
        ChartConfig c;
        setters[i](c);
        EXPECT_TRUE(c.hasCustomColors()) << "setter " << i;
    }
}

TEST(FontStyles, SubscriptByRole) {
    FontStyles styles;
    // The subscript returns a reference to the role's own field, so a write through it shows up in
    // the named member read below.
    styles[TextRole::numbers] = "Bold";
    styles[TextRole::source] = "Italic";
    EXPECT_EQ(styles.numbers, "Bold");
    EXPECT_EQ(styles.source, "Italic");
    EXPECT_EQ(styles.headline, std::nullopt);
    // Reading through a const reference selects the const overload, which must map the roles to
    // the same fields as the writable one.
    const FontStyles& view = styles;
    EXPECT_EQ(view[TextRole::numbers], "Bold");
    EXPECT_EQ(view[TextRole::labels], std::nullopt);
}

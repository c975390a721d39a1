// RGBColor's text forms and luminance, the two palette schemes and the document's colour rules.
#include "model/chart_config.h"
#include "model/palette.h"
#include "support/threshold_color.h"

#include <cmath>
#include <gtest/gtest.h>
#include <thread>

using namespace kelvaron;

namespace {
// Comparing as text means colours are compared at the 8 bits per channel that hex() keeps, and a
// failed expectation prints readable codes instead of three doubles.
std::vector<std::string> hexes(const std::vector<RGBColor>& colors) {
    std::vector<std::string> out;
    for (const auto& c : colors) out.push_back(c.hex());
    return out;
}
using Hexes = std::vector<std::string>;
} // namespace

// fromHex is the lenient reader: it drops outer spaces and tabs and one leading #, takes a plus
// sign and any digit count, and keeps the low 24 bits, so 1FF0000 gives FF0000. Three digits are
// no shorthand: ABC is 0x000ABC. Text it can't read gives black, the same result as a real 000000.
TEST(RGBColor, FromHex) {
    struct Case {
        const char* text;
        uint32_t rgb;
    };
    const Case cases[] = {
        {"#1C3A3E", 0x1C3A3E},
        {" ff0000 ", 0xFF0000},
        {"\t#00ff00\t", 0x00FF00},
        {"#ABC", 0x000ABC},
        {"#1FF0000", 0xFF0000},
        {"+FF", 0x0000FF},
        {"#+10", 0x000010},
        {"00000000FFFFFF", 0xFFFFFF},
        {"FFFFFFFF", 0xFFFFFF},
        {"100000000", 0},
        {"##FF0000", 0},
        {"", 0},
        {"#", 0},
        {"red", 0},
        {"-1", 0},
        {"FF 00 00", 0},
        {"#FF0000\n", 0},
        {"0xFF", 0},
    };
    for (const Case& c : cases) {
        const RGBColor color = RGBColor::fromHex(c.text);
        // The comparison is exact, so the expected channels come from a division by 255.0 and not
        // from a rounded decimal.
        EXPECT_EQ(color, (RGBColor{((c.rgb >> 16) & 0xFF) / 255.0, ((c.rgb >> 8) & 0xFF) / 255.0,
                                   (c.rgb & 0xFF) / 255.0}))
            << "'" << c.text << "'";
    }
    // Written out in decimal, this checks the channel order without the shifts used above: 0x1C is
    // 28, 0x3A is 58, 0x3E is 62.
    EXPECT_EQ(RGBColor::fromHex("#1C3A3E"), (RGBColor{28 / 255.0, 58 / 255.0, 62 / 255.0}));
}

TEST(RGBColor, HexAndStrictParse) {
    // 0.5 × 255 is 127.5, which rounds up to 128, hex 80.
    EXPECT_EQ((RGBColor{1, 0.5, 0}).hex(), "#FF8000");
    EXPECT_EQ(RGBColor::fromHex("#0a2226").hex(), "#0A2226");
    // Rounding halves to even would give #0002FE here: 0.5 would become 0 and 254.5 would become
    // 254.
    EXPECT_EQ((RGBColor{0.5 / 255, 1.5 / 255, 254.5 / 255}).hex(), "#0102FF"); // halves away from zero
    // Outside 0 … 1 the components are clamped; NaN counts as 0.
    EXPECT_EQ((RGBColor{-0.2, 1.7, std::nan("")}).hex(), "#00FF00");

    // parse wants exactly six hex digits after an optional #. It returns nullopt even for #ABC and
    // +FF0000, forms that fromHex reads, so a caller can tell bad input from black.
    for (const char* bad :
         {"#ABC", "#FF00000", "FF000", "##FF0000", "#GG0000", "", "#FF0000\n", "# FF0000", "+FF0000"})
        EXPECT_EQ(RGBColor::parse(bad), std::nullopt) << bad;
    for (const char* red : {"ff0000", " #Ff0000 ", "\tFF0000"})
        EXPECT_EQ(RGBColor::parse(red), (RGBColor{1, 0, 0})) << red;
}

TEST(RGBColor, LuminanceAndLightBackground) {
    EXPECT_DOUBLE_EQ((RGBColor{1, 1, 1}).luminance(), 1);
    EXPECT_DOUBLE_EQ((RGBColor{0, 0, 0}).luminance(), 0);
    EXPECT_NEAR((RGBColor{1, 0, 0}).luminance(), 0.2126, 1e-12);
    // 0.02 lies in the linear part of the sRGB curve, where a channel is just divided by 12.92.
    // For a grey the three channel weights add up to 1, so that quotient is the luminance.
    EXPECT_NEAR((RGBColor{0.02, 0.02, 0.02}).luminance(), 0.02 / 12.92, 1e-12);

    const RGBColor threshold = kelvaron::testing::luminanceThresholdColor;
    // This must hold exactly, not nearly: the table below uses the colour as the boundary itself,
    // and a luminance slightly off 0.35 would no longer test which side equality falls on.
    ASSERT_EQ(threshold.luminance(), 0.35);
    RGBColor above = threshold; // the next lighter colour: green two steps of the last place up
    above.g = std::nextafter(std::nextafter(above.g, 1.0), 1.0);
    ASSERT_GT(above.luminance(), 0.35);

    struct Case {
        BackgroundMode mode;
        RGBColor custom;
        bool light;
    };
    // In the rows with a fixed mode the custom colour is the opposite of the expected answer,
    // which shows that it is ignored there. Transparent counts as dark.
    const Case cases[] = {
        {BackgroundMode::white, {0, 0, 0}, true},
        {BackgroundMode::black, {1, 1, 1}, false},
        {BackgroundMode::transparent, {1, 1, 1}, false},
        {BackgroundMode::custom, RGBColor::fromHex("#1C3A3E"), false},
        {BackgroundMode::custom, RGBColor::fromHex("#F0F0F0"), true},
        {BackgroundMode::custom, threshold, false}, // exactly at the threshold counts as dark
        {BackgroundMode::custom, above, true},
    };
    for (const Case& k : cases) {
        ChartConfig config;
        config.background = k.mode;
        config.customBackground = k.custom;
        EXPECT_EQ(config.isLightBackground(), k.light) << rawValue(k.mode) << " " << k.custom.hex();
    }
}

TEST(Palette, Schemes) {
    ASSERT_EQ(Palette::schemes().size(), 2u);
    // Addresses are compared, not contents: the accessors have to hand out the same objects each
    // time, and the lookups at the end of this test rely on that too.
    EXPECT_EQ(&Palette::schemes()[0], &Palette::petrol());
    EXPECT_EQ(&Palette::schemes()[1], &Palette::valmo());
    EXPECT_EQ(Palette::standardID, "petrol");

    const PaletteScheme& p = Palette::petrol();
    EXPECT_EQ(p.id, "petrol");
    EXPECT_EQ(p.name, "Petrol & Koralle");
    EXPECT_EQ(p.lightText, "#123F45");
    EXPECT_EQ(p.outline, "#0A2226");
    EXPECT_EQ(p.customBackground, "#1C3A3E");
    const PaletteScheme& v = Palette::valmo();
    EXPECT_EQ(v.id, "valmo");
    EXPECT_EQ(v.name, "valmo");
    EXPECT_EQ(v.lightText, "#14315B");
    EXPECT_EQ(v.outline, "#081428");
    EXPECT_EQ(v.customBackground, "#1E2A3A");

    // Every list has its count of upper-case hex colours and starts with white; the ends of both tables.
    for (const PaletteScheme& s : Palette::schemes()) {
        // Ten lists cover the counts 2 to 11, one list per count. Counts just outside that range
        // give a null pointer, so a caller has to handle them before dereferencing.
        ASSERT_EQ(s.table.size(), 10u);
        EXPECT_EQ(s.list(1), nullptr);
        EXPECT_EQ(s.list(12), nullptr);
        for (int n = 2; n <= 11; ++n) {
            const auto* list = s.list(n);
            ASSERT_NE(list, nullptr);
            ASSERT_EQ(list->size(), static_cast<size_t>(n)) << s.id << " " << n;
            EXPECT_EQ(list->front(), "#FFFFFF");
            // The round trip returns the same text only for a # followed by six upper-case digits.
            // An unreadable entry makes value() throw, which fails the test.
            for (auto hex : *list) EXPECT_EQ(RGBColor::parse(hex).value().hex(), hex);
        }
    }
    EXPECT_EQ(std::vector<std::string_view>(*p.list(7)),
              (std::vector<std::string_view>{"#FFFFFF", "#F7C6B4", "#EF8A6B", "#B9553E", "#3BA99C", "#1E6F6A",
                                             "#123F45"}));
    EXPECT_EQ(std::vector<std::string_view>(*v.list(8)),
              (std::vector<std::string_view>{"#FFFFFF", "#D3E5FA", "#A8CBF4", "#7EB1EC", "#5593E0", "#3478D4",
                                             "#2052A0", "#14315B"}));

    // A missing, empty or unknown id gives petrol instead of an error. Ids are not trimmed, so
    // valmo with a leading blank falls back as well.
    EXPECT_EQ(&Palette::scheme(std::nullopt), &p);
    EXPECT_EQ(&Palette::scheme("PETROL"), &p);
    EXPECT_EQ(&Palette::scheme("x"), &p);
    EXPECT_EQ(&Palette::scheme(""), &p);
    EXPECT_EQ(&Palette::scheme("valmo"), &v);
    EXPECT_EQ(&Palette::scheme(" valmo"), &p);
}

TEST(Palette, Colors) {
    struct Case {
        int count;
        bool light;
        std::optional<std::string_view> scheme;
        Hexes expected;
    };
    // On dark the list for the count is used as it is. On light the list for one more is used
    // without its leading white: 3 takes the list for 4 and drops #FFFFFF. Past the longest list
    // the last colour repeats, so 12 on dark ends in #123F45 twice more, and 11 on light repeats
    // its last colour once. Counts of zero or less give an empty list.
    const Case cases[] = {
        {3, false, std::nullopt, {"#FFFFFF", "#EF8A6B", "#1E6F6A"}},
        {3, true, std::nullopt, {"#F7C6B4", "#EF8A6B", "#1E6F6A"}},
        {12,
         false,
         "petrol",
         {"#FFFFFF", "#F7C6B4", "#EF8A6B", "#B9553E", "#6E2C22", "#B5E3D9", "#5FBFB0", "#2A8C82", "#1B5F5C",
          "#123F45", "#123F45", "#123F45"}},
        {1, false, std::nullopt, {"#FFFFFF"}},
        {1, true, std::nullopt, {"#EF8A6B"}}, // the list for 3 without white, cut to one
        {0, false, std::nullopt, {}},
        {-4, true, std::nullopt, {}},
        {10,
         true,
         "valmo",
         {"#DCEBFB", "#BAD8F7", "#97C2F2", "#76ACEB", "#5592E0", "#3478D4", "#2A62BA", "#20488C", "#1A3E73",
          "#14315B"}},
        {10,
         false,
         "valmo",
         {"#FFFFFF", "#D9E9FB", "#B3D4F7", "#8DBDF0", "#6FA8EA", "#4D8CDE", "#3478D4", "#2A62BA", "#20488C",
          "#14315B"}},
        {11,
         true,
         "valmo",
         {"#DCEBFB", "#BAD8F7", "#97C2F2", "#76ACEB", "#5592E0", "#3478D4", "#2A62BA", "#20488C", "#1A3E73",
          "#14315B", "#14315B"}},
        {2, true, "unknown", {"#EF8A6B", "#1E6F6A"}},
        {5, true, "valmo", {"#B3D4F7", "#6FA8EA", "#3478D4", "#2052A0", "#14315B"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hexes(Palette::colors(c.count, c.light, c.scheme)), c.expected)
            << c.count << (c.light ? " light " : " dark ") << c.scheme.value_or("none");
    }
}

TEST(ChartConfig, BaseColor) {
    ChartConfig own;
    own.palette = std::vector<RGBColor>{RGBColor::fromHex("#112233"), RGBColor::fromHex("#445566")};
    // An own palette wraps around and pays no heed to the item count: index 3 of two colours is 3
    // % 2 = 1, the second one.
    EXPECT_EQ(own.baseColor(3, 5).hex(), "#445566");
    EXPECT_EQ(own.baseColor(0, 100).hex(), "#112233");
    own.background = BackgroundMode::white; // the own list ignores the background
    EXPECT_EQ(own.baseColor(2, 2).hex(), "#112233");

    ChartConfig dark;
    // A scheme colour does not wrap. An index past the end takes the last item, so 4 of 2 reads
    // index 1.
    EXPECT_EQ(dark.baseColor(4, 2).hex(), "#1E6F6A");
    EXPECT_EQ(dark.baseColor(0, 3).hex(), "#FFFFFF");
    EXPECT_EQ(dark.baseColor(14, 12).hex(), "#123F45");
    // Counts above 11 share the list for 11, and index 5 is its sixth colour.
    EXPECT_EQ(dark.baseColor(5, 1'000'000'000).hex(), "#B5E3D9"); // no list of a billion colours is built
    // No items still gives a colour, white, and a negative index is treated as 0.
    EXPECT_EQ(dark.baseColor(0, 0).hex(), "#FFFFFF");
    EXPECT_EQ(dark.baseColor(-1, 3).hex(), "#FFFFFF");
    dark.palette = std::vector<RGBColor>{}; // an empty own list falls back to the scheme
    dark.paletteScheme = "valmo";
    EXPECT_EQ(dark.baseColor(1, 3).hex(), "#6FA8EA");

    ChartConfig light;
    light.background = BackgroundMode::white;
    EXPECT_EQ(light.baseColor(0, 3).hex(), "#F7C6B4");
    // Every dark-background item colour equals the matching entry of Palette::colors.
    for (int n = 0; n <= 13; ++n) {
        const auto list = Palette::colors(n, false, std::nullopt);
        // The index runs two past the end to cover the clamping, and n reaches 13 to cover counts
        // beyond the longest list.
        for (int i = 0; i < n + 2; ++i) {
            // An empty list has no last entry to clamp to, hence the separate white for n = 0.
            const RGBColor expected =
                n == 0 ? RGBColor{1, 1, 1} : list[static_cast<size_t>(std::min(i, n - 1))];
            EXPECT_EQ(ChartConfig().baseColor(i, n), expected) << i << " of " << n;
        }
    }
}

TEST(ChartConfig, SeriesColor) {
    ChartConfig area = ChartConfig::defaults(ChartKind::area);
    EXPECT_EQ(area.seriesColor().hex(), "#EF8A6B");
    area.background = BackgroundMode::white;
    EXPECT_EQ(area.seriesColor().hex(), "#EF8A6B"); // second colour of the list for 4 without white
    // Each step here outranks the one before: the first colour of an own palette beats the scheme,
    // and a line colour set afterwards beats the palette.
    area.palette = std::vector<RGBColor>{RGBColor::fromHex("#010203"), RGBColor::fromHex("#040506")};
    EXPECT_EQ(area.seriesColor().hex(), "#010203");
    area.lineColor = RGBColor::fromHex("#ABCDEF");
    EXPECT_EQ(area.seriesColor().hex(), "#ABCDEF");

    ChartConfig line = ChartConfig::defaults(ChartKind::line);
    EXPECT_EQ(line.seriesColor().hex(), "#FFFFFF");
    line.background = BackgroundMode::white;
    EXPECT_EQ(line.seriesColor().hex(), "#F7C6B4");
    line.segments.resize(1); // at least the two-colour list: on light its list for 3 without white
    EXPECT_EQ(line.seriesColor().hex(), "#EF8A6B");
    line.paletteScheme = "valmo";
    // With no segments at all the two-colour minimum still applies, so this is the first entry of
    // valmo's list for 3 after white.
    line.segments.clear();
    EXPECT_EQ(line.seriesColor().hex(), "#6FA8EA");
}

TEST(Palette, FirstUseFromManyThreads) {
    // Each test runs in its own process under CTest, so this really is the tables' first use.
    std::vector<std::thread> threads;
    // The vector gets its full size before any thread starts. Each thread then writes only its own
    // element and nothing reallocates, so no lock is needed.
    std::vector<std::string> seen(8);
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back(
            [&seen, i] { seen[i] = hexes(Palette::colors(10, i % 2 == 1, "valmo")).back(); });
    // Joining comes before the reads below, and a thread destroyed while still joinable would end
    // the process. Odd indexes asked for the light list, even ones for the dark; both end in the
    // same colour.
    for (auto& t : threads) t.join();
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], "#14315B");
}

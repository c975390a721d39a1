// Builds the self-test's sample documents.
#include "export/self_test_cases.h"

#include "model/chart_style.h"
#include "model/style_file.h"
#include "render/fonts.h"

#include <utility>

namespace kelvaron::SelfTest {

namespace {

using Rows = std::vector<std::pair<std::string, std::string>>;

// The values are passed on as text with a decimal comma; the parsed rows come later from
// validate().
std::vector<SegmentInput> rows(const Rows& list) {
    std::vector<SegmentInput> result;
    result.reserve(list.size());
    for (const auto& [value, label] : list) result.push_back(SegmentInput::make(value, label));
    return result;
}

// Ten rows in falling order that add up to exactly 100, with long and short labels mixed.
const Rows kRowsZ = {{"18,5", "Erneuerbare Energien gesamt"},
                     {"15", "Erdgas"},
                     {"12", "Braunkohle"},
                     {"11", "Steinkohle"},
                     {"10", "Kernenergie"},
                     {"9,5", "Mineralöl"},
                     {"8", "Wasserkraft"},
                     {"7", "Biomasse"},
                     {"6", "Sonstige Energieträger"},
                     {"3", "Import"}};
// Covers a value with two decimals and one of 0. The sum is 96.75 and not 100.
const Rows kRowsT = {{"38,5", "Erneuerbare Energien gesamt"},
                     {"24", "Erdgas"},
                     {"17", "Braunkohle"},
                     {"12,25", "Steinkohle"},
                     {"5", "Kernenergie"},
                     {"0", "Import"}};
// The values dip twice, from 18,5 to 15 and from 31 to 29,5, so the smoothed line has turns to
// follow and not just a rise.
const Rows kRowsL = {{"12", "2019"}, {"18,5", "2020"}, {"15", "2021"}, {"27", "2022"},
                     {"31", "2023"}, {"29,5", "2024"}, {"40", "2025"}};

void headline(ChartConfig& c, std::string text) {
    c.showHeadline = true;
    c.headline = std::move(text);
}

void source(ChartConfig& c, std::string text) {
    c.showSource = true;
    c.source = std::move(text);
}

void outlineAndShadow(ChartConfig& c) {
    c.outline.enabled = true;
    c.shadow.enabled = true;
}

bool hasFamily(std::string_view name) {
    return Fonts::family(name).has_value();
}

// Labels count from 1: {"20", "19"} becomes 20 with Teil 1 and 19 with Teil 2.
std::vector<SegmentInput> numbered(const std::vector<std::string>& values) {
    Rows list;
    for (size_t i = 0; i < values.size(); ++i) list.emplace_back(values[i], "Teil " + std::to_string(i + 1));
    return rows(list);
}

} // namespace

// The list is built anew on each call and depends on the installed fonts. Order and names are used
// elsewhere: the video cases take the samples at positions 0, 1, 3 and 6 and look for others by
// the end of their name, and the names become picture file names. Add new samples after the first
// seven and keep the name endings.
std::vector<Sample> cases() {
    std::vector<Sample> out;
    // The configuration is taken by value, so the caller can go on changing its own copy. The
    // returned reference holds only until the next add, as the vector may move its elements when
    // it grows.
    auto add = [&](std::string name, ChartConfig c) -> const ChartConfig& {
        out.push_back({std::move(name), std::move(c)});
        return out.back().config;
    };

    // Pie samples.
    add("01_standard", ChartConfig());
    // Kept outside a block because the outlined pie and the font samples start from copies of it.
    ChartConfig tenRows;
    tenRows.segments = rows(kRowsZ);
    headline(tenRows, "Strommix 2026");
    source(tenRows, "Quelle: Beispieldaten");
    add("02_zehn_segmente", tenRows);
    {
        ChartConfig c;
        c.background = BackgroundMode::white;
        headline(c, "Heller Hintergrund");
        add("03_weiss", c);
    }
    ChartConfig outlined = tenRows;
    outlineAndShadow(outlined);
    outlined.background = BackgroundMode::custom;
    outlined.customBackground = RGBColor::fromHex("#3A4A5E");
    add("04_kontur_schatten", outlined);
    {
        ChartConfig c;
        c.buildMode = BuildMode::base;
        c.segments = rows({{"27,1", "Teil A"}, {"42,9", "Teil B"}, {"30", "Teil C"}});
        add("05_grundflaeche", c);
    }
    {
        ChartConfig c;
        c.showLegend = false;
        headline(c, "Ohne Legende");
        source(c, "Quelle: Test");
        add("06_ohne_legende", c);
    }
    {
        ChartConfig c;
        c.background = BackgroundMode::transparent;
        c.shadow.enabled = true;
        add("07_transparent", c);
    }
    ChartConfig centre;
    centre.segments = numbered({"20", "19", "18", "17", "16", "10"});
    centre.background = BackgroundMode::white;
    centre.shadow.enabled = true;
    add("08_mittelpunkt", centre);
    {
        ChartConfig c = centre;
        // Replaces only the rows; the white background and the shadow come from the copy. The sum
        // is again 100, now with a smallest slice of 3.
        c.segments = numbered({"40", "30", "17", "10", "3"});
        add("09_mittelpunkt_3prozent", c);
    }

    // Font samples, only for families this machine has.
    const char* families[] = {"Georgia", "Helvetica Neue", "Avenir Next", "Futura"};
    for (int i = 0; i < 4; ++i) {
        std::string family = families[i];
        // The number in the name comes from the position in the list, so a missing family leaves a
        // gap and the others keep their names: Futura is 13 with or without Georgia.
        if (!hasFamily(family)) continue;
        ChartConfig c = tenRows;
        c.fontFamily = family;
        headline(c, "Schrift: " + family);
        std::string name = "1" + std::to_string(i) + "_schrift_" + family;
        // Spaces become underscores because the name goes into a file name: Helvetica Neue gives
        // 11_schrift_Helvetica_Neue.
        for (char& ch : name)
            if (ch == ' ') ch = '_';
        add(name, c);
    }
    if (hasFamily("Avenir Next")) {
        ChartConfig c = tenRows;
        c.fontFamily = "Avenir Next";
        c.fontStyles = {"Heavy", "Ultra Light", "Italic", "Medium"};
        headline(c, "Schnitte: Heavy, Ultra Light, Italic");
        add("14_schnitte_avenir", c);
    }
    {
        // No family check here: fontFamily keeps its default and only the faces are named.
        ChartConfig c;
        c.fontStyles = {"Regular", "Regular", "Bold", "Bold"};
        headline(c, "Source Sans: Schnitte getauscht");
        add("15_schnitte_sourcesans", c);
    }

    // Bar and column samples.
    const std::string georgiaOrDefault = hasFamily("Georgia") ? "Georgia" : "Source Sans Pro";
    struct BarKind {
        ChartKind kind;
        const char* word;
        int base;
    };
    // Bars take the numbers 20 to 23 and columns 25 to 28. The video cases look for names ending
    // in balken_texte and saeulen_zehn, so word and suffix must stay together.
    for (BarKind bk : {BarKind{ChartKind::bar, "balken", 20}, BarKind{ChartKind::column, "saeulen", 25}}) {
        auto name = [&](int k, const char* suffix) {
            return std::to_string(bk.base + k) + "_" + bk.word + suffix;
        };
        add(name(0, "_standard"), ChartConfig::defaults(bk.kind));
        ChartConfig texts = ChartConfig::defaults(bk.kind);
        texts.segments = rows(kRowsT);
        headline(texts, "Strommix 2026 in Prozent");
        source(texts, "Quelle: Beispieldaten");
        add(name(1, "_texte"), texts);
        ChartConfig white = texts;
        outlineAndShadow(white);
        white.background = BackgroundMode::white;
        white.barBuild = BarBuildMode::together;
        white.unit = "Mio. €";
        white.fontFamily = georgiaOrDefault;
        add(name(2, "_kontur_weiss"), white);
        ChartConfig ten = ChartConfig::defaults(bk.kind);
        // Ten rows from 7 to 70, labelled Jahr 2017 to Jahr 2026.
        Rows list;
        for (int i = 1; i <= 10; ++i)
            list.emplace_back(std::to_string(7 * i), "Jahr " + std::to_string(2016 + i));
        ten.segments = rows(list);
        // The legend is on for columns and off for bars, so the two charts differ in that as well.
        ten.showLegend = bk.kind == ChartKind::column;
        ten.unit = "";
        ten.barGap = 0.15;
        ten.barCorner = 0;
        ten.background = BackgroundMode::transparent;
        add(name(3, "_zehn"), ten);
    }

    // Colour and double-column samples.
    {
        ChartConfig c = ChartConfig::defaults(ChartKind::column);
        c.barColorMode = BarColorMode::single;
        add("29a_saeulen_einfarbig", c);
    }
    {
        ChartConfig c = ChartConfig::defaults(ChartKind::bar);
        c.barColorMode = BarColorMode::single;
        c.barColor = RGBColor::fromHex("#E8B04A");
        add("29b_balken_einfarbig_eigen", c);
    }
    ChartConfig doubled = ChartConfig::defaults(ChartKind::column);
    doubled.doubleColumns = true;
    doubled.showBackValues = true;
    const char* backValues[] = {"38", "40", "19", "12"};
    // Stops at whichever ends first, the default rows or the four values, so a change of the
    // defaults cannot run past either.
    for (size_t i = 0; i < doubled.segments.size() && i < 4; ++i) doubled.segments[i].value2 = backValues[i];
    doubled.frontSeriesName = "2026";
    doubled.backSeriesName = "2025";
    headline(doubled, "Doppelsäulen mit Vorjahr");
    add("29c_doppelsaeulen", doubled);
    {
        ChartConfig c = doubled;
        c.background = BackgroundMode::white;
        c.outline.enabled = true;
        c.barColorMode = BarColorMode::single;
        // One column without a value for the previous year, beside others that have one. The index
        // needs a default column chart of at least three rows.
        c.segments[2].value2 = "";
        add("29d_doppelsaeulen_weiss_einfarbig", c);
    }
    {
        ChartConfig c = doubled;
        c.background = BackgroundMode::transparent;
        c.showBackValues = false;
        c.frontSeriesName = "";
        c.backSeriesName = "";
        add("29e_doppelsaeulen_transparent", c);
    }

    // Donut samples.
    add("30_ring_standard", ChartConfig::defaults(ChartKind::donut));
    {
        ChartConfig c = ChartConfig::defaults(ChartKind::donut);
        c.segments = rows(kRowsZ);
        headline(c, "Strommix 2026");
        source(c, "Quelle: Beispieldaten");
        add("31_ring_zehn", c);
    }
    {
        ChartConfig c = ChartConfig::defaults(ChartKind::donut);
        outlineAndShadow(c);
        c.background = BackgroundMode::white;
        c.donutCenter = DonutCenter::custom;
        c.centerText = "2026";
        c.ringWidth = 0.3;
        add("32_ring_kontur_weiss", c);
    }
    {
        ChartConfig c = ChartConfig::defaults(ChartKind::donut);
        c.showLegend = false;
        c.buildMode = BuildMode::base;
        headline(c, "Ohne Legende, Grundfläche");
        add("33_ring_ohne_legende", c);
    }

    // Line and area samples.
    struct LineKind {
        ChartKind kind;
        const char* word;
        int base;
    };
    // Lines take the numbers 40 to 43 and areas 45 to 48. Two videos rely on the endings
    // linie_texte and flaeche_ohne_punkte_transparent.
    for (LineKind lk : {LineKind{ChartKind::line, "linie", 40}, LineKind{ChartKind::area, "flaeche", 45}}) {
        auto name = [&](int k, const char* suffix) {
            return std::to_string(lk.base + k) + "_" + lk.word + suffix;
        };
        add(name(0, "_standard"), ChartConfig::defaults(lk.kind));
        ChartConfig texts = ChartConfig::defaults(lk.kind);
        texts.segments = rows(kRowsL);
        headline(texts, "Umsatz in Mio. €");
        texts.unit = "";
        source(texts, "Quelle: Beispieldaten");
        add(name(1, "_texte"), texts);
        ChartConfig smooth = texts;
        outlineAndShadow(smooth);
        smooth.background = BackgroundMode::white;
        smooth.smoothLine = true;
        smooth.lineColor = RGBColor::fromHex("#3478D4");
        add(name(2, "_kontur_weiss_glatt"), smooth);
        ChartConfig bare = texts;
        // Points and values are off and the line is 14 wide, on the transparent background that
        // the area's alpha video shows.
        bare.showPoints = false;
        bare.showValues = false;
        bare.background = BackgroundMode::transparent;
        bare.lineWidth = 14;
        add(name(3, "_ohne_punkte_transparent"), bare);
    }

    // Style transfer: the look of the outlined pie (one row with its own colour) goes through a
    // style file and onto a line and a column chart. If either step fails the list ends here.
    ChartConfig look = outlined;
    // The first row exists because the outlined pie carries the ten rows. Sample 04 stays as it
    // was, since look is a copy.
    look.segments[0].colorOverride = RGBColor::fromHex("#E8B04A");
    look.fontFamily = georgiaOrDefault;
    std::optional<ChartStyle> transferred;
    try {
        // The round trip happens in memory, so samples 50 and 51 carry just what survives
        // encoding.
        transferred = StyleCodec::decode(StyleCodec::encode(ChartStyle("Test", look)), "Test.json");
    } catch (const std::exception&) {
        return out;
    }
    {
        ChartConfig c = ChartConfig::defaults(ChartKind::line);
        c.segments = rows(kRowsL);
        headline(c, "Vorlage aus der Torte");
        // Applied last, over a configuration that already has its rows and headline.
        transferred->apply(c);
        add("50_vorlage_auf_linie", c);
    }
    {
        ChartConfig c = ChartConfig::defaults(ChartKind::column);
        transferred->apply(c);
        add("51_vorlage_auf_saeulen", c);
    }

    return out;
}

// Builds the whole list for one look-up and returns a copy, because the list ends with the loop.
// The name must match exactly; a font sample whose family is not installed gives nullopt like an
// unknown name.
std::optional<Sample> sample(std::string_view name) {
    for (auto& s : cases())
        if (s.name == name) return s;
    return std::nullopt;
}

} // namespace kelvaron::SelfTest

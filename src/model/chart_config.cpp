// The chart document: raw values and words of the small enumerations, the default documents, the
// value text and the colour rules of chart items.
#include "model/chart_config.h"

#include "model/palette.h"
#include "model/text_trim.h"
#include "model/uuid_text.h"

#include <algorithm>

namespace kelvaron {

namespace {
// allCases of the enumerations whose lists the header does not publish; the reverse lookup of
// raw values walks these.
constexpr std::array allBuildModes{BuildMode::fill, BuildMode::base};
// The reverse lookup finds just what these lists hold. An enumerator added to its enumeration and
// to rawValue but not here would still yield a text, yet fromRawValue would answer nullopt for
// that same text.
constexpr std::array allBackgroundModes{BackgroundMode::black, BackgroundMode::white, BackgroundMode::custom,
                                        BackgroundMode::transparent};
constexpr std::array allBarBuildModes{BarBuildMode::staggered, BarBuildMode::together};
constexpr std::array allBarColorModes{BarColorMode::multi, BarColorMode::single};
constexpr std::array allDonutCenters{DonutCenter::none, DonutCenter::first, DonutCenter::custom};
constexpr std::array allTextRoles{TextRole::headline, TextRole::numbers, TextRole::labels, TextRole::source};

// The list is chosen at compile time. The last branch serves TextRole; another enumeration that
// reaches it fails to compile in fromRawValue, since a TextRole does not convert to a different
// enum class.
template <typename E> constexpr const auto& casesOf() {
    if constexpr (std::is_same_v<E, ChartKind>)
        return allChartKinds;
    else if constexpr (std::is_same_v<E, CanvasFormat>)
        return allCanvasFormats;
    else if constexpr (std::is_same_v<E, BuildMode>)
        return allBuildModes;
    else if constexpr (std::is_same_v<E, BackgroundMode>)
        return allBackgroundModes;
    else if constexpr (std::is_same_v<E, BarBuildMode>)
        return allBarBuildModes;
    else if constexpr (std::is_same_v<E, BarColorMode>)
        return allBarColorModes;
    else if constexpr (std::is_same_v<E, DonutCenter>)
        return allDonutCenters;
    else
        return allTextRoles;
}

// Each call makes new row ids, and ids take part in the comparison of segments, so two default
// documents built separately compare unequal.
std::vector<SegmentInput> rows(std::initializer_list<std::pair<const char*, const char*>> values) {
    std::vector<SegmentInput> result;
    for (const auto& [value, label] : values) result.push_back(SegmentInput::make(value, label));
    return result;
}
} // namespace

std::string_view rawValue(ChartKind v) {
    switch (v) {
    case ChartKind::pie:
        return "pie";
    case ChartKind::donut:
        return "donut";
    case ChartKind::bar:
        return "bar";
    case ChartKind::column:
        return "column";
    case ChartKind::line:
        return "line";
    case ChartKind::area:
        return "area";
    }
    // Reached only by a value outside the enumeration, for instance one cast from an integer. The
    // switch has no default label, which lets the compiler warn when a new kind lacks its case.
    return "pie";
}

std::string_view rawValue(CanvasFormat v) {
    return v == CanvasFormat::portrait ? "portrait" : "landscape";
}
std::string_view rawValue(BuildMode v) {
    return v == BuildMode::base ? "base" : "fill";
}

std::string_view rawValue(BackgroundMode v) {
    switch (v) {
    case BackgroundMode::black:
        return "black";
    case BackgroundMode::white:
        return "white";
    case BackgroundMode::custom:
        return "custom";
    case BackgroundMode::transparent:
        return "transparent";
    }
    return "black";
}

std::string_view rawValue(BarBuildMode v) {
    return v == BarBuildMode::together ? "together" : "staggered";
}
std::string_view rawValue(BarColorMode v) {
    return v == BarColorMode::single ? "single" : "multi";
}

std::string_view rawValue(DonutCenter v) {
    switch (v) {
    case DonutCenter::none:
        return "none";
    case DonutCenter::first:
        return "first";
    case DonutCenter::custom:
        return "custom";
    }
    // The fallback is the default of ChartConfig::donutCenter, not the first enumerator.
    return "first";
}

std::string_view rawValue(TextRole v) {
    switch (v) {
    case TextRole::headline:
        return "headline";
    case TextRole::numbers:
        return "numbers";
    case TextRole::labels:
        return "labels";
    case TextRole::source:
        return "source";
    }
    return "headline";
}

// Searches through rawValue itself, so both directions share one spelling. The match is exact and
// case-sensitive: "pie" gives ChartKind::pie, while "Pie" or an empty text gives nullopt.
template <typename E> std::optional<E> fromRawValue(std::string_view text) {
    for (E value : casesOf<E>())
        if (rawValue(value) == text) return value;
    return std::nullopt;
}

// The header only declares the template, so other source files link against these instantiations.
// A new enumeration needs a line here as well as a list and a branch in casesOf.
template std::optional<ChartKind> fromRawValue<ChartKind>(std::string_view);
template std::optional<CanvasFormat> fromRawValue<CanvasFormat>(std::string_view);
template std::optional<BuildMode> fromRawValue<BuildMode>(std::string_view);
template std::optional<BackgroundMode> fromRawValue<BackgroundMode>(std::string_view);
template std::optional<BarBuildMode> fromRawValue<BarBuildMode>(std::string_view);
template std::optional<BarColorMode> fromRawValue<BarColorMode>(std::string_view);
template std::optional<DonutCenter> fromRawValue<DonutCenter>(std::string_view);
template std::optional<TextRole> fromRawValue<TextRole>(std::string_view);

bool isCircular(ChartKind k) {
    return k == ChartKind::pie || k == ChartKind::donut;
}
bool isBars(ChartKind k) {
    return k == ChartKind::bar || k == ChartKind::column;
}
bool isLine(ChartKind k) {
    return k == ChartKind::line || k == ChartKind::area;
}

const ChartKindWords& words(ChartKind k) {
    // Indexed by the enumerator's number, so the rows must keep the order of ChartKind. The last
    // column spells umlauts out, "Saeulen" beside "Säulen".
    static constexpr ChartKindWords table[] = {
        {"Tortendiagramm", "Segment", "Segmente", "Torte", "Torte"},
        {"Ringdiagramm", "Segment", "Segmente", "Ring", "Ring"},
        {"Balkendiagramm", "Balken", "Balken", "Balken", "Balken"},
        {"Säulendiagramm", "Säule", "Säulen", "Säulen", "Saeulen"},
        {"Liniendiagramm", "Punkt", "Punkte", "Linie", "Linie"},
        {"Flächendiagramm", "Punkt", "Punkte", "Fläche", "Flaeche"},
    };
    // A negative value becomes a huge size_t here, so the single upper bound check below sends it
    // to row 0 too.
    const auto index = static_cast<size_t>(k);
    return table[index < std::size(table) ? index : 0];
}

double aspect(CanvasFormat f) {
    return f == CanvasFormat::portrait ? 900.0 / 1600.0 : 1600.0 / 900.0;
}

SegmentInput SegmentInput::make(std::string value, std::string label) {
    // Positional initialisation: the order must follow the fields of SegmentInput. Several of them
    // are strings, so swapping two would still compile.
    return SegmentInput{newUUIDText(), std::move(value), std::move(label), std::nullopt, ""};
}

std::optional<std::string>& FontStyles::operator[](TextRole role) {
    switch (role) {
    case TextRole::headline:
        return headline;
    case TextRole::numbers:
        return numbers;
    case TextRole::labels:
        return labels;
    case TextRole::source:
        return source;
    }
    return headline;
}

const std::optional<std::string>& FontStyles::operator[](TextRole role) const {
    // Borrows the selection of the non-const overload, which must therefore go on modifying
    // nothing; the result is const again for the caller.
    return const_cast<FontStyles&>(*this)[role];
}

ChartConfig::ChartConfig()
    : segments(rows({{"60", "Teil 1"}, {"30", "Teil 2"}, {"10", "Teil 3"}})),
      customBackground(RGBColor::fromHex(Palette::scheme(std::nullopt).customBackground)) {
    outline.color = RGBColor::fromHex(Palette::scheme(std::nullopt).outline);
}

ChartConfig ChartConfig::defaults(ChartKind kind) {
    ChartConfig config;
    config.kind = kind;
    // The circular kinds keep the constructor's rows, which add up to 100. The four rows here add
    // up to 112, as bars and lines need not form a whole.
    if (!isCircular(kind))
        config.segments = rows({{"42", "Teil 1"}, {"35", "Teil 2"}, {"23", "Teil 3"}, {"12", "Teil 4"}});
    return config;
}

// For pie and donut the stored unit is ignored: "42" becomes "42", U+202F, "%". For other kinds a
// blank unit returns the text alone, without a dangling space. U+202F does not break, so number
// and unit stay on one line.
std::string ChartConfig::valueText(std::string_view text) const {
    const std::string_view shownUnit = isCircular(kind) ? std::string_view("%") : trimBlanks(unit);
    std::string result(text);
    if (shownUnit.empty()) return result;
    result += "\u202F";
    result += shownUnit;
    return result;
}

bool ChartConfig::isSingleColorBars() const {
    return isBars(kind) && barColorMode == BarColorMode::single;
}

// Tests presence alone, whatever the chart kind: a lineColor left in a pie document counts too.
bool ChartConfig::hasCustomColors() const {
    return palette || paletteScheme || lineColor || barColor ||
           std::any_of(segments.begin(), segments.end(),
                       [](const SegmentInput& s) { return s.colorOverride.has_value(); });
}

bool ChartConfig::isLightBackground() const {
    return background == BackgroundMode::white ||
           (background == BackgroundMode::custom && customBackground.luminance() > 0.35);
}

RGBColor ChartConfig::baseColor(int at, int count) const {
    // Callers pass at ≥ 0; a negative index is read as 0 (palette: counted from the end) rather than
    // reaching outside the list.
    if (palette && !palette->empty()) {
        const int k = static_cast<int>(palette->size());
        // The second modulo handles negative remainders. With three colours, at = 4 gives 1, and
        // at = -1 gives (-1 + 3) % 3 = 2, the last colour.
        return (*palette)[static_cast<size_t>(((at % k) + k) % k)];
    }
    // The entry of Palette::colors(count, …) without building the padded list, which for a large
    // count would be as long as count.
    if (count <= 0) return {1, 1, 1};
    const auto list = Palette::colors(std::min(count, 10), isLightBackground(), paletteScheme);
    if (list.empty()) return {1, 1, 1};
    const int index = std::clamp(at, 0, count - 1);
    // Positions past the end of the list repeat its last colour: with count = 14 and a list of
    // ten, at = 12 takes the tenth.
    return index < static_cast<int>(list.size()) ? list[static_cast<size_t>(index)] : list.back();
}

RGBColor ChartConfig::seriesColor() const {
    // The explicit line colour wins over palette and scheme. Without it, an area chart lacking a
    // palette of its own takes the second colour of a three-colour list; everything else takes the
    // first colour, from a list requested for at least two rows.
    if (lineColor) return *lineColor;
    const bool ownPalette = palette && !palette->empty();
    if (kind == ChartKind::area && !ownPalette) return baseColor(1, 3);
    // Counts above 10 pick the same colours as 10, so the row count is capped before it becomes an int.
    return baseColor(0, static_cast<int>(std::clamp<size_t>(segments.size(), 2, 10)));
}

} // namespace kelvaron

// Writing and forgiving reading of the chart document's JSON form.
#include "model/chart_config_json.h"

#include "model/json_support.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace kelvaron::ChartConfigJSON {

using nlohmann::json;

namespace {

// A missing or null key reads as absent.
using JSONSupport::allFinite;
using JSONSupport::member;

// Turns a chart document into JSON and back. Writing runs from encode through toJSON, which puts
// each field under its key, to a check for numbers JSON cannot carry and then to text. Reading
// runs from decode to fromJSON, which starts from a default document and hands each key to take
// with a small reader for its type. A reader gives none for JSON of another type, and take then
// leaves the default in place, so one bad key costs only its own field.
std::optional<bool> readBool(const json& j) {
    if (!j.is_boolean()) return std::nullopt;
    return j.get<bool>();
}

// Integers and floating-point values both count, so 3 and 3.0 read alike; a quoted "3" or a
// boolean does not.
std::optional<double> readNumber(const json& j) {
    if (!j.is_number()) return std::nullopt;
    return j.get<double>();
}

std::optional<std::string> readText(const json& j) {
    if (!j.is_string()) return std::nullopt;
    return j.get_ref<const std::string&>();
}

// Accepts the texts that toJSON writes with rawValue. When fromRawValue gives none, the document
// still loads and only this field keeps its default.
template <typename E> std::optional<E> readEnum(const json& j) {
    if (!j.is_string()) return std::nullopt;
    return fromRawValue<E>(j.get_ref<const std::string&>());
}

std::optional<std::vector<RGBColor>> readPalette(const json& j) {
    if (!j.is_array()) return std::nullopt;
    // An empty array gives an empty list, which is a value and not none.
    std::vector<RGBColor> colors;
    colors.reserve(j.size());
    for (const json& element : j) {
        auto color = readColor(element);
        if (!color) return std::nullopt; // one bad colour fails the whole list
        colors.push_back(*color);
    }
    return colors;
}

std::string upperCase(std::string text) {
    // std::toupper is undefined for negative values other than EOF, hence the unsigned char
    // parameter.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// A row reads from any object, each key as forgivingly as the document's own keys.
std::optional<SegmentInput> readSegment(const json& j) {
    if (!j.is_object()) return std::nullopt;
    SegmentInput row;
    // Absent and non-string values both become empty text: a number 12 under "value" reads as ""
    // and the row is kept.
    const auto text = [&](const char* key) {
        const json* v = member(j, key);
        return v ? readText(*v).value_or("") : std::string();
    };
    // An id is kept only if it has the UUID shape; otherwise the row takes the id of a newly made
    // one. The is_string test must come before get_ref, which throws on another type.
    if (const json* id = member(j, "id");
        id && id->is_string() && isUUIDText(id->get_ref<const std::string&>()))
        row.id = upperCase(id->get<std::string>());
    else
        row.id = SegmentInput::make("", "").id;
    row.value = text("value");
    row.label = text("label");
    row.value2 = text("value2");
    // An unreadable colour gives none, so the row merely has no colour of its own.
    if (const json* color = member(j, "colorOverride")) row.colorOverride = readColor(*color);
    return row;
}

std::optional<std::vector<SegmentInput>> readSegments(const json& j) {
    if (!j.is_array()) return std::nullopt;
    std::vector<SegmentInput> rows;
    rows.reserve(j.size());
    for (const json& element : j) {
        auto row = readSegment(element);
        if (!row) return std::nullopt; // a row that is not an object fails the whole list
        rows.push_back(std::move(*row));
    }
    return rows;
}

// Missing or null face names are none; a face name of another type fails all four.
std::optional<FontStyles> readFontStyles(const json& j) {
    if (!j.is_object()) return std::nullopt;
    FontStyles styles;
    for (TextRole role : {TextRole::headline, TextRole::numbers, TextRole::labels, TextRole::source}) {
        // member returns a pointer into j, not into the key, so the temporary string may end with
        // this statement.
        const json* v = member(j, std::string(rawValue(role)).c_str());
        if (!v) continue;
        auto name = readText(*v);
        if (!name) return std::nullopt;
        styles[role] = std::move(name);
    }
    return styles;
}

// The outline and the shadow read only as a whole: every key present and readable.
std::optional<OutlineSettings> readOutline(const json& j) {
    if (!j.is_object()) return std::nullopt;
    const json* enabled = member(j, "enabled");
    const json* color = member(j, "color");
    const json* width = member(j, "width");
    if (!enabled || !color || !width) return std::nullopt;
    auto e = readBool(*enabled);
    auto c = readColor(*color);
    auto w = readNumber(*width);
    if (!e || !c || !w) return std::nullopt;
    return OutlineSettings{*e, *c, *w};
}

// Three lambdas each fill one field and report whether its key was readable. When one fails, s may
// be half filled, but it is dropped, so the document's shadow is either replaced whole or left
// alone.
std::optional<ShadowSettings> readShadow(const json& j) {
    if (!j.is_object()) return std::nullopt;
    ShadowSettings s;
    const auto flag = [&](const char* key, bool& out) {
        const json* v = member(j, key);
        auto b = v ? readBool(*v) : std::nullopt;
        if (b) out = *b;
        return b.has_value();
    };
    const auto number = [&](const char* key, double& out) {
        const json* v = member(j, key);
        auto n = v ? readNumber(*v) : std::nullopt;
        if (n) out = *n;
        return n.has_value();
    };
    const auto color = [&](const char* key, RGBColor& out) {
        const json* v = member(j, key);
        auto c = v ? readColor(*v) : std::nullopt;
        if (c) out = *c;
        return c.has_value();
    };
    // Adding a key to this chain makes it mandatory: documents written without it would lose their
    // whole shadow to the default.
    const bool complete = flag("enabled", s.enabled) && flag("onPie", s.onPie) &&
                          flag("onLegend", s.onLegend) && color("color", s.color) &&
                          number("opacity", s.opacity) && number("blur", s.blur) &&
                          number("distance", s.distance) && number("angle", s.angle);
    if (!complete) return std::nullopt;
    return s;
}

// Takes the field from key when it reads; otherwise the field keeps the value it has (for the
// optional fields: none).
template <typename T, typename Reader> void take(const json& object, const char* key, T& field, Reader read) {
    const json* v = member(object, key);
    if (!v) return;
    // With {"barGap": "wide", "unit": "kg"}, readNumber gives none and barGap keeps its default,
    // while unit becomes "kg".
    if (auto value = read(*v)) field = std::move(*value);
}

} // namespace

json toJSON(const RGBColor& color) {
    return json{{"r", color.r}, {"g", color.g}, {"b", color.b}};
}

std::optional<RGBColor> readColor(const json& j) {
    if (!j.is_object()) return std::nullopt;
    const json* r = member(j, "r");
    const json* g = member(j, "g");
    const json* b = member(j, "b");
    if (!r || !g || !b || !r->is_number() || !g->is_number() || !b->is_number()) return std::nullopt;
    // Components are passed on without a range check, so 1.5 or -0.2 still counts as readable.
    return RGBColor{r->get<double>(), g->get<double>(), b->get<double>()};
}

bool isUUIDText(std::string_view text) {
    if (text.size() != 36) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        // Eight digits put the first hyphen at index 8; groups of four lead to 13, 18 and 23,
        // which leaves 24 to 35 for the last twelve digits.
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphen ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
    }
    return true;
}

// The keys here and in fromJSON must be spelled alike. A field missing from either side falls back
// to its default on reading, without an error, so a new field needs a line in both.
json toJSON(const ChartConfig& c) {
    json segments = json::array();
    for (const SegmentInput& row : c.segments) {
        json r{{"id", upperCase(row.id)}, {"value", row.value}, {"label", row.label}, {"value2", row.value2}};
        if (row.colorOverride) r["colorOverride"] = toJSON(*row.colorOverride);
        segments.push_back(std::move(r));
    }
    json fontStyles = json::object();
    for (TextRole role : {TextRole::headline, TextRole::numbers, TextRole::labels, TextRole::source})
        if (const auto& name = c.fontStyles[role]) fontStyles[std::string(rawValue(role))] = *name;

    // Enum fields go out as text, so reordering an enum does not change what a stored document
    // means. segments and fontStyles are moved from here and must not be used afterwards.
    json j{
        {"kind", rawValue(c.kind)},
        {"segments", std::move(segments)},
        {"showHeadline", c.showHeadline},
        {"headline", c.headline},
        {"showLegend", c.showLegend},
        {"showSource", c.showSource},
        {"source", c.source},
        {"buildMode", rawValue(c.buildMode)},
        {"buildDuration", c.buildDuration},
        {"holdDuration", c.holdDuration},
        {"background", rawValue(c.background)},
        {"customBackground", toJSON(c.customBackground)},
        {"gapWidth", c.gapWidth},
        {"fontFamily", c.fontFamily},
        {"fontStyles", std::move(fontStyles)},
        {"outline",
         {{"enabled", c.outline.enabled}, {"color", toJSON(c.outline.color)}, {"width", c.outline.width}}},
        {"shadow",
         {{"enabled", c.shadow.enabled},
          {"onPie", c.shadow.onPie},
          {"onLegend", c.shadow.onLegend},
          {"color", toJSON(c.shadow.color)},
          {"opacity", c.shadow.opacity},
          {"blur", c.shadow.blur},
          {"distance", c.shadow.distance},
          {"angle", c.shadow.angle}}},
        {"unit", c.unit},
        {"showValues", c.showValues},
        {"barBuild", rawValue(c.barBuild)},
        {"barGap", c.barGap},
        {"barCorner", c.barCorner},
        {"showBaseline", c.showBaseline},
        {"barColorMode", rawValue(c.barColorMode)},
        {"doubleColumns", c.doubleColumns},
        {"showBackValues", c.showBackValues},
        {"frontSeriesName", c.frontSeriesName},
        {"backSeriesName", c.backSeriesName},
        {"ringWidth", c.ringWidth},
        {"donutCenter", rawValue(c.donutCenter)},
        {"centerText", c.centerText},
        {"lineWidth", c.lineWidth},
        {"showPoints", c.showPoints},
        {"smoothLine", c.smoothLine},
        {"areaOpacity", c.areaOpacity},
    };
    // Leaving the key out means the same to the reader as null, since member treats both as
    // absent.
    if (c.barColor) j["barColor"] = toJSON(*c.barColor);
    if (c.lineColor) j["lineColor"] = toJSON(*c.lineColor);
    // A palette that is set but empty is written as [], which keeps it distinct from no palette.
    if (c.palette) {
        json colors = json::array();
        for (const RGBColor& color : *c.palette) colors.push_back(toJSON(color));
        j["palette"] = std::move(colors);
    }
    if (c.paletteScheme) j["paletteScheme"] = *c.paletteScheme;
    return j;
}

std::optional<std::string> encode(const ChartConfig& config) {
    const json j = toJSON(config);
    // Must come before dump, which would write NaN as null; on reading, null counts as absent and
    // the field would silently take its default.
    if (!allFinite(j)) return std::nullopt;
    // An indent of -1 gives one line without padding. The default error handler would throw on
    // invalid UTF-8; replace does not.
    return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::optional<ChartConfig> fromJSON(const json& j) {
    if (!j.is_object()) return std::nullopt;
    // Keys that are not asked for below are ignored, and the order of the take calls does not
    // matter, since each touches only its own field.
    ChartConfig c;
    take(j, "kind", c.kind, readEnum<ChartKind>);
    // An empty array gives a document without rows, whereas an array with one non-object element
    // keeps the rows of the default document.
    take(j, "segments", c.segments, readSegments);
    take(j, "showHeadline", c.showHeadline, readBool);
    take(j, "headline", c.headline, readText);
    take(j, "showLegend", c.showLegend, readBool);
    take(j, "showSource", c.showSource, readBool);
    take(j, "source", c.source, readText);
    take(j, "buildMode", c.buildMode, readEnum<BuildMode>);
    take(j, "buildDuration", c.buildDuration, readNumber);
    take(j, "holdDuration", c.holdDuration, readNumber);
    take(j, "background", c.background, readEnum<BackgroundMode>);
    take(j, "customBackground", c.customBackground, readColor);
    take(j, "gapWidth", c.gapWidth, readNumber);
    take(j, "fontFamily", c.fontFamily, readText);
    take(j, "fontStyles", c.fontStyles, readFontStyles);
    take(j, "outline", c.outline, readOutline);
    take(j, "shadow", c.shadow, readShadow);
    take(j, "unit", c.unit, readText);
    take(j, "showValues", c.showValues, readBool);
    take(j, "barBuild", c.barBuild, readEnum<BarBuildMode>);
    take(j, "barGap", c.barGap, readNumber);
    take(j, "barCorner", c.barCorner, readNumber);
    take(j, "showBaseline", c.showBaseline, readBool);
    take(j, "barColorMode", c.barColorMode, readEnum<BarColorMode>);
    take(j, "barColor", c.barColor, readColor);
    take(j, "doubleColumns", c.doubleColumns, readBool);
    take(j, "showBackValues", c.showBackValues, readBool);
    take(j, "frontSeriesName", c.frontSeriesName, readText);
    take(j, "backSeriesName", c.backSeriesName, readText);
    take(j, "ringWidth", c.ringWidth, readNumber);
    take(j, "donutCenter", c.donutCenter, readEnum<DonutCenter>);
    take(j, "centerText", c.centerText, readText);
    take(j, "lineColor", c.lineColor, readColor);
    take(j, "lineWidth", c.lineWidth, readNumber);
    take(j, "showPoints", c.showPoints, readBool);
    take(j, "smoothLine", c.smoothLine, readBool);
    take(j, "areaOpacity", c.areaOpacity, readNumber);
    take(j, "palette", c.palette, readPalette);
    take(j, "paletteScheme", c.paletteScheme, readText);
    return c;
}

std::optional<ChartConfig> decode(std::string_view data) {
    // Without exceptions: malformed input gives a discarded value instead of a throw.
    const json j = json::parse(data.begin(), data.end(), nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded()) return std::nullopt;
    // Valid JSON that is not an object, such as [1], gets past the check above and is turned away
    // here.
    return fromJSON(j);
}

} // namespace kelvaron::ChartConfigJSON

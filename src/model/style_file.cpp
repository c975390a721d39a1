// The style record in both directions, the checks and limits that turn a record into a style, and
// the style-file codec.
#include "model/style_file.h"

#include "model/chart_config_json.h"
#include "model/json_support.h"
#include "model/palette.h"
#include "model/text_trim.h"
#include "model/uuid_text.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace kelvaron {

using JSONSupport::member;
using nlohmann::json;

namespace {

// Applied in style() after trimming, so surrounding blanks do not use up any of the 80.
constexpr size_t maxNameCharacters = 80;
// Counts only colours that could be read; texts that fail to parse do not use up a place.
constexpr size_t maxColors = 10;

// ---- Reading: each reader leaves `out` absent for a missing or null key and returns false only for
// a value of another JSON type, which refuses the whole record.

bool readText(const json& object, const char* key, std::optional<std::string>& out) {
    const json* v = member(object, key);
    if (!v) return true;
    if (!v->is_string()) return false;
    // get_ref throws on a value of another type, so the is_string check has to come first.
    out = v->get_ref<const std::string&>();
    return true;
}

bool readBool(const json& object, const char* key, std::optional<bool>& out) {
    const json* v = member(object, key);
    if (!v) return true;
    if (!v->is_boolean()) return false;
    out = v->get<bool>();
    return true;
}

bool readNumber(const json& object, const char* key, std::optional<double>& out) {
    const json* v = member(object, key);
    if (!v) return true;
    if (!v->is_number()) return false;
    // Integers are accepted too and converted, so a width written as 3 reads as 3.0.
    out = v->get<double>();
    return true;
}

// An integer key takes any JSON number whose value is a whole number within 64 bits (1 and 1.0
// alike); 1.5 or 1e30 are not integers.
bool readInteger(const json& object, const char* key, std::optional<int64_t>& out) {
    const json* v = member(object, key);
    if (!v) return true;
    // nlohmann reports unsigned values as integers as well, and its parser stores literals without
    // a minus sign as unsigned. This branch therefore takes -5, while 5 goes to the next one,
    // where the upper bound is checked.
    if (v->is_number_integer() && !v->is_number_unsigned()) {
        out = v->get<int64_t>();
        return true;
    }
    if (v->is_number_unsigned()) {
        const uint64_t u = v->get<uint64_t>();
        // An unsigned value can reach 2^64 - 1. Without this test 9223372036854775808 would turn
        // negative in the cast.
        if (u > static_cast<uint64_t>(INT64_MAX)) return false;
        out = static_cast<int64_t>(u);
        return true;
    }
    if (!v->is_number_float()) return false;
    // Literals with a fraction or an exponent arrive here, and so do integers too long for 64
    // bits, which the parser stores as doubles. 1e3 passes as 1000, while 18446744073709551616
    // fails the range check below.
    const double d = v->get<double>();
    // 2^63 itself is out of range; every double below it in magnitude converts exactly.
    if (!std::isfinite(d) || std::trunc(d) != d || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
        return false;
    out = static_cast<int64_t>(d);
    return true;
}

bool readUUID(const json& object, const char* key, std::optional<std::string>& out) {
    std::optional<std::string> text;
    if (!readText(object, key, text)) return false;
    if (!text) return true;
    // Text that is not a UUID makes the whole record unreadable, just as a wrong JSON type does.
    // An unreadable colour text, by contrast, gets through reading and is only passed over in
    // style().
    if (!ChartConfigJSON::isUUIDText(*text)) return false;
    // Ids are kept in upper case so that two spellings of one UUID compare equal as text. The
    // lambda takes unsigned char because toupper is undefined for negative char values.
    std::transform(text->begin(), text->end(), text->begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    out = std::move(text);
    return true;
}

bool readTextList(const json& object, const char* key, std::optional<std::vector<std::string>>& out) {
    const json* v = member(object, key);
    if (!v) return true;
    if (!v->is_array()) return false;
    // Collected in a local list, so `out` is set only once every element has proved to be text. An
    // empty array gives a present but empty list, which is not the same as an absent one.
    std::vector<std::string> texts;
    texts.reserve(v->size());
    for (const json& element : *v) {
        if (!element.is_string()) return false; // null inside the list is no text either
        texts.push_back(element.get<std::string>());
    }
    out = std::move(texts);
    return true;
}

// A part is an object whose keys follow the same rules; `readKeys` reads them into the part.
template <typename Part, typename ReadKeys>
bool readPart(const json& object, const char* key, std::optional<Part>& out, ReadKeys readKeys) {
    const json* v = member(object, key);
    if (!v) return true;
    if (!v->is_object()) return false;
    // The part is filled locally and handed over only when all its keys were readable. An empty
    // object gives a present part whose fields are all absent; one bad key inside refuses the
    // whole record through the false result.
    Part part;
    if (!readKeys(*v, part)) return false;
    out = std::move(part);
    return true;
}

// ---- Writing.

template <typename T> void put(json& object, const char* key, const std::optional<T>& value) {
    // Leaving the key out, rather than writing null, is what keeps null out of the output of
    // toJSON().
    if (value) object[key] = *value;
}

// ---- Checks and limits.

// A finite number is limited to lower … upper; a NaN or an infinity is refused.
void limit(const std::optional<double>& value, double lower, double upper, double& field) {
    // Absent and non-finite values leave `field` as it was, normally the default. With the range 1
    // … 20, a width of 50 becomes 20 and 0.2 becomes 1. The finite check comes first because clamp
    // cannot order a NaN.
    if (value && std::isfinite(*value)) field = std::clamp(*value, lower, upper);
}

void takeColor(const std::optional<std::string>& text, RGBColor& field) {
    if (!text) return;
    // Unreadable text keeps the colour already in `field`. optionalColor differs: there,
    // unreadable text gives no colour at all.
    if (auto color = RGBColor::parse(*text)) field = *color;
}

std::optional<RGBColor> optionalColor(const std::optional<std::string>& text) {
    return text ? RGBColor::parse(*text) : std::nullopt;
}

template <typename T> void take(const std::optional<T>& value, T& field) {
    if (value) field = *value;
}

// The file name without its extension: the part after its last dot, when that dot is neither the
// first character of the name nor its last ("Blau.json" → "Blau", ".json" and "Blau." stay).
std::string withoutExtension(const std::string& fileName) {
    // Marks where the last path component begins, so a dot in a folder name is not taken for an
    // extension: for "a.b/Blau" the start is 4 and the last dot is at 1, and the text stays whole.
    const size_t nameStart =
        fileName.find_last_of('/') == std::string::npos ? 0 : fileName.find_last_of('/') + 1;
    const size_t dot = fileName.find_last_of('.');
    // In ".json" the dot sits at the name's start, and in "Blau." it is the last character; both
    // return unchanged. "Blau.v2.json" loses only its last part and gives "Blau.v2".
    if (dot == std::string::npos || dot <= nameStart || dot + 1 == fileName.size()) return fileName;
    return fileName.substr(0, dot);
}

} // namespace

// Every part is created, so the record spells out the full look instead of relying on defaults at
// reading time. Colours pass through hex() and are rounded to 8 bits per component: 0.5 becomes 80
// in hexadecimal and reads back as 128/255, about 0.502.
StyleFile::StyleFile(const ChartStyle& s, bool includeID)
    : format(std::string(formatName)), version(currentVersion), name(s.name), palette(s.scheme) {
    if (includeID) id = s.id;
    if (s.colors) {
        // Created before the loop so that a present but empty colour list stays present in the
        // record.
        colors.emplace();
        for (const RGBColor& c : *s.colors) colors->push_back(c.hex());
    }
    if (s.lineColor) lineColor = s.lineColor->hex();
    // The parts are filled by position, so the values must follow the field order of each struct.
    // Swapping two neighbours of the same type still compiles and would silently exchange their
    // keys in the file.
    font = FontPart{s.fontFamily, s.fontStyles.headline, s.fontStyles.numbers, s.fontStyles.labels,
                    s.fontStyles.source};
    outline = OutlinePart{s.outline.enabled, s.outline.color.hex(), s.outline.width};
    shadow = ShadowPart{s.shadow.enabled, s.shadow.onPie, s.shadow.onLegend, s.shadow.color.hex(),
                        s.shadow.opacity, s.shadow.blur,  s.shadow.distance, s.shadow.angle};
    // The modes are stored as their raw text; style() turns it back with fromRawValue.
    background = BackgroundPart{std::string(rawValue(s.background)), s.customBackground.hex()};
    pie = PiePart{s.gapWidth, s.ringWidth};
    bars = BarsPart{s.barGap, s.barCorner, s.showBaseline, std::string(rawValue(s.barColorMode)),
                    s.barColor ? std::optional(s.barColor->hex()) : std::nullopt};
    line = LinePart{s.lineWidth, s.showPoints, s.smoothLine, s.areaOpacity};
}

ChartStyle StyleFile::style(const std::string& fallbackName) const {
    // Begins with a complete style, and the steps below overwrite single values. A missing part
    // therefore needs no handling of its own.
    ChartStyle s(fallbackName, ChartConfig());
    if (name) {
        // A name made up only of blanks and line breaks counts as missing, and fallbackName stays.
        const std::string_view trimmed = trimBlanksAndLineBreaks(*name);
        if (!trimmed.empty()) s.name = std::string(firstCharacters(trimmed, maxNameCharacters));
    }
    // An id in the record replaces the fresh one, which lets entries of the stored list keep their
    // identity. StyleCodec::decode overrides it again for single files.
    take(id, s.id);
    if (colors) {
        std::vector<RGBColor> kept;
        for (const std::string& text : *colors) {
            // Tested before parsing, so the loop ends at ten readable colours: a list of twelve
            // texts whose first two are unreadable still yields ten.
            if (kept.size() == maxColors) break;
            if (auto color = RGBColor::parse(text)) kept.push_back(*color);
        }
        // When no text was readable, the starting style's colours stay rather than being replaced
        // by an empty list.
        if (!kept.empty()) s.colors = std::move(kept);
    }
    if (palette) {
        // Only an id found among the known schemes is taken over; an unknown one leaves the
        // starting scheme in place.
        const auto& schemes = Palette::schemes();
        if (std::any_of(schemes.begin(), schemes.end(),
                        [&](const PaletteScheme& p) { return p.id == *palette; }))
            s.scheme = *palette;
    }
    // Assigned even when the key is missing or unreadable, so the line colour is then absent
    // whatever the starting style held. The bar colour below works the same way, but only when the
    // record has a "bars" part.
    s.lineColor = optionalColor(lineColor);
    if (font) {
        if (font->family && !font->family->empty()) s.fontFamily = *font->family;
        // The four face names are replaced together: once a "font" part exists, a name it lacks
        // becomes absent. The family, in contrast, keeps its starting value when missing or empty.
        s.fontStyles = FontStyles{font->headline, font->numbers, font->labels, font->source};
    }
    if (outline) {
        take(outline->enabled, s.outline.enabled);
        takeColor(outline->color, s.outline.color);
        limit(outline->width, 1, 20, s.outline.width);
    }
    if (shadow) {
        take(shadow->enabled, s.shadow.enabled);
        take(shadow->onChart, s.shadow.onPie);
        take(shadow->onTexts, s.shadow.onLegend);
        takeColor(shadow->color, s.shadow.color);
        limit(shadow->opacity, 0, 1, s.shadow.opacity);
        limit(shadow->blur, 0, 100, s.shadow.blur);
        limit(shadow->distance, 0, 80, s.shadow.distance);
        // Angles are cut off, not wrapped around: 370 becomes 360 and -30 becomes 0.
        limit(shadow->angle, 0, 360, s.shadow.angle);
    }
    if (background) {
        if (background->mode)
            if (auto mode = fromRawValue<BackgroundMode>(*background->mode)) s.background = *mode;
        // Taken whichever mode was chosen, so the custom colour survives a round trip even while
        // another background is in use.
        takeColor(background->color, s.customBackground);
    }
    if (pie) {
        limit(pie->gapWidth, 0, 20, s.gapWidth);
        // The ring width never reaches 0 or 1; a file asking for 0.9 gets 0.85.
        limit(pie->ringWidth, 0.15, 0.85, s.ringWidth);
    }
    if (bars) {
        limit(bars->gap, 0, 0.8, s.barGap);
        limit(bars->corner, 0, 40, s.barCorner);
        take(bars->baseline, s.showBaseline);
        if (bars->colorMode)
            if (auto mode = fromRawValue<BarColorMode>(*bars->colorMode)) s.barColorMode = *mode;
        s.barColor = optionalColor(bars->color);
    }
    if (line) {
        limit(line->width, 1, 40, s.lineWidth);
        take(line->points, s.showPoints);
        take(line->smooth, s.smoothLine);
        limit(line->areaOpacity, 0, 1, s.areaOpacity);
    }
    return s;
}

json StyleFile::toJSON() const {
    // An explicit object, because a default-made json value is null: a record without keys must be
    // written as {} for fromJSON to accept it.
    json j = json::object();
    put(j, "format", format);
    put(j, "version", version);
    put(j, "id", id);
    put(j, "name", name);
    put(j, "colors", colors);
    put(j, "palette", palette);
    put(j, "lineColor", lineColor);
    if (font) {
        // A part with no values is still written, as {}, so it reads back as present. The keys
        // here and in fromJSON are separate literals and have to be changed together, or a value
        // is written that is never read.
        json& p = j["font"] = json::object();
        put(p, "family", font->family);
        put(p, "headline", font->headline);
        put(p, "numbers", font->numbers);
        put(p, "labels", font->labels);
        put(p, "source", font->source);
    }
    if (outline) {
        json& p = j["outline"] = json::object();
        put(p, "enabled", outline->enabled);
        put(p, "color", outline->color);
        put(p, "width", outline->width);
    }
    if (shadow) {
        json& p = j["shadow"] = json::object();
        put(p, "enabled", shadow->enabled);
        // The file's "onChart" and "onTexts" stand for onPie and onLegend of the style's shadow.
        put(p, "onChart", shadow->onChart);
        put(p, "onTexts", shadow->onTexts);
        put(p, "color", shadow->color);
        put(p, "opacity", shadow->opacity);
        put(p, "blur", shadow->blur);
        put(p, "distance", shadow->distance);
        put(p, "angle", shadow->angle);
    }
    if (background) {
        json& p = j["background"] = json::object();
        put(p, "mode", background->mode);
        put(p, "color", background->color);
    }
    if (pie) {
        json& p = j["pie"] = json::object();
        put(p, "gapWidth", pie->gapWidth);
        put(p, "ringWidth", pie->ringWidth);
    }
    if (bars) {
        json& p = j["bars"] = json::object();
        put(p, "gap", bars->gap);
        put(p, "corner", bars->corner);
        put(p, "baseline", bars->baseline);
        put(p, "colorMode", bars->colorMode);
        put(p, "color", bars->color);
    }
    if (line) {
        json& p = j["line"] = json::object();
        put(p, "width", line->width);
        put(p, "points", line->points);
        put(p, "smooth", line->smooth);
        put(p, "areaOpacity", line->areaOpacity);
    }
    return j;
}

std::optional<StyleFile> StyleFile::fromJSON(const json& j) {
    if (!j.is_object()) return std::nullopt;
    StyleFile r;
    // The chain stops at the first unreadable key, and the partly filled record is then dropped.
    // Keys not named here are ignored. The value of "format" is only read, not compared;
    // StyleCodec::decode does that.
    const bool readable =
        readText(j, "format", r.format) && readInteger(j, "version", r.version) && readUUID(j, "id", r.id) &&
        readText(j, "name", r.name) && readTextList(j, "colors", r.colors) &&
        readText(j, "palette", r.palette) && readText(j, "lineColor", r.lineColor) &&
        readPart(j, "font", r.font,
                 [](const json& o, FontPart& p) {
                     return readText(o, "family", p.family) && readText(o, "headline", p.headline) &&
                            readText(o, "numbers", p.numbers) && readText(o, "labels", p.labels) &&
                            readText(o, "source", p.source);
                 }) &&
        readPart(j, "outline", r.outline,
                 [](const json& o, OutlinePart& p) {
                     return readBool(o, "enabled", p.enabled) && readText(o, "color", p.color) &&
                            readNumber(o, "width", p.width);
                 }) &&
        readPart(j, "shadow", r.shadow,
                 [](const json& o, ShadowPart& p) {
                     return readBool(o, "enabled", p.enabled) && readBool(o, "onChart", p.onChart) &&
                            readBool(o, "onTexts", p.onTexts) && readText(o, "color", p.color) &&
                            readNumber(o, "opacity", p.opacity) && readNumber(o, "blur", p.blur) &&
                            readNumber(o, "distance", p.distance) && readNumber(o, "angle", p.angle);
                 }) &&
        readPart(j, "background", r.background,
                 [](const json& o, BackgroundPart& p) {
                     return readText(o, "mode", p.mode) && readText(o, "color", p.color);
                 }) &&
        readPart(j, "pie", r.pie,
                 [](const json& o, PiePart& p) {
                     return readNumber(o, "gapWidth", p.gapWidth) && readNumber(o, "ringWidth", p.ringWidth);
                 }) &&
        readPart(j, "bars", r.bars,
                 [](const json& o, BarsPart& p) {
                     return readNumber(o, "gap", p.gap) && readNumber(o, "corner", p.corner) &&
                            readBool(o, "baseline", p.baseline) && readText(o, "colorMode", p.colorMode) &&
                            readText(o, "color", p.color);
                 }) &&
        readPart(j, "line", r.line, [](const json& o, LinePart& p) {
            return readNumber(o, "width", p.width) && readBool(o, "points", p.points) &&
                   readBool(o, "smooth", p.smooth) && readNumber(o, "areaOpacity", p.areaOpacity);
        });
    if (!readable) return std::nullopt;
    return r;
}

std::optional<std::string> StyleFile::encodeList(const std::vector<StyleFile>& records) {
    // Starts as an array so that an empty list is written as [] and not as null, which decodeList
    // would refuse.
    json list = json::array();
    for (const StyleFile& record : records) list.push_back(record.toJSON());
    // Checked before writing, because dump turns a NaN into null, and the value would then
    // silently count as absent on the next read.
    if (!JSONSupport::allFinite(list)) return std::nullopt;
    return list.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::optional<std::vector<StyleFile>> StyleFile::decodeList(std::string_view data) {
    // Without exceptions: malformed input gives a discarded value instead of a throw.
    const json j = json::parse(data.begin(), data.end(), nullptr, /*allow_exceptions=*/false);
    // Covers malformed input too, since a discarded value is not an array. An empty array is valid
    // and gives an empty list, not none.
    if (!j.is_array()) return std::nullopt;
    std::vector<StyleFile> records;
    records.reserve(j.size());
    for (const json& element : j) {
        auto record = fromJSON(element);
        // One unreadable record refuses the whole list; the records read before it are not
        // returned.
        if (!record) return std::nullopt;
        records.push_back(std::move(*record));
    }
    return records;
}

StyleFileError::StyleFileError(Kind kind, std::string fileName, const std::string& description)
    : std::runtime_error(description), kind_(kind), fileName_(std::move(fileName)) {}

StyleFileError StyleFileError::notAStyle(std::string fileName) {
    // Built in a statement of its own because fileName is moved in the next one, and the order in
    // which a call's arguments are evaluated is not fixed.
    const std::string description = "„" + fileName + "“ ist keine Kelvaron-Vorlage.";
    return StyleFileError(Kind::notAStyle, std::move(fileName), description);
}

namespace StyleCodec {

EncodingError::EncodingError()
    : std::runtime_error("Die Vorlage enthält einen Zahlenwert, der sich nicht als JSON schreiben lässt.") {}

std::string encode(const ChartStyle& style) {
    // The id stays out of the file; decode gives the style a new one in any case.
    const json j = StyleFile(style, /*includeID=*/false).toJSON();
    // The writer would put null in place of a NaN or an infinity, and a style file never holds null.
    if (!JSONSupport::allFinite(j)) throw EncodingError();
    // nlohmann's object type keeps its keys sorted and the writer never escapes "/"; bytes of a name
    // that are not valid UTF-8 are written as U+FFFD rather than failing.
    std::string text = j.dump(2, ' ', false, json::error_handler_t::replace);
    text += '\n';
    return text;
}

ChartStyle decode(std::string_view data, const std::string& fileName) {
    // Without exceptions: malformed input gives a discarded value instead of a throw.
    const json j = json::parse(data.begin(), data.end(), nullptr, /*allow_exceptions=*/false);
    const auto record = StyleFile::fromJSON(j);
    // fromJSON gives none for a discarded value, so malformed text ends here as well. A missing
    // "format" compares unequal to the name and is refused, while any "version" is accepted.
    if (!record || record->format != StyleFile::formatName) throw StyleFileError::notAStyle(fileName);
    ChartStyle style = record->style(withoutExtension(fileName));
    // An imported style never takes the place of one the user already has.
    style.id = newUUIDText();
    return style;
}

std::string fileName(const ChartStyle& style) {
    std::string name = style.name;
    // Working byte by byte does not damage UTF-8: the bytes of a multi-byte character are all
    // above the ASCII range and match none of these signs.
    for (char& c : name)
        if (std::string_view("/\\:?*\"<>|").find(c) != std::string_view::npos) c = '-';
    std::string result(trimBlanks(name));
    // Reached by names that are empty or blank. A name of "/" has already become "-" and gives
    // "-.json".
    if (result.empty()) result = "Vorlage";
    return result + ".json";
}

} // namespace StyleCodec

} // namespace kelvaron

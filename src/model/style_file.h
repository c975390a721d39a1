// The JSON record of a style (StyleFile), the style-file codec (StyleCodec) and its error
// (StyleFileError). Style files come from other people: reading refuses a record only when a key
// holds a value of the wrong JSON type, and otherwise checks and limits every value one by one.
#pragma once

#include "model/chart_style.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kelvaron {

// One style as JSON, for a single style file and (with ids) for the stored style list. Every key of
// the record and of its parts is optional: a default-made record has none of them. Plain value; no
// threads or files.
struct StyleFile {
    struct FontPart {
        std::optional<std::string> family;
        std::optional<std::string> headline;
        std::optional<std::string> numbers;
        std::optional<std::string> labels;
        std::optional<std::string> source;
        bool operator==(const FontPart&) const = default;
    };
    struct OutlinePart {
        std::optional<bool> enabled;
        std::optional<std::string> color;
        std::optional<double> width;
        bool operator==(const OutlinePart&) const = default;
    };
    struct ShadowPart {
        std::optional<bool> enabled;
        std::optional<bool> onChart; // ShadowSettings::onPie
        std::optional<bool> onTexts; // ShadowSettings::onLegend
        std::optional<std::string> color;
        std::optional<double> opacity;
        std::optional<double> blur;
        std::optional<double> distance;
        std::optional<double> angle;
        bool operator==(const ShadowPart&) const = default;
    };
    struct BackgroundPart {
        std::optional<std::string> mode;  // raw value of BackgroundMode
        std::optional<std::string> color; // customBackground
        bool operator==(const BackgroundPart&) const = default;
    };
    struct PiePart {
        std::optional<double> gapWidth;
        std::optional<double> ringWidth;
        bool operator==(const PiePart&) const = default;
    };
    struct BarsPart {
        std::optional<double> gap;
        std::optional<double> corner;
        std::optional<bool> baseline;
        std::optional<std::string> colorMode; // "multi" or "single"
        std::optional<std::string> color;
        bool operator==(const BarsPart&) const = default;
    };
    struct LinePart {
        std::optional<double> width;
        std::optional<bool> points;
        std::optional<bool> smooth;
        std::optional<double> areaOpacity;
        bool operator==(const LinePart&) const = default;
    };

    static constexpr std::string_view formatName = "kelvaron-style";
    static constexpr int64_t currentVersion = 1;

    std::optional<std::string> format;
    std::optional<int64_t> version;
    std::optional<std::string> id; // UUID text
    std::optional<std::string> name;
    std::optional<std::vector<std::string>> colors; // hex texts
    std::optional<std::string> palette;             // scheme id
    std::optional<std::string> lineColor;
    std::optional<FontPart> font;
    std::optional<OutlinePart> outline;
    std::optional<ShadowPart> shadow;
    std::optional<BackgroundPart> background;
    std::optional<PiePart> pie;
    std::optional<BarsPart> bars;
    std::optional<LinePart> line;

    // A record without any key.
    StyleFile() = default;
    // The record of a style: format, version, the id only when includeID, and every look value;
    // the style's absent values (colours, scheme, line and bar colour, face names) stay absent.
    StyleFile(const ChartStyle& style, bool includeID);

    bool operator==(const StyleFile&) const = default;

    // The style of the record: starts from the look of the default document under a fresh id and
    // fallbackName, then takes each value of the record that passes its check, numbers limited to
    // their ranges. "format" and "version" are not looked at.
    ChartStyle style(const std::string& fallbackName) const;

    // The record as a JSON object whose keys are the field names; absent values are left out, never
    // written as null.
    nlohmann::json toJSON() const;
    // Reads a record. None when the value is not an object, or when any key of it or of its parts
    // holds a value of another JSON type than its own (missing and null keys are absent). Never throws.
    static std::optional<StyleFile> fromJSON(const nlohmann::json& json);

    // The stored style list: a JSON array of records, compact. None when a record holds a number
    // JSON cannot carry (NaN or an infinity).
    static std::optional<std::string> encodeList(const std::vector<StyleFile>& records);
    // Reads the stored style list; none when the bytes are not a JSON array or any record of it is
    // unreadable. Never throws.
    static std::optional<std::vector<StyleFile>> decodeList(std::string_view data);
};

// The one error of reading a style file.
class StyleFileError : public std::runtime_error {
public:
    enum class Kind { notAStyle };

    // "„" + file name + "“ ist keine Kelvaron-Vorlage."
    static StyleFileError notAStyle(std::string fileName);

    Kind kind() const { return kind_; }
    const std::string& fileName() const { return fileName_; }

private:
    StyleFileError(Kind kind, std::string fileName, const std::string& description);
    Kind kind_;
    std::string fileName_;
};

// Reading and writing of single style files. Main-thread use in the program, but nothing here keeps
// state, so any thread may call it.
namespace StyleCodec {

// Thrown by encode when the style holds a number that JSON cannot carry (NaN or an infinity).
class EncodingError : public std::runtime_error {
public:
    EncodingError();
};

// The style file of a style: its record without the id, pretty-printed as UTF-8 with the keys
// sorted at every level and slashes not escaped. Throws EncodingError (see above).
std::string encode(const ChartStyle& style);

// The style of a file, always under a fresh id whatever id the file holds, named after the file
// (without its extension) when the file has no usable name. Throws StyleFileError::notAStyle with
// fileName for anything that is not a JSON object readable as a record with "format"
// "kelvaron-style"; never throws anything else (short of running out of memory).
ChartStyle decode(std::string_view data, const std::string& fileName);

// The suggested file name for saving a style: its name with / \ : ? * " < > | each replaced by "-",
// trimmed of blanks and tabs, "Vorlage" when nothing is left, and ".json".
std::string fileName(const ChartStyle& style);

} // namespace StyleCodec

} // namespace kelvaron

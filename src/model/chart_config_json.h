// The JSON form of a chart document: writing every field, and the forgiving reader that keeps
// every readable field and gives the default to each missing or unreadable one.
#pragma once

#include "model/chart_config.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace kelvaron::ChartConfigJSON {

// The document as a JSON object whose keys are the field names. barColor, lineColor, palette,
// paletteScheme, a row's colorOverride and each face name of fontStyles are left out when none;
// every other key is written. Row ids are written in upper case.
nlohmann::json toJSON(const ChartConfig& config);

// The document as compact UTF-8 JSON text. None when it holds a number JSON cannot carry (NaN or
// an infinity), so that no caller stores a document that would read back differently. Bytes of a
// text that are not valid UTF-8 are written as U+FFFD.
std::optional<std::string> encode(const ChartConfig& config);

// Reads a document from a JSON value; none only when the value is not an object. Starts from
// ChartConfig() and takes each field whose key is present, not null and readable; see the
// implementation for the rules of the nested values. Never throws.
std::optional<ChartConfig> fromJSON(const nlohmann::json& json);

// Reads a document from any bytes; none only when they are not a JSON object. Never throws.
std::optional<ChartConfig> decode(std::string_view data);

// The colour object {"r", "g", "b"}, and its reader: an object with all three keys as numbers.
nlohmann::json toJSON(const RGBColor& color);
std::optional<RGBColor> readColor(const nlohmann::json& json);

// True for the 36-character UUID text (8-4-4-4-12 hexadecimal digits, either case).
bool isUUIDText(std::string_view text);

} // namespace kelvaron::ChartConfigJSON

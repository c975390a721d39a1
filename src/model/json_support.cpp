// Helpers shared by the model's JSON readers and writers.
#include "model/json_support.h"

#include <algorithm>
#include <cmath>

namespace kelvaron::JSONSupport {

using nlohmann::json;

// Looks up keys and checks numbers for JSON code, without changing the values.
const json* member(const json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

bool allFinite(const json& value) {
    if (value.is_number_float()) return std::isfinite(value.get<double>());
    // Recurses through arrays and objects; an empty one passes. Integers, texts and booleans fall
    // through to true.
    if (value.is_structured()) return std::all_of(value.begin(), value.end(), allFinite);
    return true;
}

} // namespace kelvaron::JSONSupport

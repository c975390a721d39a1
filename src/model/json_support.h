// Small helpers shared by the JSON readers and writers of the model: a key that is missing or null
// reads as absent, and a check that a value can be written without losing a number.
#pragma once

#include <nlohmann/json.hpp>

namespace kelvaron::JSONSupport {

// The value under key when the object has it and it is not null; null otherwise (also when
// `object` is not an object).
const nlohmann::json* member(const nlohmann::json& object, const char* key);

// False when the value or any value inside it is a NaN or an infinity: JSON has no such numbers and
// the writer would put null in their place.
bool allFinite(const nlohmann::json& value);

} // namespace kelvaron::JSONSupport

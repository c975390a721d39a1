// AppInfo: texts of the application's information file (resources/Info.json beside the program):
// its name, build number and version label. Callers supply their own fallback for a missing key.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kelvaron::AppInfo {

// The text value of `key`, or none when the file, the key or a text value is missing.
std::optional<std::string> info(std::string_view key);
// The same, read from the given information file.
std::optional<std::string> info(std::string_view key, const std::filesystem::path& file);

} // namespace kelvaron::AppInfo

// Reads the information file that the build writes beside the program.
#include "app/app_info.h"

#include "render/resource_paths.h"

#include <fstream>
#include <nlohmann/json.hpp>

namespace kelvaron::AppInfo {

std::optional<std::string> info(std::string_view key, const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    // With exceptions off, malformed or empty text gives a discarded value instead of a throw. It
    // is not an object, so the next check turns it away together with a top-level array or number.
    nlohmann::json doc = nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
    if (!doc.is_object()) return std::nullopt;
    auto it = doc.find(std::string(key));
    // A number such as 42 is not converted to text; it counts as missing.
    if (it == doc.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::optional<std::string> info(std::string_view key) {
    auto dir = resourceDirectory();
    if (!dir) return std::nullopt;
    return info(key, *dir / "Info.json");
}

} // namespace kelvaron::AppInfo

// Where the program's resource folder lies: "resources" beside the executable (the build puts every
// program in bin/ with bin/resources holding Fonts/ and Info.json).
#pragma once

#include <filesystem>
#include <optional>

namespace kelvaron {

// The folder of the running executable.
std::filesystem::path executableDirectory();
// "resources" beside the executable, or none when it does not exist.
std::optional<std::filesystem::path> resourceDirectory();

} // namespace kelvaron

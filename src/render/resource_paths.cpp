// Finds the resource folder relative to the running executable (/proc/self/exe).
#include "render/resource_paths.h"

#include <system_error>

namespace kelvaron {

std::filesystem::path executableDirectory() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::filesystem::current_path(ec);
    return exe.parent_path();
}

std::optional<std::filesystem::path> resourceDirectory() {
    std::error_code ec;
    auto dir = executableDirectory() / "resources";
    if (std::filesystem::is_directory(dir, ec)) return dir;
    return std::nullopt;
}

} // namespace kelvaron

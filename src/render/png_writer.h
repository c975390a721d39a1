// PngWriter: writes a Bitmap as an 8-bit RGBA PNG file in sRGB with straight (un-premultiplied)
// alpha and, when asked, its resolution in dots per inch. Used by tests, batch modes and snapshots.
#pragma once

#include "render/bitmap.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <vector>

namespace kelvaron {

// A PNG that could not be made or written; what() is the German message for the user.
struct PngError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

namespace PngWriter {

// The PNG file's bytes for the whole bitmap. `dotsPerInch`, when given, is stored as the pHYs chunk
// (both directions, in pixels per metre as PNG keeps it). Throws PngError for an empty bitmap or a
// resolution that is not a positive finite number.
std::vector<std::uint8_t> encode(const Bitmap& bitmap, std::optional<double> dotsPerInch = std::nullopt);

// Writes the PNG to `path` through a SafeFile: a file or link there is replaced only by the complete
// picture, a folder, pipe or device there is refused. Throws PngError naming the file and the German
// reason when it cannot be written; nothing but the old file (or none) is left then.
void write(const Bitmap& bitmap, const std::filesystem::path& path,
           std::optional<double> dotsPerInch = std::nullopt);

} // namespace PngWriter

} // namespace kelvaron

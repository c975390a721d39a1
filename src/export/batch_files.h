// The files of the batch modes: every file one writes either is complete on disk or is named with
// the German reason it is missing, so that the program can report it and end with a failure status.
#pragma once

#include "render/bitmap.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvaron {

// A file of a batch that was not written, with the German reason.
struct MissingFile {
    std::filesystem::path file;
    std::string reason;
    bool operator==(const MissingFile&) const = default;
};
using MissingFiles = std::vector<MissingFile>;

// The line the program prints for it on standard error, with the path's invisible characters and
// bytes that are not UTF-8 escaped: „out/icon_16x16.png“ wurde nicht geschrieben: kein Speicherplatz frei.
std::string describe(const MissingFile& missing);

// Creates the folder with the folders above it; the German reason when it is not there afterwards.
std::optional<std::string> makeFolder(const std::filesystem::path& folder);

// Writes the bytes, or the picture as PNG (with its resolution when given), through a SafeFile.
// None when the file is complete on disk, else the file with the reason.
std::optional<MissingFile> writeBatchFile(const std::filesystem::path& file, std::string_view bytes);
std::optional<MissingFile> writePicture(const Bitmap& picture, const std::filesystem::path& file,
                                        std::optional<double> dotsPerInch = std::nullopt);

} // namespace kelvaron

// Whole small files for the style operations: written aside and renamed into place, and read with a
// size limit, so a style file is never half written and a huge or special file never stalls the
// main thread.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace kelvaron {

// Style files are a few kilobytes; anything larger is not one.
inline constexpr std::size_t maxStyleFileBytes = 1 << 20;

// Writes `data` to a new file beside `to`, flushes it to the disk and renames it over `to`: readers
// see the old file or the new one, never a part. Throws std::runtime_error with a German description
// as what() (the temporary file is removed then).
void writeFileAtomically(const std::filesystem::path& to, std::string_view data);

// The bytes of a regular file of at most maxStyleFileBytes. Throws std::runtime_error with a German
// description for a missing or unreadable file, a folder, a file above the limit (that it is too
// large), and another special file (StyleFileError::notAStyle).
std::string readStyleFile(const std::filesystem::path& from);

} // namespace kelvaron

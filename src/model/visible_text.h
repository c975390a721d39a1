// Texts made safe to print in a report or error line: characters that show nothing and bytes that
// are not UTF-8 are written as escapes, so a line shows exactly what a message or a path holds.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kelvaron {

// The text with controls, format characters, line and paragraph separators, unassigned code points
// and broken UTF-8 written as \n, \t, \r, \0 or \u{XXXX}; everything else as it is.
std::string visibleText(std::string_view text);
// A path's bytes the same way.
std::string visiblePath(const std::filesystem::path& path);

// The text in straight double quotes, escaped as visibleText does and with quotes and backslashes
// escaped as well: the form of one text in the report's lists.
std::string debugQuoted(std::string_view text);

} // namespace kelvaron

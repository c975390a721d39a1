// Trimming of typed texts: the blanks and tabs (not line breaks) that surround numbers, units, hex
// colours and series names, and all white space with line breaks around headline, source, centre
// texts and names.
#pragma once

#include <string_view>

namespace kelvaron {

// The text without the blanks and tabs at both ends. Blanks are every Unicode space separator
// (U+0020, U+00A0, U+202F, U+3000, …); line breaks stay. Bytes that are not valid UTF-8 end the
// trimming there. The result views into the argument.
std::string_view trimBlanks(std::string_view text);

// The text without white space and line breaks at both ends: every character of Unicode's
// White_Space property (blanks, tabs, U+2028, CR, LF, …). Invalid UTF-8 ends the trimming there.
// The result views into the argument.
std::string_view trimWhitespace(std::string_view text);

} // namespace kelvaron

// Trimming and cutting of typed texts: the blanks and tabs (not line breaks) that surround numbers,
// units, hex colours and series names; the white space around names and headlines; names cut to a
// number of user-perceived characters.
#pragma once

#include <cstddef>
#include <string_view>

namespace kelvaron {

// The text without the blanks and tabs at both ends. Blanks are every Unicode space separator
// (U+0020, U+00A0, U+202F, U+3000, …); line breaks stay. Bytes that are not valid UTF-8 end the
// trimming there. The result views into the argument.
std::string_view trimBlanks(std::string_view text);

// The text without blanks, tabs and line breaks at both ends: every character with the Unicode
// White_Space property (also U+0085, U+2028, U+2029). Bytes that are not valid UTF-8 end the trimming
// there. The result views into the argument.
std::string_view trimBlanksAndLineBreaks(std::string_view text);
// The same trimming under the name the renderers use.
std::string_view trimWhitespace(std::string_view text);

// The first `count` user-perceived characters (extended grapheme clusters) of a UTF-8 text; the whole
// text when it has no more. The cut always falls on a character boundary, so a valid text stays
// valid. The result views into the argument.
std::string_view firstCharacters(std::string_view text, size_t count);

} // namespace kelvaron

// Trimming of blanks and tabs, with ICU's character classes so that every space separator counts.
#include "model/text_trim.h"

#include <cstdint>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace kelvaron {

namespace {
bool isBlank(UChar32 c) {
    return c == '\t' || (c >= 0 && u_charType(c) == U_SPACE_SEPARATOR);
}
template <typename Strip> std::string_view trimmed(std::string_view text, Strip strip) {
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = static_cast<int32_t>(text.size());
    int32_t begin = 0;
    while (begin < length) {
        int32_t next = begin;
        UChar32 c;
        U8_NEXT(s, next, length, c);
        if (!strip(c)) break;
        begin = next;
    }
    int32_t end = length;
    while (end > begin) {
        int32_t previous = end;
        UChar32 c;
        U8_PREV(s, begin, previous, c);
        if (!strip(c)) break;
        end = previous;
    }
    return text.substr(static_cast<size_t>(begin), static_cast<size_t>(end - begin));
}

} // namespace

std::string_view trimBlanks(std::string_view text) {
    return trimmed(text, isBlank);
}

std::string_view trimWhitespace(std::string_view text) {
    return trimmed(text, [](UChar32 c) { return c >= 0 && u_isUWhiteSpace(c); });
}

} // namespace kelvaron

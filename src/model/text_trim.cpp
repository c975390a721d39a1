// Trimming of blanks, tabs and line breaks with ICU's character properties, and cutting to
// user-perceived characters with ICU's character break iterator.
#include "model/text_trim.h"

#include <cstdint>
#include <memory>
#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

namespace kelvaron {

namespace {
bool isBlank(UChar32 c) {
    return c == '\t' || (c >= 0 && u_charType(c) == U_SPACE_SEPARATOR);
}

bool isBlankOrLineBreak(UChar32 c) {
    return c >= 0 && u_isUWhiteSpace(c);
}

// Drops the characters at both ends for which `strip` holds. U8_NEXT and U8_PREV give a negative
// code point for an ill-formed sequence, which no predicate accepts.
template <typename Predicate> std::string_view trimWith(std::string_view text, Predicate strip) {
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

struct BreakIteratorCloser {
    void operator()(UBreakIterator* it) const { ubrk_close(it); }
};
struct UTextCloser {
    void operator()(UText* text) const { utext_close(text); }
};
} // namespace

std::string_view trimBlanks(std::string_view text) {
    return trimWith(text, isBlank);
}

std::string_view trimBlanksAndLineBreaks(std::string_view text) {
    return trimWith(text, isBlankOrLineBreak);
}

std::string_view trimWhitespace(std::string_view text) {
    return trimBlanksAndLineBreaks(text);
}

std::string_view firstCharacters(std::string_view text, size_t count) {
    // A character has at least one byte, so a text of no more bytes than `count` is kept whole
    // without asking ICU.
    if (text.size() <= count) return text;
    if (text.size() > static_cast<size_t>(INT32_MAX)) text = text.substr(0, static_cast<size_t>(INT32_MAX));
    if (count == 0) return text.substr(0, 0);

    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UText, UTextCloser> utext(
        utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status));
    if (U_FAILURE(status)) return text;
    std::unique_ptr<UBreakIterator, BreakIteratorCloser> it(
        ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status));
    if (U_FAILURE(status)) return text;
    ubrk_setUText(it.get(), utext.get(), &status);
    if (U_FAILURE(status)) return text;

    // Over UTF-8 text the iterator's boundaries are byte offsets into it.
    int32_t boundary = ubrk_first(it.get());
    for (size_t i = 0; i < count; ++i) {
        const int32_t next = ubrk_next(it.get());
        if (next == UBRK_DONE) return text;
        boundary = next;
    }
    return text.substr(0, static_cast<size_t>(boundary));
}

} // namespace kelvaron

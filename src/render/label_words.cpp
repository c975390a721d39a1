// Splitting, joining and counting the words of labels.
#include "render/label_words.h"

#include "render/font.h"
#include "render/text_shaper.h"

#include <memory>
#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace kelvaron {

// Every measurement takes the document's font at that size anew, as the layouts' own measuring does.
double textWidth(std::string_view text, TextRole role, double size, const ChartConfig& config) {
    return TextShaper::width(text, config.font(role, size));
}

// The pieces of the text between runs of white space (Unicode white space, line breaks included).
std::vector<std::string> wordsOf(std::string_view text) {
    std::vector<std::string> words;
    auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    std::int32_t i = 0, n = std::int32_t(text.size()), wordStart = -1;
    while (i < n) {
        std::int32_t at = i;
        UChar32 c;
        U8_NEXT_OR_FFFD(s, i, n, c);
        if (u_isUWhiteSpace(c)) {
            if (wordStart >= 0)
                words.emplace_back(text.substr(std::size_t(wordStart), std::size_t(at - wordStart)));
            wordStart = -1;
        } else if (wordStart < 0) {
            wordStart = at;
        }
    }
    if (wordStart >= 0) words.emplace_back(text.substr(std::size_t(wordStart)));
    return words;
}

std::string joinedWords(const std::vector<std::string>& words, std::size_t from, std::size_t to) {
    std::string out;
    for (std::size_t i = from; i < to; ++i) {
        if (i > from) out += ' ';
        out += words[i];
    }
    return out;
}

// User-perceived characters (grapheme clusters) of a text.
std::size_t graphemeCount(std::string_view text) {
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> it(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        return U_SUCCESS(status) ? std::move(it) : nullptr;
    }();
    icu::UnicodeString u =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    if (!iterator) return std::size_t(u.countChar32());
    iterator->setText(u);
    std::size_t count = 0;
    iterator->first();
    while (iterator->next() != icu::BreakIterator::DONE) ++count;
    return count;
}

} // namespace kelvaron

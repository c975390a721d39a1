// englishWordIn: finds a word of the English texts that strerror and av_strerror give, so tests can
// prove that no such text reaches a German message.
#pragma once

#include <array>
#include <cctype>
#include <string>
#include <string_view>

namespace kelvaron {

// The first whole word of `text` (compared without case) that belongs to the English system and
// FFmpeg messages, or "" when there is none. Words that are German too ("Links", "Argument") are
// not in the list.
inline std::string englishWordIn(std::string_view text) {
    static constexpr std::array<std::string_view, 30> kWords = {
        "error",  "file",   "files",    "directory",   "no",          "not",       "denied",    "space",
        "memory", "device", "resource", "temporarily", "unavailable", "operation", "permitted", "such",
        "too",    "many",   "input",    "output",      "generic",     "external",  "library",   "invalid",
        "found",  "busy",   "broken",   "out",         "of",          "end"};
    // Bytes of UTF-8 sequences count as letters, so that "für" stays one word.
    const auto letter = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) || (c & 0x80); };
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && !letter(text[i])) ++i;
        std::size_t j = i;
        while (j < text.size() && letter(text[j])) ++j;
        std::string word(text.substr(i, j - i));
        for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (std::string_view english : kWords)
            if (word == english) return word;
        i = j;
    }
    return "";
}

} // namespace kelvaron

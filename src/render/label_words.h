// Words of a label and their character counts, as the label fitting of every layout splits them:
// pieces between runs of Unicode white space (line breaks included), joined again by single blanks,
// and counted in user-perceived characters (grapheme clusters).
#pragma once

#include "model/chart_config.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kelvaron {

// The pieces of `text` between runs of white space; empty pieces are dropped.
std::vector<std::string> wordsOf(std::string_view text);
// words[from] … words[to − 1] joined by single blanks.
std::string joinedWords(const std::vector<std::string>& words, std::size_t from, std::size_t to);
// User-perceived characters (grapheme clusters) of a UTF-8 text.
std::size_t graphemeCount(std::string_view text);
// Typographic width of one line of text in the document's font of a role at a size.
double textWidth(std::string_view text, TextRole role, double size, const ChartConfig& config);

} // namespace kelvaron

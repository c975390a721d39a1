// Reading typed numbers and checking a whole document, with the German messages the form shows.
#include "model/validation.h"

#include "model/chart_config.h"
#include "model/decimal_text.h"
#include "model/text_trim.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace kelvaron {

namespace {
// Turns typed row values into numbers and checks the rows together, collecting errors and notes in
// German. parse reads one text; validate runs it over the rows, then checks their count and last
// the values as a whole: circular kinds need a sum near 100, the others at least one value above
// 0. Row errors are gathered before any early return, so one call names each bad row, while the
// sum is formed only once every row has parsed.
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// No-break space between a number and its percent sign, so a line wrap cannot part them.
constexpr std::string_view kNarrowSpace = "\u202F";

std::string rowName(std::string_view noun, size_t index) {
    std::string text(noun);
    text += ' ';
    text += std::to_string(index + 1);
    return text;
}
} // namespace

namespace NumberFormat {

// Points become commas before the check, so "12.50" and "12,50" both give 12.5 with 2 decimals and
// the display "12,50". "1.234,5" ends up with two commas and is refused, as are signs, exponents
// and an empty text; a result is therefore never negative.
std::optional<ParsedNumber> parse(std::string_view text) {
    std::string candidate(trimBlanks(text));
    std::replace(candidate.begin(), candidate.end(), '.', ',');

    // Digits, optionally one comma with digits on both sides; only ASCII digits read as numbers.
    const size_t comma = candidate.find(',');
    const std::string_view whole = std::string_view(candidate).substr(0, comma);
    const std::string_view fraction =
        comma == std::string::npos ? std::string_view() : std::string_view(candidate).substr(comma + 1);
    const auto allDigits = [](std::string_view s) {
        return !s.empty() && std::all_of(s.begin(), s.end(), isDigit);
    };
    if (!allDigits(whole) || (comma != std::string::npos && !allDigits(fraction))) return std::nullopt;

    // from_chars reads only a point, whatever the locale; the copy leaves candidate with its comma
    // for the display.
    std::string decimal(candidate);
    std::replace(decimal.begin(), decimal.end(), ',', '.');
    double value = 0;
    const auto [end, error] = std::from_chars(decimal.data(), decimal.data() + decimal.size(), value);
    if (error == std::errc::result_out_of_range) {
        // Too small for a double is as good as 0; too large is no number the charts can use
        // (it would turn into infinity in every sum and angle).
        if (std::any_of(whole.begin(), whole.end(), [](char c) { return c != '0'; })) return std::nullopt;
        value = 0;
    } else if (error != std::errc() || end != decimal.data() + decimal.size()) {
        return std::nullopt;
    }
    // Counted before the move below, because fraction views into candidate. The cap keeps the
    // count within int.
    const int decimals = static_cast<int>(std::min<size_t>(fraction.size(), 1'000'000'000));
    return ParsedNumber{value, decimals, std::move(candidate)};
}

} // namespace NumberFormat

Validation ChartConfig::validate() const {
    const ChartKindWords& w = words(kind);
    const bool circular = isCircular(kind);
    const bool backColumns = kind == ChartKind::column && doubleColumns;

    Validation result;
    std::vector<ParsedSegment> parsed;
    bool rowFailed = false;

    for (size_t i = 0; i < segments.size(); ++i) {
        const SegmentInput& row = segments[i];
        const auto number = NumberFormat::parse(row.value);
        if (!number) {
            result.errors.push_back(rowName(w.itemSingular, i) + ": „" + row.value +
                                    "“ ist keine gültige Zahl.");
            rowFailed = true;
            continue;
        }
        if (circular && number->value <= 0) {
            result.errors.push_back(rowName(w.itemSingular, i) + ": Der Wert muss größer als 0 sein.");
            rowFailed = true;
            continue;
        }
        if (circular && number->value < 3) {
            result.notes.push_back(rowName(w.itemSingular, i) + " (" + number->display +
                                   std::string(kNarrowSpace) + "%) ist im Kreis kaum sichtbar.");
        }
        ParsedSegment segment{number->value, number->decimals, number->display, row.label, std::nullopt};
        // A blank second value leaves back empty; a filled one that does not parse fails the whole
        // row. Back values do not enter the sum.
        if (backColumns && !trimBlanks(row.value2).empty()) {
            const auto back = NumberFormat::parse(row.value2);
            if (!back) {
                result.errors.push_back(rowName(w.itemSingular, i) + ", hinten: „" + row.value2 +
                                        "“ ist keine gültige Zahl.");
                rowFailed = true;
                continue;
            }
            segment.back = *back;
        }
        parsed.push_back(std::move(segment));
    }

    // Counts the typed rows, not the parsed ones, so a bad row does not also raise the message
    // about too few.
    if (segments.size() < 2) {
        result.errors.push_back("Mindestens 2 " + std::string(w.itemPlural) + " nötig.");
        return result;
    }
    if (segments.size() > 10) {
        result.errors.push_back("Höchstens 10 " + std::string(w.itemPlural) + " möglich.");
        return result;
    }
    if (rowFailed) return result;

    // The longest fraction sets the decimals of the sum: 33,3 and 66,75 give 2.
    for (const auto& segment : parsed) {
        result.sum += segment.value;
        result.sumDecimals = std::max(result.sumDecimals, segment.decimals);
    }

    if (!circular) {
        const bool anyPositive =
            std::any_of(parsed.begin(), parsed.end(), [](const ParsedSegment& s) { return s.value > 0; });
        if (!anyPositive) {
            result.errors.push_back("Mindestens ein Wert muss größer als 0 sein.");
            return result;
        }
        result.parsed = std::move(parsed);
        return result;
    }

    const std::string sumText = decimalText(result.sum, result.sumDecimals);
    const double difference = std::abs(result.sum - 100);
    // The extra 1e-9 absorbs binary rounding: 33 + 33 + 33 = 99 is off by 1 and gets only the
    // note, 98,9 is an error. The lower bound likewise keeps quiet about a sum that misses 100 by
    // rounding alone.
    if (difference > 1.000000001) {
        result.errors.push_back("Die Summe ergibt " + sumText + std::string(kNarrowSpace) + "% statt 100" +
                                std::string(kNarrowSpace) + "%.");
    } else if (difference > 0.000000001) {
        result.notes.push_back(
            "Rundungsdifferenz: Summe " + sumText + std::string(kNarrowSpace) +
            "%. Die Winkel werden anteilig berechnet, die Werte wie eingegeben angezeigt.");
    }
    // Set even after the sum error above, so a caller has to look at errors as well as parsed.
    result.parsed = std::move(parsed);
    return result;
}

} // namespace kelvaron

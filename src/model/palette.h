// The two fixed colour schemes ("Petrol & Koralle", "valmo") and the automatic colour lists drawn
// from them.
#pragma once

#include "model/rgb_color.h"

#include <optional>
#include <string_view>
#include <vector>

namespace kelvaron {

// One fixed scheme. The tables are hand-picked lists for 2 to 11 colours, each starting with white;
// the list for 11 exists only so that 10 colours on a light background can drop the white.
struct PaletteScheme {
    std::string_view id;
    std::string_view name;
    // table[n - 2] is the list for n colours, n = 2 … 11; each hex text is "#" and six upper-case digits.
    std::vector<std::vector<std::string_view>> table;
    std::string_view lightText;        // text colour of charts on a light background
    std::string_view outline;          // default outline colour
    std::string_view customBackground; // default colour of the custom background

    bool operator==(const PaletteScheme&) const = default;
    // The list for `count` colours, or null when the table has none for that count.
    const std::vector<std::string_view>* list(int count) const;
};

// The schemes are built once on first use (safe when first reached from several threads at once)
// and are read-only afterwards; the references stay valid for the life of the process.
namespace Palette {
inline constexpr std::string_view standardID = "petrol";

const PaletteScheme& petrol();
const PaletteScheme& valmo();
// petrol, then valmo.
const std::vector<PaletteScheme>& schemes();

// The scheme with exactly this id; none and unknown ids give the standard scheme.
const PaletteScheme& scheme(std::optional<std::string_view> id);

// The automatic colours for `count` items: the scheme's list for count limited to 2 … 10, without
// its white on a light background (taken from the next longer list), padded with its last colour
// and cut to `count` (empty for count ≤ 0).
std::vector<RGBColor> colors(int count, bool lightBackground, std::optional<std::string_view> scheme);
} // namespace Palette

} // namespace kelvaron

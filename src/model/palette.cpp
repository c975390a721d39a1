// The complete tables of both colour schemes and the rule that picks a colour list from them.
#include "model/palette.h"

#include <algorithm>

namespace kelvaron {

// Holds the colour tables and picks automatic colours from them. A request goes from colors to
// scheme, which resolves the id, and then to list, which finds the row for a count; the hex texts
// become colours only at the end. The tables are built once and shared read-only by all callers.
const std::vector<std::string_view>* PaletteScheme::list(int count) const {
    // The tables hold ten lists, so a count of 1 is too small and 12 is too large, since 12 - 2 =
    // 10 is past the last index.
    if (count < 2 || count - 2 >= static_cast<int>(table.size())) return nullptr;
    return &table[static_cast<size_t>(count - 2)];
}

namespace Palette {

const std::vector<PaletteScheme>& schemes() {
    // A function-local static: C++ guarantees one initialisation even under concurrent first use.
    static const std::vector<PaletteScheme> all{
        PaletteScheme{
            "petrol",
            "Petrol & Koralle",
            {
                {"#FFFFFF", "#1E6F6A"},
                {"#FFFFFF", "#EF8A6B", "#1E6F6A"},
                {"#FFFFFF", "#F7C6B4", "#EF8A6B", "#1E6F6A"},
                {"#FFFFFF", "#F7C6B4", "#EF8A6B", "#3BA99C", "#1E6F6A"},
                {"#FFFFFF", "#F7C6B4", "#EF8A6B", "#3BA99C", "#1E6F6A", "#123F45"},
                {"#FFFFFF", "#F7C6B4", "#EF8A6B", "#B9553E", "#3BA99C", "#1E6F6A", "#123F45"},
                {"#FFFFFF", "#F7C6B4", "#EF8A6B", "#B9553E", "#8FD1C4", "#3BA99C", "#1E6F6A", "#123F45"},
                {"#FFFFFF", "#F7C6B4", "#EF8A6B", "#B9553E", "#6E2C22", "#B5E3D9", "#3BA99C", "#1E6F6A",
                 "#123F45"},
                {"#FFFFFF", "#F7C6B4", "#EF8A6B", "#B9553E", "#6E2C22", "#B5E3D9", "#5FBFB0", "#2A8C82",
                 "#1B5F5C", "#123F45"},
                {"#FFFFFF", "#FBE0D6", "#F4A88E", "#E5704F", "#B9553E", "#6E2C22", "#B5E3D9", "#5FBFB0",
                 "#2A8C82", "#1B5F5C", "#123F45"},
            },
            "#123F45",
            "#0A2226",
            "#1C3A3E",
        },
        PaletteScheme{
            "valmo",
            "valmo",
            {
                {"#FFFFFF", "#14315B"},
                {"#FFFFFF", "#6FA8EA", "#14315B"},
                {"#FFFFFF", "#B3D4F7", "#3478D4", "#14315B"},
                {"#FFFFFF", "#B3D4F7", "#6FA8EA", "#3478D4", "#14315B"},
                {"#FFFFFF", "#B3D4F7", "#6FA8EA", "#3478D4", "#2052A0", "#14315B"},
                {"#FFFFFF", "#CFE2F9", "#9DC4F1", "#6FA8EA", "#3F84D9", "#2052A0", "#14315B"},
                {"#FFFFFF", "#D3E5FA", "#A8CBF4", "#7EB1EC", "#5593E0", "#3478D4", "#2052A0", "#14315B"},
                {"#FFFFFF", "#D6E7FA", "#B3D4F7", "#8DBDF0", "#6FA8EA", "#4D8CDE", "#3478D4", "#2052A0",
                 "#14315B"},
                {"#FFFFFF", "#D9E9FB", "#B3D4F7", "#8DBDF0", "#6FA8EA", "#4D8CDE", "#3478D4", "#2A62BA",
                 "#20488C", "#14315B"},
                {"#FFFFFF", "#DCEBFB", "#BAD8F7", "#97C2F2", "#76ACEB", "#5592E0", "#3478D4", "#2A62BA",
                 "#20488C", "#1A3E73", "#14315B"},
            },
            "#14315B",
            "#081428",
            "#1E2A3A",
        },
    };
    return all;
}

// Relies on the order of the table in schemes, as valmo does with index 1.
const PaletteScheme& petrol() {
    return schemes()[0];
}
const PaletteScheme& valmo() {
    return schemes()[1];
}

const PaletteScheme& scheme(std::optional<std::string_view> id) {
    const std::string_view wanted = id.value_or(standardID);
    const auto& all = schemes();
    const auto found =
        std::find_if(all.begin(), all.end(), [&](const PaletteScheme& s) { return s.id == wanted; });
    if (found != all.end()) return *found;
    // The result is dereferenced without a check, so the table must keep an entry whose id is
    // standardID.
    return *std::find_if(all.begin(), all.end(), [](const PaletteScheme& s) { return s.id == standardID; });
}

std::vector<RGBColor> colors(int count, bool lightBackground, std::optional<std::string_view> schemeID) {
    if (count <= 0) return {};
    const PaletteScheme& s = scheme(schemeID);
    // The limit is 10 and not 11 because a light background asks for n + 1 below.
    const int n = std::clamp(count, 2, 10);
    std::vector<RGBColor> result;
    if (lightBackground) {
        // For 3 items in petrol this takes the list for 4 and skips its white, leaving #F7C6B4,
        // #EF8A6B and #1E6F6A. On a dark background the list for 3 is used whole, white included.
        const auto* list = s.list(n + 1);
        if (!list) list = s.list(n);
        if (list) {
            for (size_t i = 1; i < list->size(); ++i) result.push_back(RGBColor::fromHex((*list)[i]));
        }
    } else if (const auto* list = s.list(n)) {
        for (auto hex : *list) result.push_back(RGBColor::fromHex(hex));
    }
    const RGBColor last = result.empty() ? RGBColor{1, 1, 1} : result.back();
    // Cuts as well as pads. One item on a dark background gets the list for 2 cut to its white;
    // twelve items in petrol get ten colours and then #123F45 twice more.
    result.resize(static_cast<size_t>(count), last);
    return result;
}

} // namespace Palette
} // namespace kelvaron

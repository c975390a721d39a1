// FontFamily and FontFace: one family of the font catalogue with its faces, as plain values. The
// application model hands them to the window (the font list and the face pickers).
#pragma once

#include <string>
#include <vector>

namespace kelvaron {

// One face of a family, as the catalogue lists it.
struct FontFace {
    std::string postScriptName; // identifies the face
    std::string styleName;      // the face name shown and stored in documents; may be empty
    double weight = 0;          // −1 … 1, 0 when unknown
    double width = 0;           // −1 … 1, 0 when unknown
    bool italic = false;
    bool operator==(const FontFace&) const = default;
};

struct FontFamily {
    std::string name;            // the family name, also the identity
    std::string displayName;     // the family name in the user's language
    std::vector<FontFace> faces; // upright first, then by weight, then by style name
    bool operator==(const FontFamily&) const = default;
};

} // namespace kelvaron

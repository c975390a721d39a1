// The fonts of a document: the font of each text role from the document's family and face names,
// and the cleaning of face names that the family lacks on this machine.
#include "model/chart_config.h"
#include "render/fonts.h"

#include <algorithm>

namespace kelvaron {

FontWeight weightOf(TextRole role) {
    switch (role) {
    case TextRole::headline:
        return FontWeight::semibold;
    case TextRole::numbers:
        return FontWeight::bold;
    case TextRole::labels:
    case TextRole::source:
        return FontWeight::regular;
    }
    return FontWeight::regular;
}

Font ChartConfig::font(TextRole role, double size) const {
    const FontWeight weight = weightOf(role);
    const std::optional<std::string>& style = fontStyles[role];
    std::optional<Font> chosen;
    // The default family without a face name takes the bundled faces by weight directly.
    if (!(fontFamily == "Source Sans Pro" && !style))
        chosen = Fonts::resolvedFont(weight, size, fontFamily, style);
    Font font = chosen ? *chosen : Fonts::defaultFont(weight, size);
    // Numbers count up in place: every digit must take the same room.
    if (role == TextRole::numbers) font = font.withTabularDigits();
    return font;
}

void ChartConfig::sanitizeFontStyles() {
    const std::optional<FontFamily> family = Fonts::family(fontFamily);
    for (TextRole role : kTextRoles) {
        std::optional<std::string>& style = fontStyles[role];
        if (!style) continue;
        bool known = family && std::any_of(family->faces.begin(), family->faces.end(),
                                           [&](const FontFace& f) { return f.styleName == *style; });
        if (!known) style.reset();
    }
}

} // namespace kelvaron

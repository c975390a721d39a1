// Capturing a look from a document, laying it over a document, and the built-in styles.
#include "model/chart_style.h"

#include "model/palette.h"
#include "model/uuid_text.h"

#include <algorithm>
#include <climits>

namespace kelvaron {

// Copies the look of a document into a style, lays a style over another document, and derives
// ready-made styles from the palette schemes. Capturing starts with a plain copy of the look
// fields and then, for some documents, replaces the colour list with one built from the rows.
// Applying writes the same fields back and drops row colours, so a look field added to one side is
// needed on the other too.
ChartStyle::ChartStyle(std::string name, const ChartConfig& from)
    : id(newUUIDText()), name(std::move(name)), colors(from.palette), scheme(from.paletteScheme),
      lineColor(from.lineColor), fontFamily(from.fontFamily), fontStyles(from.fontStyles),
      outline(from.outline), shadow(from.shadow), background(from.background),
      customBackground(from.customBackground), gapWidth(from.gapWidth), ringWidth(from.ringWidth),
      barGap(from.barGap), barCorner(from.barCorner), showBaseline(from.showBaseline),
      barColorMode(from.barColorMode), barColor(from.barColor), lineWidth(from.lineWidth),
      showPoints(from.showPoints), smoothLine(from.smoothLine), areaOpacity(from.areaOpacity) {
    // Lines and areas draw one series colour, so their row colours say nothing about the look.
    const auto& rows = from.segments;
    const bool ownRowColors = std::any_of(
        rows.begin(), rows.end(), [](const SegmentInput& row) { return row.colorOverride.has_value(); });
    // Returning here keeps the document's palette, already copied by the initialisers, as the
    // style's colours.
    if (isLine(from.kind) || !ownRowColors) return;
    const int count = static_cast<int>(std::min<size_t>(rows.size(), INT_MAX));
    std::vector<RGBColor> rowColors;
    rowColors.reserve(static_cast<size_t>(count));
    // With three rows of which only the first has its own colour, the list is that colour, then
    // baseColor(1, 3) and baseColor(2, 3).
    for (int i = 0; i < count; ++i)
        rowColors.push_back(rows[static_cast<size_t>(i)].colorOverride.value_or(from.baseColor(i, count)));
    colors = std::move(rowColors);
}

void ChartStyle::apply(ChartConfig& to) const {
    to.palette = colors;
    to.paletteScheme = scheme;
    for (SegmentInput& row : to.segments) row.colorOverride.reset();
    to.lineColor = lineColor;
    to.fontFamily = fontFamily;
    to.fontStyles = fontStyles;
    to.outline = outline;
    to.shadow = shadow;
    to.background = background;
    to.customBackground = customBackground;
    to.gapWidth = gapWidth;
    to.ringWidth = ringWidth;
    to.barGap = barGap;
    to.barCorner = barCorner;
    to.showBaseline = showBaseline;
    to.barColorMode = barColorMode;
    to.barColor = barColor;
    to.lineWidth = lineWidth;
    to.showPoints = showPoints;
    to.smoothLine = smoothLine;
    to.areaOpacity = areaOpacity;
    // Must follow the copies of fontFamily and fontStyles, because it checks the document's face
    // names against the document's family.
    to.sanitizeFontStyles();
}

std::vector<ChartStyle> ChartStyle::builtIn() {
    std::vector<ChartStyle> result;
    const ChartConfig defaults;
    for (const PaletteScheme& s : Palette::schemes()) {
        if (s.id == Palette::standardID) continue;
        ChartStyle style(std::string(s.name), defaults);
        // Without a list of its own, the style passes on only the scheme's id, and apply clears
        // the target's palette.
        style.colors.reset();
        style.scheme = std::string(s.id);
        style.outline.color = RGBColor::fromHex(s.outline);
        style.customBackground = RGBColor::fromHex(s.customBackground);
        result.push_back(std::move(style));
    }
    return result;
}

} // namespace kelvaron

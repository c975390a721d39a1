// ChartStyle: a named look ("Vorlage") made of the fields of a document that decide how a chart
// looks, captured from one document and laid over another of any kind.
#pragma once

#include "model/chart_config.h"
#include "model/rgb_color.h"

#include <optional>
#include <string>
#include <vector>

namespace kelvaron {

// A plain value like the document: copied freely, compared field by field (the id included). Kind,
// rows, texts, timing, unit and the other content fields of a document are never part of it. The one
// constructor sets every field.
struct ChartStyle {
    std::string id; // UUID, 36 characters, upper-case hexadecimal
    std::string name;
    std::optional<std::vector<RGBColor>> colors; // the document's palette
    std::optional<std::string> scheme;           // the document's paletteScheme
    std::optional<RGBColor> lineColor;
    std::string fontFamily;
    FontStyles fontStyles;
    OutlineSettings outline;
    ShadowSettings shadow;
    BackgroundMode background;
    RGBColor customBackground;
    double gapWidth;
    double ringWidth;
    double barGap;
    double barCorner;
    bool showBaseline;
    BarColorMode barColorMode;
    std::optional<RGBColor> barColor;
    double lineWidth;
    bool showPoints;
    bool smoothLine;
    double areaOpacity;

    // Captures the look of a document under a fresh id and the given name (used as given). When a
    // pie, donut, bar or column document has at least one row with its own colour, the rows' colours
    // become the style's colour list (each row's own colour, else its automatic colour), so that the
    // look survives on documents whose rows have no own colours; otherwise the document's palette is
    // taken as it is.
    ChartStyle(std::string name, const ChartConfig& from);

    bool operator==(const ChartStyle&) const = default;

    // Lays the look over a document: the look fields are copied (colors into palette, scheme into
    // paletteScheme), every row's own colour is cleared, and face names the style's family lacks on
    // this machine become automatic (ChartConfig::sanitizeFontStyles, which asks Fonts and so may be
    // called from any thread). Everything else of the document stays.
    void apply(ChartConfig& to) const;

    // The built-in styles, one per palette scheme other than the standard one, in the order of the
    // schemes; made anew with fresh ids on every call.
    static std::vector<ChartStyle> builtIn();
};

} // namespace kelvaron

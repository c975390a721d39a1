// Documents the render tests share: the look that keeps the most between frames and renderers.
#pragma once

#include "model/chart_config.h"

namespace kelvaron::testing {

// Outline (and, with `shadow`, the drop shadow) on everything, a headline and a source line over a
// custom background.
inline void outlineEverything(ChartConfig& c, bool shadow) {
    c.outline.enabled = true;
    c.shadow.enabled = shadow;
    c.background = BackgroundMode::custom;
    c.customBackground = RGBColor::fromHex("#3A4A5E");
    c.showHeadline = c.showSource = true;
    c.headline = "Strommix 2026";
    c.source = "Quelle: Beispieldaten";
}

} // namespace kelvaron::testing

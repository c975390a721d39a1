// TextShaper: one line of text in a font, shaped with HarfBuzz into glyph runs with a typographic
// width (TextLine), and into glyph outlines (TextShape) that the canvas fills and strokes.
#pragma once

#include "render/font.h"
#include "render/geometry.h"
#include "render/path.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace kelvaron {

// Glyphs set in one font. Characters the requested font lacks get runs of a fallback font.
struct GlyphRun {
    Font font; // the requested font, or the fallback that has the run's characters
    std::vector<std::uint32_t> glyphs;
    // Glyph origins in points from the line's origin, x to the right, y up (the typographic frame).
    std::vector<Point> positions;
    double width = 0; // sum of the run's advances
};

// One line of text, laid out left to right in visual order (right-to-left text is reordered).
struct TextLine {
    std::vector<GlyphRun> runs;
    double width = 0;   // typographic width: the sum of all advances
    double ascent = 0;  // the largest ascent of the fonts used
    double descent = 0; // the largest descent of the fonts used, positive
};

// The outlines of one line: y down, baseline at y 0, the line starting at x 0.
struct TextShape {
    Path path;
    double width = 0;
    Rect bounds; // tight bounds of the path; the zero rectangle (isEmpty) for an empty path
    bool operator==(const TextShape&) const = default;
};

// Threads: no shared state of its own; any number of threads may shape at once, with the same or
// different fonts. Fallback fonts come from the font library, which locks itself.
namespace TextShaper {

// Tabs count as a blank; other control characters and line or paragraph separators take no room
// and draw nothing. Invalid UTF-8 is drawn as U+FFFD.
TextLine line(std::string_view text, const Font& font);
TextShape shape(std::string_view text, const Font& font);
// The outlines of a shaped line, of the glyphs whose origin lies from `minX` to `maxX` on the line
// alone (the width stays the whole line's): what a picture shows of a line that runs off it.
TextShape shape(const TextLine& line, double minX, double maxX);
// line(text, font).width.
double width(std::string_view text, const Font& font);

} // namespace TextShaper

} // namespace kelvaron

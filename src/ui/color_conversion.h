// Between the toolkit's colours and the document's sRGB colours.
#pragma once

#include "model/rgb_color.h"

#include <QColor>

namespace kelvaron {

// A picked colour as sRGB components. Colours given in another model (HSV, HSL, CMYK) are
// converted to RGB first, extended-range components are limited to 0 … 1, and an invalid colour
// gives black.
RGBColor rgbColor(const QColor& color);
// The document's colour as a toolkit colour with full opacity.
QColor qColor(const RGBColor& color);

} // namespace kelvaron

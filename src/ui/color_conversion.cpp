// Conversion of toolkit colours into sRGB components and back.
#include "ui/color_conversion.h"

#include <algorithm>

namespace kelvaron {

// Limits components to 0 … 1 in both directions, so 1.2 becomes 1.0 and -0.1 becomes 0.0; alpha is
// dropped on the way in and set to 1 on the way out.
RGBColor rgbColor(const QColor& color) {
    if (!color.isValid()) return {0, 0, 0};
    const QColor rgb = color.toRgb();
    auto unit = [](float c) { return std::clamp(double(c), 0.0, 1.0); };
    return {unit(rgb.redF()), unit(rgb.greenF()), unit(rgb.blueF())};
}

QColor qColor(const RGBColor& color) {
    auto unit = [](double c) { return float(std::clamp(c, 0.0, 1.0)); };
    return QColor::fromRgbF(unit(color.r), unit(color.g), unit(color.b), 1.0f);
}

} // namespace kelvaron

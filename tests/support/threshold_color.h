// A colour whose relative luminance is exactly 0.35, the threshold of a light background: a
// background this light still counts as dark. Red and blue are full and the green makes up the rest;
// its power term lies 0.27 units of the last place from the exact value, so any accurate pow rounds
// it to the same number.
#pragma once

#include "model/rgb_color.h"

namespace kelvaron::testing {

inline const RGBColor luminanceThresholdColor{1, 0.3339055704603254, 1};

} // namespace kelvaron::testing

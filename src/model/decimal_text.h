// Numbers shown with a fixed count of decimals and a decimal comma ("99,9", "100", "0,500").
#pragma once

#include <string>

namespace kelvaron {

// Fixed-point text of value with exactly `decimals` digits after the comma (negative counts as 0),
// rounded to the nearest, without digit grouping; independent of the process locale.
std::string decimalText(double value, int decimals);

} // namespace kelvaron

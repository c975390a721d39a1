// Timeline: the easing curves and the phase of a design step at a time.
#include "render/timeline.h"

#include <cmath>

namespace kelvaron {

double easeInOutCubic(double x) {
    if (x < 0) return 0;
    if (x > 1) return 1;
    if (x < 0.5) return 4 * x * x * x;
    const double f = 2 - 2 * x;
    return 1 - f * f * f / 2;
}

double easeOutCubic(double x) {
    const double f = 1 - x;
    return 1 - f * f * f;
}

double Timeline::phase(double t, double start, double duration) const {
    const double stretch = k();
    // A build of no length (or an unreadable one) shows the finished picture at once.
    if (!(stretch > 0) || !std::isfinite(stretch)) return 1;
    const double begin = start * stretch;
    const double length = duration * stretch;
    if (!(length > 0)) return t >= begin ? 1 : 0;
    const double p = (t - begin) / length;
    if (!(p > 0)) return 0; // also NaN
    return p < 1 ? p : 1;
}

} // namespace kelvaron

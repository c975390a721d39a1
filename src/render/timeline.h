// Timeline: the animation's clock. Every time of the 2.7-second design is stretched to the
// document's build duration; a phase is how far a step of the design has come at a time.
#pragma once

namespace kelvaron {

// Easing curves of the timeline.
double easeInOutCubic(double x);
double easeOutCubic(double x);

class Timeline {
public:
    explicit Timeline(double buildDuration) : buildDuration_(buildDuration) {}

    // buildDuration / 2.7: stretches every time of the design.
    double k() const { return buildDuration_ / 2.7; }
    // clamp((t − start·k) / (duration·k), 0, 1); all three in milliseconds. A build of no length
    // (k ≤ 0) gives 1: the finished picture at once; a duration of 0 steps from 0 to 1 at its start.
    double phase(double t, double start, double duration) const;

private:
    double buildDuration_;
};

} // namespace kelvaron

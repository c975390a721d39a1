// LineRenderer: draws a line or area chart at any time of its animation: a drawing head reveals the
// line from the first to the last point, the area grows with it, markers and values appear as the
// head passes, the x labels, baseline and headline fade in at the start and the source after the build.
#pragma once

#include "render/base_renderer.h"
#include "render/line_layout.h"

#include <vector>

namespace kelvaron {

// The part of a drawn line left of the drawing head at x: the first point always, every following
// point up to x, and the point where the segment crossing x meets it. Empty for an empty curve.
std::vector<Point> curveUpTo(const std::vector<Point>& curve, double x);

// Threads: a renderer mutates its text caches while drawing, so it is used by one thread at a time;
// several renderers of one document may draw on several threads at once. The layout is fixed at
// construction and never recomputed.
class LineRenderer : public BaseRenderer, public FrameRenderer {
public:
    LineRenderer(ChartConfig config, CanvasFormat format, LineChartLayout layout);

    const LineChartLayout& layout() const { return layout_; }

    std::optional<RenderFailure> render(Bitmap& bitmap, int width, int height, double time,
                                        bool preview) override;

private:
    // The revealed part of the layout's curve.
    std::vector<Point> curve(double upTo) const { return curveUpTo(layout_.curve, upTo); }

    const LineChartLayout layout_;
};

} // namespace kelvaron

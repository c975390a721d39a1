// ChartRenderer: draws a pie or donut chart from its layout at any time of the animation: slices
// sweeping in clockwise from 12 o'clock, legend rows sliding in and counting up, the donut centre
// label, headline and source.
//
// Threads: render() mutates the inherited text caches, so one renderer draws on one thread at a
// time; several renderers of one chart may draw on several threads at once.
#pragma once

#include "render/base_renderer.h"
#include "render/pie_layout.h"

#include <vector>

namespace kelvaron {

class ChartRenderer : public BaseRenderer, public FrameRenderer {
public:
    // The layout must have been made from the same document and format (ChartFactory does so).
    ChartRenderer(ChartConfig config, CanvasFormat format, ChartLayout layout);

    const ChartLayout& layout() const { return layout_; }

    // Draws the whole frame at `time` seconds and leaves the canvas's state as it found it.
    void render(Bitmap& bitmap, int width, int height, double time, bool preview) override;

private:
    // `ends` holds the angle each slice has swept to in this frame.
    void drawPie(Canvas& ctx, const std::vector<double>& ends, double baseOpacity, double scale);
    // u: entry of the row (slide and opacity), f: fraction of its slice grown (count-up).
    void drawRow(Canvas& ctx, const LegendRow& row, const LayoutSegment& seg, double u, double f,
                 double scale);
    void drawCenter(Canvas& ctx, const CenterLabel& label, double opacity, double fill, double scale);

    const ChartLayout layout_;
};

} // namespace kelvaron

// ChartRenderer: draws a pie or donut chart from its layout at any time of the animation: slices
// sweeping in clockwise from 12 o'clock, legend rows sliding in and counting up, the donut centre
// label, headline and source.
//
// Threads: render() mutates the inherited text caches, so one renderer draws on one thread at a
// time; several renderers of one chart may draw on several threads at once.
#pragma once

#include "render/base_renderer.h"
#include "render/pie_layout.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelvaron {

class ChartRenderer : public BaseRenderer, public FrameRenderer {
public:
    // The layout must have been made from the same document and format (ChartFactory does so).
    // `cache`: shared with the renderers before it (see RendererCache); none gives it its own.
    ChartRenderer(ChartConfig config, CanvasFormat format, ChartLayout layout,
                  std::shared_ptr<RendererCache> cache = nullptr);

    const ChartLayout& layout() const { return layout_; }

    // Draws the whole frame at `time` seconds and leaves the canvas's state as it found it.
    std::optional<RenderFailure> render(Bitmap& bitmap, int width, int height, double time,
                                        bool preview) override;

private:
    // `ends` holds the angle each slice has swept to in this frame; `settled`: the pie is complete
    // and no longer changes.
    void drawPie(Canvas& ctx, const std::vector<double>& ends, double baseOpacity, double scale,
                 bool settled);
    // The slices (and the base disc at `baseOpacity`, 0 for none) with their gap and hub cuts.
    void drawSlices(Canvas& ctx, const std::vector<std::optional<Path>>& slices, double baseOpacity);
    // u: entry of the row (slide and opacity), f: fraction of its slice grown (count-up).
    void drawRow(Canvas& ctx, const LegendRow& row, const LayoutSegment& seg, double u, double f,
                 double scale);
    void drawCenter(Canvas& ctx, const CenterLabel& label, double opacity, double fill, double scale);
    // Bounds of a legend row showing `number`, and of the centre label showing `text`.
    Rect rowBounds(const LegendRow& row, const std::string& number);
    Rect centerBounds(const CenterLabel& label, const std::string& text);
    // What a legend row showing `number` and the centre label showing `text` draw (GroupLook::content).
    std::string rowContent(const LegendRow& row, const LayoutSegment& seg, const std::string& number) const;
    std::string centerContent(const CenterLabel& label, const std::string& text) const;

    // Fills and strokes the halo of the first `count` slices (in the current fill, stroke and line
    // settings) through the coverage kept for them (shared with the renderers of the cache: it
    // depends on the slices' outline and the stroke width alone).
    void drawCompleteHalo(Canvas& ctx, const std::vector<std::optional<Path>>& slices, std::size_t count);

    const ChartLayout layout_;
};

} // namespace kelvaron

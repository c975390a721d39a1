// BarRenderer: draws a frame of a bar or column chart at any time of its animation from the layout
// computed once: bars growing together or one after another, counting value texts, labels, the
// baseline, the series legend of double columns, headline and source line.
//
// Threads: render() fills the inherited text caches, so one renderer draws on one thread at a time;
// several renderers of one document may draw on several threads at once.
#pragma once

#include "render/bar_layout.h"
#include "render/base_renderer.h"
#include "render/frame_renderer.h"
#include "render/path.h"

#include <optional>

namespace kelvaron {

class BarRenderer : public BaseRenderer, public FrameRenderer {
public:
    // Keeps copies of the three values; the text caches start empty.
    BarRenderer(ChartConfig config, CanvasFormat format, BarChartLayout layout);

    // The whole frame at `time` seconds; leaves nothing of its drawing state behind.
    std::optional<RenderFailure> render(Bitmap& bitmap, int width, int height, double time,
                                        bool preview) override;

    const BarChartLayout& layout() const { return layout_; }

private:
    // The outline of a bar or column grown to `grow` of its full length, with only its far end
    // rounded; none when the grown length is 0.01 or less.
    std::optional<Path> barPath(const Rect& rect, double grow) const;

    const BarChartLayout layout_;
};

} // namespace kelvaron

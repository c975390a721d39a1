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

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelvaron {

class BarRenderer : public BaseRenderer, public FrameRenderer {
public:
    // Keeps copies of the three values; the text caches start empty.
    // `cache`: shared with the renderers before it (see RendererCache); none gives it its own.
    BarRenderer(ChartConfig config, CanvasFormat format, BarChartLayout layout,
                std::shared_ptr<RendererCache> cache = nullptr);

    // The whole frame at `time` seconds; leaves nothing of its drawing state behind.
    std::optional<RenderFailure> render(Bitmap& bitmap, int width, int height, double time,
                                        bool preview) override;

    const BarChartLayout& layout() const { return layout_; }

private:
    // Where the animation stands at one time: each item's growth (0 … 1) and text opacity, the
    // fade-in of baseline, series legend and headline, and the source line's opacity.
    struct Moment {
        std::vector<double> grow, textAlpha;
        double fade = 0;
        double sourceOpacity = 0;
    };
    // One text of an item's group, placed.
    struct PlacedText {
        std::string text;
        std::shared_ptr<const TextShape> shape;
        double x = 0;
        double baseline = 0;
        double size = 0;
        Color color;
    };

    // `t` in milliseconds.
    Moment momentAt(double t) const;
    // The outline of a bar or column grown to `grow` of its full length, with only its far end
    // rounded; none when the grown length is 0.01 or less.
    std::optional<Path> barPath(const Rect& rect, double grow) const;
    // The bar group: backs, then fronts, each with its outline halo, casting one shadow.
    void drawBars(Canvas& ctx, const std::vector<double>& grow, double scale);
    void drawBarPaths(Canvas& ctx, const std::vector<std::optional<Path>>& paths, bool back);
    // The label lines, the counting value and the back value of item `i`.
    std::vector<PlacedText> itemTexts(std::size_t i, double grow);
    void drawItemTexts(Canvas& ctx, std::size_t i, double grow, double alpha, double scale);
    void drawSeriesLegend(Canvas& ctx, double fade, double scale);

    const BarChartLayout layout_;
};

} // namespace kelvaron

// LineRenderer: draws a line or area chart at any time of its animation: a drawing head reveals the
// line from the first to the last point, the area grows with it, markers and values appear as the
// head passes, the x labels, baseline and headline fade in at the start and the source after the build.
#pragma once

#include "render/base_renderer.h"
#include "render/line_layout.h"

#include <functional>
#include <optional>
#include <string>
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
    // `cache`: shared with the renderers before it (see RendererCache); none gives it its own.
    LineRenderer(ChartConfig config, CanvasFormat format, LineChartLayout layout,
                 std::shared_ptr<RendererCache> cache = nullptr);

    const LineChartLayout& layout() const { return layout_; }

    std::optional<RenderFailure> render(Bitmap& bitmap, int width, int height, double time,
                                        bool preview) override;

private:
    // Where the animation stands at one time: the line's build (eased), the drawing head's x, each
    // point's reveal (0 … 1), the fade-in of labels, baseline and headline, the source's opacity.
    struct Moment {
        double build = 0;
        double headX = 0;
        std::vector<double> reveal;
        double fade = 0;
        double sourceOpacity = 0;
    };

    // `t` in milliseconds.
    Moment momentAt(double t) const;
    // The revealed part of the layout's curve.
    std::vector<Point> curve(double upTo) const { return curveUpTo(layout_.curve, upTo); }
    // What the line group covers: the revealed line (down to the baseline for an area) widened by
    // the line width, and the square of every marker that shows.
    std::optional<Rect> lineBounds(const std::vector<Point>& visible,
                                   const std::vector<double>& reveal) const;
    // Line, area and markers as one group with one shadow.
    void drawLineGroup(Canvas& ctx, const Moment& now, double scale);
    void drawLine(Canvas& ctx, const std::vector<Point>& visible);
    void drawMarkers(Canvas& ctx, const std::vector<double>& reveal);
    // The label lines of point `i` and its value, each a group of its own.
    void drawPointTexts(Canvas& ctx, std::size_t i, const Moment& now, double scale);
    // A text group fading in by `alpha`; a shadowed one that has fully come in is kept, shared
    // with the renderers of the cache by `content` (GroupLook::content).
    void drawTextGroup(Canvas& ctx, GroupKey key, double alpha, const Rect& around, double scale,
                       const std::function<std::string()>& content, const std::function<void()>& draw);

    const LineChartLayout layout_;
};

} // namespace kelvaron

// BaseRenderer: what every chart renderer shares: the frame set-up (letterbox, background, preview
// checkerboard, design-canvas mapping), the animation timeline, cached fonts and shaped texts, text
// drawing with the outline halo, the drop shadow, padded transparency layers, headline and source.
//
// Threads: a renderer mutates its caches while drawing, so it is used by one thread at a time.
// Fonts are resolved through Fonts, which locks itself.
#pragma once

#include "model/chart_config.h"
#include "render/canvas.h"
#include "render/chart_frame.h"
#include "render/font.h"
#include "render/frame_renderer.h"
#include "render/text_shaper.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kelvaron {

// Easing curves of the timeline.
double easeInOutCubic(double x);
double easeOutCubic(double x);

// The shortest decimal text that reads back as the same double, whole numbers with ".0" ("52.0").
std::string shortestDecimal(double value);

class BaseRenderer {
public:
    BaseRenderer(ChartConfig config, CanvasFormat format);
    virtual ~BaseRenderer() = default;

    const ChartConfig& config() const { return config_; }
    CanvasFormat format() const { return format_; }
    // Entries of the shape cache (at most 4001: the next miss empties it first).
    std::size_t shapeCacheCount() const { return shapeCache_.size(); }

protected:
    // buildDuration / 2.7: stretches every time of the 2.7-second design.
    double k() const;
    // clamp((t − start·k) / (duration·k), 0, 1); all three in milliseconds.
    double phase(double t, double start, double duration) const;

    // Saves one state (the caller restores it at the end of its frame), clears the bitmap, fills the
    // background or the preview checkerboard and maps the design canvas centred into the
    // width × height pixels. Returns m, device pixels per design unit.
    double beginFrame(Canvas& ctx, int width, int height, bool preview);

    // Shaped text of a role at a size, cached. The pointer stays valid after the cache is emptied.
    std::shared_ptr<const TextShape> shape(std::string_view text, TextRole role, double size);
    // The font of a role at a size, cached for the renderer's life.
    const Font& font(TextRole role, double size);

    double outlineScale() const;
    // Width of the outline stroke under a text of this size: 3, 4 or 5 (from 34, from 60) × outlineScale.
    double textOutlineWidth(double size) const;
    static Rect textRect(const TextShape& shape, double x, double baseline);

    // Opens a transparency layer bounded by `around` grown by the padding that outline and shadow
    // need (unbounded for a null or infinite rectangle). The caller ends it with
    // ctx.endTransparencyLayer().
    void beginLayer(Canvas& ctx, std::optional<Rect> around);
    // One shaped text at (x, baseline), with the outline stroke under the fill when enabled.
    void drawText(Canvas& ctx, const TextShape& shape, double x, double baseline, double size, Color color);
    // Sets the document's drop shadow for what is drawn or composited next.
    void applyShadow(Canvas& ctx, double scale);
    void drawHeadline(Canvas& ctx, const HeadlineLayout& headline, double opacity, double scale,
                      RGBColor textColor);
    void drawSource(Canvas& ctx, const SourceLayout& source, double opacity, double scale,
                    RGBColor textColor);

    ChartConfig config_;
    CanvasFormat format_;

private:
    void drawCheckerboard(Canvas& ctx, const Rect& rect, double cell);

    std::unordered_map<std::string, std::shared_ptr<const TextShape>> shapeCache_;
    std::unordered_map<std::string, Font> fontCache_;
};

} // namespace kelvaron

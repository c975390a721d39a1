// BaseRenderer: what every chart renderer shares: the frame set-up (letterbox, background, preview
// checkerboard, design-canvas mapping), the animation timeline, cached fonts and shaped texts, text
// drawing with the outline halo, the drop shadow, padded transparency layers, headline and source.
//
// Besides fonts and shapes a renderer keeps, from frame to frame, the rasterized coverage of its
// texts, the pictures of groups that have stopped changing and the canvas's working memory. None of
// it shows in a frame: every frame is the frame a fresh renderer draws for that time. A subclass's
// render() makes its Canvas with canvasWorkspace().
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
    // Pictures of settled groups kept for later frames.
    std::size_t keptCount() const { return kept_.size(); }

protected:
    // buildDuration / 2.7: stretches every time of the 2.7-second design.
    double k() const;
    // clamp((t − start·k) / (duration·k), 0, 1); all three in milliseconds. A build of no length
    // (k ≤ 0) gives 1: the finished picture at once; a duration of 0 steps from 0 to 1 at its start.
    double phase(double t, double start, double duration) const;

    // Saves one state (the caller restores it at the end of its frame), replaces every pixel by the
    // background (transparent, or the preview checkerboard) and maps the design canvas centred into
    // the width × height pixels. Returns m, device pixels per design unit.
    double beginFrame(Canvas& ctx, int width, int height, bool preview);
    // Restores the state beginFrame saved and reports whether the canvas drew the whole frame.
    static std::optional<RenderFailure> endFrame(Canvas& ctx);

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

    // What drawHeadline and drawSource draw covers (before the layer's padding).
    Rect headlineBounds(const HeadlineLayout& headline);
    Rect sourceBounds(const SourceLayout& source);

    // Memory of the canvas's blurs and layers, kept from frame to frame: pass it to the frame's Canvas.
    CanvasWorkspace* canvasWorkspace() { return &canvasWorkspace_; }

    // Groups that have stopped changing (a legend row that has come in and counted up, the finished
    // pie, the headline at full opacity) are kept as the picture their layer composited and drawn
    // again from it in later frames: one composite instead of drawing, blurring and compositing.
    // `group` names the group and everything its pixels depend on besides the device placement,
    // the context alpha and the canvas size, which the renderer adds itself. drawKept draws the
    // kept picture and returns true, or returns false: then the caller draws the group in a layer
    // as usual and ends that layer with endLayerKeeping.
    // `replaces` drops the kept pictures whose group starts with it (a newer picture of a run of
    // groups makes the older ones useless).
    bool drawKept(Canvas& ctx, std::string_view group);
    void endLayerKeeping(Canvas& ctx, std::string_view group, std::string_view replaces = {});
    // While a pause lives, groups are neither kept nor drawn from kept pictures: for groups drawn
    // inside a layer that is kept as a whole.
    class KeepingPause {
    public:
        explicit KeepingPause(BaseRenderer& r) : renderer_(r), was_(r.keepingPaused_) {
            r.keepingPaused_ = true;
        }
        ~KeepingPause() { renderer_.keepingPaused_ = was_; }
        KeepingPause(const KeepingPause&) = delete;
        KeepingPause& operator=(const KeepingPause&) = delete;

    private:
        BaseRenderer& renderer_;
        bool was_;
    };

    ChartConfig config_;
    CanvasFormat format_;

private:
    void drawCheckerboard(Canvas& ctx, const Rect& rect, double cell);
    // Fills or strokes a cached shape through its kept coverage at this device placement.
    void drawShapeCoverage(Canvas& ctx, const std::shared_ptr<const TextShape>& shape, const Affine& placed,
                           bool stroke);

    std::unordered_map<std::string, std::shared_ptr<const TextShape>> shapeCache_;
    std::unordered_map<std::string, Font> fontCache_;

    // Rasterized glyph coverage. Texts stand still in most frames (and in every frame of the hold),
    // and rasterizing glyph outlines, above all their outline strokes, is the main cost of a frame;
    // a kept coverage is drawn again for a fraction of it. Entries keep their shape alive, so a
    // shape's address identifies it for as long as the entry lives.
    struct CoverageKey {
        const TextShape* shape = nullptr;
        bool stroke = false;
        double lineWidth = 0;
        Affine device; // user space of the path → device pixels
        int canvasWidth = 0, canvasHeight = 0;
        bool operator==(const CoverageKey&) const = default;
    };
    struct CoverageKeyHash {
        std::size_t operator()(const CoverageKey& k) const;
    };
    struct CoverageEntry {
        std::shared_ptr<const TextShape> shape;
        std::shared_ptr<const CoverageMask> mask;
    };
    std::unordered_map<const TextShape*, std::shared_ptr<const TextShape>>
        shapeIndex_; // shapes of shapeCache_
    std::unordered_map<CoverageKey, CoverageEntry, CoverageKeyHash> coverageCache_;
    std::size_t coverageBytes_ = 0;

    std::string keptKey(const Canvas& ctx, std::string_view group) const;
    std::unordered_map<std::string, std::shared_ptr<const LayerPicture>> kept_;
    std::size_t keptBytes_ = 0;
    int keptWidth_ = 0, keptHeight_ = 0; // the canvas size the kept pictures belong to
    bool keepingPaused_ = false;

    CanvasWorkspace canvasWorkspace_;
};

} // namespace kelvaron

// BaseRenderer: what every chart renderer shares: the frame set-up (letterbox, background, preview
// checkerboard, design-canvas mapping), the animation timeline, cached fonts and shaped texts, text
// drawing with the outline halo, the drop shadow, groups drawn as one picture, the baseline,
// headline and source.
//
// Besides fonts and shapes a renderer keeps, from frame to frame, the rasterized coverage of its
// texts, the pictures of groups that have stopped changing and the canvas's working memory, in a
// RendererCache: its own, or one handed on from renderer to renderer of an edited document. None of
// it shows in a frame: every frame is the frame a fresh renderer draws for that time. A subclass's
// render() makes its Canvas with canvasWorkspace(), draws inside a Frame and returns its finish().
//
// Threads: a renderer mutates its caches while drawing, so it is used by one thread at a time, and
// renderers sharing a cache never draw at the same time. Fonts are resolved through Fonts, which
// locks itself.
#pragma once

#include "model/chart_config.h"
#include "render/canvas.h"
#include "render/chart_frame.h"
#include "render/font.h"
#include "render/frame_renderer.h"
#include "render/kept_pictures.h"
#include "render/renderer_cache.h"
#include "render/text_shaper.h"
#include "render/timeline.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kelvaron {

// The shortest decimal text that reads back as the same double, whole numbers with ".0" ("52.0").
std::string shortestDecimal(double value);

// How a group of drawings (the bars, a legend row, the headline) goes onto the frame.
struct GroupLook {
    // When the group needs a transparency layer of its own.
    enum class Layer {
        whenNeeded, // when it fades or casts a shadow: then it must composite as one picture
        always,     // also at full opacity without a shadow (blend modes that must act on it alone)
        never,      // drawn straight onto what lies below, with the alpha and shadow set
    };
    double alpha = 1;
    bool shadow = false; // casts the document's drop shadow
    double scale = 1;    // device pixels per design unit, for the shadow
    // What the group covers in user space; none opens an unbounded layer. `padded` grows it by
    // what text outlines and the shadow need.
    std::optional<Rect> bounds = std::nullopt;
    bool padded = true;
    Layer layer = Layer::whenNeeded;
    // The name under which a group that no longer changes is kept as the picture its layer
    // composited; none for a group that is still changing. Only a group in a layer is kept.
    std::optional<GroupKey> keep = std::nullopt;
    // What the kept picture shows, spelled out (GroupContent bytes), so that every renderer of the
    // cache may draw it; none keeps it for this renderer alone. It must name everything the group's
    // drawing reads besides the placement and alpha: texts, sizes, positions, colours, the fonts,
    // outline and shadow.
    std::optional<std::string> content = std::nullopt;
    // Keeping this group drops the kept pictures of every group of its kind (a newer run).
    bool replacesKind = false;
    // Applied before everything else, for a group that slides.
    std::optional<Affine> transform = std::nullopt;
};

class BaseRenderer {
public:
    // `cache`: what earlier renderers kept, to share; none gives the renderer empty caches of its own.
    BaseRenderer(ChartConfig config, CanvasFormat format, std::shared_ptr<RendererCache> cache = nullptr);
    virtual ~BaseRenderer() = default;
    BaseRenderer(const BaseRenderer&) = delete;
    BaseRenderer& operator=(const BaseRenderer&) = delete;

    const ChartConfig& config() const { return config_; }
    CanvasFormat format() const { return format_; }

protected:
    const Timeline& timeline() const { return timeline_; }

    // One frame, from the constructor to finish(): saves one state, replaces every pixel by the
    // background (transparent, or the preview checkerboard) and maps the design canvas centred into
    // the width × height pixels. finish() restores that state and reports whether the canvas drew
    // the whole frame; a state or layer the drawing left open asserts in debug builds and is closed.
    // A frame left without finish() (an exception) restores its state when it goes.
    class Frame {
    public:
        Frame(BaseRenderer& renderer, Canvas& ctx, int width, int height, bool preview);

        // m, device pixels per design unit.
        double scale() const { return scale_; }
        std::optional<RenderFailure> finish();

    private:
        Canvas& ctx_;
        std::optional<Canvas::StateGuard> state_;
        double scale_ = 1;
    };

    // Shaped text of a role at a size, cached. The pointer stays valid after the cache is emptied.
    std::shared_ptr<const TextShape> shape(std::string_view text, TextRole role, double size) {
        return cache_->text().shape(text, font(role, size));
    }
    // The font of a role at a size, cached for the renderer's life.
    const Font& font(TextRole role, double size);

    double outlineScale() const;
    // Width of the outline stroke under a text of this size: 3, 4 or 5 (from 34, from 60) × outlineScale.
    double textOutlineWidth(double size) const;
    static Rect textRect(const TextShape& shape, double x, double baseline);

    // One group drawn as one picture, from the constructor to the destructor: saves the state,
    // applies the transform, alpha and shadow of `look`, draws the kept picture of a settled group
    // or opens the group's layer, and at the end closes the layer (keeping its picture when asked)
    // and restores the state. When `fromKept()` the group is already drawn: draw nothing.
    class Group {
    public:
        Group(BaseRenderer& renderer, Canvas& ctx, const GroupLook& look);
        ~Group();
        Group(const Group&) = delete;
        Group& operator=(const Group&) = delete;

        bool fromKept() const { return fromKept_; }

    private:
        BaseRenderer& renderer_;
        Canvas& ctx_;
        Canvas::StateGuard state_;
        std::optional<KeptKey> key_; // the layer's picture is kept under it
        bool replacesKind_ = false;
        bool layerOpen_ = false;
        bool fromKept_ = false;
    };
    // The look of a text group beside the chart (headline, source, a legend row, the centre label):
    // fading by `alpha`, casting the legend's shadow when the document has one, always in a layer
    // of its own, and kept under `key` once `settled`, shared when its `content` is given.
    GroupLook legendTextLook(double alpha, double scale, const Rect& bounds, bool settled, GroupKey key,
                             std::optional<std::string> content = std::nullopt) const;
    // While the pause lives, groups are neither kept nor drawn from kept pictures: for groups drawn
    // inside a group that is kept as a whole.
    [[nodiscard]] KeptPictures::Pause pauseKeeping() { return KeptPictures::Pause(cache_->kept()); }

    // The content of a text group (GroupLook::content) starts with this: what every text's pixels
    // depend on besides its own text, size, place and colour (fonts, outline, the legend's shadow).
    GroupContent textGroupContent() const { return textLook_; }
    // The content of a group of chart shapes (pie, bars, line) starts with this: the outline and
    // the shadow the shapes cast.
    GroupContent shapeGroupContent() const;
    // The content of the headline and of the source line in `textColor`.
    std::string headlineContent(const HeadlineLayout& headline, RGBColor textColor) const;
    std::string sourceContent(const SourceLayout& source, RGBColor textColor) const;

    // One shaped text at (x, baseline), with the outline stroke under the fill when enabled.
    void drawText(Canvas& ctx, const TextShape& shape, double x, double baseline, double size, Color color);
    // Sets the document's drop shadow for what is drawn or composited next.
    void applyShadow(Canvas& ctx, double scale);
    // The baseline of bars and lines from `from` to `to`, faded in by `opacity`, over its outline halo.
    void drawBaseline(Canvas& ctx, Point from, Point to, double opacity, RGBColor textColor);
    void drawHeadline(Canvas& ctx, const HeadlineLayout& headline, double opacity, double scale,
                      RGBColor textColor);
    void drawSource(Canvas& ctx, const SourceLayout& source, double opacity, double scale,
                    RGBColor textColor);
    // The headline and the source line where the layout has them and they have begun to fade in.
    void drawFrameTexts(Canvas& ctx, const std::optional<HeadlineLayout>& headline, double headlineOpacity,
                        const std::optional<SourceLayout>& source, double sourceOpacity, double scale,
                        RGBColor textColor);

    // What drawHeadline and drawSource draw covers (before the layer's padding).
    Rect headlineBounds(const HeadlineLayout& headline);
    Rect sourceBounds(const SourceLayout& source);

    // The kept coverage of one path (see RendererCache::halo).
    KeptCoverage& keptHalo() { return cache_->halo(); }
    // Memory of the canvas's blurs and layers, kept from frame to frame: pass it to the frame's Canvas.
    CanvasWorkspace* canvasWorkspace() { return &cache_->workspace(); }

private:
    friend struct RendererInspector; // the tests' view of the caches

    void drawCheckerboard(Canvas& ctx, const Rect& rect, double cell);
    // Opens a transparency layer bounded by `around` grown by the padding that outline and shadow
    // need (unbounded for none, or a null or infinite rectangle).
    void beginPaddedLayer(Canvas& ctx, std::optional<Rect> around);

    // A role and size with the size compared bit for bit, so that every size (NaN included) finds
    // its own font again.
    struct SizedRole {
        TextRole role = TextRole::numbers;
        double size = 0;
        bool operator==(const SizedRole& o) const;
    };
    struct SizedRoleHash {
        std::size_t operator()(const SizedRole& k) const;
    };

    ChartConfig config_;
    CanvasFormat format_;
    Timeline timeline_;
    std::shared_ptr<RendererCache> cache_;
    std::uint64_t serial_; // names the pictures kept for this renderer alone
    std::unordered_map<SizedRole, Font, SizedRoleHash> fonts_;
    GroupContent textLook_;
};

} // namespace kelvaron

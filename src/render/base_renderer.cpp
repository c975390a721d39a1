// BaseRenderer: frame set-up, timeline, text caches and the drawing steps every chart renderer shares.
#include "render/base_renderer.h"

#include "render/fonts.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <functional>
#include <numbers>

namespace kelvaron {

// Without a given precision, to_chars writes the shortest text that reads back as the same double,
// so different finite values never share a text. 0.1 gives "0.1", 52 gives "52.0", and 1e+30 stays
// as it is. Infinities and not-a-number get no suffix.
std::string shortestDecimal(double value) {
    // The shortest form of a double needs no more than 24 characters, so the conversion cannot run
    // out of room and its error code is not looked at.
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    // Whole numbers read as such in the keys ("52.0"), as the decimal text of a double does.
    if (std::isfinite(value) && text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

// timeline_ reads config_ and serial_ reads cache_, so these members have to be declared in that
// order. The parameters have been moved from by then and must not be read in the body either.
BaseRenderer::BaseRenderer(ChartConfig config, CanvasFormat format, std::shared_ptr<RendererCache> cache)
    : config_(std::move(config)), format_(format), timeline_(config_.buildDuration),
      cache_(cache ? std::move(cache) : std::make_shared<RendererCache>()),
      serial_(cache_->newRendererSerial()) {
    // The faces the document's texts are set in (each loaded face has a serial of its own, so a
    // font imported later that resolves the same family to another face, or replaces a file, is
    // told apart), the outline and the shadow: what every text group's pixels depend on besides
    // its own texts and places.
    for (TextRole role : kTextRoles) {
        // Size 12 serves only to get at the face and its digit style; the groups add the sizes
        // they really use to their own content. A font without a typeface counts as serial 0.
        const Font& f = font(role, 12);
        textLook_.add(long(f.typeface() ? f.typeface()->serial() : 0)).add(f.tabularDigits());
    }
    const OutlineSettings& o = config_.outline;
    textLook_.add(o.enabled).add(o.color).add(o.width);
    const ShadowSettings& sh = config_.shadow;
    textLook_.add(sh.enabled).add(sh.onLegend).add(sh.color).add(sh.opacity).add(sh.blur).add(sh.distance);
    textLook_.add(sh.angle);
}

// Compares the bits because the hash is taken from the bits. With ==, 0.0 and -0.0 would be equal
// keys with different hashes, and a size that is not a number would never be found again.
bool BaseRenderer::SizedRole::operator==(const SizedRole& o) const {
    return role == o.role && std::bit_cast<std::uint64_t>(size) == std::bit_cast<std::uint64_t>(o.size);
}

// Has to stay in step with operator==: keys that compare equal must give the same hash.
std::size_t BaseRenderer::SizedRoleHash::operator()(const SizedRole& k) const {
    return std::hash<std::uint64_t>()(std::bit_cast<std::uint64_t>(k.size)) * 31 + std::size_t(k.role);
}

// Builds a font on the first request for its role and exact size; later requests return the stored
// one.
const Font& BaseRenderer::font(TextRole role, double size) {
    const SizedRole key{role, size};
    if (auto hit = fonts_.find(key); hit != fonts_.end()) return hit->second;
    return fonts_.emplace(key, config_.font(role, size)).first->second;
}

// The canvas state is saved in the initialiser list, before anything is changed, so that finish()
// can undo the transform and all settings together.
BaseRenderer::Frame::Frame(BaseRenderer& renderer, Canvas& ctx, int width, int height, bool preview)
    : ctx_(ctx), state_(std::in_place, ctx) {
    const ChartConfig& config = renderer.config_;
    ctx.setShouldAntialias(true);
    const Rect whole{0, 0, double(width), double(height)};
    const Size design = designSize(renderer.format_);
    // The smaller ratio makes the whole design fit. A design of 1920 × 1080 in a bitmap of 960 ×
    // 600 gives 0.5 and 0.556, so 0.5 is used and 60 rows are left over.
    const double m = std::min(width / design.width, height / design.height);

    // An opaque background replaces every pixel by itself (copy), which spares a pass of clearing.
    auto fillWhole = [&](Color c) {
        // Confines the copy mode to this fill; the chart drawn afterwards has to blend with the
        // background.
        Canvas::StateGuard state(ctx);
        ctx.setBlendMode(BlendMode::copy);
        ctx.setFillColor(c);
        ctx.fillRect(whole);
    };
    // The background is painted before the transform is set, in bitmap pixels, and so also covers
    // the margins beside the design.
    switch (config.background) {
    case BackgroundMode::black:
        fillWhole({0, 0, 0, 1});
        break;
    case BackgroundMode::white:
        fillWhole({1, 1, 1, 1});
        break;
    case BackgroundMode::custom:
        fillWhole(config.customBackground.cgColor(1));
        break;
    case BackgroundMode::transparent:
        // The checkerboard only stands for transparency on screen; outside a preview the pixels
        // really are cleared. Its squares shrink with the picture but not below 8 pixels: a scale
        // of 0.2 would give 5 and gets 8.
        if (preview)
            renderer.drawCheckerboard(ctx, whole, std::max(25 * m, 8.0));
        else
            ctx.clearRect(whole);
        break;
    }

    // The shift comes before the scaling and is therefore in pixels. It centres the design: 60
    // spare rows put 30 above it and 30 below.
    ctx.translate((width - design.width * m) / 2, (height - design.height * m) / 2);
    ctx.scale(m, m);
    scale_ = m;
}

// Restores the state first and then asks the canvas, so the answer covers the whole frame. Groups
// have to be destroyed before this, as they hold saved states of the same canvas on top of this
// one.
std::optional<RenderFailure> BaseRenderer::Frame::finish() {
    state_.reset();
    if (std::optional<std::string> failure = ctx_.failure()) return RenderFailure{std::move(*failure)};
    return std::nullopt;
}

void BaseRenderer::drawCheckerboard(Canvas& ctx, const Rect& rect, double cell) {
    Canvas::StateGuard state(ctx);
    ctx.setBlendMode(BlendMode::copy); // opaque over the whole bitmap: no need to clear it first
    ctx.setFillColor({0.2, 0.2, 0.2, 1});
    ctx.fillRect(rect);
    ctx.setBlendMode(BlendMode::normal);
    // Squares are counted from the bottom-left corner of the picture (where the lighter one sits),
    // so a partial row, if any, runs along the top edge.
    const int rows = static_cast<int>(std::ceil(rect.height / cell));
    const int columns = static_cast<int>(std::ceil(rect.width / cell));
    const double bottom = rect.maxY();
    Path squares;
    // A square takes five path steps and four points. Half the cells are rounded down, and room
    // for one more square makes up for an odd count: a grid of 3 × 3 has five light squares, and 4
    // × 5 + 5 = 25 steps are reserved.
    squares.reserve(std::size_t(rows) * std::size_t(columns) / 2 * 5 + 5,
                    std::size_t(rows) * std::size_t(columns) / 2 * 4 + 4);
    for (int i = 0; i < rows; ++i) {
        // The first column alternates between 0 and 1 from row to row, which sets the squares
        // diagonally. Row 0 is the lowest, hence the i + 1 cells up from the bottom to a square's
        // top edge.
        for (int j = i % 2; j < columns; j += 2)
            squares.addRect({cell * j, bottom - cell * (i + 1), cell, cell});
    }
    ctx.setFillColor({0.27, 0.27, 0.27, 1});
    ctx.fillPath(squares);
}

// A set width of 6 is the neutral one: it gives 1, and a width of 3 gives 0.5.
double BaseRenderer::outlineScale() const {
    return config_.outline.width / 6;
}

// The stroke grows in steps with the type size, not in proportion. Size 40 has a base of 4, which
// an outline width of 9 turns into 6.
double BaseRenderer::textOutlineWidth(double size) const {
    return (size >= 60 ? 5 : size >= 34 ? 4 : 3) * outlineScale();
}

// A shape's bounds are relative to the start of its baseline, so moving them there gives its place
// in the design.
Rect BaseRenderer::textRect(const TextShape& shape, double x, double baseline) {
    return shape.bounds.offsetBy(x, baseline);
}

void BaseRenderer::beginPaddedLayer(Canvas& ctx, std::optional<Rect> around) {
    if (!around) {
        ctx.beginTransparencyLayer(std::nullopt);
        return;
    }
    const OutlineSettings& outline = config_.outline;
    const ShadowSettings& shadow = config_.shadow;
    // The layer has to hold what spills over the bounds: halo, shadow offset and blur, plus 4
    // units to spare. Outline 6, distance -10 and blur 8 give 4 + 12 + 10 + 16 = 42. The distance
    // may be negative, hence its absolute value.
    const double pad = 4 + (outline.enabled ? 2 * outline.width : 0) +
                       (shadow.enabled ? std::abs(shadow.distance) + 2 * shadow.blur : 0);
    // The canvas opens an unbounded layer for a rectangle with values that are not finite.
    ctx.beginTransparencyLayer(around->insetBy(-pad, -pad));
}

// Transform, opacity and shadow are set before the layer opens, so that they act on the finished
// group as one. Set inside it, they would act on each shape, and overlapping parts would show
// through while fading. The kept picture's key is also taken from the canvas after the transform.
BaseRenderer::Group::Group(BaseRenderer& renderer, Canvas& ctx, const GroupLook& look)
    : renderer_(renderer), ctx_(ctx), state_(ctx), replacesKind_(look.replacesKind) {
    if (look.transform) ctx.concat(*look.transform);
    ctx.setAlpha(look.alpha);
    if (look.shadow) renderer.applyShadow(ctx, look.scale);
    // A layer that composites at full opacity without a shadow adds nothing to drawing straight
    // onto the frame but its memory and composite, so it is left out where nothing needs it.
    const bool layered = look.layer == GroupLook::Layer::always ||
                         (look.layer == GroupLook::Layer::whenNeeded && (look.shadow || look.alpha < 1));
    // Without a layer there is no picture to keep, so a requested key is ignored here.
    if (!layered) return;
    KeptPictures& kept = renderer.cache_->kept();
    if (look.keep && !kept.paused()) {
        // A group that describes its content is found by that description, which other renderers
        // on the same cache can match. One without content is tied to this renderer by its serial.
        key_ = look.content ? KeptKey::at(ctx, *look.keep, 0, *look.content)
                            : KeptKey::at(ctx, *look.keep, renderer.serial_, {});
        // A hit paints the picture at once. The layer stays closed, so the destructor has nothing
        // to do, and the caller must check fromKept() before drawing or the group would appear
        // twice.
        if (kept.draw(ctx, *key_)) {
            fromKept_ = true;
            return;
        }
    }
    if (look.padded)
        renderer.beginPaddedLayer(ctx, look.bounds);
    else
        ctx.beginTransparencyLayer(look.bounds);
    layerOpen_ = true;
}

BaseRenderer::Group::~Group() {
    if (!layerOpen_) return;
    // With an open layer, a key means that the lookup found nothing, so the finished layer is
    // stored for the next frame. The layer is ended in this body, before the saved canvas state is
    // restored with the members.
    if (key_)
        renderer_.cache_->kept().keep(ctx_, *key_, ctx_.endTransparencyLayerKeeping(), replacesKind_);
    else
        ctx_.endTransparencyLayer();
}

void BaseRenderer::drawText(Canvas& ctx, const TextShape& shape, double x, double baseline, double size,
                            Color color) {
    // Texts without outlines, such as a lone space, leave nothing to paint.
    if (shape.path.isEmpty()) return;
    Canvas::StateGuard state(ctx);
    const Affine placed = Affine::translation(x, baseline);
    if (config_.outline.enabled) {
        // The stroke lies under the fill, so the outline shows as a halo of half its width.
        ctx.setLineWidth(textOutlineWidth(size));
        // Round joins keep the stroke from throwing long spikes at the sharp corners of letters.
        ctx.setLineJoin(LineJoin::round);
        ctx.setStrokeColor(config_.outline.color.cgColor(1));
        cache_->text().draw(ctx, shape, placed, true);
    }
    ctx.setFillColor(color);
    cache_->text().draw(ctx, shape, placed, false);
}

void BaseRenderer::applyShadow(Canvas& ctx, double scale) {
    const ShadowSettings& s = config_.shadow;
    const double angle = s.angle * std::numbers::pi / 180;
    // Takes the distance from design units to pixels, as is done for the blur below. Angle 90,
    // distance 10 and scale 0.5 give an offset of 0 across and -5 in height, which is 5 pixels
    // down.
    const double distance = scale * s.distance;
    // The angle turns clockwise from the right on the picture (90° points down); the canvas takes the
    // offset's height pointing up.
    ctx.setShadow({distance * std::cos(angle), -distance * std::sin(angle)}, scale * s.blur,
                  s.color.cgColor(s.opacity));
}

// Asks for a layer even at full opacity without a shadow, so a settled text can be kept in that
// case too. While it still fades it gets no key, because its opacity changes from frame to frame.
GroupLook BaseRenderer::legendTextLook(double alpha, double scale, const Rect& bounds, bool settled,
                                       GroupKey key, std::optional<std::string> content) const {
    return {.alpha = alpha,
            .shadow = config_.shadow.enabled && config_.shadow.onLegend,
            .scale = scale,
            .bounds = bounds,
            .layer = GroupLook::Layer::always,
            .keep = settled ? std::optional(key) : std::nullopt,
            .content = std::move(content)};
}

// The counterpart of textLook_ for shapes: it records onPie where the texts record onLegend.
// Callers add their own geometry and colours to it before releasing the string.
GroupContent BaseRenderer::shapeGroupContent() const {
    const OutlineSettings& o = config_.outline;
    const ShadowSettings& sh = config_.shadow;
    GroupContent c;
    c.add(o.enabled).add(o.color).add(o.width).add(sh.enabled).add(sh.onPie).add(sh.color).add(sh.opacity);
    c.add(sh.blur).add(sh.distance).add(sh.angle);
    return c;
}

std::string BaseRenderer::headlineContent(const HeadlineLayout& h, RGBColor textColor) const {
    GroupContent c = textGroupContent();
    c.add(h.text).add(h.size).add(h.x).add(h.baseline).add(h.centered).add(h.lineY).add(h.lineX1);
    // The flag for a second line keeps a missing one apart from one that is present but empty,
    // since value_or gives the same text for both.
    c.add(h.lineX2).add(h.text2.has_value()).add(h.text2.value_or("")).add(h.baseline2).add(textColor);
    return c.release();
}

std::string BaseRenderer::sourceContent(const SourceLayout& src, RGBColor textColor) const {
    GroupContent c = textGroupContent();
    c.add(src.text).add(src.size).add(src.x).add(src.baseline).add(src.centered).add(textColor);
    return c.release();
}

void BaseRenderer::drawBaseline(Canvas& ctx, Point from, Point to, double opacity, RGBColor textColor) {
    Canvas::StateGuard state(ctx);
    // The fade multiplies with the stroke colour's own alpha: halfway in, the line has 0.5 × 0.55
    // = 0.275.
    ctx.setAlpha(opacity);
    ctx.setLineCap(LineCap::butt);
    Path segment;
    segment.moveTo(from);
    segment.lineTo(to);
    if (config_.outline.enabled) {
        ctx.setStrokeColor(config_.outline.color.cgColor());
        // The 3 is the line's own width, and the rest shows beside it. An outline width of 6 gives
        // 7, which leaves 2 units on either side.
        ctx.setLineWidth(config_.outline.width / 6 * 4 + 3);
        ctx.strokePath(segment);
    }
    ctx.setStrokeColor(textColor.cgColor(0.55));
    ctx.setLineWidth(3);
    ctx.strokePath(segment);
}

// Places the texts by the same rule as drawHeadline, so the two have to be changed together or the
// layer could cut the text off. The rule's ends may come in either order, and its height of 2
// matches the stroke.
Rect BaseRenderer::headlineBounds(const HeadlineLayout& h) {
    const auto s1 = shape(h.text, TextRole::headline, h.size);
    Rect bounds = textRect(*s1, h.centered ? h.x - s1->width / 2 : h.x, h.baseline)
                      .united({std::min(h.lineX1, h.lineX2), h.lineY - 1, std::abs(h.lineX2 - h.lineX1), 2});
    if (h.text2) {
        const auto s2 = shape(*h.text2, TextRole::headline, h.size);
        bounds = bounds.united(textRect(*s2, h.centered ? h.x - s2->width / 2 : h.x, h.baseline2));
    }
    return bounds;
}

// Has to follow the placing in drawSource in the same way.
Rect BaseRenderer::sourceBounds(const SourceLayout& src) {
    const auto s = shape(src.text, TextRole::source, src.size);
    return textRect(*s, src.centered ? src.x - s->width / 2 : src.x, src.baseline);
}

void BaseRenderer::drawHeadline(Canvas& ctx, const HeadlineLayout& h, double opacity, double scale,
                                RGBColor textColor) {
    const auto s1 = shape(h.text, TextRole::headline, h.size);
    const double x1 = h.centered ? h.x - s1->width / 2 : h.x;
    std::shared_ptr<const TextShape> s2;
    double x2 = 0;
    if (h.text2) {
        s2 = shape(*h.text2, TextRole::headline, h.size);
        x2 = h.centered ? h.x - s2->width / 2 : h.x;
    }
    // Texts and rule share one group, so they fade as a single picture and cast one shadow.
    const Group group(*this, ctx,
                      legendTextLook(opacity, scale, headlineBounds(h), opacity >= 1, {KeptGroup::headline},
                                     headlineContent(h, textColor)));
    if (group.fromKept()) return;
    ctx.setLineCap(LineCap::butt);

    Path rule;
    rule.moveTo({h.lineX1, h.lineY});
    rule.lineTo({h.lineX2, h.lineY});
    if (config_.outline.enabled) {
        ctx.setStrokeColor(config_.outline.color.cgColor(1));
        // An outline width of 6 gives 5, which leaves 1.5 units on either side of the rule's own
        // 2.
        ctx.setLineWidth(config_.outline.width * 5 / 6);
        ctx.strokePath(rule);
    }
    ctx.setStrokeColor(textColor.cgColor(0.3));
    ctx.setLineWidth(2);
    ctx.strokePath(rule);

    drawText(ctx, *s1, x1, h.baseline, h.size, textColor.cgColor(1));
    // The second line has its own width, so when centred it starts at its own x.
    if (s2) drawText(ctx, *s2, x2, h.baseline2, h.size, textColor.cgColor(1));
}

void BaseRenderer::drawSource(Canvas& ctx, const SourceLayout& src, double opacity, double scale,
                              RGBColor textColor) {
    const auto s = shape(src.text, TextRole::source, src.size);
    const double x = src.centered ? src.x - s->width / 2 : src.x;
    const Group group(*this, ctx,
                      legendTextLook(opacity, scale, sourceBounds(src), opacity >= 1, {KeptGroup::source},
                                     sourceContent(src, textColor)));
    if (group.fromKept()) return;
    // Without an outline the source line recedes; with one it needs full strength to read.
    drawText(ctx, *s, x, src.baseline, src.size, textColor.cgColor(config_.outline.enabled ? 1 : 0.6));
}

void BaseRenderer::drawFrameTexts(Canvas& ctx, const std::optional<HeadlineLayout>& headline,
                                  double headlineOpacity, const std::optional<SourceLayout>& source,
                                  double sourceOpacity, double scale, RGBColor textColor) {
    // A text still at opacity 0 is skipped before it is shaped or measured. Headline and source
    // fade independently, and either may be absent.
    if (headline && headlineOpacity > 0) drawHeadline(ctx, *headline, headlineOpacity, scale, textColor);
    if (source && sourceOpacity > 0) drawSource(ctx, *source, sourceOpacity, scale, textColor);
}

} // namespace kelvaron

// BaseRenderer: frame set-up, timeline, text caches and the drawing steps every chart renderer shares.
#include "render/base_renderer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

namespace kelvaron {

double easeInOutCubic(double x) {
    if (x < 0) return 0;
    if (x > 1) return 1;
    if (x < 0.5) return 4 * x * x * x;
    const double f = 2 - 2 * x;
    return 1 - f * f * f / 2;
}

double easeOutCubic(double x) {
    const double f = 1 - x;
    return 1 - f * f * f;
}

std::string shortestDecimal(double value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    // Whole numbers read as such in the keys ("52.0"), as the decimal text of a double does.
    if (std::isfinite(value) && text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

BaseRenderer::BaseRenderer(ChartConfig config, CanvasFormat format)
    : config_(std::move(config)), format_(format) {}

double BaseRenderer::k() const {
    return config_.buildDuration / 2.7;
}

double BaseRenderer::phase(double t, double start, double duration) const {
    const double kk = k();
    // A build of no length (or an unreadable one) shows the finished picture at once.
    if (!(kk > 0) || !std::isfinite(kk)) return 1;
    const double begin = start * kk;
    const double length = duration * kk;
    if (!(length > 0)) return t >= begin ? 1 : 0;
    const double p = (t - begin) / length;
    if (!(p > 0)) return 0; // also NaN
    return p < 1 ? p : 1;
}

double BaseRenderer::beginFrame(Canvas& ctx, int width, int height, bool preview) {
    ctx.save();
    ctx.setShouldAntialias(true);
    const Rect whole{0, 0, double(width), double(height)};
    const Size design = designSize(format_);
    const double m = std::min(width / design.width, height / design.height);

    // An opaque background replaces every pixel by itself (copy), which spares a pass of clearing.
    auto fillWhole = [&](Color c) {
        Canvas::StateGuard state(ctx);
        ctx.setBlendMode(BlendMode::copy);
        ctx.setFillColor(c);
        ctx.fillRect(whole);
    };
    switch (config_.background) {
    case BackgroundMode::black:
        fillWhole({0, 0, 0, 1});
        break;
    case BackgroundMode::white:
        fillWhole({1, 1, 1, 1});
        break;
    case BackgroundMode::custom:
        fillWhole(config_.customBackground.cgColor(1));
        break;
    case BackgroundMode::transparent:
        if (preview)
            drawCheckerboard(ctx, whole, std::max(25 * m, 8.0));
        else
            ctx.clearRect(whole);
        break;
    }

    ctx.translate((width - design.width * m) / 2, (height - design.height * m) / 2);
    ctx.scale(m, m);
    return m;
}

std::optional<RenderFailure> BaseRenderer::endFrame(Canvas& ctx) {
    ctx.restore();
    if (std::optional<std::string> failure = ctx.failure()) return RenderFailure{std::move(*failure)};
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
    squares.reserve(std::size_t(rows) * std::size_t(columns) / 2 * 5 + 5,
                    std::size_t(rows) * std::size_t(columns) / 2 * 4 + 4);
    for (int i = 0; i < rows; ++i) {
        for (int j = i % 2; j < columns; j += 2)
            squares.addRect({cell * j, bottom - cell * (i + 1), cell, cell});
    }
    ctx.setFillColor({0.27, 0.27, 0.27, 1});
    ctx.fillPath(squares);
}

std::shared_ptr<const TextShape> BaseRenderer::shape(std::string_view text, TextRole role, double size) {
    std::string key;
    key.reserve(text.size() + 24);
    key.append(rawValue(role)).append("|").append(shortestDecimal(size)).append("|").append(text);
    if (auto hit = shapeCache_.find(key); hit != shapeCache_.end()) return hit->second;
    auto made = std::make_shared<const TextShape>(TextShaper::shape(text, font(role, size)));
    // Count-up numbers make a new text in many frames; the cache is bounded by emptying it whole.
    if (shapeCache_.size() > 4000) {
        shapeCache_.clear();
        shapeIndex_.clear();
    }
    shapeCache_.emplace(std::move(key), made);
    shapeIndex_.emplace(made.get(), made);
    return made;
}

const Font& BaseRenderer::font(TextRole role, double size) {
    std::string key;
    key.append(rawValue(role)).append("|").append(shortestDecimal(size));
    if (auto hit = fontCache_.find(key); hit != fontCache_.end()) return hit->second;
    return fontCache_.emplace(std::move(key), config_.font(role, size)).first->second;
}

double BaseRenderer::outlineScale() const {
    return config_.outline.width / 6;
}

double BaseRenderer::textOutlineWidth(double size) const {
    return (size >= 60 ? 5 : size >= 34 ? 4 : 3) * outlineScale();
}

Rect BaseRenderer::textRect(const TextShape& shape, double x, double baseline) {
    return shape.bounds.offsetBy(x, baseline);
}

void BaseRenderer::beginLayer(Canvas& ctx, std::optional<Rect> around) {
    if (!around) {
        ctx.beginTransparencyLayer(std::nullopt);
        return;
    }
    const OutlineSettings& outline = config_.outline;
    const ShadowSettings& shadow = config_.shadow;
    const double pad = 4 + (outline.enabled ? 2 * outline.width : 0) +
                       (shadow.enabled ? std::abs(shadow.distance) + 2 * shadow.blur : 0);
    // The canvas opens an unbounded layer for a rectangle with values that are not finite.
    ctx.beginTransparencyLayer(around->insetBy(-pad, -pad));
}

std::size_t BaseRenderer::CoverageKeyHash::operator()(const CoverageKey& k) const {
    std::size_t h = std::hash<const void*>()(k.shape);
    auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    for (double v : {k.lineWidth, k.device.a, k.device.b, k.device.c, k.device.d, k.device.tx, k.device.ty})
        mix(std::hash<double>()(v));
    mix(std::size_t(k.stroke));
    mix(std::size_t(k.canvasWidth) * 65599u + std::size_t(k.canvasHeight));
    return h;
}

void BaseRenderer::drawShapeCoverage(Canvas& ctx, const std::shared_ptr<const TextShape>& shape,
                                     const Affine& placed, bool stroke) {
    const CoverageKey key{
        shape.get(), stroke,      stroke ? ctx.lineWidth() : 0, ctx.currentTransform().after(placed),
        ctx.width(), ctx.height()};
    auto hit = coverageCache_.find(key);
    if (hit == coverageCache_.end()) {
        std::shared_ptr<const CoverageMask> mask = ctx.coverage(shape->path, placed, stroke);
        if (!mask) {
            if (stroke)
                ctx.strokePath(shape->path, placed);
            else
                ctx.fillPath(shape->path, placed);
            return;
        }
        // Count-up numbers and sliding rows make new entries in many frames: bounded by emptying.
        if (coverageCache_.size() >= 2000 || coverageBytes_ + mask->byteCount() > (std::size_t(64) << 20)) {
            coverageCache_.clear();
            coverageBytes_ = 0;
        }
        coverageBytes_ += mask->byteCount();
        hit = coverageCache_.emplace(key, CoverageEntry{shape, std::move(mask)}).first;
    }
    ctx.fillCoverage(*hit->second.mask, stroke);
}

void BaseRenderer::drawText(Canvas& ctx, const TextShape& shape, double x, double baseline, double size,
                            Color color) {
    if (shape.path.isEmpty()) return;
    Canvas::StateGuard state(ctx);
    const Affine placed = Affine::translation(x, baseline);
    // Shapes made by shape() are drawn through their kept coverage; others straight from the path.
    auto indexed = shapeIndex_.find(&shape);
    const std::shared_ptr<const TextShape>* cached =
        indexed != shapeIndex_.end() ? &indexed->second : nullptr;
    if (config_.outline.enabled) {
        // The stroke lies under the fill, so the outline shows as a halo of half its width.
        ctx.setLineWidth(textOutlineWidth(size));
        ctx.setLineJoin(LineJoin::round);
        ctx.setStrokeColor(config_.outline.color.cgColor(1));
        if (cached)
            drawShapeCoverage(ctx, *cached, placed, true);
        else
            ctx.strokePath(shape.path, placed);
    }
    ctx.setFillColor(color);
    if (cached)
        drawShapeCoverage(ctx, *cached, placed, false);
    else
        ctx.fillPath(shape.path, placed);
}

void BaseRenderer::applyShadow(Canvas& ctx, double scale) {
    const ShadowSettings& s = config_.shadow;
    const double angle = s.angle * std::numbers::pi / 180;
    const double distance = scale * s.distance;
    // The angle turns clockwise from the right on the picture (90° points down); the canvas takes the
    // offset's height pointing up.
    ctx.setShadow({distance * std::cos(angle), -distance * std::sin(angle)}, scale * s.blur,
                  s.color.cgColor(s.opacity));
}

std::string BaseRenderer::keptKey(const Canvas& ctx, std::string_view group) const {
    const Affine t = ctx.currentTransform();
    std::string key(group);
    for (double v : {t.a, t.b, t.c, t.d, t.tx, t.ty, ctx.alpha()}) key.append("|").append(shortestDecimal(v));
    return key;
}

bool BaseRenderer::drawKept(Canvas& ctx, std::string_view group) {
    if (keepingPaused_) return false;
    // Pictures belong to one canvas size; a preview that changes size starts afresh.
    if (ctx.width() != keptWidth_ || ctx.height() != keptHeight_) {
        kept_.clear();
        keptBytes_ = 0;
        keptWidth_ = ctx.width();
        keptHeight_ = ctx.height();
    }
    auto hit = kept_.find(keptKey(ctx, group));
    if (hit == kept_.end()) return false;
    ctx.drawPicture(*hit->second);
    return true;
}

void BaseRenderer::endLayerKeeping(Canvas& ctx, std::string_view group, std::string_view replaces) {
    if (keepingPaused_) {
        ctx.endTransparencyLayer();
        return;
    }
    std::string key = keptKey(ctx, group);
    std::shared_ptr<const LayerPicture> picture = ctx.endTransparencyLayerKeeping();
    if (!picture || ctx.width() != keptWidth_ || ctx.height() != keptHeight_) return;
    auto forget = [this](auto it) {
        keptBytes_ -= it->second->byteCount();
        return kept_.erase(it);
    };
    for (auto it = kept_.begin(); it != kept_.end();) {
        if (it->first == key || (!replaces.empty() && std::string_view(it->first).starts_with(replaces)))
            it = forget(it);
        else
            ++it;
    }
    if (keptBytes_ + picture->byteCount() > (std::size_t(128) << 20)) {
        kept_.clear();
        keptBytes_ = 0;
    }
    keptBytes_ += picture->byteCount();
    kept_.emplace(std::move(key), std::move(picture));
}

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
    const Rect bounds = headlineBounds(h);

    Canvas::StateGuard state(ctx);
    ctx.setAlpha(opacity);
    if (config_.shadow.enabled && config_.shadow.onLegend) applyShadow(ctx, scale);
    const bool settled = opacity >= 1;
    if (settled && drawKept(ctx, "headline")) return;
    beginLayer(ctx, bounds);
    ctx.setLineCap(LineCap::butt);

    Path rule;
    rule.moveTo({h.lineX1, h.lineY});
    rule.lineTo({h.lineX2, h.lineY});
    if (config_.outline.enabled) {
        ctx.setStrokeColor(config_.outline.color.cgColor(1));
        ctx.setLineWidth(config_.outline.width * 5 / 6);
        ctx.strokePath(rule);
    }
    ctx.setStrokeColor(textColor.cgColor(0.3));
    ctx.setLineWidth(2);
    ctx.strokePath(rule);

    drawText(ctx, *s1, x1, h.baseline, h.size, textColor.cgColor(1));
    if (s2) drawText(ctx, *s2, x2, h.baseline2, h.size, textColor.cgColor(1));
    if (settled)
        endLayerKeeping(ctx, "headline");
    else
        ctx.endTransparencyLayer();
}

void BaseRenderer::drawSource(Canvas& ctx, const SourceLayout& src, double opacity, double scale,
                              RGBColor textColor) {
    const auto s = shape(src.text, TextRole::source, src.size);
    const double x = src.centered ? src.x - s->width / 2 : src.x;
    Canvas::StateGuard state(ctx);
    ctx.setAlpha(opacity);
    if (config_.shadow.enabled && config_.shadow.onLegend) applyShadow(ctx, scale);
    const bool settled = opacity >= 1;
    if (settled && drawKept(ctx, "source")) return;
    beginLayer(ctx, sourceBounds(src));
    // Without an outline the source line recedes; with one it needs full strength to read.
    drawText(ctx, *s, x, src.baseline, src.size, textColor.cgColor(config_.outline.enabled ? 1 : 0.6));
    if (settled)
        endLayerKeeping(ctx, "source");
    else
        ctx.endTransparencyLayer();
}

} // namespace kelvaron

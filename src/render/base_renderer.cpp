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
    ctx.clearRect(whole);

    const Size design = designSize(format_);
    const double m = std::min(width / design.width, height / design.height);

    switch (config_.background) {
    case BackgroundMode::black:
        ctx.setFillColor({0, 0, 0, 1});
        ctx.fillRect(whole);
        break;
    case BackgroundMode::white:
        ctx.setFillColor({1, 1, 1, 1});
        ctx.fillRect(whole);
        break;
    case BackgroundMode::custom:
        ctx.setFillColor(config_.customBackground.cgColor(1));
        ctx.fillRect(whole);
        break;
    case BackgroundMode::transparent:
        if (preview) drawCheckerboard(ctx, whole, std::max(25 * m, 8.0));
        break;
    }

    ctx.translate((width - design.width * m) / 2, (height - design.height * m) / 2);
    ctx.scale(m, m);
    return m;
}

void BaseRenderer::drawCheckerboard(Canvas& ctx, const Rect& rect, double cell) {
    ctx.setFillColor({0.2, 0.2, 0.2, 1});
    ctx.fillRect(rect);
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
    if (shapeCache_.size() > 4000) shapeCache_.clear();
    shapeCache_.emplace(std::move(key), made);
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

void BaseRenderer::drawText(Canvas& ctx, const TextShape& shape, double x, double baseline, double size,
                            Color color) {
    if (shape.path.isEmpty()) return;
    Canvas::StateGuard state(ctx);
    const Affine placed = Affine::translation(x, baseline);
    if (config_.outline.enabled) {
        // The stroke lies under the fill, so the outline shows as a halo of half its width.
        ctx.setLineWidth(textOutlineWidth(size));
        ctx.setLineJoin(LineJoin::round);
        ctx.setStrokeColor(config_.outline.color.cgColor(1));
        ctx.strokePath(shape.path, placed);
    }
    ctx.setFillColor(color);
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
    Rect bounds = textRect(*s1, x1, h.baseline)
                      .united({std::min(h.lineX1, h.lineX2), h.lineY - 1, std::abs(h.lineX2 - h.lineX1), 2});
    if (s2) bounds = bounds.united(textRect(*s2, x2, h.baseline2));

    Canvas::StateGuard state(ctx);
    ctx.setAlpha(opacity);
    if (config_.shadow.enabled && config_.shadow.onLegend) applyShadow(ctx, scale);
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
    ctx.endTransparencyLayer();
}

void BaseRenderer::drawSource(Canvas& ctx, const SourceLayout& src, double opacity, double scale,
                              RGBColor textColor) {
    const auto s = shape(src.text, TextRole::source, src.size);
    const double x = src.centered ? src.x - s->width / 2 : src.x;
    Canvas::StateGuard state(ctx);
    ctx.setAlpha(opacity);
    if (config_.shadow.enabled && config_.shadow.onLegend) applyShadow(ctx, scale);
    beginLayer(ctx, textRect(*s, x, src.baseline));
    // Without an outline the source line recedes; with one it needs full strength to read.
    drawText(ctx, *s, x, src.baseline, src.size, textColor.cgColor(config_.outline.enabled ? 1 : 0.6));
    ctx.endTransparencyLayer();
}

} // namespace kelvaron

// LineRenderer: the frame of a line or area chart at one time, drawn from its layout.
#include "render/line_renderer.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace kelvaron {

std::vector<Point> curveUpTo(const std::vector<Point>& curve, double x) {
    std::vector<Point> out;
    if (curve.empty()) return out;
    out.reserve(curve.size());
    out.push_back(curve.front());
    for (std::size_t i = 1; i < curve.size(); ++i) {
        const Point c = curve[i];
        if (c.x <= x) {
            out.push_back(c);
            continue;
        }
        const Point b = curve[i - 1];
        const double f = (x - b.x) / std::max(c.x - b.x, 1e-6);
        if (f > 0) out.push_back({x, b.y + (c.y - b.y) * f});
        break;
    }
    return out;
}

LineRenderer::LineRenderer(ChartConfig config, CanvasFormat format, LineChartLayout layout)
    : BaseRenderer(std::move(config), format), layout_(std::move(layout)) {}

namespace {

Path polyline(const std::vector<Point>& points) {
    Path path;
    path.reserve(points.size() + 3, points.size() + 2);
    path.moveTo(points.front());
    for (std::size_t i = 1; i < points.size(); ++i) path.lineTo(points[i]);
    return path;
}

Rect circle(Point centre, double radius) {
    return {centre.x - radius, centre.y - radius, 2 * radius, 2 * radius};
}

} // namespace

std::optional<RenderFailure> LineRenderer::render(Bitmap& bitmap, int width, int height, double time,
                                                  bool preview) {
    Canvas ctx(bitmap, width, height, canvasWorkspace());
    const double m = beginFrame(ctx, width, height, preview);
    const double t = time * 1000;
    const LineChartLayout& L = layout_;
    const OutlineSettings& outline = config_.outline;
    const ShadowSettings& shadow = config_.shadow;
    const Color series = L.color.cgColor(1);
    const Color outlineColor = outline.color.cgColor(1);

    const double e = easeInOutCubic(phase(t, 300, 2000));
    const double f = phase(t, 0, 400);
    const double sourceOpacity = phase(t, 2300, 400);

    // The head starts on the first point and reaches the last at the end of the line's build; a
    // point grows in over the ramp before the head and is complete when the head reaches it.
    const double x0 = L.curve.empty() ? 0 : L.curve.front().x;
    const double xN = L.curve.empty() ? 0 : L.curve.back().x;
    const double headX = x0 + e * (xN - x0);
    const double ramp = 0.06 * std::max(xN - x0, 1.0);
    std::vector<double> reveal(L.points.size());
    for (std::size_t i = 0; i < L.points.size(); ++i)
        reveal[i] = L.points.size() < 2 ? e : std::clamp((headX - L.points[i].point.x) / ramp + 1, 0.0, 1.0);

    if (config_.showBaseline && f > 0) {
        Canvas::StateGuard state(ctx);
        ctx.setAlpha(f);
        ctx.setLineCap(LineCap::butt);
        Path axis;
        axis.moveTo({L.axisFrom, L.axis});
        axis.lineTo({L.axisTo, L.axis});
        if (outline.enabled) {
            ctx.setStrokeColor(outlineColor);
            ctx.setLineWidth(outline.width / 6 * 4 + 3);
            ctx.strokePath(axis);
        }
        ctx.setStrokeColor(L.textColor.cgColor(0.55));
        ctx.setLineWidth(3);
        ctx.strokePath(axis);
    }

    const std::vector<Point> visible = e > 0 ? curve(headX) : std::vector<Point>{};

    // Bounds of the line layer: the revealed line (down to the baseline for an area) widened by
    // the line width, and the square of every marker that shows.
    std::optional<Rect> bounds;
    if (visible.size() >= 2) {
        double minX = visible.front().x, maxX = minX, minY = visible.front().y, maxY = minY;
        for (const Point& p : visible) {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
        if (L.filled) {
            minY = std::min(minY, L.axis);
            maxY = std::max(maxY, L.axis);
        }
        bounds = Rect{minX, minY, maxX - minX, maxY - minY}.insetBy(-L.lineWidth, -L.lineWidth);
    }
    const double P = L.pointRadius;
    if (P > 0) {
        for (std::size_t i = 0; i < L.points.size(); ++i) {
            if (!(reveal[i] > 0)) continue;
            const Rect square = circle(L.points[i].point, P);
            bounds = bounds ? bounds->united(square) : square;
        }
    }

    // Line layer: one shadow for line, area and markers, and the area's copy fill acting on the
    // layer alone. A line without a shadow would composite at alpha 1 with nothing to add, which is
    // the same as drawing straight onto the frame, so that layer and its composite are spared.
    // Once the head has reached the last point, line, area and markers no longer change: a shadowed
    // line layer is then kept as the picture it composited and drawn from it, sparing the blur.
    const bool lineShadow = shadow.enabled && shadow.onPie;
    const bool lineLayer = lineShadow || L.filled;
    const bool keepLine = lineShadow && e >= 1;
    auto drawLine = [&] {
        if (visible.size() >= 2) {
            const Path line = polyline(visible);
            if (L.filled) {
                Path area = line;
                area.lineTo({visible.back().x, L.axis});
                area.lineTo({visible.front().x, L.axis});
                area.close();
                if (outline.enabled) {
                    ctx.setStrokeColor(outlineColor);
                    ctx.setLineWidth(2 * outline.width);
                    ctx.setLineJoin(LineJoin::round);
                    ctx.strokePath(area);
                }
                // Copy replaces the inner half of the outline stroke, so the area's outline shows
                // outside the area only and the fill keeps its own opacity.
                Canvas::StateGuard copy(ctx);
                ctx.setBlendMode(BlendMode::copy);
                ctx.setFillColor(L.color.cgColor(config_.areaOpacity));
                ctx.fillPath(area);
            }
            ctx.setLineCap(LineCap::round);
            ctx.setLineJoin(LineJoin::round);
            if (outline.enabled) {
                ctx.setStrokeColor(outlineColor);
                ctx.setLineWidth(L.lineWidth + 2 * outline.width);
                ctx.strokePath(line);
            }
            ctx.setStrokeColor(series);
            ctx.setLineWidth(L.lineWidth);
            ctx.strokePath(line);
        }
        if (P > 0) {
            for (std::size_t i = 0; i < L.points.size(); ++i) {
                if (!(reveal[i] > 0)) continue;
                const double rr = P * easeOutCubic(reveal[i]);
                if (outline.enabled) {
                    ctx.setFillColor(outlineColor);
                    ctx.fillEllipse(circle(L.points[i].point, rr + outline.width));
                }
                ctx.setFillColor(series);
                ctx.fillEllipse(circle(L.points[i].point, rr));
            }
        }
    };
    {
        Canvas::StateGuard state(ctx);
        if (lineShadow) applyShadow(ctx, m);
        if (!(keepLine && drawKept(ctx, "line"))) {
            if (lineLayer) beginLayer(ctx, bounds);
            drawLine();
            if (keepLine)
                endLayerKeeping(ctx, "line");
            else if (lineLayer)
                ctx.endTransparencyLayer();
        }
    }

    // A text's layer gives its outline halo and fill one shadow and one opacity; fully faded in
    // and without a shadow it would add nothing, so it is left out.
    const bool textShadow = shadow.enabled && shadow.onLegend;
    // A shadowed text that has fully come in no longer changes and is drawn from its kept picture.
    auto drawTextGroup = [&](const std::string& key, double alpha, const Rect& around, const auto& draw) {
        Canvas::StateGuard state(ctx);
        if (!textShadow && alpha >= 1) {
            draw();
            return;
        }
        ctx.setAlpha(alpha);
        if (textShadow) applyShadow(ctx, m);
        const bool keep = textShadow && alpha >= 1;
        if (keep && drawKept(ctx, key)) return;
        beginLayer(ctx, around);
        draw();
        if (keep)
            endLayerKeeping(ctx, key);
        else
            ctx.endTransparencyLayer();
    };
    const double pad = outline.enabled ? outline.width : 0;
    const double off = pad + std::max(P, L.lineWidth / 2);
    for (std::size_t i = 0; i < L.points.size(); ++i) {
        const LinePoint& point = L.points[i];
        if (L.labelsVisible && f > 0 && !point.labelLines.empty()) {
            std::vector<std::shared_ptr<const TextShape>> shapes;
            shapes.reserve(point.labelLines.size());
            Rect around;
            for (const LabelLine& line : point.labelLines) {
                shapes.push_back(shape(line.text, TextRole::labels, L.labelSize));
                around = around.united(textRect(*shapes.back(), line.x, line.baseline));
            }
            // Labels without any outline (blank texts) draw nothing and need no layer.
            if (!around.isEmpty()) {
                drawTextGroup("label|" + std::to_string(i), f, around, [&] {
                    for (std::size_t j = 0; j < shapes.size(); ++j) {
                        const LabelLine& line = point.labelLines[j];
                        drawText(ctx, *shapes[j], line.x, line.baseline, L.labelSize, L.textColor.cgColor(1));
                    }
                });
            }
        }
        if (L.valuesVisible && reveal[i] > 0) {
            // Line values do not count up: the final text shows from the first moment.
            const auto value = shape(point.finalText, TextRole::numbers, L.valueSize);
            const double x = point.point.x - value->width / 2;
            const double baseline = point.valueBelow ? point.point.y + off + 0.95 * L.valueSize
                                                     : point.point.y - off - 0.35 * L.valueSize;
            const Rect around = textRect(*value, x, baseline);
            if (!around.isEmpty()) {
                drawTextGroup("value|" + std::to_string(i), reveal[i], around, [&] {
                    drawText(ctx, *value, x, baseline, L.valueSize, L.textColor.cgColor(1));
                });
            }
        }
    }

    if (L.headline && f > 0) drawHeadline(ctx, *L.headline, f, m, L.textColor);
    if (L.source && sourceOpacity > 0) drawSource(ctx, *L.source, sourceOpacity, m, L.textColor);

    return endFrame(ctx);
}

} // namespace kelvaron

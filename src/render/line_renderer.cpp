// LineRenderer: the frame of a line or area chart at one time, drawn from its layout.
#include "render/line_renderer.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace kelvaron {

// The walk stops at the first point beyond x, so it relies on x never decreasing along the curve.
// With points (0, 0) and (10, 20) and x = 5, the fraction is 0.5 and the result is (0, 0), (5,
// 10).
std::vector<Point> curveUpTo(const std::vector<Point>& curve, double x) {
    std::vector<Point> out;
    if (curve.empty()) return out;
    out.reserve(curve.size());
    // The first point goes in without a look at x, so a head still standing on it gives one point.
    // That is too few for a stroke, and drawLineGroup tests for two.
    out.push_back(curve.front());
    for (std::size_t i = 1; i < curve.size(); ++i) {
        const Point c = curve[i];
        if (c.x <= x) {
            out.push_back(c);
            continue;
        }
        const Point b = curve[i - 1];
        // c lies right of x here. The floor on the divisor keeps the fraction finite when b and c
        // nearly share an x.
        const double f = (x - b.x) / std::max(c.x - b.x, 1e-6);
        // At f = 0 the head stands exactly on b, which is already in the result, and a second copy
        // would add a segment without length. A negative f means x lies left of the first point.
        if (f > 0) out.push_back({x, b.y + (c.y - b.y) * f});
        break;
    }
    return out;
}

LineRenderer::LineRenderer(ChartConfig config, CanvasFormat format, LineChartLayout layout,
                           std::shared_ptr<RendererCache> cache)
    : BaseRenderer(std::move(config), format, std::move(cache)), layout_(std::move(layout)) {}

namespace {

// The points must not be empty, since the first one is read unchecked; drawLineGroup passes on two
// or more.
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

// Later calls paint over earlier ones: the baseline lies under the line group, and the texts come
// last so that no line or marker covers them. The time is in seconds here and in milliseconds in
// momentAt.
std::optional<RenderFailure> LineRenderer::render(Bitmap& bitmap, int width, int height, double time,
                                                  bool preview) {
    Canvas ctx(bitmap, width, height, canvasWorkspace());
    Frame frame(*this, ctx, width, height, preview);
    const double m = frame.scale();
    const Moment now = momentAt(time * 1000);
    if (config().showBaseline && now.fade > 0)
        drawBaseline(ctx, {layout_.axisFrom, layout_.axis}, {layout_.axisTo, layout_.axis}, now.fade,
                     layout_.textColor);
    drawLineGroup(ctx, now, m);
    for (std::size_t i = 0; i < layout_.points.size(); ++i) drawPointTexts(ctx, i, now, m);
    drawFrameTexts(ctx, layout_.headline, now.fade, layout_.source, now.sourceOpacity, m, layout_.textColor);
    return frame.finish();
}

// The whole state follows from t and the fixed layout, with nothing carried over from the frame
// before, so times may be asked for in any order.
LineRenderer::Moment LineRenderer::momentAt(double t) const {
    Moment now;
    now.build = easeInOutCubic(timeline().phase(t, 300, 2000));
    now.fade = timeline().phase(t, 0, 400);
    // 2300 is 300 + 2000, the two figures of the build's phase above, so the source starts to show
    // once the line is complete.
    now.sourceOpacity = timeline().phase(t, 2300, 400);
    // The head starts on the first point and reaches the last at the end of the line's build; a
    // point grows in over the ramp before the head and is complete when the head reaches it.
    const double first = layout_.curve.empty() ? 0 : layout_.curve.front().x;
    // With one curve point first and last coincide and the head stands still; with an empty curve
    // it stays at 0.
    const double last = layout_.curve.empty() ? 0 : layout_.curve.back().x;
    now.headX = first + now.build * (last - first);
    // The ramp is 6% of the curve's width, and the floor of 1 keeps the division below defined for
    // a single point. For a curve from x = 100 to 1100 it is 60: a point at 600 starts to show
    // with the head at 540, is half revealed at 570 and complete at 600.
    const double ramp = 0.06 * std::max(last - first, 1.0);
    now.reveal.resize(layout_.points.size());
    // A lone point takes the build itself as its reveal. The head never moves in that case, so the
    // ramp formula would show the point complete from the first frame.
    for (std::size_t i = 0; i < layout_.points.size(); ++i)
        now.reveal[i] = layout_.points.size() < 2
                            ? now.build
                            : std::clamp((now.headX - layout_.points[i].point.x) / ramp + 1, 0.0, 1.0);
    return now;
}

// The result stays empty when neither a line nor a marker shows. The tests for two visible points
// and for a positive reveal match those of drawLineGroup and drawMarkers; change them together, or
// the box no longer fits what is drawn.
std::optional<Rect> LineRenderer::lineBounds(const std::vector<Point>& visible,
                                             const std::vector<double>& reveal) const {
    std::optional<Rect> bounds;
    if (visible.size() >= 2) {
        double minX = visible.front().x, maxX = minX, minY = visible.front().y, maxY = minY;
        for (const Point& p : visible) {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
        // The area closes along the baseline, so the box has to reach it even where the revealed
        // points all lie above.
        if (layout_.filled) {
            minY = std::min(minY, layout_.axis);
            maxY = std::max(maxY, layout_.axis);
        }
        // A negative inset grows the box. The whole line width is added on each side, while the
        // line's own stroke reaches only half of it past the points.
        bounds = Rect{minX, minY, maxX - minX, maxY - minY}.insetBy(-layout_.lineWidth, -layout_.lineWidth);
    }
    if (layout_.pointRadius > 0) {
        for (std::size_t i = 0; i < layout_.points.size(); ++i) {
            if (!(reveal[i] > 0)) continue;
            // The full radius is used even while the marker is still growing, so the box does not
            // depend on the easing in drawMarkers.
            const Rect square = circle(layout_.points[i].point, layout_.pointRadius);
            bounds = bounds ? bounds->united(square) : square;
        }
    }
    return bounds;
}

void LineRenderer::drawLineGroup(Canvas& ctx, const Moment& now, double scale) {
    // Before the build starts there is no line at all, although curve() would return the first
    // point. Markers go by their own reveal and can already show.
    const std::vector<Point> visible = now.build > 0 ? curve(now.headX) : std::vector<Point>{};
    // One shadow for line, area and markers, and the area's copy fill acting on the group alone,
    // which needs a layer. Once the head has reached the last point, line, area and markers no
    // longer change: a shadowed line group is then drawn from its kept picture.
    const bool shadowed = config().shadow.enabled && config().shadow.onPie;
    const bool kept = shadowed && now.build >= 1;
    std::optional<std::string> content;
    // The content describes what the kept picture shows, on top of what shapeGroupContent
    // supplies. Whatever else drawLine or drawMarkers comes to read from the layout or the config
    // belongs in here too, or a picture made with other values could be taken for this one.
    if (kept) {
        GroupContent c = shapeGroupContent();
        c.add(layout_.filled)
            .add(layout_.axis)
            .add(layout_.lineWidth)
            .add(layout_.color)
            .add(config().areaOpacity);
        // Each list is preceded by its length, so that two lists of different lengths cannot run
        // together into the same content.
        c.add(layout_.pointRadius).add(long(visible.size()));
        for (const Point& p : visible) c.add(p);
        c.add(long(layout_.points.size()));
        for (std::size_t i = 0; i < layout_.points.size(); ++i)
            c.add(layout_.points[i].point).add(now.reveal[i]);
        content = c.release();
    }
    // An area asks for a layer even without a shadow: its copy fill replaces the pixels beneath
    // it, and without a layer those would include the baseline already drawn. The group object
    // lives to the end of the function, so line and markers both fall within it.
    const Group group(*this, ctx,
                      {.shadow = shadowed,
                       .scale = scale,
                       .bounds = lineBounds(visible, now.reveal),
                       .layer = layout_.filled ? GroupLook::Layer::always : GroupLook::Layer::whenNeeded,
                       .keep = kept ? std::optional(GroupKey{KeptGroup::line}) : std::nullopt,
                       .content = std::move(content)});
    // The kept picture already holds line, area and markers; drawing them again would double them.
    if (group.fromKept()) return;
    if (visible.size() >= 2) drawLine(ctx, visible);
    drawMarkers(ctx, now.reveal);
}

void LineRenderer::drawLine(Canvas& ctx, const std::vector<Point>& visible) {
    const OutlineSettings& outline = config().outline;
    const Color outlineColor = outline.color.cgColor(1);
    const Path line = polyline(visible);
    if (layout_.filled) {
        // The area is the line continued straight down to the baseline under the head, back along
        // it to below the first point, and closed.
        Path area = line;
        area.lineTo({visible.back().x, layout_.axis});
        area.lineTo({visible.front().x, layout_.axis});
        area.close();
        if (outline.enabled) {
            ctx.setStrokeColor(outlineColor);
            // A stroke is centred on its path, so half of it falls inside the area. An outline of
            // 6 needs a stroke of 12.
            ctx.setLineWidth(2 * outline.width);
            ctx.setLineJoin(LineJoin::round);
            ctx.strokePath(area);
        }
        // Copy replaces the inner half of the outline stroke, so the area's outline shows outside
        // the area only and the fill keeps its own opacity.
        Canvas::StateGuard copy(ctx);
        // The guard ends with this block, which confines copy mode to the area's fill; the strokes
        // below blend over the area instead of replacing it.
        ctx.setBlendMode(BlendMode::copy);
        ctx.setFillColor(layout_.color.cgColor(config().areaOpacity));
        ctx.fillPath(area);
    }
    ctx.setLineCap(LineCap::round);
    ctx.setLineJoin(LineJoin::round);
    if (outline.enabled) {
        ctx.setStrokeColor(outlineColor);
        // The outline is a wider stroke under the line: a line of 8 with an outline of 3 is
        // stroked at 14 first, which leaves 3 visible on either side.
        ctx.setLineWidth(layout_.lineWidth + 2 * outline.width);
        ctx.strokePath(line);
    }
    ctx.setStrokeColor(layout_.color.cgColor(1));
    ctx.setLineWidth(layout_.lineWidth);
    ctx.strokePath(line);
}

// Markers are drawn after the line and cover it. They have no group of their own and rely on the
// one drawLineGroup holds open.
void LineRenderer::drawMarkers(Canvas& ctx, const std::vector<double>& reveal) {
    const OutlineSettings& outline = config().outline;
    if (!(layout_.pointRadius > 0)) return;
    for (std::size_t i = 0; i < layout_.points.size(); ++i) {
        if (!(reveal[i] > 0)) continue;
        const double radius = layout_.pointRadius * easeOutCubic(reveal[i]);
        if (outline.enabled) {
            ctx.setFillColor(outline.color.cgColor(1));
            // The outline's width is added in full at every stage, so only the inner disc grows
            // with the reveal.
            ctx.fillEllipse(circle(layout_.points[i].point, radius + outline.width));
        }
        ctx.setFillColor(layout_.color.cgColor(1));
        ctx.fillEllipse(circle(layout_.points[i].point, radius));
    }
}

// `content` is a function so that its string is built only for a text that is kept. While the text
// still fades, each frame is drawn afresh, because its opacity changes.
void LineRenderer::drawTextGroup(Canvas& ctx, GroupKey key, double alpha, const Rect& around, double scale,
                                 const std::function<std::string()>& content,
                                 const std::function<void()>& draw) {
    // A text's layer gives its outline halo and fill one shadow and one opacity; fully faded in
    // and without a shadow it would add nothing, so it is left out.
    const bool shadowed = config().shadow.enabled && config().shadow.onLegend;
    const bool kept = shadowed && alpha >= 1;
    const Group group(*this, ctx,
                      {.alpha = alpha,
                       .shadow = shadowed,
                       .scale = scale,
                       .bounds = around,
                       .keep = kept ? std::optional(key) : std::nullopt,
                       .content = kept ? std::optional(content()) : std::nullopt});
    if (!group.fromKept()) draw();
}

// The label goes by the common fade, the value by the reveal of its own point, so labels come in
// together and values one after another as the head passes.
void LineRenderer::drawPointTexts(Canvas& ctx, std::size_t i, const Moment& now, double scale) {
    const LinePoint& point = layout_.points[i];
    if (layout_.labelsVisible && now.fade > 0 && !point.labelLines.empty()) {
        // The shapes are made once, for measuring, and used again for drawing; shapes[j] belongs
        // to labelLines[j], so both loops must keep the same order.
        std::vector<std::shared_ptr<const TextShape>> shapes;
        shapes.reserve(point.labelLines.size());
        Rect around;
        for (const LabelLine& line : point.labelLines) {
            shapes.push_back(shape(line.text, TextRole::labels, layout_.labelSize));
            around = around.united(textRect(*shapes.back(), line.x, line.baseline));
        }
        // Labels without any outline (blank texts) draw nothing and need no group.
        if (!around.isEmpty()) {
            const auto content = [&] {
                GroupContent c = textGroupContent();
                c.add(layout_.labelSize).add(layout_.textColor).add(long(point.labelLines.size()));
                for (const LabelLine& line : point.labelLines)
                    c.add(line.text).add(line.x).add(line.baseline);
                return c.release();
            };
            // The point's index is part of the key, which keeps the pictures of different points
            // apart; label and value differ by their kind.
            drawTextGroup(ctx, {KeptGroup::label, long(i)}, now.fade, around, scale, content, [&] {
                for (std::size_t j = 0; j < shapes.size(); ++j) {
                    const LabelLine& line = point.labelLines[j];
                    drawText(ctx, *shapes[j], line.x, line.baseline, layout_.labelSize,
                             layout_.textColor.cgColor(1));
                }
            });
        }
    }
    if (layout_.valuesVisible && now.reveal[i] > 0) {
        // Line values do not count up: the final text shows from the first moment.
        const double off = (config().outline.enabled ? config().outline.width : 0) +
                           std::max(layout_.pointRadius, layout_.lineWidth / 2);
        const auto value = shape(point.finalText, TextRole::numbers, layout_.valueSize);
        const double x = point.point.x - value->width / 2;
        // `off` clears the outline plus the marker or half the line, whichever is larger. Without
        // outline or marker, a line of 8 and a value size of 56 give off = 4: the baseline lies
        // 57.2 below the point (4 + 53.2) or 23.6 above it (4 + 19.6).
        const double baseline = point.valueBelow ? point.point.y + off + 0.95 * layout_.valueSize
                                                 : point.point.y - off - 0.35 * layout_.valueSize;
        const Rect around = textRect(*value, x, baseline);
        if (!around.isEmpty()) {
            const auto content = [&] {
                GroupContent c = textGroupContent();
                c.add(point.finalText).add(layout_.valueSize).add(x).add(baseline).add(layout_.textColor);
                return c.release();
            };
            drawTextGroup(ctx, {KeptGroup::value, long(i)}, now.reveal[i], around, scale, content, [&] {
                drawText(ctx, *value, x, baseline, layout_.valueSize, layout_.textColor.cgColor(1));
            });
        }
    }
}

} // namespace kelvaron

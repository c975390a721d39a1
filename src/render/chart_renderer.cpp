// The pie and donut renderer: the sweep and its timeline, slices with outline halo, gap cuts, hub and
// hole, the legend rows and the centre label.
#include "render/chart_renderer.h"

#include "model/decimal_text.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kelvaron {

namespace {

double radians(double degrees) {
    return degrees * std::numbers::pi / 180;
}

double clamp01(double v) {
    return v > 0 ? (v < 1 ? v : 1) : 0; // NaN → 0
}

// The number of a slice while it grows: its value eased out by the grown fraction, with the slice's
// own decimals, a decimal comma, U+202F and "%".
std::string countUpText(const LayoutSegment& seg, double f) {
    const double g = 1 - clamp01(f);
    return decimalText(seg.value * (1 - g * g * g), seg.decimals) + "\u202F%";
}

} // namespace

ChartRenderer::ChartRenderer(ChartConfig config, CanvasFormat format, ChartLayout layout)
    : BaseRenderer(std::move(config), format), layout_(std::move(layout)) {}

void ChartRenderer::render(Bitmap& bitmap, int width, int height, double time, bool preview) {
    Canvas ctx(bitmap, width, height);
    const double m = beginFrame(ctx, width, height, preview);
    const double t = time * 1000;
    const double sweepEnd = layout_.sweepEnd;
    const double sweep = easeInOutCubic(phase(t, 300, 2000)) * sweepEnd;
    const double headlineOpacity = phase(t, 0, 400);
    const double sourceOpacity = phase(t, 2300, 400);
    const double baseFade = phase(t, 2100, 500);
    const bool baseMode = layout_.buildMode == BuildMode::base;
    const std::vector<LayoutSegment>& segs = layout_.segments;
    const std::size_t n = segs.size();

    // In base mode the last slice is not swept: it shows as the base disc and its row fades in late.
    std::vector<double> ends(n);
    for (std::size_t i = 0; i < n; ++i) {
        const LayoutSegment& s = segs[i];
        ends[i] = baseMode && i + 1 == n ? s.a0 : std::min(s.a1, std::max(s.a0, sweep));
    }

    drawPie(ctx, ends, headlineOpacity, m);

    if (layout_.legendVisible) {
        for (std::size_t i = 0; i < layout_.rows.size() && i < n; ++i) {
            const LayoutSegment& s = segs[i];
            double u = 0, f = 0;
            if (baseMode && i + 1 == n) {
                u = f = baseFade;
            } else {
                // A row comes in during the first 20° of sweep past its slice's start.
                const double d = sweepEnd - s.a0 >= 0.001 ? std::min(sweepEnd - s.a0, 20.0) : 0.001;
                u = clamp01((sweep - s.a0) / d);
                const double span = s.a1 - s.a0;
                f = span > 1e-9 ? (ends[i] - s.a0) / span : 1;
            }
            drawRow(ctx, layout_.rows[i], s, u, f, m);
        }
    }

    if (layout_.centerLabel) {
        const double fill = n == 0 ? 1 : (ends[0] - segs[0].a0) / std::max(segs[0].a1 - segs[0].a0, 1e-9);
        const double opacity = layout_.centerLabel->countsUp ? clamp01(sweep / 20) : phase(t, 1800, 500);
        drawCenter(ctx, *layout_.centerLabel, opacity, fill, m);
    }

    if (layout_.headline && headlineOpacity > 0)
        drawHeadline(ctx, *layout_.headline, headlineOpacity, m, layout_.textColor);
    if (layout_.source && sourceOpacity > 0)
        drawSource(ctx, *layout_.source, sourceOpacity, m, layout_.textColor);

    ctx.restore(); // the state beginFrame saved
}

void ChartRenderer::drawPie(Canvas& ctx, const std::vector<double>& ends, double baseOpacity, double scale) {
    const Point c = layout_.center;
    const double r = layout_.radius;
    const Rect square{c.x - r, c.y - r, 2 * r, 2 * r};
    const bool baseMode = layout_.buildMode == BuildMode::base;
    const std::vector<LayoutSegment>& segs = layout_.segments;
    const std::size_t n = segs.size();

    // The drawn part of each slice; none for the base slice or one not yet started.
    std::vector<std::optional<Path>> slices(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double a0 = segs[i].a0, sweep = ends[i] - a0;
        if ((baseMode && i + 1 == n) || !(sweep > 1e-6)) continue;
        Path p;
        if (sweep >= 359.999) {
            p.addEllipse(square);
        } else {
            // Angles run from 12 o'clock; the path's arcs start at 3 o'clock, both clockwise.
            p.moveTo(c);
            p.addArc(c, r, radians(a0 - 90), radians(ends[i] - 90));
            p.close();
        }
        slices[i] = std::move(p);
    }
    Path disc;
    disc.addEllipse(square);
    const bool baseDisc = baseMode && baseOpacity > 0 && n > 0;

    const OutlineSettings& outline = config_.outline;
    Canvas::StateGuard state(ctx);
    if (config_.shadow.enabled && config_.shadow.onPie) applyShadow(ctx, scale);
    beginLayer(ctx, square);

    // The halo lies under the slices and is not cut, so gaps and hub show the outline colour.
    if (outline.enabled) {
        ctx.setFillColor(outline.color.cgColor(1));
        ctx.setStrokeColor(outline.color.cgColor(1));
        ctx.setLineWidth(2 * outline.width);
        ctx.setLineJoin(LineJoin::round);
        if (baseDisc) {
            ctx.setAlpha(baseOpacity);
            ctx.drawPath(disc, DrawMode::fillStroke);
            ctx.setAlpha(1);
        }
        // One path for all slices: the same picture as slice by slice, without seams between them.
        Path halo;
        for (const auto& s : slices)
            if (s) halo.append(*s);
        if (!halo.isEmpty()) ctx.drawPath(halo, DrawMode::fillStroke);
    }

    beginLayer(ctx, square);
    if (baseDisc) {
        ctx.setAlpha(baseOpacity);
        ctx.setFillColor(segs.back().color.cgColor(1));
        ctx.fillPath(disc);
        ctx.setAlpha(1);
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (!slices[i]) continue;
        ctx.setFillColor(segs[i].color.cgColor(1));
        ctx.fillPath(*slices[i]);
    }

    // Cuts erase within this layer only: radial gaps at every slice start, then the hub or hole.
    const double gap = config_.gapWidth;
    const double hole = layout_.holeRadius;
    if (gap > 0 || hole > 0) {
        ctx.setBlendMode(BlendMode::destinationOut);
        ctx.setStrokeColor({0, 0, 0, 1});
        ctx.setFillColor({0, 0, 0, 1});
        Path cuts;
        for (const LayoutSegment& s : segs) {
            cuts.moveTo(c);
            cuts.lineTo({c.x + (r + 40) * std::sin(radians(s.a0)), c.y - (r + 40) * std::cos(radians(s.a0))});
        }
        // A width of 0 (a donut without gaps) draws nothing: the hairline cuts are dropped.
        ctx.setLineWidth(gap);
        ctx.setLineCap(LineCap::butt);
        ctx.strokePath(cuts);
        const double w = std::max(layout_.hubRadius, hole);
        if (w > 0) ctx.fillEllipse({c.x - w, c.y - w, 2 * w, 2 * w});
        ctx.setBlendMode(BlendMode::normal);
    }
    ctx.endTransparencyLayer();

    // The halo stays as a ring of the outline width around the donut hole.
    if (hole > 0 && outline.enabled) {
        const double a = hole - outline.width;
        if (a > 0) {
            ctx.setBlendMode(BlendMode::destinationOut);
            ctx.setFillColor({0, 0, 0, 1});
            ctx.fillEllipse({c.x - a, c.y - a, 2 * a, 2 * a});
            ctx.setBlendMode(BlendMode::normal);
        }
    }
    ctx.endTransparencyLayer();
}

void ChartRenderer::drawRow(Canvas& ctx, const LegendRow& row, const LayoutSegment& seg, double u, double f,
                            double scale) {
    if (!(u > 0)) return;
    const std::string text = f >= 1 ? seg.finalText : countUpText(seg, f);
    const auto number = shape(text, TextRole::numbers, layout_.numSize);
    std::vector<std::shared_ptr<const TextShape>> labels;
    labels.reserve(row.labelLines.size());
    const double numX = row.numRight - number->width;
    Rect bounds = row.swatch.united(textRect(*number, numX, row.numBaseline));
    for (const LabelLine& line : row.labelLines) {
        labels.push_back(shape(line.text, TextRole::labels, row.labelSize));
        bounds = bounds.united(textRect(*labels.back(), line.x, line.baseline));
    }

    Canvas::StateGuard state(ctx);
    // The row slides in from 24 units to the right as it fades in.
    const double g = 1 - u;
    ctx.translate(24 * g * g * g, 0);
    ctx.setAlpha(u);
    if (config_.shadow.enabled && config_.shadow.onLegend) applyShadow(ctx, scale);
    beginLayer(ctx, bounds);

    Path swatch;
    swatch.addRoundedRect(row.swatch, row.swatchRadius);
    ctx.setFillColor(seg.color.cgColor(1));
    if (config_.outline.enabled) {
        ctx.setStrokeColor(config_.outline.color.cgColor(1));
        ctx.setLineWidth(config_.outline.width * 3 / 6);
        ctx.drawPath(swatch, DrawMode::fillStroke);
    } else {
        ctx.fillPath(swatch);
    }

    const Color color = layout_.textColor.cgColor(1);
    drawText(ctx, *number, numX, row.numBaseline, layout_.numSize, color);
    for (std::size_t i = 0; i < labels.size(); ++i)
        drawText(ctx, *labels[i], row.labelLines[i].x, row.labelLines[i].baseline, row.labelSize, color);
    ctx.endTransparencyLayer();
}

void ChartRenderer::drawCenter(Canvas& ctx, const CenterLabel& label, double opacity, double fill,
                               double scale) {
    if (!(opacity > 0)) return;
    const bool counting = label.countsUp && fill < 1 && !layout_.segments.empty();
    const std::string text = counting ? countUpText(layout_.segments.front(), fill) : label.text;
    const auto s = shape(text, label.role, label.size);
    const double x = layout_.center.x - s->width / 2;
    const double baseline = layout_.center.y + 0.34 * label.size;

    Canvas::StateGuard state(ctx);
    ctx.setAlpha(opacity);
    if (config_.shadow.enabled && config_.shadow.onLegend) applyShadow(ctx, scale);
    beginLayer(ctx, textRect(*s, x, baseline));
    drawText(ctx, *s, x, baseline, label.size, layout_.textColor.cgColor(1));
    ctx.endTransparencyLayer();
}

} // namespace kelvaron

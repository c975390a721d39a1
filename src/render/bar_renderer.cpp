// The bar and column frame: timelines of the items, grown bar outlines, the bar layer with outline
// halos, the baseline, per-item text layers with counting values, the series legend and the frame texts.
#include "render/bar_renderer.h"

#include "model/decimal_text.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace kelvaron {

namespace {

// One text of an item's layer, drawn with the outline halo when enabled.
struct TextOp {
    std::shared_ptr<const TextShape> shape;
    double x = 0;
    double baseline = 0;
    double size = 0;
    Color color;
};

// The union of bounds, where an empty rectangle (the bounds of a text without outlines) adds nothing.
std::optional<Rect> unite(std::optional<Rect> a, const Rect& b) {
    if (b.isEmpty()) return a;
    if (!a) return b;
    const double x0 = std::min(a->minX(), b.minX()), y0 = std::min(a->minY(), b.minY());
    return Rect{x0, y0, std::max(a->maxX(), b.maxX()) - x0, std::max(a->maxY(), b.maxY()) - y0};
}

} // namespace

BarRenderer::BarRenderer(ChartConfig config, CanvasFormat format, BarChartLayout layout)
    : BaseRenderer(std::move(config), format), layout_(std::move(layout)) {}

std::optional<Path> BarRenderer::barPath(const Rect& rect, double grow) const {
    Rect r = rect;
    double length, thickness;
    if (layout_.horizontal) {
        r.width = rect.width * grow;
        length = r.width;
        thickness = r.height;
    } else {
        r.height = rect.height * grow;
        r.y = rect.maxY() - r.height;
        length = r.height;
        thickness = r.width;
    }
    // Zero and negative values (and a bar that has not started) draw nothing.
    if (!(length > 0.01)) return std::nullopt;

    Path path;
    const double radius = std::min({layout_.cornerRadius, thickness / 2, length});
    if (!(radius > 0.01)) {
        path.addRect(r);
        return path;
    }
    // Only the far end is rounded: the end at the baseline stays square.
    if (layout_.horizontal) {
        path.moveTo({r.minX(), r.minY()});
        path.addArcToPoint({r.maxX(), r.minY()}, {r.maxX(), r.maxY()}, radius);
        path.addArcToPoint({r.maxX(), r.maxY()}, {r.minX(), r.maxY()}, radius);
        path.lineTo({r.minX(), r.maxY()});
    } else {
        path.moveTo({r.minX(), r.maxY()});
        path.addArcToPoint({r.minX(), r.minY()}, {r.maxX(), r.minY()}, radius);
        path.addArcToPoint({r.maxX(), r.minY()}, {r.maxX(), r.maxY()}, radius);
        path.lineTo({r.maxX(), r.maxY()});
    }
    path.close();
    return path;
}

std::optional<RenderFailure> BarRenderer::render(Bitmap& bitmap, int width, int height, double time,
                                                 bool preview) {
    Canvas ctx(bitmap, width, height, canvasWorkspace());
    const double m = beginFrame(ctx, width, height, preview);
    const ChartConfig& c = config_;
    const BarChartLayout& l = layout_;
    const double t = time * 1000;
    const std::size_t n = l.items.size();

    // Timeline: every item's growth ends at 2300 ms of the design, whether together or staggered.
    std::vector<double> grow(n), textAlpha(n);
    const bool together = c.barBuild == BarBuildMode::together || n < 2;
    const double J = n < 2 ? 0 : std::min(1200.0 / double(n - 1), 250.0);
    const double D = n < 2 ? 2000 : 2000 - J * double(n - 1);
    for (std::size_t i = 0; i < n; ++i) {
        const double start = together ? 300 : 300 + J * double(i);
        grow[i] = together ? easeInOutCubic(phase(t, 300, 2000)) : easeOutCubic(phase(t, start, D));
        textAlpha[i] = phase(t, start, 300);
    }
    const double f = phase(t, 0, 400);
    const double sourceOpacity = phase(t, 2300, 400);
    const double pad = c.outline.enabled ? c.outline.width : 0;

    // Paths: back and front of one item grow together.
    std::vector<std::optional<Path>> fronts(n), backs(n);
    std::optional<Rect> barBounds;
    for (std::size_t i = 0; i < n; ++i) {
        fronts[i] = barPath(l.items[i].rect, grow[i]);
        if (l.items[i].back) backs[i] = barPath(l.items[i].back->rect, grow[i]);
        if (fronts[i]) barBounds = unite(barBounds, fronts[i]->bounds());
        if (backs[i]) barBounds = unite(barBounds, backs[i]->bounds());
    }

    // Draws one group (the bars, an item's texts, the series legend) in its own layer, so that the
    // group casts one shadow and fades as one picture. Where a layer would add nothing (no shadow,
    // full opacity) the group goes straight onto the frame, which gives the same picture without a
    // layer's memory and composite. A shadowed group that no longer changes is kept as the picture
    // its layer composited and drawn from it in later frames, sparing the blur.
    auto drawGroup = [&](std::string_view key, double alpha, bool shadowed, bool settled,
                         std::optional<Rect> bounds, const auto& draw) {
        Canvas::StateGuard state(ctx);
        if (!shadowed && alpha >= 1) {
            draw();
            return;
        }
        ctx.setAlpha(alpha);
        if (shadowed) applyShadow(ctx, m);
        const bool keep = shadowed && settled;
        if (keep && drawKept(ctx, key)) return;
        beginLayer(ctx, bounds);
        draw();
        if (keep)
            endLayerKeeping(ctx, key);
        else
            ctx.endTransparencyLayer();
    };

    // Bar layer: first the backs, then the fronts, each group's outline halos merged under its
    // fills; the fronts' halos lie over the back columns, so each front stays parted from its back.
    if (barBounds) {
        auto drawPaths = [&](const std::vector<std::optional<Path>>& paths, bool back) {
            if (c.outline.enabled) {
                Path halo;
                for (const auto& p : paths)
                    if (p) halo.append(*p);
                if (!halo.isEmpty()) {
                    ctx.setFillColor(c.outline.color.cgColor());
                    ctx.setStrokeColor(c.outline.color.cgColor());
                    ctx.setLineWidth(2 * c.outline.width);
                    ctx.setLineJoin(LineJoin::round);
                    ctx.drawPath(halo, DrawMode::fillStroke);
                }
            }
            for (std::size_t i = 0; i < n; ++i) {
                if (!paths[i]) continue;
                const BarItem& item = l.items[i];
                ctx.setFillColor(back ? item.back->color.cgColor(item.back->alpha) : item.color.cgColor());
                ctx.fillPath(*paths[i]);
            }
        };
        const bool grown = std::all_of(grow.begin(), grow.end(), [](double g) { return g >= 1; });
        drawGroup("bars", 1, c.shadow.enabled && c.shadow.onPie, grown, barBounds, [&] {
            drawPaths(backs, true);
            drawPaths(fronts, false);
        });
    }

    // The baseline lies over the bars' square ends.
    if (c.showBaseline && f > 0) {
        Canvas::StateGuard state(ctx);
        ctx.setAlpha(f);
        ctx.setLineCap(LineCap::butt);
        Path segment;
        if (l.horizontal) {
            segment.moveTo({l.axis, l.axisFrom});
            segment.lineTo({l.axis, l.axisTo});
        } else {
            segment.moveTo({l.axisFrom, l.axis});
            segment.lineTo({l.axisTo, l.axis});
        }
        if (c.outline.enabled) {
            ctx.setStrokeColor(c.outline.color.cgColor());
            ctx.setLineWidth(c.outline.width / 6 * 4 + 3);
            ctx.strokePath(segment);
        }
        ctx.setStrokeColor(l.textColor.cgColor(0.55));
        ctx.setLineWidth(3);
        ctx.strokePath(segment);
    }

    // The counting value text: grow × value with the typed decimals, the typed text once grown.
    auto countText = [&](double g, double value, int decimals, const std::string& finalText) {
        if (g >= 1) return finalText;
        return c.valueText(decimalText(g * value, decimals));
    };

    const bool textShadow = c.shadow.enabled && c.shadow.onLegend;
    std::vector<TextOp> ops;
    for (std::size_t i = 0; i < n; ++i) {
        if (!(textAlpha[i] > 0)) continue;
        const BarItem& item = l.items[i];
        ops.clear();
        if (l.labelsVisible) {
            for (const LabelLine& line : item.labelLines)
                ops.push_back({shape(line.text, TextRole::labels, l.labelSize), line.x, line.baseline,
                               l.labelSize, l.textColor.cgColor()});
        }
        std::optional<std::size_t> front;
        if (l.valuesVisible) {
            auto s = shape(countText(grow[i], item.value, item.decimals, item.finalText), TextRole::numbers,
                           l.valueSize);
            double x, baseline;
            if (l.horizontal) {
                x = item.rect.minX() + grow[i] * item.rect.width + 20 + pad;
                baseline = item.center + 0.34 * l.valueSize;
            } else {
                const double w = s->width;
                double top = item.rect.maxY() - grow[i] * item.rect.height;
                if (item.back && item.back->rect.maxX() > item.center - w / 2)
                    top = std::min(top, item.back->rect.maxY() - grow[i] * item.back->rect.height);
                x = item.center - w / 2;
                baseline = top - 0.35 * l.valueSize - pad;
            }
            front = ops.size();
            ops.push_back({std::move(s), x, baseline, l.valueSize, l.textColor.cgColor()});
        }
        if (l.backValuesVisible && item.back) {
            const BackBar& b = *item.back;
            auto s = shape(countText(grow[i], b.value, b.decimals, b.finalText), TextRole::numbers,
                           l.backValueSize);
            const double bw = s->width;
            const double x = b.rect.midX() - bw / 2;
            double baseline = b.rect.maxY() - grow[i] * b.rect.height - 0.35 * l.backValueSize - pad;
            if (front) {
                // Lifted off the front value where the two would touch.
                const TextOp& fo = ops[*front];
                const double fw = fo.shape->width;
                if (x < fo.x + fw + 8 && x + bw > fo.x - 8)
                    baseline = std::min(baseline, fo.baseline - 0.8 * l.valueSize - 6);
            }
            ops.push_back({std::move(s), x, baseline, l.backValueSize, l.textColor.cgColor(0.6)});
        }
        if (ops.empty()) continue;

        std::optional<Rect> bounds;
        for (const TextOp& op : ops) bounds = unite(bounds, textRect(*op.shape, op.x, op.baseline));
        const bool settled = textAlpha[i] >= 1 && grow[i] >= 1;
        drawGroup("item|" + std::to_string(i), textAlpha[i], textShadow, settled, bounds, [&] {
            for (const TextOp& op : ops) drawText(ctx, *op.shape, op.x, op.baseline, op.size, op.color);
        });
    }

    if (!l.seriesLegend.empty() && f > 0) {
        std::vector<std::shared_ptr<const TextShape>> texts;
        std::optional<Rect> bounds;
        for (const SeriesLegendEntry& e : l.seriesLegend) {
            texts.push_back(shape(e.text, TextRole::labels, l.seriesLegendSize));
            bounds = unite(bounds, e.swatch);
            bounds = unite(bounds, textRect(*texts.back(), e.x, e.baseline));
        }
        drawGroup("legend", f, textShadow, f >= 1, bounds, [&] {
            for (std::size_t k = 0; k < l.seriesLegend.size(); ++k) {
                const SeriesLegendEntry& e = l.seriesLegend[k];
                Path swatch;
                swatch.addRoundedRect(e.swatch, std::max(0.0, std::min(e.swatch.width / 2, l.cornerRadius)));
                ctx.setFillColor(e.color.cgColor(e.alpha));
                ctx.fillPath(swatch);
                drawText(ctx, *texts[k], e.x, e.baseline, l.seriesLegendSize, l.textColor.cgColor());
            }
        });
    }

    if (l.headline && f > 0) drawHeadline(ctx, *l.headline, f, m, l.textColor);
    if (l.source && sourceOpacity > 0) drawSource(ctx, *l.source, sourceOpacity, m, l.textColor);

    return endFrame(ctx);
}

} // namespace kelvaron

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

// The union of bounds, where an empty rectangle (the bounds of a text without outlines) adds nothing.
std::optional<Rect> unite(std::optional<Rect> a, const Rect& b) {
    if (b.isEmpty()) return a;
    // The first rectangle that is not empty becomes the union as it stands, so a result without a
    // value means that nothing of any extent was seen.
    if (!a) return b;
    const double x0 = std::min(a->minX(), b.minX()), y0 = std::min(a->minY(), b.minY());
    return Rect{x0, y0, std::max(a->maxX(), b.maxX()) - x0, std::max(a->maxY(), b.maxY()) - y0};
}

} // namespace

// The layout is const from here on: a different layout needs a new renderer, which can be handed
// the same cache.
BarRenderer::BarRenderer(ChartConfig config, CanvasFormat format, BarChartLayout layout,
                         std::shared_ptr<RendererCache> cache)
    : BaseRenderer(std::move(config), format, std::move(cache)), layout_(std::move(layout)) {}

// Scales only the extent along the growth axis and leaves the end at the baseline where it is. A
// bar 400 wide at grow 0.25 becomes 100 wide from the same left edge, at its full thickness.
std::optional<Path> BarRenderer::barPath(const Rect& rect, double grow) const {
    Rect r = rect;
    double length, thickness;
    if (layout_.horizontal) {
        r.width = rect.width * grow;
        length = r.width;
        thickness = r.height;
    } else {
        r.height = rect.height * grow;
        // Since y points down, a shrunken column has to move its top to keep its foot in place.
        // With y 200 and height 600 the foot is at 800; at grow 0.5 the height is 300 and the top
        // lies at 500.
        r.y = rect.maxY() - r.height;
        length = r.height;
        thickness = r.width;
    }
    // Zero and negative values (and a bar that has not started) draw nothing.
    if (!(length > 0.01)) return std::nullopt;

    Path path;
    // Half the thickness leaves room for both corners, and the length keeps the arcs from reaching
    // behind the baseline. A corner radius of 12 on a bar 40 thick and only 5 long is cut to 5, so
    // the rounding builds up during the first moments of growth.
    const double radius = std::min({layout_.cornerRadius, thickness / 2, length});
    // The negated comparison sends zero, negative and not-a-number radii alike to the plain
    // rectangle.
    if (!(radius > 0.01)) {
        path.addRect(r);
        return path;
    }
    // Only the far end is rounded: the end at the baseline stays square.
    if (layout_.horizontal) {
        path.moveTo({r.minX(), r.minY()});
        // The first point is the corner being rounded, the second gives the direction of the edge
        // that leaves it.
        path.addArcToPoint({r.maxX(), r.minY()}, {r.maxX(), r.maxY()}, radius);
        path.addArcToPoint({r.maxX(), r.maxY()}, {r.minX(), r.maxY()}, radius);
        path.lineTo({r.minX(), r.maxY()});
    } else {
        path.moveTo({r.minX(), r.maxY()});
        // The same trace turned upright: from the left foot up, across the rounded top and down to
        // the right foot.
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
    // Paints the background and sets the transform to design units, so it has to come before any
    // drawing. The scale is still passed on below because shadow offsets and blur are multiplied
    // by it separately.
    Frame frame(*this, ctx, width, height, preview);
    const double m = frame.scale();
    // The caller counts in seconds, the timeline in milliseconds: 1.5 becomes 1500.
    const Moment now = momentAt(time * 1000);
    drawBars(ctx, now.grow, m);
    // The baseline lies over the bars' square ends.
    if (config().showBaseline && now.fade > 0) {
        if (layout_.horizontal)
            drawBaseline(ctx, {layout_.axis, layout_.axisFrom}, {layout_.axis, layout_.axisTo}, now.fade,
                         layout_.textColor);
        else
            drawBaseline(ctx, {layout_.axisFrom, layout_.axis}, {layout_.axisTo, layout_.axis}, now.fade,
                         layout_.textColor);
    }
    // Each item's texts form a group of their own, because in a staggered build their opacities
    // differ from item to item.
    for (std::size_t i = 0; i < layout_.items.size(); ++i)
        drawItemTexts(ctx, i, now.grow[i], now.textAlpha[i], m);
    drawSeriesLegend(ctx, now.fade, m);
    drawFrameTexts(ctx, layout_.headline, now.fade, layout_.source, now.sourceOpacity, m, layout_.textColor);
    return frame.finish();
}

// Works from `t` alone and carries nothing over from an earlier frame, so frames can be asked for
// in any order.
BarRenderer::Moment BarRenderer::momentAt(double t) const {
    // Every item's growth ends at 2300 ms of the design, whether together or staggered.
    const std::size_t count = layout_.items.size();
    // A single item has nothing to be staggered against. The tests for fewer than two items also
    // keep the division by count - 1 from dividing by zero.
    const bool together = config().barBuild == BarBuildMode::together || count < 2;
    // The starts spread over at most 1200 ms, with at most 250 ms between neighbours. Five items
    // would get 300 and are held to 250; thirteen items get 100.
    const double stagger = count < 2 ? 0 : std::min(1200.0 / double(count - 1), 250.0);
    // Whatever the starts use up is taken from the growth time, so the last item still ends on
    // time. Five items grow for 1000 ms each, the last from 1300 to 2300; thirteen grow for 800
    // ms, the last from 1500 to 2300.
    const double duration = count < 2 ? 2000 : 2000 - stagger * double(count - 1);
    Moment now;
    now.grow.resize(count);
    now.textAlpha.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const double start = together ? 300 : 300 + stagger * double(i);
        now.grow[i] = together ? easeInOutCubic(timeline().phase(t, 300, 2000))
                               : easeOutCubic(timeline().phase(t, start, duration));
        // The texts come in over 300 ms from the item's own start, without easing, and so are
        // opaque long before the value has finished counting.
        now.textAlpha[i] = timeline().phase(t, start, 300);
    }
    now.fade = timeline().phase(t, 0, 400);
    // Starts at the moment the growth ends, so the source line is the last thing to appear.
    now.sourceOpacity = timeline().phase(t, 2300, 400);
    return now;
}

// Collects all outlines and their common bounds first, because the group needs the bounds before
// anything is painted into it.
void BarRenderer::drawBars(Canvas& ctx, const std::vector<double>& grow, double scale) {
    // Back and front of one item grow together.
    const std::size_t count = layout_.items.size();
    // Both lists are indexed like the layout's items, with empty slots for bars that draw nothing:
    // drawBarPaths finds an item's colour by that index.
    std::vector<std::optional<Path>> fronts(count), backs(count);
    std::optional<Rect> bounds;
    for (std::size_t i = 0; i < count; ++i) {
        const BarItem& item = layout_.items[i];
        fronts[i] = barPath(item.rect, grow[i]);
        if (item.back) backs[i] = barPath(item.back->rect, grow[i]);
        if (fronts[i]) bounds = unite(bounds, fronts[i]->bounds());
        if (backs[i]) bounds = unite(bounds, backs[i]->bounds());
    }
    // No outline has any extent yet, so no group is opened and nothing is kept.
    if (!bounds) return;
    // Fully grown bars no longer change: a shadowed bar group is then drawn from its kept picture.
    const bool shadowed = config().shadow.enabled && config().shadow.onPie;
    const bool grown = std::all_of(grow.begin(), grow.end(), [](double g) { return g >= 1; });
    const bool kept = shadowed && grown;
    std::optional<std::string> content;
    if (kept) {
        // The content must name everything the picture depends on. Whatever is newly made to
        // affect the drawing of bars has to be added here as well, or a kept picture could be
        // reused after it has changed. Values and labels are absent because they are drawn in
        // other groups.
        GroupContent c = shapeGroupContent();
        c.add(layout_.horizontal).add(layout_.cornerRadius).add(long(count));
        for (const BarItem& item : layout_.items) {
            // The flag for a back column goes in ahead of its data, so that items with and without
            // one are told apart.
            c.add(item.rect).add(item.color).add(item.back.has_value());
            if (item.back) c.add(item.back->rect).add(item.back->color).add(item.back->alpha);
        }
        content = c.release();
    }
    // The group must live until both sets are painted, since its destructor closes the layer and
    // hands the picture over for keeping.
    const Group group(*this, ctx,
                      {.shadow = shadowed,
                       .scale = scale,
                       .bounds = bounds,
                       .keep = kept ? std::optional(GroupKey{KeptGroup::bars}) : std::nullopt,
                       .content = std::move(content)});
    if (group.fromKept()) return;
    drawBarPaths(ctx, backs, true);
    drawBarPaths(ctx, fronts, false);
}

// Each set's outline halos merge under its fills; the fronts' halos lie over the back columns, so
// each front stays parted from its back.
void BarRenderer::drawBarPaths(Canvas& ctx, const std::vector<std::optional<Path>>& paths, bool back) {
    const OutlineSettings& outline = config().outline;
    if (outline.enabled) {
        Path halo;
        for (const auto& p : paths)
            if (p) halo.append(*p);
        if (!halo.isEmpty()) {
            ctx.setFillColor(outline.color.cgColor());
            ctx.setStrokeColor(outline.color.cgColor());
            // Half of a stroke falls inside the outline, under the fill painted later. A width of
            // 6 is therefore stroked 12 wide to show 6 around the bar.
            ctx.setLineWidth(2 * outline.width);
            ctx.setLineJoin(LineJoin::round);
            ctx.drawPath(halo, DrawMode::fillStroke);
        }
    }
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (!paths[i]) continue;
        const BarItem& item = layout_.items[i];
        // `item.back` is read without a test: drawBars fills a slot of the back set only for items
        // that have a back column.
        ctx.setFillColor(back ? item.back->color.cgColor(item.back->alpha) : item.color.cgColor());
        ctx.fillPath(*paths[i]);
    }
}

// Only shapes and places the texts. The back value comes last because its place may depend on the
// front value's.
std::vector<BarRenderer::PlacedText> BarRenderer::itemTexts(std::size_t i, double grow) {
    const BarItem& item = layout_.items[i];
    // The visible width of the bar's halo, by which the values keep further away from the bar.
    const double pad = config().outline.enabled ? config().outline.width : 0;
    // The counting value text: grow × value with the typed decimals, the typed text once grown.
    auto countText = [&](double value, int decimals, const std::string& finalText) {
        if (grow >= 1) return finalText;
        // A value of 250 without decimals reads 125 at grow 0.5.
        return config().valueText(decimalText(grow * value, decimals));
    };

    std::vector<PlacedText> texts;
    if (layout_.labelsVisible) {
        for (const LabelLine& line : item.labelLines)
            texts.push_back({line.text, shape(line.text, TextRole::labels, layout_.labelSize), line.x,
                             line.baseline, layout_.labelSize, layout_.textColor.cgColor()});
    }
    // An index, because a pointer into `texts` could dangle after a later push_back. It stays
    // empty when values are hidden, and the back value then has nothing to avoid.
    std::optional<std::size_t> front;
    if (layout_.valuesVisible) {
        std::string text = countText(item.value, item.decimals, item.finalText);
        auto value = shape(text, TextRole::numbers, layout_.valueSize);
        double x, baseline;
        if (layout_.horizontal) {
            // The text rides on the growing end: for a bar from x 300 with width 400, grow 0.5
            // puts it at 300 + 200 + 20 = 520, plus the halo.
            x = item.rect.minX() + grow * item.rect.width + 20 + pad;
            // Digits stand on the baseline, so it is lowered to bring their middle to the bar's
            // centre: by 17 units at size 50.
            baseline = item.center + 0.34 * layout_.valueSize;
        } else {
            const double width = value->width;
            // The value stands above its own column, unless its left edge reaches over the back
            // column; then it clears the higher of the two. Centred at 500 and 120 wide, it starts
            // at 440 and so minds a back column ending at 460. The smaller y is the higher one.
            double top = item.rect.maxY() - grow * item.rect.height;
            if (item.back && item.back->rect.maxX() > item.center - width / 2)
                top = std::min(top, item.back->rect.maxY() - grow * item.back->rect.height);
            x = item.center - width / 2;
            baseline = top - 0.35 * layout_.valueSize - pad;
        }
        front = texts.size();
        texts.push_back(
            {std::move(text), std::move(value), x, baseline, layout_.valueSize, layout_.textColor.cgColor()});
    }
    if (layout_.backValuesVisible && item.back) {
        const BackBar& back = *item.back;
        std::string text = countText(back.value, back.decimals, back.finalText);
        auto value = shape(text, TextRole::numbers, layout_.backValueSize);
        const double width = value->width;
        const double x = back.rect.midX() - width / 2;
        double baseline = back.rect.maxY() - grow * back.rect.height - 0.35 * layout_.backValueSize - pad;
        if (front) {
            // Lifted off the front value where the two would touch.
            const PlacedText& fv = texts[*front];
            // Texts less than 8 units apart sideways count as touching. The smaller y wins, so a
            // back value that is already higher stays put. Over a front value of size 50 at
            // baseline 600, the back value sits at 600 - 40 - 6 = 554 or above.
            if (x < fv.x + fv.shape->width + 8 && x + width > fv.x - 8)
                baseline = std::min(baseline, fv.baseline - 0.8 * layout_.valueSize - 6);
        }
        texts.push_back({std::move(text), std::move(value), x, baseline, layout_.backValueSize,
                         layout_.textColor.cgColor(0.6)});
    }
    return texts;
}

void BarRenderer::drawItemTexts(Canvas& ctx, std::size_t i, double grow, double alpha, double scale) {
    // An item that has not begun leaves before any of its texts are shaped.
    if (!(alpha > 0)) return;
    const std::vector<PlacedText> texts = itemTexts(i, grow);
    if (texts.empty()) return;
    std::optional<Rect> bounds;
    for (const PlacedText& text : texts) bounds = unite(bounds, textRect(*text.shape, text.x, text.baseline));
    // A shadowed item whose texts have come in and counted up is drawn from its kept picture.
    const bool shadowed = config().shadow.enabled && config().shadow.onLegend;
    // Both tests are needed: the opacity is full while the number is still counting, and a picture
    // kept then would already be outdated in the next frame.
    const bool settled = alpha >= 1 && grow >= 1;
    const bool kept = shadowed && settled;
    std::optional<std::string> content;
    if (kept) {
        GroupContent c = textGroupContent();
        for (const PlacedText& text : texts)
            c.add(text.text).add(text.x).add(text.baseline).add(text.size).add(text.color);
        content = c.release();
    }
    // The item's index is part of the key, so that each item is kept under a key of its own.
    const Group group(*this, ctx,
                      {.alpha = alpha,
                       .shadow = shadowed,
                       .scale = scale,
                       .bounds = bounds,
                       .keep = kept ? std::optional(GroupKey{KeptGroup::item, long(i)}) : std::nullopt,
                       .content = std::move(content)});
    if (group.fromKept()) return;
    for (const PlacedText& text : texts)
        drawText(ctx, *text.shape, text.x, text.baseline, text.size, text.color);
}

void BarRenderer::drawSeriesLegend(Canvas& ctx, double fade, double scale) {
    if (layout_.seriesLegend.empty() || !(fade > 0)) return;
    // Runs parallel to the legend entries, so that the drawing loop can reuse the shapes measured
    // for the bounds.
    std::vector<std::shared_ptr<const TextShape>> texts;
    std::optional<Rect> bounds;
    for (const SeriesLegendEntry& entry : layout_.seriesLegend) {
        texts.push_back(shape(entry.text, TextRole::labels, layout_.seriesLegendSize));
        bounds = unite(bounds, entry.swatch);
        bounds = unite(bounds, textRect(*texts.back(), entry.x, entry.baseline));
    }
    const bool shadowed = config().shadow.enabled && config().shadow.onLegend;
    const bool kept = shadowed && fade >= 1;
    std::optional<std::string> content;
    if (kept) {
        GroupContent c = textGroupContent();
        c.add(layout_.seriesLegendSize).add(layout_.cornerRadius).add(layout_.textColor);
        for (const SeriesLegendEntry& e : layout_.seriesLegend)
            c.add(e.swatch).add(e.color).add(e.alpha).add(e.text).add(e.x).add(e.baseline);
        content = c.release();
    }
    const Group group(*this, ctx,
                      {.alpha = fade,
                       .shadow = shadowed,
                       .scale = scale,
                       .bounds = bounds,
                       .keep = kept ? std::optional(GroupKey{KeptGroup::legend}) : std::nullopt,
                       .content = std::move(content)});
    if (group.fromKept()) return;
    for (std::size_t i = 0; i < layout_.seriesLegend.size(); ++i) {
        const SeriesLegendEntry& entry = layout_.seriesLegend[i];
        Path swatch;
        // Swatches take the bars' corner radius, up to half their width: at 24 wide, a radius of
        // 30 is cut to 12 and gives a disc. A negative radius counts as 0.
        swatch.addRoundedRect(entry.swatch,
                              std::max(0.0, std::min(entry.swatch.width / 2, layout_.cornerRadius)));
        ctx.setFillColor(entry.color.cgColor(entry.alpha));
        ctx.fillPath(swatch);
        drawText(ctx, *texts[i], entry.x, entry.baseline, layout_.seriesLegendSize,
                 layout_.textColor.cgColor());
    }
}

} // namespace kelvaron

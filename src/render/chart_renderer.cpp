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

ChartRenderer::ChartRenderer(ChartConfig config, CanvasFormat format, ChartLayout layout,
                             std::shared_ptr<RendererCache> cache)
    : BaseRenderer(std::move(config), format, std::move(cache)), layout_(std::move(layout)) {}

std::optional<RenderFailure> ChartRenderer::render(Bitmap& bitmap, int width, int height, double time,
                                                   bool preview) {
    Canvas ctx(bitmap, width, height, canvasWorkspace());
    Frame frame(*this, ctx, width, height, preview);
    const double m = frame.scale();
    const double t = time * 1000;
    const double sweepEnd = layout_.sweepEnd;
    const double sweep = easeInOutCubic(timeline().phase(t, 300, 2000)) * sweepEnd;
    const double headlineOpacity = timeline().phase(t, 0, 400);
    const double sourceOpacity = timeline().phase(t, 2300, 400);
    const double baseFade = timeline().phase(t, 2100, 500);
    const bool baseMode = layout_.buildMode == BuildMode::base;
    const std::vector<LayoutSegment>& segs = layout_.segments;
    const std::size_t count = segs.size();

    // In base mode the last slice is not swept: it shows as the base disc and its row fades in late.
    std::vector<double> ends(count);
    for (std::size_t i = 0; i < count; ++i) {
        const LayoutSegment& segment = segs[i];
        ends[i] = baseMode && i + 1 == count ? segment.a0 : std::min(segment.a1, std::max(segment.a0, sweep));
    }

    // Once swept (and in base mode faded in) the pie no longer changes.
    const bool pieSettled = sweep >= sweepEnd && (!baseMode || headlineOpacity >= 1);
    drawPie(ctx, ends, headlineOpacity, m, pieSettled);

    // Entry (u) and count-up (f) of every legend row.
    const std::size_t rowCount = layout_.legendVisible ? std::min(layout_.rows.size(), count) : 0;
    std::vector<std::pair<double, double>> rowSteps(rowCount);
    for (std::size_t i = 0; i < rowCount; ++i) {
        const LayoutSegment& segment = segs[i];
        double u = 0, f = 0;
        if (baseMode && i + 1 == count) {
            u = f = baseFade;
        } else {
            // A row comes in during the first 20° of sweep past its slice's start.
            const double entrySpan =
                sweepEnd - segment.a0 >= 0.001 ? std::min(sweepEnd - segment.a0, 20.0) : 0.001;
            u = clamp01((sweep - segment.a0) / entrySpan);
            const double span = segment.a1 - segment.a0;
            f = span > 1e-9 ? (ends[i] - segment.a0) / span : 1;
        }
        rowSteps[i] = {u, f};
    }
    double centerOpacity = 0, centerFill = 1;
    if (layout_.centerLabel) {
        centerFill = count == 0 ? 1 : (ends[0] - segs[0].a0) / std::max(segs[0].a1 - segs[0].a0, 1e-9);
        centerOpacity = layout_.centerLabel->countsUp ? clamp01(sweep / 20) : timeline().phase(t, 1800, 500);
    }

    // Settled groups drawn one after another (the legend rows from the first on and, once every
    // row has settled, the centre label, headline and source) are kept together as one picture:
    // one composite for the lot instead of one per group, whose shadow margins overlap.
    std::size_t settledRows = 0;
    while (settledRows < rowCount && rowSteps[settledRows].first >= 1 && rowSteps[settledRows].second >= 1)
        ++settledRows;
    const bool centerCounting =
        layout_.centerLabel && layout_.centerLabel->countsUp && centerFill < 1 && count > 0;
    const bool afterRows = settledRows == rowCount;
    const bool centerDone = !layout_.centerLabel || (centerOpacity >= 1 && !centerCounting);
    const bool headlineDone = !layout_.headline || headlineOpacity >= 1;
    const bool runCenter = afterRows && centerDone && layout_.centerLabel;
    const bool runHeadline = afterRows && centerDone && headlineDone && layout_.headline;
    const bool runSource = afterRows && centerDone && headlineDone && layout_.source && sourceOpacity >= 1;
    if (settledRows > 0 || runCenter || runHeadline || runSource) {
        Rect bounds;
        for (std::size_t i = 0; i < settledRows; ++i)
            bounds = bounds.united(rowBounds(layout_.rows[i], segs[i].finalText));
        if (runCenter) bounds = bounds.united(centerBounds(*layout_.centerLabel, layout_.centerLabel->text));
        if (runHeadline) bounds = bounds.united(headlineBounds(*layout_.headline));
        if (runSource) bounds = bounds.united(sourceBounds(*layout_.source));
        // A run is named by the rows it holds and which of the three texts after them.
        const long runIndex =
            long(settledRows) * 8 + (runCenter ? 4 : 0) + (runHeadline ? 2 : 0) + (runSource ? 1 : 0);
        // The run shows what its groups show, one after another.
        GroupContent content;
        for (std::size_t i = 0; i < settledRows; ++i)
            content.add(rowContent(layout_.rows[i], segs[i], segs[i].finalText));
        if (runCenter) content.add(centerContent(*layout_.centerLabel, layout_.centerLabel->text));
        if (runHeadline) content.add(headlineContent(*layout_.headline, layout_.textColor));
        if (runSource) content.add(sourceContent(*layout_.source, layout_.textColor));
        const Group run(*this, ctx,
                        {.bounds = bounds,
                         .layer = GroupLook::Layer::always,
                         .keep = GroupKey{KeptGroup::run, runIndex},
                         .content = content.release(),
                         .replacesKind = true});
        if (!run.fromKept()) {
            const auto pause = pauseKeeping(); // kept as part of the run, not each on its own
            for (std::size_t i = 0; i < settledRows; ++i) drawRow(ctx, layout_.rows[i], segs[i], 1, 1, m);
            if (runCenter) drawCenter(ctx, *layout_.centerLabel, 1, 1, m);
            if (runHeadline) drawHeadline(ctx, *layout_.headline, 1, m, layout_.textColor);
            if (runSource) drawSource(ctx, *layout_.source, 1, m, layout_.textColor);
        }
    }

    for (std::size_t i = settledRows; i < rowCount; ++i)
        drawRow(ctx, layout_.rows[i], segs[i], rowSteps[i].first, rowSteps[i].second, m);
    if (layout_.centerLabel && !runCenter)
        drawCenter(ctx, *layout_.centerLabel, centerOpacity, centerFill, m);
    drawFrameTexts(ctx, layout_.headline, runHeadline ? 0 : headlineOpacity, layout_.source,
                   runSource ? 0 : sourceOpacity, m, layout_.textColor);

    return frame.finish();
}

void ChartRenderer::drawPie(Canvas& ctx, const std::vector<double>& ends, double baseOpacity, double scale,
                            bool settled) {
    const Point centre = layout_.center;
    const double radius = layout_.radius;
    const Rect square{centre.x - radius, centre.y - radius, 2 * radius, 2 * radius};
    const bool baseMode = layout_.buildMode == BuildMode::base;
    const std::vector<LayoutSegment>& segs = layout_.segments;
    const std::size_t count = segs.size();

    // The drawn part of each slice; none for the base slice or one not yet started.
    std::vector<std::optional<Path>> slices(count);
    for (std::size_t i = 0; i < count; ++i) {
        const double a0 = segs[i].a0, sweep = ends[i] - a0;
        if ((baseMode && i + 1 == count) || !(sweep > 1e-6)) continue;
        Path slice;
        if (sweep >= 359.999) {
            slice.addEllipse(square);
        } else {
            // Angles run from 12 o'clock; the path's arcs start at 3 o'clock, both clockwise.
            slice.moveTo(centre);
            slice.addArc(centre, radius, radians(a0 - 90), radians(ends[i] - 90));
            slice.close();
        }
        slices[i] = std::move(slice);
    }
    Path disc;
    disc.addEllipse(square);
    const bool baseDisc = baseMode && baseOpacity > 0 && count > 0;

    const OutlineSettings& outline = config().outline;
    const double gap = config().gapWidth;
    const double hole = layout_.holeRadius;
    const bool shadowed = config().shadow.enabled && config().shadow.onPie;
    const bool cuts = gap > 0 || hole > 0;
    // Two layers: the outer one holds the halo and casts the shadow of the whole pie; the inner one
    // holds the slices, so that the cuts erase slices only. A layer that composites with nothing
    // but normal blending at full alpha gives the same picture as drawing straight into the frame,
    // and each layer costs a pass over the pie's pixels, so only the ones that matter are made:
    // without the outline the inner layer casts the shadow itself.
    const bool outerLayer = outline.enabled && (shadowed || hole > 0 || settled);
    // A finished pie is kept as the picture of its outermost layer, so it needs one; with an
    // outline that is the outer one, since the halo is part of the picture.
    const bool innerLayer = cuts || (shadowed && !outerLayer) || (settled && !outerLayer);

    // The layers are bounded by what they hold: the halo reaches the outline width past the rim, the
    // slices the rim itself (2 units more for antialiasing). The canvas lets a layer's shadow reach
    // past its bounds, so the shadow's own margin would only make every layer pass larger.
    const double halo = outline.enabled ? outline.width : 0;
    const std::optional<GroupKey> pieKey = settled ? std::optional(GroupKey{KeptGroup::pie}) : std::nullopt;
    // The finished pie: every slice swept (the base slice as the disc at its opacity).
    std::optional<std::string> pieContent;
    if (settled) {
        GroupContent c = shapeGroupContent();
        c.add(centre).add(radius).add(hole).add(layout_.hubRadius).add(gap).add(baseMode).add(baseOpacity);
        for (std::size_t i = 0; i < count; ++i) c.add(segs[i].a0).add(ends[i]).add(segs[i].color);
        pieContent = c.release();
    }
    const Group outer(*this, ctx,
                      {.shadow = shadowed,
                       .scale = scale,
                       .bounds = square.insetBy(-halo - 2, -halo - 2),
                       .padded = false,
                       .layer = outerLayer ? GroupLook::Layer::always : GroupLook::Layer::never,
                       .keep = outerLayer ? pieKey : std::nullopt,
                       .content = outerLayer ? pieContent : std::nullopt});
    if (outer.fromKept()) return;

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
        // The leading complete slices keep their halo from frame to frame (its coverage is kept
        // for their count); only the growing slice's halo is rasterized anew. Their strokes
        // overlap across the shared edge, so the two parts meet without a seam.
        std::size_t complete = 0;
        while (complete < count && slices[complete] && ends[complete] >= segs[complete].a1) ++complete;
        if (complete > 0) drawCompleteHalo(ctx, slices, complete);
        Path growing;
        for (std::size_t i = complete; i < count; ++i)
            if (slices[i]) growing.append(*slices[i]);
        if (!growing.isEmpty()) ctx.drawPath(growing, DrawMode::fillStroke);
    }

    {
        // Inside the outer group's state: alpha 1, and its shadow when the outer has no layer.
        const Group inner(*this, ctx,
                          {.bounds = square.insetBy(-2, -2),
                           .padded = false,
                           .layer = innerLayer ? GroupLook::Layer::always : GroupLook::Layer::never,
                           .keep = outerLayer ? std::nullopt : pieKey,
                           .content = outerLayer ? std::nullopt : pieContent});
        if (!inner.fromKept()) drawSlices(ctx, slices, baseDisc ? baseOpacity : 0);
    }

    // The halo stays as a ring of the outline width around the donut hole.
    if (hole > 0 && outline.enabled) {
        const double ring = hole - outline.width;
        if (ring > 0) {
            ctx.setBlendMode(BlendMode::destinationOut);
            ctx.setFillColor({0, 0, 0, 1});
            ctx.fillEllipse({centre.x - ring, centre.y - ring, 2 * ring, 2 * ring});
            ctx.setBlendMode(BlendMode::normal);
        }
    }
}

void ChartRenderer::drawSlices(Canvas& ctx, const std::vector<std::optional<Path>>& slices,
                               double baseOpacity) {
    const Point centre = layout_.center;
    const double radius = layout_.radius;
    const std::vector<LayoutSegment>& segs = layout_.segments;
    const double gap = config().gapWidth;
    const double hole = layout_.holeRadius;
    if (baseOpacity > 0) {
        Path disc;
        disc.addEllipse({centre.x - radius, centre.y - radius, 2 * radius, 2 * radius});
        ctx.setAlpha(baseOpacity);
        ctx.setFillColor(segs.back().color.cgColor(1));
        ctx.fillPath(disc);
        ctx.setAlpha(1);
    }
    for (std::size_t i = 0; i < slices.size(); ++i) {
        if (!slices[i]) continue;
        ctx.setFillColor(segs[i].color.cgColor(1));
        ctx.fillPath(*slices[i]);
    }

    // Cuts erase within the slices' layer only: radial gaps at every slice start, then the hub or hole.
    if (gap > 0 || hole > 0) {
        ctx.setBlendMode(BlendMode::destinationOut);
        ctx.setStrokeColor({0, 0, 0, 1});
        ctx.setFillColor({0, 0, 0, 1});
        Path radial;
        for (const LayoutSegment& segment : segs) {
            radial.moveTo(centre);
            radial.lineTo({centre.x + (radius + 40) * std::sin(radians(segment.a0)),
                           centre.y - (radius + 40) * std::cos(radians(segment.a0))});
        }
        // A width of 0 (a donut without gaps) draws nothing: the hairline cuts are dropped.
        ctx.setLineWidth(gap);
        ctx.setLineCap(LineCap::butt);
        ctx.strokePath(radial);
        const double hub = std::max(layout_.hubRadius, hole);
        if (hub > 0) ctx.fillEllipse({centre.x - hub, centre.y - hub, 2 * hub, 2 * hub});
        ctx.setBlendMode(BlendMode::normal);
    }
}

void ChartRenderer::drawCompleteHalo(Canvas& ctx, const std::vector<std::optional<Path>>& slices,
                                     std::size_t count) {
    Path halo;
    for (std::size_t i = 0; i < count; ++i)
        if (slices[i]) halo.append(*slices[i]);
    KeptCoverage& kept = keptHalo();
    if (!(kept.path == halo && kept.lineWidth == ctx.lineWidth() && kept.device == ctx.currentTransform() &&
          kept.width == ctx.width() && kept.height == ctx.height() && kept.fill && kept.stroke)) {
        kept = {halo,
                ctx.lineWidth(),
                ctx.currentTransform(),
                ctx.width(),
                ctx.height(),
                ctx.coverage(halo, {}, false),
                ctx.coverage(halo, {}, true)};
        if (!kept.fill || !kept.stroke) {
            kept = {};
            ctx.drawPath(halo, DrawMode::fillStroke);
            return;
        }
    }
    ctx.fillCoverage(*kept.fill, false);
    ctx.fillCoverage(*kept.stroke, true);
}

Rect ChartRenderer::rowBounds(const LegendRow& row, const std::string& number) {
    const auto shaped = shape(number, TextRole::numbers, layout_.numSize);
    Rect bounds = row.swatch.united(textRect(*shaped, row.numRight - shaped->width, row.numBaseline));
    for (const LabelLine& line : row.labelLines)
        bounds = bounds.united(
            textRect(*shape(line.text, TextRole::labels, row.labelSize), line.x, line.baseline));
    return bounds;
}

std::string ChartRenderer::rowContent(const LegendRow& row, const LayoutSegment& seg,
                                      const std::string& number) const {
    GroupContent c = textGroupContent();
    c.add(row.swatch).add(row.swatchRadius).add(seg.color).add(number).add(layout_.numSize).add(row.numRight);
    c.add(row.numBaseline).add(row.labelSize).add(long(row.labelLines.size()));
    for (const LabelLine& line : row.labelLines) c.add(line.text).add(line.x).add(line.baseline);
    c.add(layout_.textColor);
    return c.release();
}

std::string ChartRenderer::centerContent(const CenterLabel& label, const std::string& text) const {
    GroupContent c = textGroupContent();
    c.add(text).add(long(label.role)).add(label.size).add(layout_.center).add(layout_.textColor);
    return c.release();
}

Rect ChartRenderer::centerBounds(const CenterLabel& label, const std::string& text) {
    const auto shaped = shape(text, label.role, label.size);
    return textRect(*shaped, layout_.center.x - shaped->width / 2, layout_.center.y + 0.34 * label.size);
}

void ChartRenderer::drawRow(Canvas& ctx, const LegendRow& row, const LayoutSegment& seg, double u, double f,
                            double scale) {
    if (!(u > 0)) return;
    const std::string text = f >= 1 ? seg.finalText : countUpText(seg, f);
    const auto number = shape(text, TextRole::numbers, layout_.numSize);
    const double numX = row.numRight - number->width;
    const Rect bounds = rowBounds(row, text);

    // The row slides in from 24 units to the right as it fades in; one that has come in and
    // counted up stays as it is for the rest of the clip.
    const double g = 1 - u;
    const bool settled = u >= 1 && f >= 1;
    GroupLook look = legendTextLook(u, scale, bounds, settled, {KeptGroup::row, &row - layout_.rows.data()},
                                    settled ? std::optional(rowContent(row, seg, text)) : std::nullopt);
    look.transform = Affine::translation(24 * g * g * g, 0);
    const Group group(*this, ctx, look);
    if (group.fromKept()) return;

    Path swatch;
    swatch.addRoundedRect(row.swatch, row.swatchRadius);
    ctx.setFillColor(seg.color.cgColor(1));
    if (config().outline.enabled) {
        ctx.setStrokeColor(config().outline.color.cgColor(1));
        ctx.setLineWidth(config().outline.width * 3 / 6);
        ctx.drawPath(swatch, DrawMode::fillStroke);
    } else {
        ctx.fillPath(swatch);
    }

    const Color color = layout_.textColor.cgColor(1);
    drawText(ctx, *number, numX, row.numBaseline, layout_.numSize, color);
    for (const LabelLine& line : row.labelLines)
        drawText(ctx, *shape(line.text, TextRole::labels, row.labelSize), line.x, line.baseline,
                 row.labelSize, color);
}

void ChartRenderer::drawCenter(Canvas& ctx, const CenterLabel& label, double opacity, double fill,
                               double scale) {
    if (!(opacity > 0)) return;
    const bool counting = label.countsUp && fill < 1 && !layout_.segments.empty();
    const std::string text = counting ? countUpText(layout_.segments.front(), fill) : label.text;
    const auto shaped = shape(text, label.role, label.size);
    const double x = layout_.center.x - shaped->width / 2;
    const double baseline = layout_.center.y + 0.34 * label.size;

    const bool settled = opacity >= 1 && !counting;
    const Group group(*this, ctx,
                      legendTextLook(opacity, scale, centerBounds(label, text), settled, {KeptGroup::center},
                                     settled ? std::optional(centerContent(label, text)) : std::nullopt));
    if (group.fromKept()) return;
    drawText(ctx, *shaped, x, baseline, label.size, layout_.textColor.cgColor(1));
}

} // namespace kelvaron

// Canvas over Cairo: the state stack with alpha, shadow and blend mode, transparency layers as Cairo
// groups, and drop shadows blurred from a layer's own coverage.
#include "render/canvas.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <exception>

namespace kelvaron {

namespace {

constexpr double kCoordLimit = 1 << 28; // far outside any bitmap, still exact as int
constexpr double kDrawLimit = 1 << 22;  // device coordinates Cairo's fixed point holds comfortably

// NaN gives 0.
double clamp01(double v) {
    return v >= 0 ? (v <= 1 ? v : 1) : 0;
}

Color sanitized(Color c) {
    return {clamp01(c.r), clamp01(c.g), clamp01(c.b), clamp01(c.a)};
}

cairo_operator_t cairoOperator(BlendMode m) {
    switch (m) {
    case BlendMode::normal:
        return CAIRO_OPERATOR_OVER;
    case BlendMode::destinationOut:
        return CAIRO_OPERATOR_DEST_OUT;
    case BlendMode::copy:
        return CAIRO_OPERATOR_SOURCE;
    }
    return CAIRO_OPERATOR_OVER;
}

bool isIdentity(const Affine& t) {
    return t == Affine{};
}

bool finite(double v) {
    return std::isfinite(v);
}

// The same test Cairo makes before it accepts a matrix, so Cairo never enters its error state.
bool invertible(const Affine& t) {
    if (!finite(t.a) || !finite(t.b) || !finite(t.c) || !finite(t.d) || !finite(t.tx) || !finite(t.ty))
        return false;
    double det = t.a * t.d - t.b * t.c;
    return finite(det) && det != 0;
}

// The longest a unit vector can become under the linear part of t.
double stretch(const Affine& t) {
    double p = t.a * t.a + t.b * t.b, q = t.a * t.c + t.b * t.d, r = t.c * t.c + t.d * t.d;
    double mid = (p + r) / 2, dev = std::sqrt(std::max(0.0, (p - r) * (p - r) / 4 + q * q));
    return std::sqrt(mid + dev);
}

int toInt(double v) {
    return static_cast<int>(std::clamp(v, -kCoordLimit, kCoordLimit));
}

Rect standardized(Rect r) {
    if (r.width < 0) r.x += r.width, r.width = -r.width;
    if (r.height < 0) r.y += r.height, r.height = -r.height;
    return r;
}

bool finiteRect(const Rect& r) {
    return finite(r.x) && finite(r.y) && finite(r.width) && finite(r.height);
}

} // namespace

Canvas::Canvas(Bitmap& bitmap) : Canvas(bitmap, bitmap.width(), bitmap.height()) {}

Canvas::Canvas(Bitmap& bitmap, int width, int height) {
    width_ = std::clamp(width, 0, bitmap.width());
    height_ = std::clamp(height, 0, bitmap.height());
    if (bitmap.data() && width_ > 0 && height_ > 0)
        surface_ = cairo_image_surface_create_for_data(bitmap.data(), CAIRO_FORMAT_ARGB32, width_, height_,
                                                       bitmap.stride());
    else
        surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 0, 0);
    cr_ = cairo_create(surface_);
    // The defaults of the drawing model this canvas offers (Cairo's own line width is 2).
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
    cairo_set_line_width(cr_, 1);
    cairo_set_miter_limit(cr_, 10);
    states_.emplace_back();
}

Canvas::~Canvas() {
    // A frame must leave the stack as it found it; during an exception's unwinding that is not the
    // fault being looked for, so only the unwinding below happens then.
    assert((std::uncaught_exceptions() > 0 || depth() == 0) && "Canvas: unbalanced save/restore or layers");
    while (depth() > 0) {
        if (top().opensLayer)
            endTopLayer();
        else
            popState();
    }
    cairo_destroy(cr_);
    cairo_surface_flush(surface_);
    cairo_surface_destroy(surface_);
}

void Canvas::flush() {
    cairo_surface_flush(surface_);
}

// ---- state stack --------------------------------------------------------------------------------

int Canvas::save() {
    cairo_save(cr_);
    State s = top();
    s.opensLayer = false;
    states_.push_back(s);
    return depth();
}

void Canvas::popState() {
    states_.pop_back();
    cairo_restore(cr_);
}

void Canvas::restore() {
    bool ok = depth() > 0 && !top().opensLayer;
    assert(ok && "Canvas::restore without a matching save");
    if (ok) popState();
}

void Canvas::restoreTo(int d) {
    assert(depth() == d && !top().opensLayer && "Canvas: a state saved inside this guard is still open");
    if (depth() < d) return; // already restored by someone else: nothing of ours is left
    while (depth() > d) {
        if (top().opensLayer)
            endTopLayer();
        else
            popState();
    }
    if (depth() == d && !top().opensLayer) popState();
}

bool Canvas::canDraw() const {
    return top().ctmValid && cairo_status(cr_) == CAIRO_STATUS_SUCCESS;
}

bool Canvas::shadowActive(const State& s) const {
    return s.shadow && s.shadow->color.a > 0;
}

// ---- transform ----------------------------------------------------------------------------------

void Canvas::setTransform(const Affine& t) {
    State& s = top();
    s.ctm = t;
    s.ctmValid = invertible(t);
    if (s.ctmValid) {
        cairo_matrix_t m{t.a, t.b, t.c, t.d, t.tx, t.ty};
        cairo_set_matrix(cr_, &m);
    }
}

void Canvas::concat(const Affine& t) {
    setTransform(top().ctm.after(t));
}
void Canvas::translate(double dx, double dy) {
    concat(Affine::translation(dx, dy));
}
void Canvas::scale(double sx, double sy) {
    concat(Affine::scaling(sx, sy));
}
void Canvas::rotate(double radians) {
    concat(Affine::rotation(radians));
}

// ---- simple state -------------------------------------------------------------------------------

void Canvas::setAlpha(double a) {
    top().alpha = clamp01(a);
}
void Canvas::setFillColor(Color c) {
    top().fill = sanitized(c);
}
void Canvas::setStrokeColor(Color c) {
    top().stroke = sanitized(c);
}
void Canvas::setLineWidth(double w) {
    top().lineWidth = w > 0 && finite(w) ? w : 0;
}
void Canvas::setLineCap(LineCap cap) {
    top().cap = cap;
}
void Canvas::setLineJoin(LineJoin join) {
    top().join = join;
}
void Canvas::setMiterLimit(double limit) {
    top().miterLimit = limit >= 1 && finite(limit) ? limit : 1;
}

void Canvas::setShouldAntialias(bool on) {
    cairo_set_antialias(cr_, on ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
}

void Canvas::setShadow(Size offset, double blur, Color color) {
    Shadow s;
    s.offset = {finite(offset.width) ? std::clamp(offset.width, -1e5, 1e5) : 0,
                finite(offset.height) ? std::clamp(offset.height, -1e5, 1e5) : 0};
    // Blurs beyond a few thousand pixels look like no shadow at all and would only cost memory.
    s.blur = blur > 0 && finite(blur) ? std::min(blur, 4000.0) : 0;
    s.color = sanitized(color);
    top().shadow = s;
}

// ---- geometry helpers ---------------------------------------------------------------------------

PixelRect Canvas::deviceBounds(const Rect& user) const {
    const Affine& m = top().ctm;
    if (!top().ctmValid) return {};
    Rect r = standardized(user);
    Point c[4] = {m.apply({r.minX(), r.minY()}), m.apply({r.maxX(), r.minY()}), m.apply({r.minX(), r.maxY()}),
                  m.apply({r.maxX(), r.maxY()})};
    double x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (const Point& p : c)
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    if (!finite(x0) || !finite(x1) || !finite(y0) || !finite(y1)) return surfaceRect();
    PixelRect d{toInt(std::floor(x0)), toInt(std::floor(y0)), toInt(std::ceil(x1)), toInt(std::ceil(y1))};
    return d.intersected(surfaceRect());
}

std::optional<PixelRect> Canvas::pathDeviceBounds(const Path& path, const Affine& transform,
                                                  bool stroked) const {
    const State& s = top();
    Affine m = s.ctm.after(transform);
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (const Point& p : path.points()) {
        Point q = m.apply(p);
        x0 = std::min(x0, q.x), x1 = std::max(x1, q.x), y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
    }
    // Cairo keeps device coordinates in 24.8 fixed point; beyond that (or NaN) it would draw
    // garbage, and no meaningful drawing reaches that far.
    if (!(x0 >= -kDrawLimit && x1 <= kDrawLimit && y0 >= -kDrawLimit && y1 <= kDrawLimit))
        return std::nullopt;
    double reach = 1; // antialiasing
    if (stroked) {
        double factor = 1;
        if (s.join == LineJoin::miter) factor = std::max(factor, s.miterLimit);
        if (s.cap == LineCap::square) factor = std::max(factor, std::sqrt(2.0));
        reach += s.lineWidth / 2 * factor * stretch(s.ctm);
    }
    PixelRect d{toInt(std::floor(x0 - reach)), toInt(std::floor(y0 - reach)), toInt(std::ceil(x1 + reach)),
                toInt(std::ceil(y1 + reach))};
    return d.intersected(surfaceRect());
}

void Canvas::emitPath(const Path& path, const Affine& t) {
    cairo_new_path(cr_);
    const auto& pts = path.points();
    bool plain = isIdentity(t);
    auto map = [&](size_t i) { return plain ? pts[i] : t.apply(pts[i]); };
    size_t pi = 0;
    for (Path::Verb v : path.verbs()) {
        switch (v) {
        case Path::Verb::move: {
            Point p = map(pi++);
            cairo_move_to(cr_, p.x, p.y);
            break;
        }
        case Path::Verb::line: {
            Point p = map(pi++);
            cairo_line_to(cr_, p.x, p.y);
            break;
        }
        case Path::Verb::cubic: {
            Point a = map(pi), b = map(pi + 1), c = map(pi + 2);
            pi += 3;
            cairo_curve_to(cr_, a.x, a.y, b.x, b.y, c.x, c.y);
            break;
        }
        case Path::Verb::close:
            cairo_close_path(cr_);
            break;
        }
    }
}

void Canvas::markDirty(const PixelRect& r) {
    if (!layers_.empty()) layers_.back().dirty = layers_.back().dirty.united(r);
}

// ---- drawing ------------------------------------------------------------------------------------

void Canvas::paintCurrentPath(bool fill, bool stroke, const State& s, double alpha, cairo_operator_t op) {
    cairo_set_operator(cr_, op);
    if (fill) {
        cairo_set_source_rgba(cr_, s.fill.r, s.fill.g, s.fill.b, s.fill.a * alpha);
        if (stroke)
            cairo_fill_preserve(cr_);
        else
            cairo_fill(cr_);
    }
    if (stroke) {
        cairo_set_line_width(cr_, s.lineWidth);
        cairo_set_line_cap(cr_, s.cap == LineCap::butt    ? CAIRO_LINE_CAP_BUTT
                                : s.cap == LineCap::round ? CAIRO_LINE_CAP_ROUND
                                                          : CAIRO_LINE_CAP_SQUARE);
        cairo_set_line_join(cr_, s.join == LineJoin::miter   ? CAIRO_LINE_JOIN_MITER
                                 : s.join == LineJoin::round ? CAIRO_LINE_JOIN_ROUND
                                                             : CAIRO_LINE_JOIN_BEVEL);
        cairo_set_miter_limit(cr_, s.miterLimit);
        cairo_set_source_rgba(cr_, s.stroke.r, s.stroke.g, s.stroke.b, s.stroke.a * alpha);
        cairo_stroke(cr_);
    }
    cairo_new_path(cr_);
}

void Canvas::drawShape(const Path& path, const Affine& transform, bool fill, bool stroke) {
    if (!canDraw() || path.isEmpty()) return;
    if (stroke && top().lineWidth <= 0) {
        if (!fill) return;
        stroke = false;
    }
    std::optional<PixelRect> bounds = pathDeviceBounds(path, transform, stroke);
    if (!bounds) return;
    if (shadowActive(top())) {
        // Every drawing call casts its own shadow: draw it alone into a layer fitted to its bounds,
        // which then composites with this level's alpha, shadow and blend mode.
        beginLayer(*bounds);
        emitPath(path, transform);
        paintCurrentPath(fill, stroke, top(), 1, CAIRO_OPERATOR_OVER);
        markDirty(*bounds);
        endTopLayer();
        return;
    }
    markDirty(*bounds);
    emitPath(path, transform);
    paintCurrentPath(fill, stroke, top(), top().alpha, cairoOperator(top().blend));
}

void Canvas::fillPath(const Path& path, const Affine& transform) {
    drawShape(path, transform, true, false);
}
void Canvas::strokePath(const Path& path, const Affine& transform) {
    drawShape(path, transform, false, true);
}

void Canvas::drawPath(const Path& path, DrawMode mode, const Affine& transform) {
    drawShape(path, transform, mode != DrawMode::stroke, mode != DrawMode::fill);
}

void Canvas::fillRect(const Rect& r) {
    Path p;
    p.addRect(standardized(r));
    fillPath(p);
}

void Canvas::strokeRect(const Rect& r) {
    Path p;
    p.addRect(standardized(r));
    strokePath(p);
}

void Canvas::fillEllipse(const Rect& r) {
    Path p;
    p.addEllipse(standardized(r));
    fillPath(p);
}

void Canvas::clearRect(const Rect& user) {
    if (!canDraw()) return;
    Rect r = standardized(user);
    cairo_new_path(cr_);
    cairo_rectangle(cr_, r.x, r.y, r.width, r.height);
    cairo_set_operator(cr_, CAIRO_OPERATOR_CLEAR);
    cairo_fill(cr_);
}

// ---- clipping -----------------------------------------------------------------------------------

void Canvas::clipToRect(const Rect& user) {
    Path p;
    p.addRect(standardized(user));
    clipToPath(p);
}

void Canvas::clipToPath(const Path& path, const Affine& transform) {
    if (!top().ctmValid || path.isEmpty() || !pathDeviceBounds(path, transform, false)) {
        // Nothing can be inside a collapsed transform, an empty path or one that cannot be drawn.
        cairo_new_path(cr_);
        cairo_save(cr_);
        cairo_identity_matrix(cr_);
        cairo_rectangle(cr_, 0, 0, 0, 0);
        cairo_restore(cr_);
        cairo_clip(cr_);
        return;
    }
    emitPath(path, transform);
    cairo_clip(cr_);
}

// ---- layers -------------------------------------------------------------------------------------

int Canvas::beginTransparencyLayer() {
    return beginLayer(std::nullopt);
}

int Canvas::beginTransparencyLayer(std::optional<Rect> bounds) {
    if (!bounds || !finiteRect(*bounds)) return beginLayer(std::nullopt);
    return beginLayer(deviceBounds(*bounds));
}

int Canvas::beginLayer(std::optional<PixelRect> deviceBounds) {
    cairo_save(cr_); // holds the bounds' clip
    if (deviceBounds) {
        cairo_matrix_t m;
        cairo_get_matrix(cr_, &m);
        cairo_identity_matrix(cr_);
        cairo_new_path(cr_);
        const PixelRect& b = *deviceBounds;
        cairo_rectangle(cr_, b.x0, b.y0, b.empty() ? 0 : b.x1 - b.x0, b.empty() ? 0 : b.y1 - b.y0);
        cairo_clip(cr_);
        cairo_set_matrix(cr_, &m);
    }
    cairo_push_group(cr_);

    Layer layer;
    layer.opened = top();
    State inner = top();
    inner.alpha = 1;
    inner.shadow.reset();
    inner.blend = BlendMode::normal;
    inner.opensLayer = true;
    states_.push_back(inner);
    layer.depth = depth();
    layers_.push_back(layer);
    return layer.depth;
}

void Canvas::endTransparencyLayer() {
    [[maybe_unused]] bool ok = !layers_.empty() && top().opensLayer;
    assert(ok && "Canvas::endTransparencyLayer without a matching begin, or with a state still saved");
    if (layers_.empty()) return;
    while (!top().opensLayer) popState();
    endTopLayer();
}

void Canvas::endTransparencyLayerAt(int d) {
    [[maybe_unused]] bool ok = !layers_.empty() && layers_.back().depth == d && depth() == d;
    assert(ok && "Canvas: a state or layer opened inside this layer guard is still open");
    if (depth() < d) return;
    while (depth() > d) {
        if (top().opensLayer)
            endTopLayer();
        else
            popState();
    }
    if (top().opensLayer) endTopLayer();
}

void Canvas::endTopLayer() {
    Layer layer = layers_.back();
    layers_.pop_back();
    states_.pop_back();
    cairo_pattern_t* group = cairo_pop_group(cr_);
    cairo_restore(cr_); // the bounds' clip

    cairo_surface_t* surface = nullptr;
    if (cairo_pattern_get_surface(group, &surface) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE) {
        cairo_pattern_destroy(group);
        return;
    }
    double offX = 0, offY = 0;
    cairo_surface_get_device_offset(surface, &offX, &offY);
    PixelRect groupRect{toInt(-offX), toInt(-offY), toInt(-offX) + cairo_image_surface_get_width(surface),
                        toInt(-offY) + cairo_image_surface_get_height(surface)};
    PixelRect region = layer.dirty.intersected(groupRect);
    const State& s = layer.opened;
    cairo_operator_t op = cairoOperator(s.blend);

    if (!region.empty() && (s.alpha > 0 || op != CAIRO_OPERATOR_OVER)) {
        cairo_save(cr_);
        cairo_identity_matrix(cr_);
        PixelRect covered = region;
        LayerShadow shadow; // in device pixels with y down: the offset's height pointed up
        if (shadowActive(s))
            shadow = {s.shadow->offset.width, -s.shadow->offset.height, s.shadow->blur / 2, s.shadow->color};
        if (shadowActive(s) && op == CAIRO_OPERATOR_OVER) {
            if (std::optional<PixelRect> done = LayerComposite::compositeInOnePass(
                    cr_, surface, region, shadow, s.alpha, surfaceRect(), blur_)) {
                cairo_restore(cr_);
                markDirty(covered.united(*done));
                cairo_pattern_destroy(group);
                return;
            }
        }
        if (shadowActive(s))
            covered = covered.united(
                LayerComposite::paintShadow(cr_, surface, region, shadow, s.alpha, op, surfaceRect(), blur_));
        cairo_matrix_t identity;
        cairo_matrix_init_identity(&identity);
        cairo_pattern_set_matrix(group, &identity);
        cairo_set_source(cr_, group);
        cairo_new_path(cr_);
        cairo_rectangle(cr_, region.x0, region.y0, region.x1 - region.x0, region.y1 - region.y0);
        cairo_clip(cr_);
        cairo_set_operator(cr_, op);
        if (s.alpha >= 1)
            cairo_paint(cr_);
        else
            cairo_paint_with_alpha(cr_, s.alpha);
        cairo_restore(cr_);
        markDirty(covered);
    }
    cairo_pattern_destroy(group);
}

} // namespace kelvaron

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

// How far a stroke reaches past its path in device pixels: half the width, stretched by the transform,
// and further at miter joins and square caps.
template <typename State> double strokeReach(const State& s) {
    double factor = 1;
    if (s.join == LineJoin::miter) factor = std::max(factor, s.miterLimit);
    if (s.cap == LineCap::square) factor = std::max(factor, std::sqrt(2.0));
    return s.lineWidth / 2 * factor * stretch(s.ctm);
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

int CanvasWorkspace::acquire(std::size_t bytes) {
    int best = -1;
    for (std::size_t i = 0; i < buffers_.size(); ++i) {
        const Buffer& b = buffers_[i];
        if (!b.inUse && b.size >= bytes && (best < 0 || b.size < buffers_[std::size_t(best)].size))
            best = int(i);
    }
    if (best < 0) {
        // A free buffer too small for this layer is replaced rather than kept beside the new one.
        for (std::size_t i = 0; i < buffers_.size() && best < 0; ++i)
            if (!buffers_[i].inUse) best = int(i);
        if (best < 0) {
            buffers_.emplace_back();
            best = int(buffers_.size() - 1);
        }
        Buffer& b = buffers_[std::size_t(best)];
        b.data.reset(new std::uint8_t[bytes]);
        b.size = bytes;
    }
    Buffer& b = buffers_[std::size_t(best)];
    std::memset(b.data.get(), 0, bytes);
    b.inUse = true;
    return best;
}

Canvas::Canvas(Bitmap& bitmap, int width, int height, CanvasWorkspace* workspace)
    : work_(workspace ? workspace : &ownWorkspace_), blur_(&work_->blur_) {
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
    return top().ctmValid && error_ == CAIRO_STATUS_SUCCESS && cairo_status(cr_) == CAIRO_STATUS_SUCCESS;
}

void Canvas::noteStatus(cairo_t* cr) {
    if (error_ == CAIRO_STATUS_SUCCESS) error_ = cairo_status(cr);
}

std::optional<std::string> Canvas::failure() const {
    const cairo_status_t status = error_ != CAIRO_STATUS_SUCCESS ? cairo_status_t(error_) : cairo_status(cr_);
    switch (status) {
    case CAIRO_STATUS_SUCCESS:
        return std::nullopt;
    case CAIRO_STATUS_NO_MEMORY:
        return "kein Arbeitsspeicher mehr frei";
    case CAIRO_STATUS_INVALID_SIZE:
    case CAIRO_STATUS_INVALID_STRIDE:
        return "Bildgröße wird nicht unterstützt";
    default:
        return std::string("Zeichenfehler: ") + cairo_status_to_string(status);
    }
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
    const double reach = 1 + (stroked ? strokeReach(s) : 0); // 1 for antialiasing
    PixelRect d{toInt(std::floor(x0 - reach)), toInt(std::floor(y0 - reach)), toInt(std::ceil(x1 + reach)),
                toInt(std::ceil(y1 + reach))};
    return d.intersected(surfaceRect());
}

void Canvas::emitPath(cairo_t* cr, const Path& path, const Affine& t) {
    cairo_new_path(cr);
    const auto& pts = path.points();
    bool plain = isIdentity(t);
    auto map = [&](size_t i) { return plain ? pts[i] : t.apply(pts[i]); };
    size_t pi = 0;
    for (Path::Verb v : path.verbs()) {
        switch (v) {
        case Path::Verb::move: {
            Point p = map(pi++);
            cairo_move_to(cr, p.x, p.y);
            break;
        }
        case Path::Verb::line: {
            Point p = map(pi++);
            cairo_line_to(cr, p.x, p.y);
            break;
        }
        case Path::Verb::cubic: {
            Point a = map(pi), b = map(pi + 1), c = map(pi + 2);
            pi += 3;
            cairo_curve_to(cr, a.x, a.y, b.x, b.y, c.x, c.y);
            break;
        }
        case Path::Verb::close:
            cairo_close_path(cr);
            break;
        }
    }
}

void Canvas::markDirty(const PixelRect& r) {
    if (!layers_.empty()) layers_.back().dirty = layers_.back().dirty.united(r);
}

// ---- drawing ------------------------------------------------------------------------------------

// Erasing with an opaque source leaves dest × (1 − coverage), exactly what Cairo's bounded clear
// gives; Cairo draws the clear through its fast span path, destination-out through a slow general
// one (about eight times the cost for the cuts of a pie).
static cairo_operator_t eraseOperator(cairo_operator_t op, double sourceAlpha) {
    return op == CAIRO_OPERATOR_DEST_OUT && sourceAlpha >= 1 ? CAIRO_OPERATOR_CLEAR : op;
}

void Canvas::paintCurrentPath(bool fill, bool stroke, const State& s, double alpha, cairo_operator_t op) {
    if (fill) {
        cairo_set_operator(cr_, eraseOperator(op, s.fill.a * alpha));
        cairo_set_source_rgba(cr_, s.fill.r, s.fill.g, s.fill.b, s.fill.a * alpha);
        if (stroke)
            cairo_fill_preserve(cr_);
        else
            cairo_fill(cr_);
    }
    if (stroke) {
        applyLineSettings(cr_, s);
        cairo_set_operator(cr_, eraseOperator(op, s.stroke.a * alpha));
        cairo_set_source_rgba(cr_, s.stroke.r, s.stroke.g, s.stroke.b, s.stroke.a * alpha);
        cairo_stroke(cr_);
    }
    cairo_new_path(cr_);
}

void Canvas::applyLineSettings(cairo_t* cr, const State& s) {
    cairo_set_line_width(cr, s.lineWidth);
    cairo_set_line_cap(cr, s.cap == LineCap::butt    ? CAIRO_LINE_CAP_BUTT
                           : s.cap == LineCap::round ? CAIRO_LINE_CAP_ROUND
                                                     : CAIRO_LINE_CAP_SQUARE);
    cairo_set_line_join(cr, s.join == LineJoin::miter   ? CAIRO_LINE_JOIN_MITER
                            : s.join == LineJoin::round ? CAIRO_LINE_JOIN_ROUND
                                                        : CAIRO_LINE_JOIN_BEVEL);
    cairo_set_miter_limit(cr, s.miterLimit);
}

CoverageMask::~CoverageMask() {
    cairo_surface_destroy(surface_);
}

std::size_t CoverageMask::byteCount() const {
    return std::size_t(cairo_image_surface_get_stride(surface_)) * std::size_t(bounds_.y1 - bounds_.y0);
}

std::shared_ptr<const CoverageMask> Canvas::coverage(const Path& path, const Affine& transform,
                                                     bool stroke) const {
    if (!canDraw() || path.isEmpty() || (stroke && top().lineWidth <= 0)) return nullptr;
    // Unclipped by the canvas's size: the coverage may be drawn into a canvas of another size.
    const State& s = top();
    Affine m = s.ctm.after(transform);
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (const Point& p : path.points()) {
        Point q = m.apply(p);
        x0 = std::min(x0, q.x), x1 = std::max(x1, q.x), y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
    }
    if (!(x0 >= -kDrawLimit && x1 <= kDrawLimit && y0 >= -kDrawLimit && y1 <= kDrawLimit)) return nullptr;
    const double reach = 1 + (stroke ? strokeReach(s) : 0);
    PixelRect b{toInt(std::floor(x0 - reach)), toInt(std::floor(y0 - reach)), toInt(std::ceil(x1 + reach)),
                toInt(std::ceil(y1 + reach))};
    // Far larger than any picture: not worth keeping (and not drawn through a coverage).
    if (b.empty() || double(b.x1 - b.x0) * double(b.y1 - b.y0) > 64e6) return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, b.x1 - b.x0, b.y1 - b.y0);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_surface_set_device_offset(surface, -b.x0, -b.y0);
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, cairo_get_antialias(cr_));
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_set_tolerance(cr, cairo_get_tolerance(cr_));
    cairo_matrix_t cm{s.ctm.a, s.ctm.b, s.ctm.c, s.ctm.d, s.ctm.tx, s.ctm.ty};
    cairo_set_matrix(cr, &cm);
    emitPath(cr, path, transform);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    if (stroke) {
        applyLineSettings(cr, s);
        cairo_stroke(cr);
    } else {
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_set_device_offset(surface, 0, 0); // drawn with its top-left pixel at (x0, y0)
    return std::shared_ptr<const CoverageMask>(new CoverageMask(surface, b));
}

void Canvas::fillCoverage(const CoverageMask& mask, bool strokeColor) {
    if (!canDraw()) return;
    const PixelRect bounds = mask.bounds().intersected(surfaceRect());
    if (bounds.empty()) return;
    auto paint = [&](const State& s, double alpha, cairo_operator_t op) {
        const Color& c = strokeColor ? s.stroke : s.fill;
        cairo_save(cr_);
        cairo_identity_matrix(cr_);
        cairo_set_operator(cr_, eraseOperator(op, c.a * alpha));
        cairo_set_source_rgba(cr_, c.r, c.g, c.b, c.a * alpha);
        cairo_mask_surface(cr_, mask.surface_, mask.bounds().x0, mask.bounds().y0);
        cairo_restore(cr_);
    };
    if (shadowActive(top())) {
        // As drawShape: the shadow falls from this one drawing, through a layer fitted to it.
        beginLayer(bounds);
        paint(top(), 1, CAIRO_OPERATOR_OVER);
        markDirty(bounds);
        endTopLayer();
        return;
    }
    markDirty(bounds);
    paint(top(), top().alpha, cairoOperator(top().blend));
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
    cairo_save(cr_); // holds the bounds' clip (or, for a layer of our own, the parent's state)
    Layer layer;
    if (!beginOwnLayer(deviceBounds, layer)) {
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
    }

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

// A layer of our own: a workspace buffer the size of its bounds within the clip, drawn through a
// context of its own that takes over the parent's transform, antialiasing and clip. Cairo's group
// would take fresh memory for every layer of every frame. Only for a clip made of rectangles (the
// layer bounds and rectangle clips of the renderers); any other clip stays with Cairo's group.
bool Canvas::beginOwnLayer(const std::optional<PixelRect>& deviceBounds, Layer& layer) {
    // The clip's rectangles in device space.
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    cairo_identity_matrix(cr_);
    cairo_rectangle_list_t* clips = cairo_copy_clip_rectangle_list(cr_);
    cairo_set_matrix(cr_, &m);
    if (clips->status != CAIRO_STATUS_SUCCESS) {
        cairo_rectangle_list_destroy(clips);
        return false;
    }
    PixelRect clipExtent;
    for (int i = 0; i < clips->num_rectangles; ++i) {
        const cairo_rectangle_t& r = clips->rectangles[i];
        clipExtent = clipExtent.united({toInt(std::floor(r.x)), toInt(std::floor(r.y)),
                                        toInt(std::ceil(r.x + r.width)), toInt(std::ceil(r.y + r.height))});
    }
    PixelRect extent = clipExtent.intersected(surfaceRect());
    if (deviceBounds) extent = extent.intersected(*deviceBounds);
    const int w = extent.x1 - extent.x0, h = extent.y1 - extent.y0;
    if (extent.empty()) {
        cairo_rectangle_list_destroy(clips);
        return false; // nothing of it can show; Cairo's group of nothing costs nothing
    }
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, w);
    const int buffer = work_->acquire(std::size_t(stride) * std::size_t(h));
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        work_->buffers_[std::size_t(buffer)].data.get(), CAIRO_FORMAT_ARGB32, w, h, stride);
    cairo_surface_set_device_offset(surface, -extent.x0, -extent.y0);
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, cairo_get_antialias(cr_));
    cairo_set_tolerance(cr, cairo_get_tolerance(cr_));
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    // The buffer's extent clips to the bounds and to one clip rectangle that holds it (no clip at
    // all reads as one unbounded rectangle); several rectangles, or one of partial pixels, are
    // carried over as they are.
    const bool oneRectangleHolds = clips->num_rectangles == 1 && clips->rectangles[0].x <= extent.x0 &&
                                   clips->rectangles[0].y <= extent.y0 &&
                                   clips->rectangles[0].x + clips->rectangles[0].width >= extent.x1 &&
                                   clips->rectangles[0].y + clips->rectangles[0].height >= extent.y1;
    if (!oneRectangleHolds) {
        cairo_new_path(cr);
        for (int i = 0; i < clips->num_rectangles; ++i) {
            const cairo_rectangle_t& r = clips->rectangles[i];
            cairo_rectangle(cr, r.x, r.y, r.width, r.height);
        }
        cairo_clip(cr);
    }
    cairo_rectangle_list_destroy(clips);
    cairo_set_matrix(cr, &m);
    layer.parent = cr_;
    layer.surface = surface;
    layer.buffer = buffer;
    cr_ = cr;
    return true;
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

void Canvas::endTopLayer(std::shared_ptr<const LayerPicture>* keep) {
    Layer layer = layers_.back();
    layers_.pop_back();
    states_.pop_back();
    cairo_pattern_t* group = nullptr;
    cairo_surface_t* surface = nullptr;
    if (layer.parent) {
        noteStatus(cr_);
        cairo_destroy(cr_);
        cr_ = layer.parent;
        cairo_restore(cr_);
        surface = layer.surface;
        cairo_surface_flush(surface);
        group = cairo_pattern_create_for_surface(surface);
    } else {
        group = cairo_pop_group(cr_);
        cairo_restore(cr_); // the bounds' clip
        noteStatus(cr_);
        if (cairo_pattern_get_surface(group, &surface) != CAIRO_STATUS_SUCCESS ||
            cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE) {
            cairo_pattern_destroy(group);
            return;
        }
    }
    compositeEndedLayer(layer, group, surface, keep);
    cairo_pattern_destroy(group);
    if (layer.parent) {
        // Nothing may read the buffer once it serves another layer.
        cairo_surface_finish(layer.surface);
        cairo_surface_destroy(layer.surface);
        work_->release(layer.buffer);
    }
}

void Canvas::compositeEndedLayer(const Layer& layer, cairo_pattern_t* group, cairo_surface_t* surface,
                                 std::shared_ptr<const LayerPicture>* keep) {
    double offX = 0, offY = 0;
    cairo_surface_get_device_offset(surface, &offX, &offY);
    PixelRect groupRect{toInt(-offX), toInt(-offY), toInt(-offX) + cairo_image_surface_get_width(surface),
                        toInt(-offY) + cairo_image_surface_get_height(surface)};
    PixelRect region = layer.dirty.intersected(groupRect);
    const State& s = layer.opened;
    cairo_operator_t op = cairoOperator(s.blend);
    if (region.empty() || !(s.alpha > 0 || op != CAIRO_OPERATOR_OVER)) return;
    if (keep && op == CAIRO_OPERATOR_OVER) {
        *keep = keepLayer(group, surface, region, s);
        if (*keep) {
            drawPicture(**keep, 1, CAIRO_OPERATOR_OVER);
            return;
        }
    }
    markDirty(compositeLayer(cr_, group, surface, region, s, surfaceRect()));
}

PixelRect Canvas::compositeLayer(cairo_t* cr, cairo_pattern_t* group, cairo_surface_t* surface,
                                 const PixelRect& region, const State& s, const PixelRect& visible) {
    cairo_operator_t op = cairoOperator(s.blend);
    cairo_save(cr);
    cairo_identity_matrix(cr);
    PixelRect covered = region;
    LayerShadow shadow; // in device pixels with y down: the offset's height pointed up
    if (shadowActive(s))
        shadow = {s.shadow->offset.width, -s.shadow->offset.height, s.shadow->blur / 2, s.shadow->color};
    if (shadowActive(s) && op == CAIRO_OPERATOR_OVER) {
        if (std::optional<PixelRect> done =
                LayerComposite::compositeInOnePass(cr, surface, region, shadow, s.alpha, visible, *blur_)) {
            cairo_restore(cr);
            return covered.united(*done);
        }
    }
    if (shadowActive(s))
        covered = covered.united(
            LayerComposite::paintShadow(cr, surface, region, shadow, s.alpha, op, visible, *blur_));
    cairo_matrix_t identity;
    cairo_matrix_init_identity(&identity);
    cairo_pattern_set_matrix(group, &identity);
    cairo_set_source(cr, group);
    cairo_new_path(cr);
    cairo_rectangle(cr, region.x0, region.y0, region.x1 - region.x0, region.y1 - region.y0);
    cairo_clip(cr);
    cairo_set_operator(cr, op);
    if (s.alpha >= 1)
        cairo_paint(cr);
    else
        cairo_paint_with_alpha(cr, s.alpha);
    cairo_restore(cr);
    return covered;
}

// The layer composited onto a transparent picture of its own instead of the target: its content
// over its shadow at its alpha. Drawn source-over onto the target, that picture gives what
// compositing the layer there gives, since source-over is associative.
std::shared_ptr<const LayerPicture> Canvas::keepLayer(cairo_pattern_t* group, cairo_surface_t* surface,
                                                      const PixelRect& region, const State& s) {
    PixelRect bound = region;
    if (shadowActive(s)) {
        const double sigma = s.shadow->blur / 2;
        const int reach = AlphaBlur::extent(sigma) + 2 * AlphaBlur::reductionFor(sigma) + 2;
        const int ix = toInt(std::floor(s.shadow->offset.width)),
                  iy = toInt(std::floor(-s.shadow->offset.height));
        bound = bound.united({region.x0 - reach + ix, region.y0 - reach + iy, region.x1 + reach + ix + 1,
                              region.y1 + reach + iy + 1});
    }
    bound = bound.intersected(surfaceRect());
    if (bound.empty()) return nullptr;
    cairo_surface_t* picture =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, bound.x1 - bound.x0, bound.y1 - bound.y0);
    if (cairo_surface_status(picture) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(picture);
        return nullptr;
    }
    cairo_surface_set_device_offset(picture, -bound.x0, -bound.y0);
    cairo_t* cr = cairo_create(picture);
    const PixelRect covered = compositeLayer(cr, group, surface, region, s, bound).intersected(bound);
    cairo_destroy(cr);
    cairo_surface_flush(picture);
    cairo_surface_set_device_offset(picture, 0, 0); // drawn with its top-left pixel at (x0, y0)
    return std::shared_ptr<const LayerPicture>(new LayerPicture(picture, bound, covered));
}

LayerPicture::~LayerPicture() {
    cairo_surface_destroy(surface_);
}

std::size_t LayerPicture::byteCount() const {
    return std::size_t(cairo_image_surface_get_stride(surface_)) *
           std::size_t(cairo_image_surface_get_height(surface_));
}

std::shared_ptr<const LayerPicture> Canvas::endTransparencyLayerKeeping() {
    [[maybe_unused]] bool ok = !layers_.empty() && top().opensLayer;
    assert(ok && "Canvas::endTransparencyLayerKeeping without a matching begin, or with a state still saved");
    if (layers_.empty()) return nullptr;
    while (!top().opensLayer) popState();
    std::shared_ptr<const LayerPicture> kept;
    endTopLayer(&kept);
    return kept;
}

void Canvas::drawPicture(const LayerPicture& picture) {
    if (!canDraw()) return;
    drawPicture(picture, top().alpha, cairoOperator(top().blend));
}

void Canvas::drawPicture(const LayerPicture& picture, double alpha, cairo_operator_t op) {
    const PixelRect covered = picture.covered_.intersected(surfaceRect());
    if (covered.empty() || !(alpha > 0 || op != CAIRO_OPERATOR_OVER)) return;
    cairo_save(cr_);
    cairo_identity_matrix(cr_);
    cairo_set_source_surface(cr_, picture.surface_, picture.bounds_.x0, picture.bounds_.y0);
    cairo_new_path(cr_);
    cairo_rectangle(cr_, covered.x0, covered.y0, covered.x1 - covered.x0, covered.y1 - covered.y0);
    cairo_clip(cr_);
    cairo_set_operator(cr_, op);
    if (alpha >= 1)
        cairo_paint(cr_);
    else
        cairo_paint_with_alpha(cr_, alpha);
    cairo_restore(cr_);
    markDirty(covered);
}

} // namespace kelvaron

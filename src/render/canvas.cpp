// Canvas over Cairo: the state stack with alpha, shadow and blend mode, the transform, drawing,
// clipping and kept coverage (the layers are in canvas_layers.cpp).
#include "render/canvas_backend.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <exception>
#include <span>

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

Rect standardized(Rect r) {
    if (r.width < 0) r.x += r.width, r.width = -r.width;
    if (r.height < 0) r.y += r.height, r.height = -r.height;
    return r;
}

} // namespace

int canvasPixel(double v) {
    return static_cast<int>(std::clamp(v, -kCoordLimit, kCoordLimit));
}

cairo_operator_t Canvas::Backend::op(BlendMode m) {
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
    : backend_(std::make_unique<Backend>()), work_(workspace ? workspace : &ownWorkspace_),
      blur_(&work_->blur_) {
    width_ = std::clamp(width, 0, bitmap.width());
    height_ = std::clamp(height, 0, bitmap.height());
    if (bitmap.data() && width_ > 0 && height_ > 0)
        backend_->target.reset(cairo_image_surface_create_for_data(bitmap.data(), CAIRO_FORMAT_ARGB32, width_,
                                                                   height_, bitmap.stride()));
    else
        backend_->target.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 0, 0));
    backend_->frame.reset(cairo_create(backend_->target.get()));
    cairo_t* cr = backend_->cr = backend_->frame.get();
    // The defaults of the drawing model this canvas offers (Cairo's own line width is 2).
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_set_line_width(cr, 1);
    cairo_set_miter_limit(cr, 10);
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
    backend_->frame.reset();
    cairo_surface_flush(backend_->target.get());
    backend_.reset(); // before the workspace whose buffers layers draw into
}

void Canvas::flush() {
    cairo_surface_flush(backend_->target.get());
}

// ---- state stack --------------------------------------------------------------------------------

int Canvas::save() {
    cairo_save(backend_->cr);
    State s = top();
    s.opensLayer = false;
    states_.push_back(s);
    return depth();
}

void Canvas::popState() {
    states_.pop_back();
    cairo_restore(backend_->cr);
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
    return top().ctmValid && backend_->error == CAIRO_STATUS_SUCCESS &&
           cairo_status(backend_->cr) == CAIRO_STATUS_SUCCESS;
}

void Canvas::noteStatus() {
    if (backend_->error == CAIRO_STATUS_SUCCESS) backend_->error = cairo_status(backend_->cr);
}

std::optional<std::string> Canvas::failure() const {
    const cairo_status_t status =
        backend_->error != CAIRO_STATUS_SUCCESS ? backend_->error : cairo_status(backend_->cr);
    switch (status) {
    case CAIRO_STATUS_SUCCESS:
        return std::nullopt;
    case CAIRO_STATUS_NO_MEMORY:
        return "kein Arbeitsspeicher mehr frei";
    case CAIRO_STATUS_INVALID_SIZE:
    case CAIRO_STATUS_INVALID_STRIDE:
        return "Bildgröße wird nicht unterstützt";
    default:
        // Cairo's own texts are English; the number lets a report be traced.
        return "interner Zeichenfehler (Cairo-Status " + std::to_string(int(status)) + ")";
    }
}

bool Canvas::shadowActive(const State& s) {
    return s.shadow && s.shadow->color.a > 0;
}

// ---- transform ----------------------------------------------------------------------------------

void Canvas::setTransform(const Affine& t) {
    State& s = top();
    s.ctm = t;
    s.ctmValid = invertible(t);
    if (s.ctmValid) {
        cairo_matrix_t m{t.a, t.b, t.c, t.d, t.tx, t.ty};
        cairo_set_matrix(backend_->cr, &m);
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
    cairo_set_antialias(backend_->cr, on ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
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

namespace {

// The device extent of points mapped through a transform.
struct Extent {
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    bool finite() const {
        return std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1);
    }
};

// One NaN coordinate makes the whole extent NaN, so that no caller takes the other points' extent
// for the drawing's; no points give an inverted, infinite extent.
template <std::size_t N> Extent transformedExtent(const Affine& m, std::span<const Point, N> points) {
    Extent e;
    for (const Point& p : points) {
        const Point q = m.apply(p);
        if (std::isnan(q.x) || std::isnan(q.y)) return {NAN, NAN, NAN, NAN};
        e.x0 = std::min(e.x0, q.x), e.x1 = std::max(e.x1, q.x);
        e.y0 = std::min(e.y0, q.y), e.y1 = std::max(e.y1, q.y);
    }
    return e;
}

} // namespace

PixelRect Canvas::coveringPixels(double x0, double y0, double x1, double y1) const {
    const PixelRect d{canvasPixel(std::floor(x0)), canvasPixel(std::floor(y0)), canvasPixel(std::ceil(x1)),
                      canvasPixel(std::ceil(y1))};
    return d.intersected(surfaceRect());
}

PixelRect Canvas::deviceBounds(const Rect& user) const {
    if (!top().ctmValid) return {};
    const Rect r = standardized(user);
    const Point corners[4] = {
        {r.minX(), r.minY()}, {r.maxX(), r.minY()}, {r.minX(), r.maxY()}, {r.maxX(), r.maxY()}};
    const Extent e = transformedExtent(top().ctm, std::span<const Point, 4>(corners));
    if (!e.finite()) return surfaceRect();
    return coveringPixels(e.x0, e.y0, e.x1, e.y1);
}

std::optional<PixelRect> Canvas::pathDeviceBounds(const Path& path, const Affine& transform,
                                                  bool stroked) const {
    const State& s = top();
    const Extent e = transformedExtent(s.ctm.after(transform), std::span<const Point>(path.points()));
    // Cairo keeps device coordinates in 24.8 fixed point; beyond that (or NaN) it would draw
    // garbage, and no meaningful drawing reaches that far.
    if (!(e.x0 >= -kDrawLimit && e.x1 <= kDrawLimit && e.y0 >= -kDrawLimit && e.y1 <= kDrawLimit))
        return std::nullopt;
    const double reach = 1 + (stroked ? strokeReach(s) : 0); // 1 for antialiasing
    return coveringPixels(e.x0 - reach, e.y0 - reach, e.x1 + reach, e.y1 + reach);
}

void Canvas::Backend::emitPath(cairo_t* cr, const Path& path, const Affine& t) {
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

// ---- drawing ------------------------------------------------------------------------------------

// Erasing with an opaque source leaves dest × (1 − coverage), exactly what Cairo's bounded clear
// gives; Cairo draws the clear through its fast span path, destination-out through a slow general
// one (about eight times the cost for the cuts of a pie).
static cairo_operator_t eraseOperator(cairo_operator_t op, double sourceAlpha) {
    return op == CAIRO_OPERATOR_DEST_OUT && sourceAlpha >= 1 ? CAIRO_OPERATOR_CLEAR : op;
}

void Canvas::Backend::paintCurrentPath(cairo_t* cr, bool fill, bool stroke, const State& s, double alpha,
                                       cairo_operator_t op) {
    if (fill) {
        cairo_set_operator(cr, eraseOperator(op, s.fill.a * alpha));
        cairo_set_source_rgba(cr, s.fill.r, s.fill.g, s.fill.b, s.fill.a * alpha);
        if (stroke)
            cairo_fill_preserve(cr);
        else
            cairo_fill(cr);
    }
    if (stroke) {
        applyLineSettings(cr, s);
        cairo_set_operator(cr, eraseOperator(op, s.stroke.a * alpha));
        cairo_set_source_rgba(cr, s.stroke.r, s.stroke.g, s.stroke.b, s.stroke.a * alpha);
        cairo_stroke(cr);
    }
    cairo_new_path(cr);
}

void Canvas::Backend::applyLineSettings(cairo_t* cr, const State& s) {
    cairo_set_line_width(cr, s.lineWidth);
    cairo_set_line_cap(cr, s.cap == LineCap::butt    ? CAIRO_LINE_CAP_BUTT
                           : s.cap == LineCap::round ? CAIRO_LINE_CAP_ROUND
                                                     : CAIRO_LINE_CAP_SQUARE);
    cairo_set_line_join(cr, s.join == LineJoin::miter   ? CAIRO_LINE_JOIN_MITER
                            : s.join == LineJoin::round ? CAIRO_LINE_JOIN_ROUND
                                                        : CAIRO_LINE_JOIN_BEVEL);
    cairo_set_miter_limit(cr, s.miterLimit);
}

CoverageMask::CoverageMask(std::unique_ptr<CanvasImage> image, PixelRect bounds)
    : image_(std::move(image)), bounds_(bounds) {}

CoverageMask::~CoverageMask() = default;

std::size_t CoverageMask::byteCount() const {
    return std::size_t(cairo_image_surface_get_stride(image_->surface.get())) *
           std::size_t(bounds_.y1 - bounds_.y0);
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
    PixelRect b{canvasPixel(std::floor(x0 - reach)), canvasPixel(std::floor(y0 - reach)),
                canvasPixel(std::ceil(x1 + reach)), canvasPixel(std::ceil(y1 + reach))};
    // Far larger than any picture: not worth keeping (and not drawn through a coverage).
    if (b.empty() || double(b.x1 - b.x0) * double(b.y1 - b.y0) > 64e6) return nullptr;
    auto image = std::make_unique<CanvasImage>();
    image->surface.reset(cairo_image_surface_create(CAIRO_FORMAT_A8, b.x1 - b.x0, b.y1 - b.y0));
    cairo_surface_t* surface = image->surface.get();
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return nullptr;
    cairo_surface_set_device_offset(surface, -b.x0, -b.y0);
    {
        const CairoContext context(cairo_create(surface));
        cairo_t* cr = context.get();
        cairo_set_antialias(cr, cairo_get_antialias(backend_->cr));
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        cairo_set_tolerance(cr, cairo_get_tolerance(backend_->cr));
        cairo_matrix_t cm{s.ctm.a, s.ctm.b, s.ctm.c, s.ctm.d, s.ctm.tx, s.ctm.ty};
        cairo_set_matrix(cr, &cm);
        Backend::emitPath(cr, path, transform);
        cairo_set_source_rgba(cr, 0, 0, 0, 1);
        if (stroke) {
            Backend::applyLineSettings(cr, s);
            cairo_stroke(cr);
        } else {
            cairo_fill(cr);
        }
    }
    cairo_surface_flush(surface);
    cairo_surface_set_device_offset(surface, 0, 0); // drawn with its top-left pixel at (x0, y0)
    return std::shared_ptr<const CoverageMask>(new CoverageMask(std::move(image), b));
}

void Canvas::fillCoverage(const CoverageMask& mask, bool strokeColor) {
    if (!canDraw()) return;
    const PixelRect bounds = mask.bounds().intersected(surfaceRect());
    if (bounds.empty()) return;
    auto paint = [&](const State& s, double alpha, cairo_operator_t op) {
        const Color& c = strokeColor ? s.stroke : s.fill;
        cairo_save(backend_->cr);
        cairo_identity_matrix(backend_->cr);
        cairo_set_operator(backend_->cr, eraseOperator(op, c.a * alpha));
        cairo_set_source_rgba(backend_->cr, c.r, c.g, c.b, c.a * alpha);
        cairo_mask_surface(backend_->cr, mask.image_->surface.get(), mask.bounds().x0, mask.bounds().y0);
        cairo_restore(backend_->cr);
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
    paint(top(), top().alpha, Backend::op(top().blend));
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
        Backend::emitPath(backend_->cr, path, transform);
        Backend::paintCurrentPath(backend_->cr, fill, stroke, top(), 1, CAIRO_OPERATOR_OVER);
        markDirty(*bounds);
        endTopLayer();
        return;
    }
    markDirty(*bounds);
    Backend::emitPath(backend_->cr, path, transform);
    Backend::paintCurrentPath(backend_->cr, fill, stroke, top(), top().alpha, Backend::op(top().blend));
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

void Canvas::fillEllipse(const Rect& r) {
    Path p;
    p.addEllipse(standardized(r));
    fillPath(p);
}

void Canvas::clearRect(const Rect& user) {
    if (!canDraw()) return;
    Rect r = standardized(user);
    cairo_new_path(backend_->cr);
    cairo_rectangle(backend_->cr, r.x, r.y, r.width, r.height);
    cairo_set_operator(backend_->cr, CAIRO_OPERATOR_CLEAR);
    cairo_fill(backend_->cr);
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
        cairo_new_path(backend_->cr);
        cairo_save(backend_->cr);
        cairo_identity_matrix(backend_->cr);
        cairo_rectangle(backend_->cr, 0, 0, 0, 0);
        cairo_restore(backend_->cr);
        cairo_clip(backend_->cr);
        return;
    }
    Backend::emitPath(backend_->cr, path, transform);
    cairo_clip(backend_->cr);
}

} // namespace kelvaron

// Canvas transparency layers: opening them as a workspace buffer of our own (or Cairo's group),
// ending them by compositing their content with its shadow, keeping a composited layer as a
// picture and drawing kept pictures again.
#include "render/canvas_backend.h"
#include "render/layer_composite.h"

#include <cassert>
#include <cmath>

namespace kelvaron {

int Canvas::layerDepth() const {
    return static_cast<int>(backend_->layers.size());
}

void Canvas::markDirty(const PixelRect& r) {
    if (!backend_->layers.empty()) backend_->layers.back().dirty = backend_->layers.back().dirty.united(r);
}

int Canvas::beginTransparencyLayer() {
    return beginLayer(std::nullopt);
}

int Canvas::beginTransparencyLayer(std::optional<Rect> bounds) {
    const bool finite = bounds && std::isfinite(bounds->x) && std::isfinite(bounds->y) &&
                        std::isfinite(bounds->width) && std::isfinite(bounds->height);
    if (!finite) return beginLayer(std::nullopt);
    return beginLayer(deviceBounds(*bounds));
}

int Canvas::beginLayer(std::optional<PixelRect> deviceBounds) {
    cairo_t* cr = backend_->cr;
    cairo_save(cr); // holds the bounds' clip (or, for a layer of our own, the parent's state)
    Layer layer;
    if (!beginOwnLayer(deviceBounds, layer)) {
        if (deviceBounds) {
            cairo_matrix_t m;
            cairo_get_matrix(cr, &m);
            cairo_identity_matrix(cr);
            cairo_new_path(cr);
            const PixelRect& b = *deviceBounds;
            cairo_rectangle(cr, b.x0, b.y0, b.empty() ? 0 : b.x1 - b.x0, b.empty() ? 0 : b.y1 - b.y0);
            cairo_clip(cr);
            cairo_set_matrix(cr, &m);
        }
        cairo_push_group(cr);
    }

    layer.opened = top();
    State inner = top();
    inner.alpha = 1;
    inner.shadow.reset();
    inner.blend = BlendMode::normal;
    inner.opensLayer = true;
    states_.push_back(inner);
    layer.depth = depth();
    backend_->layers.push_back(std::move(layer));
    return depth();
}

// A layer of our own: a workspace buffer the size of its bounds within the clip, drawn through a
// context of its own that takes over the parent's transform, antialiasing and clip. Cairo's group
// would take fresh memory for every layer of every frame. Only for a clip made of rectangles (the
// layer bounds and rectangle clips of the renderers); any other clip stays with Cairo's group.
bool Canvas::beginOwnLayer(const std::optional<PixelRect>& deviceBounds, Layer& layer) {
    cairo_t* parent = backend_->cr;
    // The clip's rectangles in device space.
    cairo_matrix_t m;
    cairo_get_matrix(parent, &m);
    cairo_identity_matrix(parent);
    const CairoRectangles clips(cairo_copy_clip_rectangle_list(parent));
    cairo_set_matrix(parent, &m);
    if (clips->status != CAIRO_STATUS_SUCCESS) return false;
    PixelRect clipExtent;
    for (int i = 0; i < clips->num_rectangles; ++i) {
        const cairo_rectangle_t& r = clips->rectangles[i];
        clipExtent = clipExtent.united({canvasPixel(std::floor(r.x)), canvasPixel(std::floor(r.y)),
                                        canvasPixel(std::ceil(r.x + r.width)),
                                        canvasPixel(std::ceil(r.y + r.height))});
    }
    PixelRect extent = clipExtent.intersected(surfaceRect());
    if (deviceBounds) extent = extent.intersected(*deviceBounds);
    // Nothing of it can show; Cairo's group of nothing costs nothing.
    if (extent.empty()) return false;
    const int w = extent.x1 - extent.x0, h = extent.y1 - extent.y0;
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, w);
    const int buffer = work_->acquire(std::size_t(stride) * std::size_t(h));
    CairoSurface surface(cairo_image_surface_create_for_data(work_->buffers_[std::size_t(buffer)].data.get(),
                                                             CAIRO_FORMAT_ARGB32, w, h, stride));
    cairo_surface_set_device_offset(surface.get(), -extent.x0, -extent.y0);
    CairoContext context(cairo_create(surface.get()));
    cairo_t* cr = context.get();
    cairo_set_antialias(cr, cairo_get_antialias(parent));
    cairo_set_tolerance(cr, cairo_get_tolerance(parent));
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
    cairo_set_matrix(cr, &m);
    layer.parent = parent;
    layer.surface = std::move(surface);
    layer.context = std::move(context);
    layer.buffer = buffer;
    backend_->cr = cr;
    return true;
}

void Canvas::endTransparencyLayer() {
    [[maybe_unused]] bool ok = !backend_->layers.empty() && top().opensLayer;
    assert(ok && "Canvas::endTransparencyLayer without a matching begin, or with a state still saved");
    if (backend_->layers.empty()) return;
    while (!top().opensLayer) popState();
    endTopLayer();
}

void Canvas::endTransparencyLayerAt(int d) {
    [[maybe_unused]] bool ok =
        !backend_->layers.empty() && backend_->layers.back().depth == d && depth() == d;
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
    Layer layer = std::move(backend_->layers.back());
    backend_->layers.pop_back();
    states_.pop_back();
    CairoPattern group;
    cairo_surface_t* surface = nullptr;
    if (layer.parent) {
        noteStatus();
        layer.context.reset();
        backend_->cr = layer.parent;
        cairo_restore(backend_->cr);
        surface = layer.surface.get();
        cairo_surface_flush(surface);
        group.reset(cairo_pattern_create_for_surface(surface));
    } else {
        group.reset(cairo_pop_group(backend_->cr));
        cairo_restore(backend_->cr); // the bounds' clip
        noteStatus();
        if (cairo_pattern_get_surface(group.get(), &surface) != CAIRO_STATUS_SUCCESS ||
            cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE)
            return;
    }

    double offX = 0, offY = 0;
    cairo_surface_get_device_offset(surface, &offX, &offY);
    const PixelRect groupRect{canvasPixel(-offX), canvasPixel(-offY),
                              canvasPixel(-offX) + cairo_image_surface_get_width(surface),
                              canvasPixel(-offY) + cairo_image_surface_get_height(surface)};
    const PixelRect region = layer.dirty.intersected(groupRect);
    const State& s = layer.opened;
    const cairo_operator_t op = Backend::op(s.blend);
    if (!region.empty() && (s.alpha > 0 || op != CAIRO_OPERATOR_OVER)) {
        if (keep && op == CAIRO_OPERATOR_OVER)
            *keep = Backend::keepLayer(group.get(), surface, region, s, surfaceRect(), *blur_);
        if (keep && *keep)
            drawPicture(**keep, 1, BlendMode::normal);
        else
            markDirty(Backend::compositeLayer(backend_->cr, group.get(), surface, region, s, surfaceRect(),
                                              *blur_));
    }
    if (layer.parent) {
        // Nothing may read the buffer once it serves another layer.
        group.reset();
        cairo_surface_finish(layer.surface.get());
        layer.surface.reset();
        work_->release(layer.buffer);
    }
}

PixelRect Canvas::Backend::compositeLayer(cairo_t* cr, cairo_pattern_t* group, cairo_surface_t* surface,
                                          const PixelRect& region, const State& s, const PixelRect& visible,
                                          AlphaBlur& blur) {
    const cairo_operator_t blend = op(s.blend);
    cairo_save(cr);
    cairo_identity_matrix(cr);
    PixelRect covered = region;
    LayerShadow shadow; // in device pixels with y down: the offset's height pointed up
    if (shadowActive(s))
        shadow = {s.shadow->offset.width, -s.shadow->offset.height, s.shadow->blur / 2, s.shadow->color};
    if (shadowActive(s) && blend == CAIRO_OPERATOR_OVER) {
        if (std::optional<PixelRect> done =
                LayerComposite::compositeInOnePass(cr, surface, region, shadow, s.alpha, visible, blur)) {
            cairo_restore(cr);
            return covered.united(*done);
        }
    }
    if (shadowActive(s))
        covered = covered.united(
            LayerComposite::paintShadow(cr, surface, region, shadow, s.alpha, blend, visible, blur));
    cairo_matrix_t identity;
    cairo_matrix_init_identity(&identity);
    cairo_pattern_set_matrix(group, &identity);
    cairo_set_source(cr, group);
    cairo_new_path(cr);
    cairo_rectangle(cr, region.x0, region.y0, region.x1 - region.x0, region.y1 - region.y0);
    cairo_clip(cr);
    cairo_set_operator(cr, blend);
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
std::shared_ptr<const LayerPicture> Canvas::Backend::keepLayer(cairo_pattern_t* group,
                                                               cairo_surface_t* surface,
                                                               const PixelRect& region, const State& s,
                                                               const PixelRect& visible, AlphaBlur& blur) {
    PixelRect bound = region;
    if (shadowActive(s)) {
        const double sigma = s.shadow->blur / 2;
        const int reach = AlphaBlur::extent(sigma) + 2 * AlphaBlur::reductionFor(sigma) + 2;
        const int ix = canvasPixel(std::floor(s.shadow->offset.width)),
                  iy = canvasPixel(std::floor(-s.shadow->offset.height));
        bound = bound.united({region.x0 - reach + ix, region.y0 - reach + iy, region.x1 + reach + ix + 1,
                              region.y1 + reach + iy + 1});
    }
    bound = bound.intersected(visible);
    if (bound.empty()) return nullptr;
    auto image = std::make_unique<CanvasImage>();
    image->surface.reset(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, bound.x1 - bound.x0, bound.y1 - bound.y0));
    cairo_surface_t* picture = image->surface.get();
    if (cairo_surface_status(picture) != CAIRO_STATUS_SUCCESS) return nullptr;
    cairo_surface_set_device_offset(picture, -bound.x0, -bound.y0);
    PixelRect covered;
    {
        const CairoContext cr(cairo_create(picture));
        covered = compositeLayer(cr.get(), group, surface, region, s, bound, blur).intersected(bound);
    }
    cairo_surface_flush(picture);
    cairo_surface_set_device_offset(picture, 0, 0); // drawn with its top-left pixel at (x0, y0)
    return std::shared_ptr<const LayerPicture>(new LayerPicture(std::move(image), bound, covered));
}

LayerPicture::LayerPicture(std::unique_ptr<CanvasImage> image, PixelRect bounds, PixelRect covered)
    : image_(std::move(image)), bounds_(bounds), covered_(covered) {}

LayerPicture::~LayerPicture() = default;

std::size_t LayerPicture::byteCount() const {
    cairo_surface_t* surface = image_->surface.get();
    return std::size_t(cairo_image_surface_get_stride(surface)) *
           std::size_t(cairo_image_surface_get_height(surface));
}

std::shared_ptr<const LayerPicture> Canvas::endTransparencyLayerKeeping() {
    [[maybe_unused]] bool ok = !backend_->layers.empty() && top().opensLayer;
    assert(ok && "Canvas::endTransparencyLayerKeeping without a matching begin, or with a state still saved");
    if (backend_->layers.empty()) return nullptr;
    while (!top().opensLayer) popState();
    std::shared_ptr<const LayerPicture> kept;
    endTopLayer(&kept);
    return kept;
}

void Canvas::drawPicture(const LayerPicture& picture) {
    if (!canDraw()) return;
    drawPicture(picture, top().alpha, top().blend);
}

void Canvas::drawPicture(const LayerPicture& picture, double alpha, BlendMode mode) {
    const cairo_operator_t blend = Backend::op(mode);
    const PixelRect covered = picture.covered_.intersected(surfaceRect());
    if (covered.empty() || !(alpha > 0 || blend != CAIRO_OPERATOR_OVER)) return;
    cairo_t* cr = backend_->cr;
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_set_source_surface(cr, picture.image_->surface.get(), picture.bounds_.x0, picture.bounds_.y0);
    cairo_new_path(cr);
    cairo_rectangle(cr, covered.x0, covered.y0, covered.x1 - covered.x0, covered.y1 - covered.y0);
    cairo_clip(cr);
    cairo_set_operator(cr, blend);
    if (alpha >= 1)
        cairo_paint(cr);
    else
        cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
    markDirty(covered);
}

} // namespace kelvaron

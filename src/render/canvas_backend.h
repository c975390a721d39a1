// The canvas's Cairo objects, for the canvas's own sources only: owning handles that free each
// object with its Cairo function, the images kept apart from the bitmap, the open layers and the
// drawing steps that speak Cairo. Nothing outside src/render/canvas*.cpp includes it.
#pragma once

#include "render/canvas.h"

#include <cairo.h>
#include <memory>
#include <vector>

namespace kelvaron {

struct CairoFree {
    void operator()(cairo_t* p) const { cairo_destroy(p); }
    void operator()(cairo_surface_t* p) const { cairo_surface_destroy(p); }
    void operator()(cairo_pattern_t* p) const { cairo_pattern_destroy(p); }
    void operator()(cairo_rectangle_list_t* p) const { cairo_rectangle_list_destroy(p); }
};
using CairoContext = std::unique_ptr<cairo_t, CairoFree>;
using CairoSurface = std::unique_ptr<cairo_surface_t, CairoFree>;
using CairoPattern = std::unique_ptr<cairo_pattern_t, CairoFree>;
using CairoRectangles = std::unique_ptr<cairo_rectangle_list_t, CairoFree>;

struct CanvasImage {
    CairoSurface surface;
};

struct Canvas::Layer {
    // Layers drawn into a workspace buffer through a context of their own hold that context and
    // the buffer's surface, and remember the context they interrupt; a layer that Cairo's own
    // group holds (under a clip that is not made of rectangles) holds neither.
    CairoContext context;
    CairoSurface surface;
    cairo_t* parent = nullptr;
    int buffer = -1;
    int depth = 0;   // depth() right after it opened
    State opened;    // the state it composites with
    PixelRect dirty; // device pixels its content may cover
};

struct Canvas::Backend {
    CairoSurface target;   // the bitmap's pixels
    CairoContext frame;    // draws into target
    cairo_t* cr = nullptr; // where drawing goes now: frame, or the top layer's own context
    std::vector<Layer> layers;
    cairo_status_t error = CAIRO_STATUS_SUCCESS; // the first error of a context that is gone

    static cairo_operator_t op(BlendMode mode);
    static void emitPath(cairo_t* cr, const Path& path, const Affine& transform);
    static void applyLineSettings(cairo_t* cr, const State& s);
    // Fills and/or strokes the current path of `cr` in the state's colours at `alpha`.
    static void paintCurrentPath(cairo_t* cr, bool fill, bool stroke, const State& s, double alpha,
                                 cairo_operator_t op);
    // Composites an ended layer (its pattern and image surface; `region` the device pixels its
    // content may cover) with the state's alpha, shadow and blend mode onto the target of `cr`;
    // returns the pixels it may have changed. `visible` bounds the work.
    static PixelRect compositeLayer(cairo_t* cr, cairo_pattern_t* group, cairo_surface_t* surface,
                                    const PixelRect& region, const State& s, const PixelRect& visible,
                                    AlphaBlur& blur);
    // The same onto a transparent picture of its own, within `visible`; none when it covers nothing
    // or no memory is left for it.
    static std::shared_ptr<const LayerPicture> keepLayer(cairo_pattern_t* group, cairo_surface_t* surface,
                                                         const PixelRect& region, const State& s,
                                                         const PixelRect& visible, AlphaBlur& blur);
};

// Shared by the canvas's sources: device coordinates to whole pixels without overflow.
int canvasPixel(double v);

} // namespace kelvaron

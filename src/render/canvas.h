// Canvas: the 2-D drawing context of every renderer, a thin layer over Cairo that keeps what Cairo
// lacks (context alpha, drop shadow, blend mode in one save/restore stack, transparency layers that
// composite as one picture with their own shadow) and draws into a Bitmap's own memory. Cairo stays
// behind the canvas's own types: its objects live in canvas_backend.h, which only the canvas's
// sources include (canvas.cpp for state and drawing, canvas_layers.cpp for layers and pictures).
#pragma once

#include "model/rgb_color.h"
#include "render/alpha_blur.h"
#include "render/bitmap.h"
#include "render/geometry.h"
#include "render/path.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelvaron {

// How drawn pixels combine with those below: normal is source over, destinationOut erases by the
// source's coverage and alpha, copy replaces what lies under the shape (also its alpha).
enum class BlendMode { normal, destinationOut, copy };
enum class LineCap { butt, round, square };
enum class LineJoin { miter, round, bevel };
enum class DrawMode { fill, stroke, fillStroke };

// Pixels the canvas made and keeps apart from its bitmap (a coverage, a kept picture): an image of
// the drawing library, owned (canvas_backend.h).
struct CanvasImage;

// The coverage of one filled or stroked path rasterized in device pixels (8-bit alpha), made by
// Canvas::coverage and drawn again by Canvas::fillCoverage at the same device position. Glyph
// outlines repeat from frame to frame; drawing a kept coverage costs a fraction of rasterizing the
// outline anew. Immutable; may be kept after the canvas that made it is gone.
class CoverageMask {
public:
    ~CoverageMask();
    CoverageMask(const CoverageMask&) = delete;
    CoverageMask& operator=(const CoverageMask&) = delete;

    // Device pixels the coverage spans.
    const PixelRect& bounds() const { return bounds_; }
    std::size_t byteCount() const;

private:
    friend class Canvas;
    CoverageMask(std::unique_ptr<CanvasImage> image, PixelRect bounds);
    std::unique_ptr<CanvasImage> image_;
    PixelRect bounds_;
};

// Memory a canvas reuses instead of making it anew: the planes of the shadow blur and the pixels of
// transparency layers. A renderer keeps one from frame to frame, so that a frame's layers take no
// fresh memory from the system (each fresh page is a fault and a clearing by the kernel). Serves
// one canvas at a time; must outlive the canvases it serves.
class CanvasWorkspace {
public:
    CanvasWorkspace() = default;
    CanvasWorkspace(const CanvasWorkspace&) = delete;
    CanvasWorkspace& operator=(const CanvasWorkspace&) = delete;

private:
    friend class Canvas;
    struct Buffer {
        std::unique_ptr<std::uint8_t[]> data;
        std::size_t size = 0;
        bool inUse = false;
    };
    // A zeroed buffer of at least `bytes`, as an index into buffers_.
    int acquire(std::size_t bytes);
    void release(int index) { buffers_[static_cast<std::size_t>(index)].inUse = false; }

    AlphaBlur blur_;
    std::vector<Buffer> buffers_;
};

// A finished transparency layer as it was composited: its content over its shadow, at the layer's
// alpha, as premultiplied pixels in device space (Canvas::endTransparencyLayerKeeping). Drawn again
// with Canvas::drawPicture it gives the pixels that compositing the layer anew would give, for the
// cost of one composite instead of drawing, blurring and compositing the layer. Immutable; may be
// kept after the canvas that made it is gone.
class LayerPicture {
public:
    ~LayerPicture();
    LayerPicture(const LayerPicture&) = delete;
    LayerPicture& operator=(const LayerPicture&) = delete;

    // Device pixels the picture may cover.
    const PixelRect& bounds() const { return covered_; }
    std::size_t byteCount() const;

private:
    friend class Canvas;
    LayerPicture(std::unique_ptr<CanvasImage> image, PixelRect bounds, PixelRect covered);
    std::unique_ptr<CanvasImage> image_;
    PixelRect bounds_;  // the image's placement
    PixelRect covered_; // what it may cover, within bounds_
};

// Contract.
// - Coordinates: user space starts as device space, one unit per pixel, origin top left, y down.
//   The transform maps user space to device pixels; `currentTransform()` reads it.
// - Colours are straight (not premultiplied) sRGB with alpha, clamped to 0 … 1.
// - Fills use the non-zero winding rule. Line widths are in user space at the time of drawing; a
//   width of 0 draws nothing (no hairline).
// - The context alpha multiplies everything drawn or composited; the blend mode applies to every
//   drawing and to the composite of a layer; the shadow, when set, falls under everything drawn or
//   composited next: each drawing call casts its own, a layer casts one for its whole content.
// - Shadows: `setShadow(offset, blur, color)` takes the offset in device pixels with the height
//   pointing UP on screen (positive height moves the shadow up), neither offset nor blur follows
//   the transform, the blur radius b acts as a Gaussian of standard deviation b / 2, and the
//   colour's alpha multiplies the blurred coverage. The blur covers only the content's bounds
//   grown by its reach; wide blurs run at a reduced resolution (see AlphaBlur).
// - The canvas knows no y-up rules: callers that place things from the bottom (a checkerboard
//   counted from the bottom-left corner) convert with `height()`.
// - Transparency layers: inside, drawing starts with alpha 1, no shadow and normal blending (the
//   transform, clip, colours and line settings carry on); blend modes inside act on the layer alone;
//   ending the layer composites its content as one picture with the alpha, shadow and blend mode in
//   effect when it began. A bounded layer clips its content to the device rectangle round its
//   bounds; its shadow may reach past them.
// - Balance: save/restore and begin/end of layers nest like brackets, a layer counting as one
//   saved state. `StateGuard` and `LayerGuard` keep them balanced. A restore or end that does not
//   match (nothing saved, or a layer in the way) is a programming error: it asserts in debug builds
//   and is ignored in release builds. The destructor asserts that everything was closed, and in
//   release builds closes what is still open (layers are composited), so nothing drawn is lost.
// - A transform that cannot be inverted (a scale by 0, non-finite values) is kept as the current
//   transform, but nothing is drawn while it is in effect, and clipping with it clips everything.
//   A path with a non-finite point, or one reaching beyond ±4 million device pixels, is not drawn
//   (as a clip it clips everything). Non-finite colours, widths and shadow values count as 0.
// - The bitmap's pixels are up to date after `flush()` and after the canvas is gone. The bitmap
//   must outlive the canvas. A canvas is used by one thread at a time; canvases over different
//   bitmaps may draw on different threads at once.
// - Failure: when the drawing library cannot draw (no memory for a layer, a bitmap larger than it
//   accepts) the canvas stops drawing and `failure()` says why from then on. What it drew may be
//   incomplete: a caller that hands the pixels on (an export) checks `failure()` after the frame.
class Canvas {
public:
    struct Shadow {
        Size offset;     // device pixels, height pointing up
        double blur = 0; // radius in device pixels
        Color color{0, 0, 0, 1.0 / 3};
        bool operator==(const Shadow&) const = default;
    };

    // Draws into the whole bitmap.
    explicit Canvas(Bitmap& bitmap);
    // Draws into the top-left width × height pixels of the bitmap (clamped to its size).
    // `workspace`, when given, is the caller's memory for blurs and layers, kept from frame to frame.
    Canvas(Bitmap& bitmap, int width, int height, CanvasWorkspace* workspace = nullptr);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }

    // Graphics state stack. `save` returns the depth after saving (1 for the first save), which the
    // guards use to restore exactly their own level.
    int save();
    void restore();
    // Saved states plus open layers.
    int depth() const { return static_cast<int>(states_.size()) - 1; }
    int layerDepth() const;

    class StateGuard {
    public:
        explicit StateGuard(Canvas& canvas) : canvas_(canvas), depth_(canvas.save()) {}
        ~StateGuard() { canvas_.restoreTo(depth_); }
        StateGuard(const StateGuard&) = delete;
        StateGuard& operator=(const StateGuard&) = delete;

    private:
        Canvas& canvas_;
        int depth_;
    };

    class LayerGuard {
    public:
        // An unbounded layer.
        explicit LayerGuard(Canvas& canvas) : canvas_(canvas), depth_(canvas.beginTransparencyLayer()) {}
        // A layer bounded by `bounds` in user space; no value opens an unbounded one.
        LayerGuard(Canvas& canvas, std::optional<Rect> bounds)
            : canvas_(canvas), depth_(canvas.beginTransparencyLayer(bounds)) {}
        ~LayerGuard() { canvas_.endTransparencyLayerAt(depth_); }
        LayerGuard(const LayerGuard&) = delete;
        LayerGuard& operator=(const LayerGuard&) = delete;

    private:
        Canvas& canvas_;
        int depth_;
    };

    // Transform (user space → device pixels). Positive rotations turn clockwise on the picture.
    void translate(double dx, double dy);
    void scale(double sx, double sy);
    // Applies `t` first, then the current transform.
    void concat(const Affine& t);
    Affine currentTransform() const { return top().ctm; }

    // State of the current level.
    void setAlpha(double alpha);
    double alpha() const { return top().alpha; }
    void setBlendMode(BlendMode mode) { top().blend = mode; }
    BlendMode blendMode() const { return top().blend; }
    void setShadow(Size offset, double blur, Color color);
    void clearShadow() { top().shadow.reset(); }
    std::optional<Shadow> shadow() const { return top().shadow; }
    void setFillColor(Color c);
    void setStrokeColor(Color c);
    Color fillColor() const { return top().fill; }
    Color strokeColor() const { return top().stroke; }
    void setLineWidth(double width);
    double lineWidth() const { return top().lineWidth; }
    void setLineCap(LineCap cap);
    void setLineJoin(LineJoin join);
    void setMiterLimit(double limit);
    void setShouldAntialias(bool on);

    // Clipping (intersects the current clip; undone by restore).
    void clipToRect(const Rect& r);
    void clipToPath(const Path& path, const Affine& transform = {});

    // Drawing. `transform` maps the path's points before the current transform (glyph outlines are
    // placed by it); it does not scale line widths.
    void fillPath(const Path& path, const Affine& transform = {});
    void strokePath(const Path& path, const Affine& transform = {});
    // Fill, then stroke over it; with a shadow, both cast one shadow together.
    void drawPath(const Path& path, DrawMode mode, const Affine& transform = {});
    void fillRect(const Rect& r);
    void fillEllipse(const Rect& r);
    // The coverage that fillPath (stroke false) or strokePath (stroke true, with the current line
    // width, cap, join and miter limit) would give the path under the current transform, unclipped;
    // none when either would draw nothing.
    std::shared_ptr<const CoverageMask> coverage(const Path& path, const Affine& transform,
                                                 bool stroke) const;
    // Draws a coverage as fillPath or strokePath would have drawn its path: in the fill colour (or
    // the stroke colour when `strokeColor`), with the context alpha, blend mode, shadow and clip. The
    // coverage must have been made under the transform in effect now for the same picture.
    void fillCoverage(const CoverageMask& mask, bool strokeColor = false);

    // Sets the pixels under the rectangle to fully transparent, whatever alpha, blend mode or
    // shadow are set (inside a layer, the layer's pixels).
    void clearRect(const Rect& r);

    // Transparency layers. Both return the depth after opening (as `save` does).
    int beginTransparencyLayer();
    // Bounded by `bounds` in user space (corners may come in any order). No value, or a rectangle
    // with non-finite values (a null or infinite rectangle), opens an unbounded layer.
    int beginTransparencyLayer(std::optional<Rect> bounds);
    void endTransparencyLayer();
    // Ends the top layer as endTransparencyLayer does and returns what it composited, for drawing
    // again with drawPicture; none when the layer composited with another blend mode than normal
    // or covered nothing visible (the layer is composited as usual then).
    std::shared_ptr<const LayerPicture> endTransparencyLayerKeeping();
    // Composites a kept layer at its place in device pixels with the context alpha and blend mode,
    // within the clip. The picture holds its own shadow: the context's shadow is not applied. It
    // must come from a canvas of the same size and placement of the picture.
    void drawPicture(const LayerPicture& picture);

    // Makes every pixel drawn so far visible in the bitmap's memory.
    void flush();

    // Why the canvas stopped drawing (German, for an error text), or none while everything asked of
    // it has been drawn. Once set it stays for the canvas's life.
    std::optional<std::string> failure() const;

private:
    struct State {
        Affine ctm;
        bool ctmValid = true;
        double alpha = 1;
        BlendMode blend = BlendMode::normal;
        std::optional<Shadow> shadow;
        Color fill{0, 0, 0, 1};
        Color stroke{0, 0, 0, 1};
        double lineWidth = 1;
        double miterLimit = 10;
        LineCap cap = LineCap::butt;
        LineJoin join = LineJoin::miter;
        bool opensLayer = false; // this level was pushed by beginTransparencyLayer
    };
    struct Layer;   // an open transparency layer
    struct Backend; // the drawing library's objects: the bitmap's surface and context, the layers

    State& top() { return states_.back(); }
    const State& top() const { return states_.back(); }
    void restoreTo(int depth);
    void endTransparencyLayerAt(int depth);
    void popState();
    int beginLayer(std::optional<PixelRect> deviceBounds);
    bool beginOwnLayer(const std::optional<PixelRect>& deviceBounds, Layer& layer);
    void endTopLayer(std::shared_ptr<const LayerPicture>* keep = nullptr);
    void drawPicture(const LayerPicture& picture, double alpha, BlendMode mode);
    void setTransform(const Affine& t);
    bool canDraw() const;
    // Keeps the first error of the context in use (the frame's or a layer's) before it is discarded.
    void noteStatus();
    static bool shadowActive(const State& s);

    // Device bounds of the path's points (control points included), grown by the stroke's reach
    // when `stroked` and by one pixel of antialiasing; none when the path cannot be drawn.
    std::optional<PixelRect> pathDeviceBounds(const Path& path, const Affine& transform, bool stroked) const;
    PixelRect deviceBounds(const Rect& userRect) const;
    // The whole pixels that cover the device rectangle from (x0, y0) to (x1, y1), within the surface.
    PixelRect coveringPixels(double x0, double y0, double x1, double y1) const;
    void drawShape(const Path& path, const Affine& transform, bool fill, bool stroke);
    void markDirty(const PixelRect& r);
    PixelRect surfaceRect() const { return {0, 0, width_, height_}; }

    std::unique_ptr<Backend> backend_;
    int width_ = 0;
    int height_ = 0;
    std::vector<State> states_;
    CanvasWorkspace ownWorkspace_;
    CanvasWorkspace* work_; // ownWorkspace_ or the caller's
    AlphaBlur* blur_;       // the workspace's
};

} // namespace kelvaron

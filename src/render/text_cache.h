// TextCache: the shaped texts renderers draw from frame to frame, and the rasterized coverage of the
// shaped texts at their device placement, so that a text standing still costs one composite instead
// of rasterizing its glyph outlines (and their outline strokes) every frame. A shape depends on its
// text and font alone, so renderers of different documents may share one cache (RendererCache).
//
// Threads: used by one thread at a time.
#pragma once

#include "render/canvas.h"
#include "render/font.h"
#include "render/text_shaper.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kelvaron {

class TextCache {
public:
    TextCache() = default;
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    // Shaped text in a font. The shape stays valid however long the caller keeps it; count-up
    // numbers make new texts in many frames, so the cache is bounded by emptying it.
    std::shared_ptr<const TextShape> shape(std::string_view text, const Font& font);

    // Fills `shape` (or strokes it, with the canvas's line settings) placed by `placed` before the
    // current transform, as Canvas::fillPath or strokePath would: through its kept coverage when
    // the shape came from shape(), straight from its path otherwise.
    void draw(Canvas& ctx, const TextShape& shape, const Affine& placed, bool stroke);

    // Shaped texts held.
    std::size_t shapeCount() const { return shapes_.size(); }

private:
    // The key holds the font, and with it its typeface, so that a typeface's address cannot be
    // taken by another one while an entry names it.
    struct ShapeKey {
        Font font;
        std::string text;
    };
    struct ShapeKeyView {
        const Font& font;
        std::string_view text;
    };
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(const ShapeKeyView& k) const;
        std::size_t operator()(const ShapeKey& k) const { return (*this)(ShapeKeyView{k.font, k.text}); }
    };
    // Sizes compare bit for bit, so that every size (NaN included) finds its own entry again.
    struct KeyEqual {
        using is_transparent = void;
        static ShapeKeyView view(const ShapeKey& k) { return {k.font, k.text}; }
        static ShapeKeyView view(const ShapeKeyView& k) { return k; }
        template <typename A, typename B> bool operator()(const A& a, const B& b) const {
            return sameFont(view(a).font, view(b).font) && view(a).text == view(b).text;
        }
    };
    static bool sameFont(const Font& a, const Font& b);

    // Entries keep their shape alive, so a shape's address identifies it for as long as the entry lives.
    struct CoverageKey {
        const TextShape* shape = nullptr;
        bool stroke = false;
        double lineWidth = 0;
        Affine device; // user space of the path → device pixels
        int canvasWidth = 0, canvasHeight = 0;
        bool operator==(const CoverageKey&) const = default;
    };
    struct CoverageKeyHash {
        std::size_t operator()(const CoverageKey& k) const;
    };
    struct CoverageEntry {
        std::shared_ptr<const TextShape> shape;
        std::shared_ptr<const CoverageMask> mask;
    };

    std::unordered_map<ShapeKey, std::shared_ptr<const TextShape>, KeyHash, KeyEqual> shapes_;
    std::unordered_map<const TextShape*, std::shared_ptr<const TextShape>> shapeIndex_; // shapes of shapes_
    std::unordered_map<CoverageKey, CoverageEntry, CoverageKeyHash> coverage_;
    std::size_t coverageBytes_ = 0;
};

} // namespace kelvaron
